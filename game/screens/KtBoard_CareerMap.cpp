/*
 * Runs the career map, an open book with a cafe's days on the left page and the chosen day's
 * picture, text, score and medals on the right. The spread is described by mCafe, mOffset,
 * mCafeLength, mDay and mOpenDays, and the level number is mOffset + mDay. SyncToProgress sets
 * these from the player's profile; ShowCafePage then settles the cafe's part and ShowDayPages
 * paints the days, in that order, because the second reads what the first sets. A change of cafe
 * first fills a copy of the spread, which lies under the turning page. The profile store, the page
 * turn, the level start and the confirmation are reached through mLinks.
 */
#include "game/screens/KtBoard_CareerMap.h"

#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreensHost.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtControlXml.h"
#include "game/ui/KtText.h"
#include "game/ui/ScreenWidgets.h"

#include <algorithm>
#include <cstdio>

namespace {

// The order is that of the profile's task flags: ShowTaskMarks uses one index for both. The
// position matters too, since the first four medals are lined up and the fifth is never moved.
constexpr const char* kMedals[5] = {"achiev_flash_active", "achiev_clean_active", "achiev_expert_active",
                                    "achiev_match_active", "achiev_mega_active"};

// The format must take exactly one int: "goal_%02d" with 7 gives "goal_07". Results longer than 63
// characters are cut.
std::string Numbered(const char* format, int value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

void SendIfAny(KtCandyWidget* widget, const char* message)
{
    if (widget)
        widget->SendEffectMessage(message);
}

// A button that was not loaded matches no id, so OnButton needs no null checks of its own.
bool Is(const KtButton* button, int id)
{
    return button && button->GetId() == id;
}

} // namespace

// Links passed in by the caller win; the host fills only the empty ones. Without a host the empty
// links stay empty, which is why each use tests its link first. The lambdas keep the bare host
// pointer, so the host must live as long as they can be called.
KtBoard_Career::KtBoard_Career(ScreensHost* host, const KtUiServices* services, XmlNode root,
                               KtCareerLinks links)
    : KtDialog(nullptr, services), mLinks(std::move(links))
{
    if (host) {
        if (!mLinks.profiles)
            mLinks.profiles = host->Profiles();
        if (!mLinks.turnPage) {
            mLinks.turnPage = [host](KtDialog* page, bool backward, int target) {
                // Looked up at each call and not stored, because a screen is null until it has
                // been built.
                if (KtBoard_MainMenu* menu = ScreenOf(host, &GameScreens::mainMenu))
                    menu->TurnPage(page, backward, target);
            };
        }
        if (!mLinks.startLevel) {
            mLinks.startLevel = [host](int level) {
                PlayedLevel* played = host->Level();
                if (!played)
                    return;
                played->RaiseToTop();
                played->Start(level, false);
            };
        }
        if (!mLinks.hideBoard) {
            mLinks.hideBoard = [host] {
                if (PlayedLevel* played = host->Level())
                    played->Hide();
            };
        }
        if (!mLinks.confirm)
            mLinks.confirm = [host](const std::string& key) { return host->Confirm(key); };
    }
    LoadByName(root, "career_menu");
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: career_menu lacks \"%s\"; what needs it is skipped", part.c_str());
    }
}

std::vector<std::string> KtBoard_Career::MissingParts() const
{
    std::vector<std::string> missing;
    // These are tested through the members that AddNamedChild fills, so the list is meaningful
    // only after the load. The paths serve only as names in the log.
    const std::pair<const void*, const char*> required[] = {
        {mPage, "career_dlg"},
        {mLeftPage, "career_dlg/left_page"},
        {mRightPage, "career_dlg/right_page"},
        {mDayMark, "career_dlg/left_page/day_mark"},
        {mCafePhoto, "career_dlg/left_page/photo_cafe"},
        {mBriefingPhoto, "career_dlg/right_page/photo_briefing"},
        {mCopyPage, "career_dlg_fake"},
        {mCafeButtons[0], "cafe1_button"},
        {mCafeButtons[1], "cafe2_button"},
        {mCafeButtons[2], "cafe3_button"},
    };
    for (const auto& [widget, name] : required)
        if (!widget)
            missing.push_back(name);
    // These two have no members and are looked up by name.
    for (const char* part : {"f_pages", "f_cover"})
        if (!GetChild(part))
            missing.push_back(part);
    return missing;
}

void KtBoard_Career::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "career_dlg") {
        // The page's own children are looked up here once and not again, so they must already
        // exist when the page is added. One that is absent stays null and is skipped later.
        mPage = child->AsDialog();
        KtCandyWidget* left = child->GetChild("left_page");
        KtCandyWidget* right = child->GetChild("right_page");
        mLeftPage = left ? left->AsDialog() : nullptr;
        mRightPage = right ? right->AsDialog() : nullptr;
        mBack = ChildAs<KtButton>(left, "back_button");
        mCafePhoto = ChildAs<KtText>(left, "photo_cafe");
        mDayMark = left ? left->GetChild("day_mark") : nullptr;
        // Days count from 1 and the arrays from 0: "day_button_03" goes to index 2.
        for (int d = 1; d <= kDays; ++d) {
            const size_t i = size_t(d - 1);
            mDayButtons[i] = ChildAs<KtButton>(left, Numbered("day_button_%02d", d));
            mLeaves.goals[i] = left ? left->GetChild(Numbered("goal_%02d", d)) : nullptr;
            mLeaves.experts[i] = left ? left->GetChild(Numbered("expert_%02d", d)) : nullptr;
            mLeaves.texts[i] = left ? left->GetChild(Numbered("day_text_%02d", d)) : nullptr;
        }
        mRestart = ChildAs<KtButton>(right, "restart_button");
        mPlay = ChildAs<KtButton>(right, "play_button");
        mBriefingPhoto = ChildAs<KtText>(right, "photo_briefing");
        mBriefingText = ChildAs<KtText>(right, "brief_debrief");
        mScorePoints = right ? right->GetChild("score_points") : nullptr;
    } else if (name == "career_dlg_fake") {
        // The copy has leaves, photos and a day mark but no buttons here; it is only looked at
        // while a page turns.
        mCopyPage = child->AsDialog();
        KtCandyWidget* left = child->GetChild("left_page");
        KtCandyWidget* right = child->GetChild("right_page");
        mCopyCafePhoto = ChildAs<KtText>(left, "photo_cafe");
        mCopyDayMark = left ? left->GetChild("day_mark") : nullptr;
        for (int d = 1; d <= kDays; ++d) {
            const size_t i = size_t(d - 1);
            mCopyLeaves.goals[i] = left ? left->GetChild(Numbered("goal_%02d", d)) : nullptr;
            mCopyLeaves.experts[i] = left ? left->GetChild(Numbered("expert_%02d", d)) : nullptr;
            mCopyLeaves.texts[i] = left ? left->GetChild(Numbered("day_text_%02d", d)) : nullptr;
        }
        mCopyBriefingPhoto = ChildAs<KtText>(right, "photo_briefing");
    } else if (name == "pages") {
        mPages = child;
    } else if (name == "reset_button") {
        mReset = dynamic_cast<KtButton*>(child);
    } else if (name == "current_day") {
        mCurrentDayButton = dynamic_cast<KtButton*>(child);
    } else {
        // "cafe2_button" goes to index 1 and "cafe2_text_big" to the same index of the titles.
        for (int n = 1; n <= 3; ++n) {
            if (name == Numbered("cafe%d_button", n))
                mCafeButtons[size_t(n - 1)] = dynamic_cast<KtButton*>(child);
            else if (name == Numbered("cafe%d_text_big", n))
                mCafeTitles[size_t(n - 1)] = child;
        }
    }
    KtDialog::AddNamedChild(name, child);
}

KtButton* KtBoard_Career::GetCafeButton(int cafe) const
{
    return cafe >= 1 && cafe <= 3 ? mCafeButtons[size_t(cafe - 1)] : nullptr;
}

KtCandyWidget* KtBoard_Career::GetCafeTitle(int cafe) const
{
    return cafe >= 1 && cafe <= 3 ? mCafeTitles[size_t(cafe - 1)] : nullptr;
}

// ---- The career record -------------------------------------------------------------------------

PlayerProfile* KtBoard_Career::Profile() const
{
    // Asked for anew at each call and not kept, as the current player can change while the map is
    // up.
    return mLinks.profiles ? &mLinks.profiles->GetProfile() : nullptr;
}

int KtBoard_Career::Progress() const
{
    const PlayerProfile* profile = Profile();
    // Without a profile the map behaves as for a new player, with only the first day open.
    return profile ? profile->progress : 1;
}

int KtBoard_Career::BestScore(int level) const
{
    const PlayerProfile* profile = Profile();
    // The record's per-level arrays are indexed by level - 1.
    if (!profile || level < 1 || level > kLevelSlots)
        return 0;
    return profile->bestScores[size_t(level - 1)];
}

// Finds the cafe that holds a level. The cafes have 15, 20 and 24 days, so level 16 is day 1 of
// cafe 2 (16 - 15) and level 36 is day 1 of cafe 3 (36 - 35). The day itself is left to the
// caller. The same limits are written out in SyncToProgress and ShowCafePage and must change
// together.
void KtBoard_Career::PlaceLevel(int level)
{
    if (level <= 15) {
        mCafe = 1;
        mOffset = 0;
        mCafeLength = 15;
    } else if (level <= 35) {
        mCafe = 2;
        mOffset = 15;
        mCafeLength = 20;
    } else {
        mCafe = 3;
        mOffset = 35;
        mCafeLength = 24;
    }
}

// ---- Texts, sounds, pictures -------------------------------------------------------------------

std::u16string KtBoard_Career::Loc(const std::string& id) const
{
    const LocTable* loc = GetServices().loc;
    // The table from the services is preferred and the global one is the fallback; SetVar and
    // SetVarInt choose in the same way.
    return (loc ? *loc : GetLocTable()).GetString(id);
}

void KtBoard_Career::SetVar(const std::string& name, const std::u16string& text) const
{
    TextVarTable* vars = GetServices().textVars;
    (vars ? *vars : GetTextVarTable()).SetText(name, text);
}

void KtBoard_Career::SetVarInt(const std::string& name, int value) const
{
    TextVarTable* vars = GetServices().textVars;
    (vars ? *vars : GetTextVarTable()).SetInt(name, value);
}

void KtBoard_Career::PlaySound(const char* name) const
{
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound(name);
}

std::string KtBoard_Career::BriefingTextId(int level) const
{
    // The level the player has reached but not passed gets the "qq" text instead of its own. With
    // progress 7, level 6 gives "breif_l6" and level 7 gives "breif_qq". The number is not padded
    // here, unlike in the picture ids.
    return level == Progress() ? std::string("breif_qq") : Numbered("breif_l%d", level);
}

bool KtBoard_Career::ShowPicture(KtText* photo, const std::string& id) const
{
    // The result tells whether the picture exists, even when there is no control to show it. A
    // control keeps its old picture when the new one is not found.
    KtImageHandle handle = KtControlXml::Textures(GetServices()).GetHandle(id);
    if (!handle.GetDesc())
        return false;
    if (photo)
        photo->SetImageAll(handle);
    return true;
}

// ---- Showing -----------------------------------------------------------------------------------

void KtBoard_Career::BeforeShow()
{
    // Tabs and titles stay hidden while the book turns; PutCafeTabs brings them back at the end of
    // the turn.
    for (size_t n = 0; n < 3; ++n) {
        SetVisibleIfAny(mCafeButtons[n], false);
        SetVisibleIfAny(mCafeTitles[n], false);
    }
    // -1 means that no day is chosen for the current player. Otherwise the map opens again on the
    // day last looked at.
    if (mDay == -1)
        SyncToProgress();
    ShowDayPages(true, false);
    if (mDayMark)
        mDayMark->Show();
    PlaySound("briefing_show");
    if (mLinks.turnPage)
        mLinks.turnPage(mPage, false, KtBoard_MainMenu::kCareer);
    ShowTaskMarks(mOffset + mDay, false);
}

void KtBoard_Career::OnButton(int id)
{
    if (Is(mBack, id)) {
        if (mLinks.hideBoard)
            mLinks.hideBoard();
        if (mLinks.turnPage)
            mLinks.turnPage(nullptr, true, KtBoard_MainMenu::kNone);
        // The tabs lie outside the spread, so they are hidden separately before the book turns
        // back.
        for (size_t n = 0; n < 3; ++n) {
            SetVisibleIfAny(mCafeButtons[n], false);
            SetVisibleIfAny(mCafeTitles[n], false);
        }
    } else if (Is(mPlay, id)) {
        // The current player changed while the map was up: its day belonged to the other
        // player, so the new player's newest day is played, as the map would show it.
        if (mDay == -1)
            SyncToProgress();
        PlayLevel(mOffset + mDay);
    } else if (Is(mReset, id)) {
        // Only the answer 1 clears the career; without a confirm link nothing is cleared.
        if (mLinks.confirm && mLinks.confirm("delcareer") == 1) {
            if (PlayerProfile* profile = Profile())
                profile->Reset();
            // The cleared career is written at once: leaving the game before the next level
            // result must not bring the old career back.
            if (mLinks.profiles)
                mLinks.profiles->Save();
            // The profile is already cleared here, so this takes the map back to the first open
            // day before the pages are painted.
            SyncToProgress();
            ShowCafePage(true);
            ShowDayPages(false, false);
            KeepShownCafeTitleOnTop();
        }
    } else if (Is(mCurrentDayButton, id)) {
        const int old = mCafe;
        SyncToProgress();
        if (mCafe == old) {
            ShowCafePage(false);
            ShowDayPages(false, false);
            KeepShownCafeTitleOnTop();
        } else {
            const int target = mCafe;
            // SelectCafe compares its argument with mCafe to get the turn's direction and gives
            // back the tab of the cafe in mCafe. SyncToProgress has already moved mCafe to the
            // target, so the old value is put back first. Going from cafe 1 to 3, it then sees 3
            // against 1 and turns forward.
            mCafe = old;
            SelectCafe(target);
        }
    } else {
        for (int n = 1; n <= 3; ++n)
            if (Is(mCafeButtons[size_t(n - 1)], id))
                SelectCafe(n);
    }
    for (int d = 1; d <= kDays; ++d) {
        if (Is(mDayButtons[size_t(d - 1)], id)) {
            // Choosing a day moves only mDay; mOpenDays stays, so the same days remain open.
            mDay = d;
            ShowDayPages(false, false);
            ShowTaskMarks(mOffset + mDay, false);
            break;
        }
    }
}

void KtBoard_Career::PlayLevel(int level)
{
    // Progress can run past the last level, so the number is limited first. The cafe and day are
    // then worked out again from the limited number, and the map stands on the played day when it
    // returns.
    level = std::min(level, kLastLevel);
    PlaceLevel(level);
    mDay = level - mOffset;
    Hide();
    if (mLinks.startLevel)
        mLinks.startLevel(level);
}

// Moves the map to the player's newest day. Progress 40 gives cafe 3 and day 40 - 35 = 5; in the
// last cafe the day is held to kDays, so that it stays a valid slot. Unlike PlaceLevel, this also
// sets the day and the number of open days.
void KtBoard_Career::SyncToProgress()
{
    const int progress = Progress();
    if (progress <= 15) {
        mCafe = 1;
        mDay = progress;
        mOffset = 0;
        mCafeLength = 15;
    } else if (progress > 35) {
        mCafe = 3;
        mDay = std::min(progress - 35, kDays);
        mOffset = 35;
        mCafeLength = 24;
    } else {
        mCafe = 2;
        mDay = progress - 15;
        mOffset = 15;
        mCafeLength = 20;
    }
    // The newest day is also the last open one; FillLeaves disables the days after it.
    mOpenDays = mDay;
    ShowTaskMarks(mOffset + mDay, false);
}

void KtBoard_Career::ShowCafePage(bool resetDay)
{
    // All tabs are enabled first and the locked ones disabled again below, which also undoes the
    // general disabling in SelectCafe.
    for (KtButton* button : mCafeButtons)
        SetDisabledIfAny(button, false);
    // The shown cafe's tab stays behind the spread; the others, then the two extra buttons, on top.
    if (mPage)
        RaiseToTop(mPage);
    for (int n = 1; n <= 3; ++n)
        if (n != mCafe && mCafeButtons[size_t(n - 1)])
            RaiseToTop(mCafeButtons[size_t(n - 1)]);
    if (mCurrentDayButton)
        RaiseToTop(mCurrentDayButton);
    if (mReset)
        RaiseToTop(mReset);
    // Hidden on each repaint; SelectCafe shows the copy again after this call when it needs it.
    SetVisibleIfAny(mCopyPage, false);
    const int progress = Progress();
    // A cafe opens once the last level of the one before is passed: progress 16 opens cafe 2 and
    // progress 36 opens cafe 3.
    if (progress <= 35)
        SetDisabledIfAny(mCafeButtons[2], true);
    if (progress <= 15)
        SetDisabledIfAny(mCafeButtons[1], true);
    switch (mCafe) {
    case 1:
        mCafeLength = 15;
        mOffset = 0;
        break;
    case 2:
        mCafeLength = 20;
        mOffset = 15;
        break;
    default:
        mCafeLength = 24;
        mOffset = 35;
        break;
    }
    // Without resetDay the day and the open days stay as SyncToProgress left them.
    if (resetDay) {
        // A cafe still in progress opens up to the newest day, a finished one entirely. With
        // progress 20, cafe 2 gets day 20 - 15 = 5, while cafe 1 gets its last day, 15.
        mDay = progress < mCafeLength + mOffset ? progress - mOffset : mCafeLength;
        mOpenDays = mDay;
    }
    const std::string cafeImage = Numbered("cafe_%d", mCafe);
    // The picture is fetched only when the cafe has changed. The stored id is also what SelectCafe
    // uses for the copy's photo.
    if (cafeImage != mCafeImageId) {
        mCafeImageId = cafeImage;
        const KtImageHandle handle = KtControlXml::Textures(GetServices()).GetHandle(cafeImage);
        if (mCafePhoto)
            mCafePhoto->SetImageAll(handle);
    }
    SetVarInt("cafe", mCafe);
}

bool KtBoard_Career::DayMarkPosition(int& x, int& y) const
{
    // Also catches the -1 of a day not chosen. On false, x and y are left untouched and the
    // callers do not move the mark.
    if (mDay < 1 || mDay > kDays || !mDayMark)
        return false;
    const KtButton* button = mDayButtons[size_t(mDay - 1)];
    if (!button)
        return false;
    // Centres the mark on the day's button, then shifts it 2 left and 4 up. A button at x 100, 40
    // wide, with a mark 60 wide gives 100 + 20 - 30 - 2 = 88.
    x = button->mX + button->mWidth / 2 - mDayMark->mWidth / 2 - 2;
    y = button->mY + button->mHeight / 2 - mDayMark->mHeight / 2 - 4;
    return true;
}

// Paints the day slots of either the real page or the copy. The copy passes withButtons as false,
// so the real buttons are not touched through it. The cafe's values must be settled before the
// call, since the level of each slot is mOffset + d.
void KtBoard_Career::FillLeaves(const Leaves& leaves, bool withButtons, bool animate, bool levelDone)
{
    for (int d = 1; d <= kDays; ++d) {
        const size_t i = size_t(d - 1);
        KtButton* button = withButtons ? mDayButtons[i] : nullptr;
        // The page has kDays slots; those beyond the cafe's length are hidden, such as slot 16 in
        // cafe 1.
        const bool inCafe = d <= mCafeLength;
        SetVisibleIfAny(button, inCafe);
        SetVisibleIfAny(leaves.texts[i], inCafe);
        // Both marks go first, so a day never shows the two together or keeps one from the
        // previous cafe.
        SetVisibleIfAny(leaves.experts[i], false);
        SetVisibleIfAny(leaves.goals[i], false);
        if (d > mOpenDays) {
            SetDisabledIfAny(button, true);
            SetDisabledIfAny(leaves.texts[i], true);
            continue;
        }
        SetDisabledIfAny(button, false);
        SetDisabledIfAny(leaves.texts[i], false);
        const int level = mOffset + d;
        // A best score of 0 stands for a level without a result, and its day gets no mark.
        if (BestScore(level) == 0)
            continue;
        const PlayerProfile* profile = Profile();
        const bool expert = profile && level >= 1 && level <= kLevelSlots && profile->expert[size_t(level - 1)] != 0;
        KtCandyWidget* mark = expert ? leaves.experts[i] : leaves.goals[i];
        if (!mark)
            continue;
        mark->SetVisible(true);
        if (animate)
            mark->SendEffectMessage("onshow");
        // Only the last open day gets this message, and only when it already has a score.
        if (levelDone && d == mOpenDays)
            mark->SendEffectMessage("onleveldone");
    }
}

void KtBoard_Career::ShowDayPages(bool animate, bool levelDone)
{
    if (mDayMark) {
        // The mark is hidden while it moves. Without a valid position it is shown again where it
        // was.
        mDayMark->SetVisible(false);
        int x = 0;
        int y = 0;
        if (DayMarkPosition(x, y))
            mDayMark->Move(x, y);
        mDayMark->Show();
    }
    FillLeaves(mLeaves, true, animate, levelDone);
    SetVarInt("day", mDay);
    const int level = mOffset + mDay;
    // The variable is set before the message below, so the text that appears is already the new
    // day's.
    SetVar("brief_debrief", Loc(BriefingTextId(level)));
    SendIfAny(mBriefingText, "onshow");
    SetVarInt("level_score", BestScore(level));
    ShowTaskMarks(level, false);
    // The same rule as for the text: the level equal to progress gets the "qq" picture, and
    // another, such as 7, gets "briefing_07".
    std::string picture = level == Progress() ? std::string("briefing_qq") : Numbered("briefing_%02d", level);
    if (picture != mBriefingImageId) {
        TextureLibrary& textures = KtControlXml::Textures(GetServices());
        KtImageHandle handle = textures.GetHandle(picture);
        if (!handle.GetDesc()) {
            picture = "briefing_00";
            handle = textures.GetHandle(picture);
        }
        // Stores the id really shown, the fallback included, because SelectCafe loads the copy's
        // picture from it.
        mBriefingImageId = picture;
        if (mBriefingPhoto) {
            mBriefingPhoto->SetImageAll(handle);
            mBriefingPhoto->SendEffectMessage("onshow");
        }
    }
}

void KtBoard_Career::ShowTaskMarks(int level, bool onCopy)
{
    KtDialog* page = onCopy ? mCopyPage : mPage;
    KtCandyWidget* right = page ? page->GetChild("right_page") : nullptr;
    if (!right)
        return;
    const PlayerProfile* profile = Profile();
    // An unknown player or a level outside the record hides all five medals.
    const bool known = profile && level >= 1 && level <= kLevelSlots;
    int x = int(CareerAchievX);
    const int y = int(CareerAchievY);
    const int step = int(CareerAchievW);
    for (int i = 0; i < 5; ++i) {
        KtCandyWidget* medal = right->GetChild(kMedals[i]);
        if (!medal)
            continue;
        const bool earned = known && profile->tasks[size_t(level - 1)][size_t(i)] != 0;
        medal->SetVisible(earned);
        // The first four line up from the left without gaps; the fifth keeps its place.
        if (earned && i < 4) {
            medal->Move(x, y);
            // Only an earned medal advances the place. With the first and third earned, they stand
            // at CareerAchievX and CareerAchievX + CareerAchievW.
            x += step;
        }
    }
}

void KtBoard_Career::SelectCafe(int cafe)
{
    // Taken before mCafe changes below, as is the tab restored on the next line, which belongs to
    // the cafe being left.
    const bool backward = cafe < mCafe;
    RestoreCafeTab(false);
    // The copy takes the current spread, to lie under the turning page.
    SetVarInt("selectedday", mDay);
    const int level = mOffset + mDay;
    // The copy reads variables of its own, so its text and score stay put while ShowDayPages
    // writes the new cafe's into the usual ones.
    SetVar("brief_debrief_fake", Loc(BriefingTextId(level)));
    SetVarInt("level_score_fake", BestScore(level));
    ShowTaskMarks(level, true);
    TextureLibrary& textures = KtControlXml::Textures(GetServices());
    // Both picture ids are replaced by ShowCafePage and ShowDayPages, so the copy has to take them
    // now.
    if (mCopyBriefingPhoto)
        mCopyBriefingPhoto->SetImageAll(textures.GetHandle(mBriefingImageId));
    if (mCopyCafePhoto)
        mCopyCafePhoto->SetImageAll(textures.GetHandle(mCafeImageId));
    if (mCopyDayMark) {
        mCopyDayMark->SetVisible(true);
        int x = 0;
        int y = 0;
        if (DayMarkPosition(x, y))
            mCopyDayMark->Move(x, y);
    }
    // FillLeaves reads mOffset, mCafeLength and mOpenDays, so the copy must be filled before
    // ShowCafePage(true) replaces them.
    FillLeaves(mCopyLeaves, false, false, false);

    mCafe = cafe;
    for (KtButton* button : mCafeButtons)
        SetDisabledIfAny(button, true);
    if (mCopyPage)
        RaiseToTop(mCopyPage);
    ShowCafePage(true);
    ShowDayPages(true, false);
    // Must follow ShowCafePage, which hides the copy.
    SetVisibleIfAny(mCopyPage, true);
    if (mLinks.turnPage)
        mLinks.turnPage(mPage, backward, KtBoard_MainMenu::kCareer);
}

// Puts the tabs back at the end of a page turn, playing the title's appearance again, and brings
// back the two extra buttons.
void KtBoard_Career::ShowCafeTabs()
{
    PutCafeTabs(true);
    if (mReset)
        mReset->Show();
    if (mCurrentDayButton)
        mCurrentDayButton->Show();
}

// Without a page turn nobody calls ShowCafeTabs, and ShowCafePage has just raised the spread
// over the shown cafe's title. The tabs are put as a turn's end leaves them; what already shows
// is not shown again, so nothing replays its effect.
void KtBoard_Career::KeepShownCafeTitleOnTop()
{
    PutCafeTabs(false);
}

// The shown cafe's title on top (shown again when asked, or when a reset changed the cafe), the
// other cafes' titles gone and their buttons back.
void KtBoard_Career::PutCafeTabs(bool showTitleAgain)
{
    for (int n = 1; n <= 3; ++n) {
        KtButton* button = mCafeButtons[size_t(n - 1)];
        KtCandyWidget* title = mCafeTitles[size_t(n - 1)];
        // The shown cafe is marked by its title; its button is left as it is.
        if (n == mCafe) {
            if (title) {
                if (showTitleAgain || !title->IsVisibleInTree())
                    title->Show();
                RaiseToTop(title);
            }
            continue;
        }
        // Only a hidden button is shown, since showing it again would replay its effect.
        if (button && !button->IsVisibleInTree())
            button->Show();
        if (title && title->IsVisibleInTree())
            title->Hide();
    }
}

// Turns the shown cafe's title back into an ordinary tab button. It works on mCafe, so it must run
// before mCafe moves to another cafe. With hideExtras it also hides the two buttons that
// ShowCafeTabs brings back.
void KtBoard_Career::RestoreCafeTab(bool hideExtras)
{
    if (KtCandyWidget* title = GetCafeTitle(mCafe))
        title->Hide();
    if (KtButton* button = GetCafeButton(mCafe))
        button->Show();
    if (hideExtras) {
        if (mReset)
            mReset->Hide();
        if (mCurrentDayButton)
            mCurrentDayButton->Hide();
    }
}

void KtBoard_Career::RefreshAfterResult(int money, int level)
{
    mLastScore = money;
    // ShowCafePage works from mCafe, so the cafe of the finished level has to be set first.
    PlaceLevel(level);
    // ShowCafePage(true) is needed to count the open days anew, but it also moves mDay to the
    // newest one. After day 4 of cafe 1, with progress now 5, mOpenDays becomes 5 and mDay is put
    // back to 4, so the page shows the day just played. The day is not worked out from the level:
    // it must still be the one PlayLevel set.
    const int day = mDay;
    ShowCafePage(true);
    mDay = day;
    ShowDayPages(false, true);
    SetVarInt("debrief_money", money);
}
