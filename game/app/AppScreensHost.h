#pragma once
// The game's application as its screens see it: the screens it built, the level of its board,
// its profiles, managers and boxes, and its menus, quit question and browser.
#include "game/screens/ScreensHost.h"

class KtEngine3;

class AppScreensHost final : public ScreensHost
{
public:
    explicit AppScreensHost(KtEngine3& engine) : mEngine(engine) {}

    GameScreens* Screens() override;
    PlayedLevel* Level() override;
    ProfileStore* Profiles() override;
    KtSoundManager* Sounds() override;
    KtMusic* Music() override;
    int Confirm(const std::string& key) override;
    void ShowMenus() override;
    void RequestQuit() override;
    void OpenUrl(const std::string& url) override;
    bool IsFullScreenForced() const override;
    bool IsWindowed() const override;

private:
    KtEngine3& mEngine;
};
