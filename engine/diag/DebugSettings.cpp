/*
 * Holds the developer switch, flags and option menu, and turns key-ups into flag changes or calls
 * of the installed hooks. The switch is fixed at construction, and loading, stepping and most key
 * commands stop at once when it is off. Hooks are shared by all instances, while flags, menu state
 * and graphs belong to each one. Flags are read from the settings once per Load and can be changed
 * afterwards through the menu.
 */
#include "engine/diag/DebugSettings.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Windows virtual-key codes of the developer commands.
constexpr int kVkSpace = 0x20;
constexpr int kVkUp = 0x26;
constexpr int kVkDown = 0x28;
constexpr int kVkNumPlus = 0x6B;
constexpr int kVkNumMinus = 0x6D;
constexpr int kVkF1 = 0x70;
constexpr int kVkF2 = 0x71;
constexpr int kVkF3 = 0x72;
constexpr int kVkF4 = 0x73;
constexpr int kVkF7 = 0x76;

// An uninstalled hook is skipped; calling an empty std::function would throw.
void Call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

} // namespace

// The array order is the order the cursor walks. Each entry points to a member of Values, not to a
// particular object, so it is applied to the mValues of the instance at hand.
DebugSettings::DebugSettings(bool enabled)
    : mEnabled(enabled), mMenu{{
                             {&Values::drawOutlines, "Draw Outlines"},
                             {&Values::drawCheckMarkPos, "Draw CheckMarkPos"},
                             {&Values::drawZOrderLines, "Draw ZOrder Lines"},
                             {&Values::bossSlowSpeed, "Boss Slow Speed"},
                             {&Values::simpleCursor, "Simple Cursor"},
                             {&Values::foodAll, "Food all"},
                             {&Values::soundLog, "Sound Log"},
                             {&Values::moveItemParts, "Move Item Parts"},
                             {&Values::joinLog, "Join Log"},
                         }}
{}

bool DebugSettings::IsDeveloperSwitch(const char* value)
{
    return value != nullptr && std::strcmp(value, "1") == 0;
}

DebugSettings& DebugSettings::Instance()
{
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static DebugSettings settings(IsDeveloperSwitch(std::getenv("ZAVETTE_DEV")));
    return settings;
}

DebugSettings::Hooks& DebugSettings::CurrentHooks()
{
    // A function-local static exists from its first use, so hooks can be installed before anything
    // else here has run.
    static Hooks hooks;
    return hooks;
}

DebugSettings::Hooks DebugSettings::SetHooks(Hooks hooks)
{
    // The old set is handed back whole, so a caller can put it back later.
    return std::exchange(CurrentHooks(), std::move(hooks));
}

void DebugSettings::PushGraph(int graph, float value)
{
    // Guards the two-element array. Samples are stored with developer mode off too.
    if (graph == 0 || graph == 1)
        Instance().mGraphs[graph].Push(value);
}

int DebugSettings::SettingsInteger(const std::string& text)
{
    // The leading integer as the C library reads it, saturated to the int range.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping inside the loop keeps a long row of digits from overflowing. The limit is one
        // above INT_MAX so that "-2147483648" comes out exactly; a positive result is cut to
        // INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        value = INT_MAX;
    return static_cast<int>(value);
}

void DebugSettings::Load(const SettingsOpener& open)
{
    if (!mEnabled || !open)
        return;
    const SettingsAttribute attribute = open();
    if (!attribute)
        return;
    // An absent attribute leaves the flag as it was. "2" sets it, while "0" and "abc" clear it.
    auto readFlag = [&](const char* key, bool& flag) {
        if (std::optional<std::string> text = attribute(key))
            flag = SettingsInteger(*text) != 0;
    };
    readFlag("NoMainMenu", mValues.noMainMenu);
    readFlag("InfinityGame", mValues.infinityGame);
    if (std::optional<std::string> text = attribute("DbgScene"))
        mValues.dbgScene = SettingsInteger(*text);
    readFlag("DrawOutlines", mValues.drawOutlines);
    readFlag("DrawCheckMarkPos", mValues.drawCheckMarkPos);
    readFlag("NoTutorial", mValues.noTutorial);
    readFlag("NoComix", mValues.noComix);
    readFlag("DrawZOrderLines", mValues.drawZOrderLines);
    readFlag("AutoDumpZOrder", mValues.autoDumpZOrder);
    readFlag("BossSlowSpeed", mValues.bossSlowSpeed);
    readFlag("ForceWindowMode", mValues.forceWindowMode);
    readFlag("IgnorePaks", mValues.ignorePaks);
    readFlag("SimpleCursor", mValues.simpleCursor);
    readFlag("FoodAll", mValues.foodAll);
    readFlag("SoundLog", mValues.soundLog);
    readFlag("MoveItemParts", mValues.moveItemParts);
    readFlag("JoinLog", mValues.joinLog);
    if (std::optional<std::string> text = attribute("DbgUpgradeType")) {
        // The match is exact, and any other text keeps the current value.
        if (*text == "Vis" || *text == "Func")
            mValues.dbgUpgradeType = *text;
    }
}

void DebugSettings::KeyUp(int virtualKey)
{
    const Hooks& hooks = CurrentHooks();
    // Stands before the developer-mode test because this hook gets every key-up.
    if (hooks.cutsceneKey)
        hooks.cutsceneKey(virtualKey);
    // Depends on allowCheats alone, not on mEnabled.
    if (mValues.allowCheats && virtualKey == kVkF2)
        Call(hooks.fillDebugProgress);
    if (!mEnabled)
        return;

    switch (virtualKey) {
    case kVkF1:
        // The menu test further down sees the new state, but F1 has no case there, so opening the
        // menu changes nothing else.
        mMenuShown = !mMenuShown;
        break;
    case kVkF3:
        Call(hooks.addMiniGameToken);
        break;
    case kVkF4:
        Call(hooks.restartTasks);
        break;
    case kVkF7:
        Call(hooks.reloadEffectConstants);
        break;
    case kVkNumPlus:
    case kVkNumMinus:
        if (hooks.stepNudgerIndex)
            hooks.stepNudgerIndex(virtualKey == kVkNumPlus ? 1 : -1);
        break;
    default:
        break;
    }

    // Receives the keys already handled above as well, and those the menu handles next.
    if (hooks.nudgerKey)
        hooks.nudgerKey(virtualKey);

    if (!mMenuShown)
        return;
    switch (virtualKey) {
    case kVkSpace: {
        // Writes straight into mValues, so the accessors return the new value from their next
        // call.
        bool& flag = mValues.*(mMenu[mMenuCursor].flag);
        flag = !flag;
        // Runs whichever flag was toggled, so a change of simpleCursor shows without waiting for
        // another cursor change.
        Call(hooks.reapplyCursor);
        break;
    }
    case kVkUp:
        // Wraps at both ends: up from item 0 goes to 8, down from 8 to 0.
        mMenuCursor = mMenuCursor == 0 ? kMenuItems - 1 : mMenuCursor - 1;
        break;
    case kVkDown:
        mMenuCursor = mMenuCursor == kMenuItems - 1 ? 0 : mMenuCursor + 1;
        break;
    default:
        break;
    }
}

void DebugSettings::Step()
{
    if (!mEnabled)
        return;
    Call(CurrentHooks().update);
}
