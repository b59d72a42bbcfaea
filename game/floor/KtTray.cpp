/*
 * Handles a tray that the heroine can use at any time: Interact starts the activation clip and
 * tells the tutorial, and the end of a clip brings the tray back to idle through OnClipFinished.
 * The product code is read once, on loading.
 */
#include "game/floor/KtTray.h"

#include "game/floor/ItemRegistry.h"
#include "game/floor/LevelRules.h"

namespace {

constexpr int kEventTrayUsed = 5;

bool gTraySettingState = false;

} // namespace

std::string ReadThing(XmlNode object)
{
    // Zeroed first, so the result is an empty string if nothing gets written.
    char buffer[260] = {};
    XmlGetAttr(object, "thing", buffer, sizeof buffer);
    return buffer;
}

void KtTray::SetActive(bool on)
{
    KtPickItem::SetActive(on);
    if (on)
        SetState(kIdle);
}

void KtTray::OnClipFinished(KtItemPart* part, const std::string& clip)
{
    KtPickItem::OnClipFinished(part, clip);
    SetState(kIdle);
}

void KtTray::LoadFromXml(XmlNode object)
{
    KtPickItem::LoadFromXml(object);
    mProductCode = ReadThing(object);
}

bool KtTray::Interact(KtItem* other, bool testOnly)
{
    if (!other || other != GetHeroine())
        return false;
    if (testOnly)
        return true;
    SetState(kInUse);
    GetLevelRules().FireTutorialEvent(kEventTrayUsed);
    return false;
}

void KtTray::SetState(int state)
{
    // Without this, a clip ending inside StartAnimation could set idle in the middle of a change.
    if (gTraySettingState)
        return;
    gTraySettingState = true;
    if (state == kIdle)
        StartAnimation("idle", false);
    else if (state == kInUse)
        StartAnimation("activation", false);
    mState = state;
    gTraySettingState = false;
}
