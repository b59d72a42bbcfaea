#pragma once

#include "engine/diag/DebugGraph.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

// The developer-mode object: one switch saying whether developer mode is on, the developer flags
// read from "usersettings.xml", the developer key commands, an option menu that toggles nine of
// the flags, and two value graphs. Developer mode is on only when the environment variable
// ZAVETTE_DEV is "1" at start; otherwise every flag keeps its default, the settings file is never
// opened and the key, update and draw operations return at once. One instance lives for the
// whole process; everyone reads it through the static accessors, at the moment they act, so a
// flag toggled in the menu acts from its next use on.
//
// What lies above the engine (the cutscene player, the profile, the game board, the widget
// nudger, the cursor manager, the hover title) is reached through the hooks the game installs.
class DebugSettings
{
public:
    // One attribute of the settings document's "usersettings" root: its text, or nothing when
    // the attribute is absent.
    using SettingsAttribute = std::function<std::optional<std::string>(const char* key)>;
    // Opens the settings document: an attribute reader of its root, or an empty function when
    // there is no document or its root is not "usersettings".
    using SettingsOpener = std::function<SettingsAttribute()>;

    struct Hooks
    {
        // Every key-up, developer mode or not: the cutscene player's debug keys.
        std::function<void(int virtualKey)> cutsceneKey;
        // F2 with cheats allowed: developer progress into the current profile, then saved.
        std::function<void()> fillDebugProgress;
        // F3: a mini-game token; F4: the level tasks restart; F7: the effect constants reread.
        std::function<void()> addMiniGameToken;
        std::function<void()> restartTasks;
        std::function<void()> reloadEffectConstants;
        // Number-pad plus and minus: the nudger's index moved by the step.
        std::function<void(int step)> stepNudgerIndex;
        // Every key-up in developer mode, after the commands: the widget nudger's keys.
        std::function<void(int virtualKey)> nudgerKey;
        // The cursor manager selects its remembered cursor again.
        std::function<void()> reapplyCursor;
        // Every step in developer mode: the nudger's target and the window title.
        std::function<void()> update;
    };

    // The developer flags and values, with their defaults.
    struct Values
    {
        bool allowCheats = false;
        bool drawCheckMarkPos = false;
        bool drawOutlines = false;
        bool drawZOrderLines = false;
        bool noMainMenu = false;
        bool infinityGame = false;
        bool autoDumpZOrder = false;
        bool bossSlowSpeed = false;
        bool forceWindowMode = false;
        bool ignorePaks = false;
        bool simpleCursor = false;
        bool foodAll = false;
        bool soundLog = false;
        bool moveItemParts = false;
        bool joinLog = false;
        std::string dbgUpgradeType = "None";
        bool noTutorial = false;
        bool noComix = false;
        int dbgScene = 1;
    };

    struct MenuItem
    {
        bool Values::*flag;
        const char* label;
    };
    static constexpr int kMenuItems = 9;

    // The one process-wide instance.
    static DebugSettings& Instance();

    // The developer-mode switch.
    static bool IsEnabled() { return Instance().mEnabled; }
    // Cheat keys of the game board (money and an immediate finish); nothing sets it.
    static bool AllowCheats() { return Instance().mValues.allowCheats; }

    static bool DrawCheckMarkPos() { return Instance().mValues.drawCheckMarkPos; }
    static bool DrawOutlines() { return Instance().mValues.drawOutlines; }
    static bool DrawZOrderLines() { return Instance().mValues.drawZOrderLines; }
    static bool NoMainMenu() { return Instance().mValues.noMainMenu; }
    static bool InfinityGame() { return Instance().mValues.infinityGame; }
    static bool AutoDumpZOrder() { return Instance().mValues.autoDumpZOrder; }
    static bool BossSlowSpeed() { return Instance().mValues.bossSlowSpeed; }
    static bool ForceWindowMode() { return Instance().mValues.forceWindowMode; }
    static bool IgnorePaks() { return Instance().mValues.ignorePaks; }
    static bool SimpleCursor() { return Instance().mValues.simpleCursor; }
    static bool FoodAll() { return Instance().mValues.foodAll; }
    static bool SoundLog() { return Instance().mValues.soundLog; }
    static bool MoveItemParts() { return Instance().mValues.moveItemParts; }
    static bool JoinLog() { return Instance().mValues.joinLog; }
    // "None", "Vis" or "Func".
    static const std::string& DbgUpgradeType() { return Instance().mValues.dbgUpgradeType; }
    static bool NoTutorial() { return Instance().mValues.noTutorial; }
    static bool NoComix() { return Instance().mValues.noComix; }
    // The level to start in.
    static int DbgScene() { return Instance().mValues.dbgScene; }

    // Reads the developer settings file through the opener; does nothing (the opener is not
    // called) while developer mode is off.
    static void LoadUserSettings(const SettingsOpener& open) { Instance().Load(open); }
    // Per-step update and key-up commands; return at once while developer mode is off (but for
    // the cutscene and profile keys, whose own conditions need it too).
    static void Update() { Instance().Step(); }
    static void OnKeyUp(int virtualKey) { Instance().KeyUp(virtualKey); }
    // Replaces the hooks; returns the previous ones.
    static Hooks SetHooks(Hooks hooks);

    // Appends a sample to graph 0 or 1; other numbers are ignored.
    static void PushGraph(int graph, float value);

    // Whether the value of ZAVETTE_DEV (null when unset) asks for developer mode.
    static bool IsDeveloperSwitch(const char* value);
    // A flag's text: its leading decimal integer (leading white space and one sign allowed,
    // reading stops at the first other character, no digits give 0).
    static int SettingsInteger(const std::string& text);

    // A settings object of its own, for tests; the process-wide one reads ZAVETTE_DEV.
    explicit DebugSettings(bool enabled);
    DebugSettings(const DebugSettings&) = delete;
    DebugSettings& operator=(const DebugSettings&) = delete;

    void Load(const SettingsOpener& open);
    void KeyUp(int virtualKey);
    void Step();

    bool Enabled() const { return mEnabled; }
    const Values& GetValues() const { return mValues; }
    Values& GetValues() { return mValues; }
    bool MenuShown() const { return mMenuShown; }
    int MenuCursor() const { return mMenuCursor; }
    const std::array<MenuItem, kMenuItems>& MenuItems() const { return mMenu; }
    const DebugGraph& Graph(int graph) const { return mGraphs[graph == 1 ? 1 : 0]; }
    DebugGraph& Graph(int graph) { return mGraphs[graph == 1 ? 1 : 0]; }

private:
    static Hooks& CurrentHooks();

    bool mEnabled = false;
    Values mValues;
    bool mMenuShown = false;
    int mMenuCursor = 0;
    std::array<MenuItem, kMenuItems> mMenu;
    std::array<DebugGraph, 2> mGraphs;
};
