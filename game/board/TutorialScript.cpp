/*
 * Chained setters that each fill one field of a TutorialRule, so a script reads as a list of
 * rules. A call overwrites its field and returns the same rule by reference; only Or adds to what
 * is already there. Hint and item texts are kept as views, so the characters must outlive the
 * script, as string literals do.
 */
#include "game/board/TutorialScript.h"

#include <algorithm>

namespace {

// Up to five keys; the rest stay 0 (none).
std::array<int, 5> KeyList(std::initializer_list<int> keys)
{
    std::array<int, 5> list{};
    // The shorter length wins: two keys leave three zeros, and a sixth key is dropped.
    std::copy_n(keys.begin(), std::min(keys.size(), list.size()), list.begin());
    return list;
}

} // namespace

TutorialRule& TutorialRule::Wait(float seconds)
{
    timeout = seconds;
    return *this;
}

TutorialRule& TutorialRule::Show(std::string_view names)
{
    showHints = names;
    return *this;
}

TutorialRule& TutorialRule::Hide(std::string_view names)
{
    hideHints = names;
    return *this;
}

TutorialRule& TutorialRule::Block(std::initializer_list<int> keys)
{
    blockKeys = KeyList(keys);
    return *this;
}

TutorialRule& TutorialRule::Unblock(std::initializer_list<int> keys)
{
    unblockKeys = KeyList(keys);
    return *this;
}

TutorialRule& TutorialRule::BlockItems(std::string_view names)
{
    blockItems = names;
    return *this;
}

TutorialRule& TutorialRule::UnblockItems(std::string_view names)
{
    unblockItems = names;
    return *this;
}

TutorialRule& TutorialRule::Token(int position)
{
    token = position;
    return *this;
}

TutorialRule& TutorialRule::Next(int index)
{
    next = index;
    return *this;
}

TutorialRule& TutorialRule::Call(void (*function)(TutorialDirector& director))
{
    callback = function;
    return *this;
}

TutorialRule& TutorialRule::Or(const TutorialRule& alternative)
{
    // Stored as a copy, so a temporary may be passed.
    alternatives.push_back(alternative);
    return *this;
}
