#pragma once

#include <string>

// The developer-mode object: one switch saying whether developer mode is on, and the developer
// flags. Developer mode is on only when the environment variable ZAVETTE_DEV is "1" at start;
// otherwise every flag keeps its default and every path it would open stays closed. One instance lives for
// the whole process; everyone reads it through the static accessors, at the moment they act.
class DebugSettings
{
public:
    // The one process-wide instance.
    static DebugSettings& Instance();

    // The developer-mode switch.
    static bool IsEnabled() { return Instance().mEnabled; }
    // Cheat keys of the game board (money and an immediate finish); nothing sets it.
    static bool AllowCheats() { return Instance().mAllowCheats; }

    static bool DrawCheckMarkPos() { return Instance().mDrawCheckMarkPos; }
    static bool DrawOutlines() { return Instance().mDrawOutlines; }
    static bool DrawZOrderLines() { return Instance().mDrawZOrderLines; }
    static bool NoMainMenu() { return Instance().mNoMainMenu; }
    static bool InfinityGame() { return Instance().mInfinityGame; }
    static bool AutoDumpZOrder() { return Instance().mAutoDumpZOrder; }
    static bool BossSlowSpeed() { return Instance().mBossSlowSpeed; }
    static bool ForceWindowMode() { return Instance().mForceWindowMode; }
    static bool IgnorePaks() { return Instance().mIgnorePaks; }
    static bool SimpleCursor() { return Instance().mSimpleCursor; }
    static bool FoodAll() { return Instance().mFoodAll; }
    static bool SoundLog() { return Instance().mSoundLog; }
    static bool MoveItemParts() { return Instance().mMoveItemParts; }
    static bool JoinLog() { return Instance().mJoinLog; }
    // "None", "Vis" or "Func".
    static const std::string& DbgUpgradeType() { return Instance().mDbgUpgradeType; }
    static bool NoTutorial() { return Instance().mNoTutorial; }
    static bool NoComix() { return Instance().mNoComix; }
    // The level to start in.
    static int DbgScene() { return Instance().mDbgScene; }

    // Reads the developer settings file; does nothing while developer mode is off.
    static void LoadUserSettings();
    // Per-step update and key-up commands; return at once while developer mode is off.
    static void Update();
    static void OnKeyUp(int virtualKey);

    // Whether the value of ZAVETTE_DEV (null when unset) asks for developer mode.
    static bool IsDeveloperSwitch(const char* value);

    DebugSettings(const DebugSettings&) = delete;
    DebugSettings& operator=(const DebugSettings&) = delete;

private:
    DebugSettings();

    bool mEnabled = false;
    bool mAllowCheats = false;
    bool mDrawCheckMarkPos = false;
    bool mDrawOutlines = false;
    bool mDrawZOrderLines = false;
    bool mNoMainMenu = false;
    bool mInfinityGame = false;
    bool mAutoDumpZOrder = false;
    bool mBossSlowSpeed = false;
    bool mForceWindowMode = false;
    bool mIgnorePaks = false;
    bool mSimpleCursor = false;
    bool mFoodAll = false;
    bool mSoundLog = false;
    bool mMoveItemParts = false;
    bool mJoinLog = false;
    std::string mDbgUpgradeType = "None";
    bool mNoTutorial = false;
    bool mNoComix = false;
    int mDbgScene = 1;
};
