/*
 * Ends a record's life at its last release, through its owner or by deletion, and fills or clears
 * its contents.
 */
#include "game/floor/ClientEvent.h"

#include "game/shell/ShellUtils.h"

void ClientEvent::Release()
{
    if (--refCount > 0)
        return;
    refCount = 0;
    if (owner)
        owner->OnEventReleased(*this);
    else
        delete this;
}

// Leaves refCount, owner and queued alone.
void ClientEvent::Reset()
{
    time = 0.0f;
    vip = false;
    type.clear();
    for (std::string& person : persons)
        person.clear();
    orders.clear();
}

void ClientEvent::AddOrder(const std::string& code)
{
    orders.push_back(SortCodePair(code, false));
}
