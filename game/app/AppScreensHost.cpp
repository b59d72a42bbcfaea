/*
 * Forwards what the screens ask for to the engine, which it holds by reference and must not
 * outlive. Nothing is kept here, so each answer reflects the engine at the moment of the call.
 */
#include "game/app/AppScreensHost.h"

#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"

GameScreens* AppScreensHost::Screens()
{
    return &mEngine.Screens();
}

PlayedLevel* AppScreensHost::Level()
{
    // Without a board the caller gets null rather than a level with nothing behind it.
    return mEngine.GetBoard() ? &mEngine.GetPlayedLevel() : nullptr;
}

ProfileStore* AppScreensHost::Profiles()
{
    return &mEngine.GetProfiles();
}

KtSoundManager* AppScreensHost::Sounds()
{
    return mEngine.GetSounds();
}

KtMusic* AppScreensHost::Music()
{
    return mEngine.GetMusicManager();
}

int AppScreensHost::Confirm(const std::string& key)
{
    return RunConfirm(key);
}

void AppScreensHost::ShowMenus()
{
    mEngine.ShowMenus();
}

void AppScreensHost::RequestQuit()
{
    mEngine.Shutdown();
}

void AppScreensHost::OpenUrl(const std::string& url)
{
    mEngine.OpenUrl(url, false);
}

bool AppScreensHost::IsFullScreenForced() const
{
    return mEngine.mFullScreenForced;
}

bool AppScreensHost::IsWindowed() const
{
    return mEngine.mWindowed;
}
