#pragma once
// The pause menu of a level: a book page with restart, resume, settings, help and quit. It lies
// above the board and keeps the board paused while it is open; settings and help open their
// screens above it, and the help turns back to its page when closed.
#include "game/ui/KtDialog.h"

#include <string>
#include <vector>

class KtButton;
class ScreensHost;

class KtBoard_EscapeMenu : public KtDialog
{
public:
    // Loads the element "escape_menu" below the root of "cfg\ui.xml".
    KtBoard_EscapeMenu(ScreensHost* host, const KtUiServices* services, XmlNode root);

    // Escape closes the menu.
    void KeyUp(int key) override;
    // Takes one pause count on the board and the keyboard focus.
    void BeforeShow() override;
    // Hands the focus back to the board and returns the pause count.
    void BeforeHide() override;
    // Comes to the top of its parent.
    void Activate() override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void OnButton(int id) override;

    KtDialog* GetPage() const { return mPage; }
    KtButton* GetRestart() const { return mRestart; }
    KtButton* GetResume() const { return mResume; }
    KtButton* GetSettings() const { return mSettings; }
    KtButton* GetHelp() const { return mHelp; }
    KtButton* GetQuit() const { return mQuit; }
    // Leaves the level for the title page, whichever page the player leaves it from: the pause
    // menu, the upgrade shop and the result panels close first (each gives back its pause
    // count), then the board goes, the menu background and the main menu appear, the level stops
    // and the game's sounds stop. A page left open would stand over the next level, or inside
    // the hidden board, and keep that level paused.
    void LeaveLevel();
    // The pause count this menu holds on the board (0 or 1).
    bool HoldsPause() const { return mPauseHeld; }
    // The children the menu needs and the element lacks (reported once at start-up).
    std::vector<std::string> MissingParts() const;

private:
    void Restart();
    void Quit();
    void OpenHelp();
    // Hides the board's upgrade shop when it shows (a left level shows no shop).
    void HideShop();
    // Hides the board's result panels that show.
    void HideResults();

    ScreensHost* mHost;
    KtButton* mRestart = nullptr;
    KtButton* mResume = nullptr;
    KtButton* mSettings = nullptr;
    KtButton* mHelp = nullptr;
    KtButton* mQuit = nullptr;
    KtDialog* mPage = nullptr;
    bool mPauseHeld = false;
};
