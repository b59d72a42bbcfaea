#include "game/screens/KtBoard_Help.h"

#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/ui/KtButton.h"

KtBoard_Help::KtBoard_Help(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "help");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: help lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_Help::MissingParts() const
{
    std::vector<std::string> missing;
    if (mPages.empty())
        missing.push_back("page_*");
    for (const KtDialog* page : mPages)
        for (const char* half : {"left_page", "right_page"})
            if (!page->GetChild(half))
                missing.push_back(page->GetName() + "/" + half);
    for (const char* part : {"f_pages", "f_cover"})
        if (!GetChild(part))
            missing.push_back(part);
    return missing;
}

void KtBoard_Help::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    KtDialog::AddNamedChild(name, child);
    if (name == "prev_btn")
        mPrevious = dynamic_cast<KtButton*>(child);
    else if (name == "next_btn")
        mNext = dynamic_cast<KtButton*>(child);
    else if (name == "close")
        mClose = dynamic_cast<KtButton*>(child);
    else if (name.find("page_") != std::string::npos && child->AsDialog())
        mPages.push_back(child->AsDialog());
}

void KtBoard_Help::HideAllPages()
{
    for (KtDialog* page : mPages)
        page->SetVisible(false);
}

void KtBoard_Help::BeforeShow()
{
    if (Kesto::WidgetManager* manager = GetServices().widgets) {
        manager->RaiseToTop(this);
        manager->SetFocus(this);
    }
    mBackward = false;
    ShowPage(0);
    if (KtSoundManager* sounds = SoundsOf(mHost))
        sounds->PlaySound("window_open");
}

void KtBoard_Help::BeforeHide()
{
    if (Kesto::WidgetManager* manager = GetServices().widgets) {
        PlayedLevel* level = LevelOf(mHost);
        manager->SetFocus(level ? level->GetWidget() : nullptr);
    }
}

void KtBoard_Help::ShowPage(int index)
{
    mPageIndex = index;
    const int count = static_cast<int>(mPages.size());
    KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu);
    if (index >= 0 && index < count && menu)
        menu->TurnPage(mPages[size_t(index)], mBackward, KtBoard_MainMenu::kHelp);
    for (KtButton* button : {mPrevious, mNext, mClose})
        if (button)
            RaiseToTop(button);
    if (mPrevious)
        mPrevious->SetDisabled(index == 0);
    if (mNext)
        mNext->SetDisabled(index == count - 1);
    if (index < 0 || index > count) {
        if (mPrevious)
            mPrevious->SetDisabled(true);
        if (mNext)
            mNext->SetDisabled(true);
    }
}

void KtBoard_Help::HideArrows()
{
    for (KtButton* button : {mPrevious, mNext})
        if (button)
            button->SetVisible(false);
}

void KtBoard_Help::ShowArrows()
{
    for (KtButton* button : {mPrevious, mNext}) {
        if (button) {
            button->ResetTextureFrames();
            button->Show();
        }
    }
}

void KtBoard_Help::OnButton(int id)
{
    auto is = [id](const KtButton* button) { return button && button->GetId() == id; };
    if (is(mPrevious)) {
        mBackward = true;
        ShowPage(mPageIndex - 1);
    } else if (is(mNext)) {
        mBackward = false;
        ShowPage(mPageIndex + 1);
    } else if (is(mClose)) {
        KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu);
        if (!menu)
            return;
        PlayedLevel* level = mHost->Level();
        const KtBookSeam& seam = menu->Seam();
        if (level && level->IsPlaying() && seam.pausePage) {
            // Opened from the pause menu: back to its page, which takes the keys again.
            menu->TurnPage(seam.pausePage, true, KtBoard_MainMenu::kNone);
            SendEffectMessage("onshiftleft");
            if (seam.pauseMenu) {
                seam.pauseMenu->SendEffectMessage("onshiftleft");
                if (Kesto::WidgetManager* manager = GetServices().widgets)
                    manager->SetFocus(seam.pauseMenu);
            }
        } else {
            // Over a level that no longer plays (its day ended, whatever brought the help there),
            // the level is left as the pause menu's Main menu leaves it: the pause menu behind
            // the help and any panel of the day close with their pause counts, so the next day
            // starts clean.
            const KtCandyWidget* board = level ? level->GetWidget() : nullptr;
            KtBoard_EscapeMenu* pause = ScreenOf(mHost, &GameScreens::pauseMenu);
            if (board && !level->IsPlaying() && pause && (board->mVisible || pause->mVisible))
                pause->LeaveLevel();
            menu->TurnPage(nullptr, true, KtBoard_MainMenu::kNone);
        }
    }
}
