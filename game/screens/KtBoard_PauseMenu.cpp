#include "game/screens/KtBoard_PauseMenu.h"

#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_Help.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Menu.h"
#include "game/screens/KtBoard_Options.h"
#include "game/screens/KtBoard_Shop.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/ScreenWidgets.h"

namespace {

constexpr const char* kButtons[] = {"restart", "resume", "settings", "help", "quit"};

} // namespace

KtBoard_EscapeMenu::KtBoard_EscapeMenu(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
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
    PlayedLevel* level = LevelOf(mHost);
    if (level && !mPauseHeld) {
        level->Pause();
        mPauseHeld = true;
    }
    if (KtSoundManager* sounds = SoundsOf(mHost))
        sounds->PlaySound("window_open");
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
}

void KtBoard_EscapeMenu::BeforeHide()
{
    PlayedLevel* level = LevelOf(mHost);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(level ? level->GetWidget() : nullptr);
    if (level && mPauseHeld) {
        mPauseHeld = false;
        level->Resume();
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
        if (KtBoard_Options* options = ScreenOf(mHost, &GameScreens::options))
            options->Show();
    } else if (is(mHelp)) {
        OpenHelp();
    } else if (is(mQuit)) {
        Quit();
    }
}

void KtBoard_EscapeMenu::Restart()
{
    if (!mHost || mHost->Confirm("restlvl") != 1)
        return;
    PlayedLevel* level = mHost->Level();
    // The question says the day's money is lost and the day begins afresh: the attempt is
    // discarded, a day over on its end splash too, and shows no result when its shop closes.
    if (level)
        level->SetAbandoned(true);
    Hide();
    HideShop();
    if (level)
        level->Restart();
}

void KtBoard_EscapeMenu::Quit()
{
    if (!mHost || mHost->Confirm("exitmenu") != 1)
        return;
    PlayedLevel* level = mHost->Level();
    // The question says a finished day is already saved: a day over on its end splash is kept
    // as its finish would keep it, which leaving the day now never runs.
    if (level) {
        level->KeepEndedResult();
        level->SetAbandoned(true);
    }
    LeaveLevel();
}

void KtBoard_EscapeMenu::LeaveLevel()
{
    PlayedLevel* level = LevelOf(mHost);
    // Hidden already, it keeps the focus where it is.
    if (mVisible)
        Hide();
    HideShop();
    HideResults();
    if (level)
        level->Hide();
    // The menu shows while the board still plays: its BeforeShow hides it again, and Show then
    // makes it visible.
    if (KtBoard_Menu* menu = ScreenOf(mHost, &GameScreens::menu))
        menu->Show();
    if (KtBoard_MainMenu* mainMenu = ScreenOf(mHost, &GameScreens::mainMenu))
        mainMenu->Show();
    if (level)
        level->StopPlaying();
    if (KtSoundManager* sounds = SoundsOf(mHost))
        sounds->StopGroup("game");
}

void KtBoard_EscapeMenu::OpenHelp()
{
    KtBoard_Help* help = ScreenOf(mHost, &GameScreens::help);
    if (!help)
        return;
    SendEffectMessage("onshiftright");
    help->Show();
    help->SendEffectMessage("onshiftright");
}

void KtBoard_EscapeMenu::HideShop()
{
    KtBoard_Upgrade* shop = LevelOf(mHost) ? ScreenOf(mHost, &GameScreens::shop) : nullptr;
    // Its own flag decides, before the board hides: a shop left open inside the hidden board
    // would keep its pause count and come back with the next level.
    if (shop && shop->mVisible)
        shop->Hide();
}

void KtBoard_EscapeMenu::HideResults()
{
    if (!LevelOf(mHost))
        return;
    for (KtBoard_Debriefing* panel :
         {ScreenOf(mHost, &GameScreens::debriefing), ScreenOf(mHost, &GameScreens::failureDebriefing)})
        if (panel && panel->mVisible)
            panel->Hide();
}
