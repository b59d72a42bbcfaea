/*
 * Keeps the chooser's widgets in step with one number, mChosenCafe, and the player's career
 * progress. AddNamedChild binds the widgets of both book pages, and SelectCafe redraws the whole
 * spread from that state. It runs at each opening, before the book turns to the page, and after
 * each pick. Play passes the chosen number to the level as a survival game; cancel turns the book
 * back.
 */
#include "game/screens/KtBoard_SurvivalChooser.h"

#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtButton.h"
#include "game/ui/ScreenWidgets.h"

namespace {

// For example, 2 and "button" give "cafe2_button".
std::string CafeChild(int n, const char* suffix)
{
    return "cafe" + std::to_string(n) + "_" + suffix;
}

} // namespace

KtBoard_Survival::KtBoard_Survival(ScreensHost* host, const KtUiServices* services, XmlNode root)
    : KtDialog(nullptr, services), mHost(host)
{
    LoadByName(root, "survival_menu");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: survival_menu lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_Survival::MissingParts() const
{
    std::vector<std::string> missing;
    // A missing page is reported alone, instead of with the 20 children that are looked up through
    // it.
    if (!mPage) {
        missing.push_back("survival_dlg");
        return missing;
    }
    auto need = [&](const void* bound, const std::string& page, const std::string& name) {
        if (!bound)
            missing.push_back("survival_dlg/" + page + "/" + name);
    };
    need(mCancel, "right_page", "cancel_button");
    need(mPlay, "right_page", "play_button");
    for (int n = 1; n <= 3; ++n) {
        const size_t i = size_t(n - 1);
        need(mCafeButtons[i], "left_page", CafeChild(n, "button"));
        need(mCafeTexts[i], "left_page", CafeChild(n, "text"));
        need(mSmallPhotos[i], "left_page", CafeChild(n, "small_photo"));
        need(mHeads[i], "right_page", CafeChild(n, "head"));
        need(mDescriptions[i], "right_page", CafeChild(n, "desc"));
        need(mPhotos[i], "right_page", CafeChild(n, "photo"));
    }
    return missing;
}

void KtBoard_Survival::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "survival_dlg" && child) {
        mPage = child->AsDialog();
        KtCandyWidget* left = child->GetChild("left_page");
        KtCandyWidget* right = child->GetChild("right_page");
        mCancel = ChildAs<KtButton>(right, "cancel_button");
        mPlay = ChildAs<KtButton>(right, "play_button");
        // Cafes count from 1 and the arrays from 0, so cafe 3 sits in slot 2 of each array.
        for (int n = 1; n <= 3; ++n) {
            const size_t i = size_t(n - 1);
            mCafeButtons[i] = ChildAs<KtButton>(left, CafeChild(n, "button"));
            mCafeTexts[i] = ChildAs<KtCandyWidget>(left, CafeChild(n, "text"));
            mSmallPhotos[i] = ChildAs<KtButton>(left, CafeChild(n, "small_photo"));
            mHeads[i] = ChildAs<KtCandyWidget>(right, CafeChild(n, "head"));
            mDescriptions[i] = ChildAs<KtCandyWidget>(right, CafeChild(n, "desc"));
            mPhotos[i] = ChildAs<KtCandyWidget>(right, CafeChild(n, "photo"));
        }
    }
    KtDialog::AddNamedChild(name, child);
}

int KtBoard_Survival::Progress() const
{
    // Without a store or a player the progress is 1, below both thresholds, which leaves cafe 1 as
    // the only choice.
    ProfileStore* profiles = ProfilesOf(mHost);
    if (!profiles)
        return 1;
    return profiles->HasProfile() ? profiles->GetProfile().progress : 1;
}

void KtBoard_Survival::BeforeShow()
{
    SelectCafe();
    if (KtSoundManager* sounds = SoundsOf(mHost))
        sounds->PlaySound("briefing_show");
    if (KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu))
        menu->TurnPage(mPage, false, KtBoard_MainMenu::kSurvival);
}

void KtBoard_Survival::SelectCafe()
{
    // Progress is read anew on each call, so a change of player since the last opening counts. The
    // loop first resets everything to the state in which only cafe 1 is open; the steps after it
    // open more cafes, correct the choice and show it.
    const int progress = Progress();
    for (int n = 1; n <= 3; ++n) {
        const size_t i = size_t(n - 1);
        const bool first = n == 1;
        SetVisibleIfAny(mSmallPhotos[i], first);
        SetDisabledIfAny(mSmallPhotos[i], !first);
        SetVisibleIfAny(mPhotos[i], false);
        SetVisibleIfAny(mCafeTexts[i], false);
        SetVisibleIfAny(mHeads[i], false);
        if (mDescriptions[i])
            mDescriptions[i]->Hide();
        SetVisibleIfAny(mCafeButtons[i], false);
        SetDisabledIfAny(mCafeButtons[i], !first);
    }
    auto open = [&](int n) {
        const size_t i = size_t(n - 1);
        SetDisabledIfAny(mCafeButtons[i], false);
        SetVisibleIfAny(mSmallPhotos[i], true);
        SetDisabledIfAny(mSmallPhotos[i], false);
    };
    // The thresholds must be passed, not just reached: progress 15 still leaves cafe 2 shut and 16
    // opens it. While it is shut cafe 3 is too, so any choice becomes 1.
    if (progress > kCafe2Progress)
        open(2);
    else
        mChosenCafe = 1;
    // At progress 20 a choice of 3 falls back to 1, while a choice of 2 stands; from 36 on all
    // three can be chosen.
    if (progress > kCafe3Progress)
        open(3);
    else if (mChosenCafe == 3)
        mChosenCafe = 1;
    // SetChosenCafe stores any number unchecked, so 0 or 4 can arrive here; it has to be corrected
    // before it becomes an array index.
    if (mChosenCafe < 1 || mChosenCafe > 3)
        mChosenCafe = 1;

    const size_t chosen = size_t(mChosenCafe - 1);
    for (KtCandyWidget* widget : {mPhotos[chosen], mHeads[chosen], mDescriptions[chosen]})
        if (widget)
            widget->Show();
    SetVisibleIfAny(mCafeTexts[chosen], true);
    // The chosen cafe shows its title in place of its button. The other two buttons show even when
    // their cafes are shut, but stay disabled then: at progress 10, buttons 2 and 3 are visible
    // and dead, and their small photos are hidden.
    for (size_t i = 0; i < 3; ++i)
        if (i != chosen)
            SetVisibleIfAny(mCafeButtons[i], true);
}

void KtBoard_Survival::OnButton(int id)
{
    // A button the element lacks is null and matches no id, so its branch is skipped.
    auto is = [id](const KtButton* button) { return button && button->GetId() == id; };
    KtBoard_MainMenu* menu = ScreenOf(mHost, &GameScreens::mainMenu);
    if (is(mCancel)) {
        if (menu)
            menu->TurnPage(nullptr, true, KtBoard_MainMenu::kNone);
        return;
    }
    if (is(mPlay)) {
        Hide();
        if (PlayedLevel* level = LevelOf(mHost))
            level->Start(mChosenCafe, true);
        return;
    }
    // A tab and its small photo do the same. The pick goes through SelectCafe, which checks it
    // against the progress again; the book stays on this page.
    for (int n = 1; n <= 3; ++n) {
        if (is(mCafeButtons[size_t(n - 1)]) || is(mSmallPhotos[size_t(n - 1)])) {
            mChosenCafe = n;
            SelectCafe();
            return;
        }
    }
}
