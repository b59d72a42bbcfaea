#pragma once
// What the screens ask of the application that owns them: one another, the level being played,
// the player's profiles, the sound and music managers, the confirmation boxes, and a few of the
// application's own acts (the menus after the splash, the quit question, a web page). Every
// method has a default (nothing there, nothing happens), so a screen built without an
// application keeps working.
#include "game/screens/GameScreens.h"

#include <string>

class KtMusic;
class KtSoundManager;
class PlayedLevel;
class ProfileStore;

class ScreensHost
{
public:
    virtual ~ScreensHost() = default;

    // The other screens (null members until built).
    virtual GameScreens* Screens() { return nullptr; }
    // The level's board; null while there is none.
    virtual PlayedLevel* Level() { return nullptr; }
    virtual ProfileStore* Profiles() { return nullptr; }
    virtual KtSoundManager* Sounds() { return nullptr; }
    virtual KtMusic* Music() { return nullptr; }
    // Asks the confirmation box of this key and returns its answer (1 yes, 0 no).
    virtual int Confirm(const std::string& /*key*/) { return 0; }
    // The splash has ended: the menu background and the main menu appear.
    virtual void ShowMenus() {}
    // The player asked to quit (the application asks the quit question).
    virtual void RequestQuit() {}
    // Opens a web page in the browser.
    virtual void OpenUrl(const std::string& /*url*/) {}
    // Full screen forced by a desktop too small for the window; the window mode in use.
    virtual bool IsFullScreenForced() const { return false; }
    virtual bool IsWindowed() const { return false; }
};

// The host's screens, level, profiles and sounds; null without a host.
inline GameScreens* ScreensOf(ScreensHost* host)
{
    return host ? host->Screens() : nullptr;
}

inline PlayedLevel* LevelOf(ScreensHost* host)
{
    return host ? host->Level() : nullptr;
}

inline ProfileStore* ProfilesOf(ScreensHost* host)
{
    return host ? host->Profiles() : nullptr;
}

inline KtSoundManager* SoundsOf(ScreensHost* host)
{
    return host ? host->Sounds() : nullptr;
}

// One of the host's screens, e.g. ScreenOf(host, &GameScreens::mainMenu); null without a host
// or before that screen is built.
template <typename Screen>
Screen* ScreenOf(ScreensHost* host, Screen* GameScreens::*screen)
{
    GameScreens* screens = ScreensOf(host);
    return screens ? screens->*screen : nullptr;
}
