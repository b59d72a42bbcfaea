#include "game/screens/KtBoard_PauseMenu.h"

#include "engine/widgets/WidgetManager.h"
#include "game/app/KtConfirmBoxes.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/ScreenWidgets.h"

namespace {

constexpr const char* kButtons[] = {"restart", "resume", "settings", "help", "quit"};

} // namespace

KtBoard_EscapeMenu::KtBoard_EscapeMenu(KtEngine3* engine, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mEngine(engine)
{
    LoadByName(root, "escape_menu");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: escape_menu lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_EscapeMenu::MissingParts() const
{
    std::vector<std::string> missing;
    if (!mPage) {
        missing.push_back("escape_dlg");
        return missing;
    }
    KtCandyWidget* right = mPage->GetChild("right_page");
    if (!right) {
        missing.push_back("escape_dlg/right_page");
        return missing;
    }
    const KtButton* bound[] = {mRestart, mResume, mSettings, mHelp, mQuit};
    for (size_t i = 0; i < std::size(kButtons); ++i)
        if (!bound[i])
            missing.push_back(std::string("escape_dlg/right_page/") + kButtons[i]);
    return missing;
}

void KtBoard_EscapeMenu::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "escape_dlg" && child) {
        mPage = child->AsDialog();
        if (KtCandyWidget* right = child->GetChild("right_page")) {
            mRestart = dynamic_cast<KtButton*>(right->GetChild("restart"));
            mResume = dynamic_cast<KtButton*>(right->GetChild("resume"));
            mSettings = dynamic_cast<KtButton*>(right->GetChild("settings"));
            mHelp = dynamic_cast<KtButton*>(right->GetChild("help"));
            mQuit = dynamic_cast<KtButton*>(right->GetChild("quit"));
        }
    }
    KtDialog::AddNamedChild(name, child);
}

// ---- Showing and hiding ------------------------------------------------------------------------

void KtBoard_EscapeMenu::BeforeShow()
{
    // One pause count per opening, however often Show runs while open.
    KtBoard_Game3* board = mEngine ? mEngine->GetBoard() : nullptr;
    if (board && !mPauseHeld) {
        board->Pause();
        mPauseHeld = true;
    }
    if (KtSoundManager* sounds = mEngine ? mEngine->GetSounds() : nullptr)
        sounds->PlaySound("window_open");
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
}

void KtBoard_EscapeMenu::BeforeHide()
{
    KtBoard_Game3* board = mEngine ? mEngine->GetBoard() : nullptr;
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(board);
    if (board && mPauseHeld) {
        mPauseHeld = false;
        board->Resume();
    }
}

void KtBoard_EscapeMenu::Activate()
{
    KtDialog::Activate();
    if (GetParent())
        GetParent()->RaiseToTop(this);
}

void KtBoard_EscapeMenu::KeyUp(int key)
{
    if (key == kKeyEscape)
        Hide();
}

void KtBoard_EscapeMenu::OnLevelEscape(KtBoard_EscapeMenu* menu,
                                       std::initializer_list<KtCandyWidget*> openDialogs,
                                       std::initializer_list<KtCandyWidget*> closeDialogs)
{
    bool dialogOpen = menu && menu->mVisible;
    for (const KtCandyWidget* dialog : openDialogs)
        dialogOpen = dialogOpen || (dialog && dialog->mVisible);
    if (!dialogOpen) {
        if (menu)
            menu->Show();
        return;
    }
    if (menu && menu->mVisible)
        menu->Hide();
    for (KtCandyWidget* dialog : closeDialogs)
        if (dialog && dialog->mVisible)
            dialog->Hide();
}

// ---- Buttons -----------------------------------------------------------------------------------

void KtBoard_EscapeMenu::OnButton(int id)
{
    auto is = [id](const KtButton* button) { return button && button->GetId() == id; };
    if (is(mRestart)) {
        Restart();
    } else if (is(mResume)) {
        Hide();
    } else if (is(mSettings)) {
        // The menu stays open behind the options.
        if (KtBoard_Options* options = mEngine ? mEngine->GetOptions() : nullptr)
            options->Show();
    } else if (is(mHelp)) {
        OpenHelp();
    } else if (is(mQuit)) {
        Quit();
    }
}

void KtBoard_EscapeMenu::Restart()
{
    if (RunConfirm("restlvl") != 1)
        return;
    KtBoard_Game3* board = mEngine ? mEngine->GetBoard() : nullptr;
    // The abandoned attempt shows no result when its shop closes.
    if (board)
        board->SetLevelAbandoned(true);
    Hide();
    HideShop();
    if (board)
        board->RestartLevel();
}

void KtBoard_EscapeMenu::Quit()
{
    if (RunConfirm("exitmenu") != 1)
        return;
    KtBoard_Game3* board = mEngine ? mEngine->GetBoard() : nullptr;
    if (board)
        board->SetLevelAbandoned(true);
    Hide();
    HideShop();
    if (board)
        board->Hide();
    // The menu shows while the board still plays: its BeforeShow hides it again, and Show then
    // makes it visible.
    if (mEngine && mEngine->GetMenu())
        mEngine->GetMenu()->Show();
    if (mEngine && mEngine->GetMainMenu())
        mEngine->GetMainMenu()->Show();
    if (board)
        board->StopPlaying();
    if (KtSoundManager* sounds = mEngine ? mEngine->GetSounds() : nullptr)
        sounds->StopGroup("game");
}

void KtBoard_EscapeMenu::OpenHelp()
{
    KtBoard_Help* help = mEngine ? mEngine->GetHelp() : nullptr;
    if (!help)
        return;
    SendEffectMessage("onshiftright");
    help->Show();
    help->SendEffectMessage("onshiftright");
}

void KtBoard_EscapeMenu::HideShop()
{
    KtBoard_Game3* board = mEngine ? mEngine->GetBoard() : nullptr;
    KtBoard_Upgrade* shop = board ? board->GetUpgradeShop() : nullptr;
    // Its own flag decides, before the board hides: a shop left open inside the hidden board
    // would keep its pause count and come back with the next level.
    if (shop && shop->mVisible)
        shop->Hide();
}
