/*
 * Drives the in-game display: goals, lives, clocks, splashes, bonus effects, tutorial hints and
 * task icons. Loading binds named widgets to members once, and later calls work on those pointers,
 * which stay null where the data lacks a part. Reset prepares the display for a career or survival
 * level, event calls such as ShowGoalSplash change it, and Update handles what depends on time or
 * on the board's current values. Those values come through Link(). Clock pictures and the task
 * sheet are locked on activation and unlocked on deactivation.
 */
#include "game/board/KBoard_Hud.h"

#include "engine/graphics/MemoryImage.h"
#include "game/board/HudBoardLink.h"
#include "game/board/TaskCounters.h"
#include "game/board/TaskSheetCells.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtTexture.h"

#include <cstdio>
#include <deque>

namespace {

// The order must match the Splash values, since ShowSplash uses the value as an index into the
// widgets bound from these names.
constexpr const char* kSplashNames[KBoard_Hud::kSplashCount] = {
    "goal_splash", "expert_splash", "success_splash", "fail_splash", "surv_end_splash"};

// The normal-goal parts first, then the expert parts in the same order.
constexpr const char* kGoalPartNames[KBoard_Hud::kGoalPartCount] = {
    "goal_bkg",   "goal_value",   "goal_text",   "money_goal_value",   "money_goal_value_ghost",
    "expert_bkg", "expert_value", "expert_text", "money_expert_value", "money_expert_value_ghost"};
// The index of "expert_text" in the table above: five normal parts, then the third expert part, 5
// + 2 = 7. Moving a name there means changing this too.
constexpr int kExpertTextPart = 7;

// Stands in for a null link, so callers of Link() need no check of their own.
HudBoardLink gNoLink;

// A null parent gives a null child, so a missing group simply leaves its members null and
// BindParts needs no test for each level.
KtCandyWidget* ChildOf(const KtCandyWidget* parent, const char* name)
{
    return parent ? parent->GetChild(name) : nullptr;
}

// The first widget of that name below the root, nearest levels first.
KtCandyWidget* FindBelow(const KtCandyWidget& root, const std::string& name)
{
    // A queue makes the search go level by level: the root's own children are tested first, then
    // their children. A name used at two depths therefore resolves to the shallower widget.
    std::deque<const KtCandyWidget*> queue{&root};
    while (!queue.empty()) {
        const KtCandyWidget* widget = queue.front();
        queue.pop_front();
        if (KtCandyWidget* found = widget->GetChild(name))
            return found;
        for (const auto& [childName, child] : widget->GetNamedChildren())
            queue.push_back(child);
    }
    return nullptr;
}

// Gathers every match at every depth, since several dialogs may have a button of the same name. A
// widget with the name that is not a KtButton is passed over, but its children are still searched.
void CollectButtons(const KtCandyWidget& root, const std::string& name, std::vector<int>& ids)
{
    for (const auto& [childName, child] : root.GetNamedChildren()) {
        if (childName == name)
            if (const auto* button = dynamic_cast<const KtButton*>(child))
                ids.push_back(button->GetId());
        CollectButtons(*child, name, ids);
    }
}

void ShowPart(KtCandyWidget* widget)
{
    if (widget)
        widget->Show();
}

void HidePart(KtCandyWidget* widget)
{
    if (widget)
        widget->Hide();
}

void ShowWithChildren(KtCandyWidget* widget)
{
    if (!widget)
        return;
    widget->ShowChildren();
    widget->Show();
}

void HideWithChildren(KtCandyWidget* widget)
{
    if (!widget)
        return;
    widget->HideChildren();
    widget->Hide();
}

// For the per-frame checks: hides only what shows, so a hide effect is not restarted every frame.
void HideShown(KtCandyWidget* widget)
{
    if (widget && widget->mVisible && !widget->IsHideRunning())
        widget->Hide();
}

int ButtonId(const KtCandyWidget* widget)
{
    // The cast of a null pointer is null, so a missing widget and one that is not a button both
    // give -1. OnButton relies on this by refusing negative ids.
    const auto* button = dynamic_cast<const KtButton*>(widget);
    return button ? button->GetId() : -1;
}

// The first texture of the widget shows that rectangle of the image.
void SetPicture(KtCandyWidget* widget, const KtImageHandle& image, const Kesto::IntRect& rect)
{
    if (KtTexture* texture = widget ? widget->GetTexture(0) : nullptr)
        texture->SetImage(image, rect);
}

} // namespace

KBoard_Hud::KBoard_Hud(KtCandyWidget* parent, const KtUiServices* services, XmlNode uiRoot,
                       HudBoardLink* link)
    : KtDialog(parent, services), mLink(link)
{
    // Without a texture library the column count keeps its initial value and the sheet handle
    // stays unset. The division drops a partial cell at the right edge of the sheet.
    if (TextureLibrary* textures = GetServices().textures) {
        // The sheet's width gives the number row's length; the picture itself is held while the
        // HUD is active.
        mTaskSheet = textures->GetHandle("achievment");
        if (const Kesto::MemoryImage* sheet = mTaskSheet.GetImage())
            mTaskColumns = sheet->GetWidth() / TaskSheetCells::kCellWidth;
        mTaskSheet.Unlock();
    }
    LoadByName(uiRoot, "hud");
    // The frames must be loaded before MissingParts runs below, because it reports an empty frame
    // list as a missing picture.
    LoadClockFrames(mDayFrames, "hud_watch%02d");
    LoadClockFrames(mStageFrames, "hud_upgrade_%02d");
    // An empty "hud" (a stand-in) reports nothing.
    if (GetNamedChildren().empty())
        return;
    const std::vector<std::string> missing = MissingParts();
    if (!missing.empty()) {
        std::string list;
        // The opening quote or the separator is chosen by whether the list is still empty, giving
        // "alarm", "closed" with no trailing comma.
        for (const std::string& name : missing)
            list += (list.empty() ? "\"" : ", \"") + name + "\"";
        Log("WARNING: hud lacks %s; what needs them is skipped", list.c_str());
    }
}

KBoard_Hud::~KBoard_Hud()
{
    // Covers a HUD destroyed while still active, when Deactivate has not let go of the pictures.
    LockFrames(mDayFrames, false);
    LockFrames(mStageFrames, false);
    mTaskSheet.Release();
}

void KBoard_Hud::SetLink(HudBoardLink* link)
{
    mLink = link;
}

// Resolved on each call and not cached, so a link set later or reset to null takes effect at once.
HudBoardLink& KBoard_Hud::Link() const
{
    return mLink ? *mLink : gNoLink;
}

void KBoard_Hud::LoadClockFrames(std::vector<KtImageHandle>& frames, const char* format)
{
    frames.clear();
    TextureLibrary* textures = GetServices().textures;
    if (!textures)
        return;
    // Frames are numbered from 00 without gaps: with 00 to 11 present and 12 absent the list has
    // 12 entries, even if a 13 exists. The limit of 100 keeps the number to two digits.
    for (int n = 0; n < 100; ++n) {
        char id[32];
        std::snprintf(id, sizeof id, format, n);
        KtImageHandle handle = textures->GetHandle(id);
        if (!handle.GetDesc())
            break;
        frames.push_back(handle);
    }
}

void KBoard_Hud::LockFrames(std::vector<KtImageHandle>& frames, bool lock)
{
    for (KtImageHandle& frame : frames) {
        if (lock)
            frame.Lock();
        else
            frame.Unlock();
    }
}

// ---- Loading --------------------------------------------------------------------------------------

void KBoard_Hud::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    KtDialog::AddNamedChild(name, child);
    // If the name leads to another widget after the base call, this child is not the one
    // registered under it, and it must not become a hint or the mini-game.
    if (GetChild(name) != child)
        return;
    if (name == "minigame") {
        mMiniGame = child;
    } else if (name.rfind("tutorial", 0) == 0) {
        // The test above accepts any name that begins with "tutorial". The map serves lookups by
        // name, while the vector keeps loading order for the calls that go through all hints.
        mHintsByName.emplace(name, child);
        mHints.push_back(child);
        // A hint not shown has nothing to update.
        child->SetRestWhileHidden(true);
    }
}

void KBoard_Hud::LoadFromXml(XmlNode element)
{
    // The base load comes first, because BindParts can find only children that already exist.
    KtDialog::LoadFromXml(element);
    BindParts();
}

// Looks up the widgets by name and stores null for what is not found, so code using these members
// must allow for null. A missing group costs its children as well: without "right_part" all goal
// parts are null.
void KBoard_Hud::BindParts()
{
    mTutorialPanel = GetChild("skip_tutorial_dlg");
    mSurvivalLives = GetChild("survival_life");
    for (int n = 0; n < kLifeCount; ++n)
        mLifePictures[size_t(n)] = ChildOf(mSurvivalLives, ("life_" + std::to_string(n)).c_str());
    for (int n = 0; n < kSplashCount; ++n)
        mSplashes[size_t(n)] = GetChild(kSplashNames[n]);
    mLeftPart = GetChild("left_part");
    mLeftSurvivalPart = GetChild("left_survival_part");
    mRightPart = GetChild("right_part");
    mMenuButton = GetChild("menu_btn");
    mUpgradeButton = ChildOf(mLeftSurvivalPart, "upgrade_btn");
    mUpgradeBack = ChildOf(mLeftSurvivalPart, "upgrade_back");
    for (int n = 0; n < kGoalPartCount; ++n)
        mGoalParts[size_t(n)] = ChildOf(mRightPart, kGoalPartNames[n]);
    mAlarm = ChildOf(mLeftPart, "alarm");
    mClosed = ChildOf(mLeftPart, "closed");
    // Both groups have a child called "clock", so each is looked up through its own parent; a
    // search by name alone could not tell them apart.
    mDayClock = ChildOf(mLeftPart, "clock");
    mStageClock = ChildOf(mLeftSurvivalPart, "clock");
    mCleaning = GetChild("globalclean");
    if (KtCandyWidget* cleaning = ChildOf(mCleaning, "globalcleaning"))
        cleaning->SetScale(5.12f);
    mFreeze = GetChild("freeze");
    for (const char* step : {"step_1", "step_2", "step_3"})
        if (KtCandyWidget* frost = ChildOf(mFreeze, step))
            frost->SetScale(5.12f);
    char name[32];
    // Member indexes start at 0 and names at 1, so mSmiles[0] is "smile01". FindBelow is used
    // because these widgets may sit at any depth.
    for (int n = 0; n < kSmileCount; ++n) {
        std::snprintf(name, sizeof name, "smile%02d", n + 1);
        mSmiles[size_t(n)] = FindBelow(*this, name);
    }
    for (int n = 0; n < kGhostCount; ++n) {
        std::snprintf(name, sizeof name, "ghost%02d", n + 1);
        mGhosts[size_t(n)] = FindBelow(*this, name);
    }
    mCurtain = GetChild("tutor_reset_widget");
    mTaskPanel = GetChild("achievments");
    for (int kind = 0; kind < kTaskKinds; ++kind) {
        TaskIconSlot& slot = mTaskIcons[size_t(kind)];
        // The names count from 1 here too: kind 0 has the icon "achiev_1" and the ghost
        // "achiev_1_ghost". Both contain children with the same two names, hence the lookups
        // through each parent.
        const std::string icon = "achiev_" + std::to_string(kind + 1);
        slot.icon = ChildOf(mTaskPanel, icon.c_str());
        slot.ghost = ChildOf(mTaskPanel, (icon + "_ghost").c_str());
        slot.iconNumber = ChildOf(slot.icon, "achiev_nm");
        slot.iconProgress = ChildOf(slot.icon, "achiev_pr");
        slot.ghostNumber = ChildOf(slot.ghost, "achiev_nm");
        slot.ghostProgress = ChildOf(slot.ghost, "achiev_pr");
    }
    // Cleared first, so that a second load does not keep the ids of the previous buttons.
    mSkipButtons.clear();
    CollectButtons(*this, "skip", mSkipButtons);
}

// Mirrors BindParts: a part bound there needs an entry here, or its absence goes unreported. Names
// that occur under more than one parent are given with the parent, such as "left_part/clock".
std::vector<std::string> KBoard_Hud::MissingParts() const
{
    std::vector<std::string> missing;
    auto need = [&missing](const KtCandyWidget* widget, const std::string& name) {
        if (!widget)
            missing.push_back(name);
    };
    need(mTutorialPanel, "skip_tutorial_dlg");
    need(mSurvivalLives, "survival_life");
    for (int n = 0; n < kLifeCount; ++n)
        need(mLifePictures[size_t(n)], "life_" + std::to_string(n));
    for (int n = 0; n < kSplashCount; ++n)
        need(mSplashes[size_t(n)], kSplashNames[n]);
    need(mLeftPart, "left_part");
    need(mLeftSurvivalPart, "left_survival_part");
    need(mRightPart, "right_part");
    need(mMenuButton, "menu_btn");
    need(mUpgradeButton, "upgrade_btn");
    need(mUpgradeBack, "upgrade_back");
    for (int n = 0; n < kGoalPartCount; ++n)
        need(mGoalParts[size_t(n)], kGoalPartNames[n]);
    need(mAlarm, "alarm");
    need(mClosed, "closed");
    need(mDayClock, "left_part/clock");
    need(mStageClock, "left_survival_part/clock");
    need(mCleaning, "globalclean");
    need(mFreeze, "freeze");
    need(mCurtain, "tutor_reset_widget");
    need(mTaskPanel, "achievments");
    for (int kind = 0; kind < kTaskKinds; ++kind) {
        const TaskIconSlot& slot = mTaskIcons[size_t(kind)];
        const std::string icon = "achiev_" + std::to_string(kind + 1);
        need(slot.icon, icon);
        need(slot.ghost, icon + "_ghost");
        need(slot.iconNumber, icon + "/achiev_nm");
        need(slot.iconProgress, icon + "/achiev_pr");
        need(slot.ghostNumber, icon + "_ghost/achiev_nm");
        need(slot.ghostProgress, icon + "_ghost/achiev_pr");
    }
    if (mDayFrames.empty())
        missing.push_back("picture hud_watch00");
    if (mStageFrames.empty())
        missing.push_back("picture hud_upgrade_00");
    return missing;
}

// ---- Showing and activation -------------------------------------------------------------------

void KBoard_Hud::BeforeShow()
{
    if (Kesto::WidgetContainer* parent = GetParent())
        parent->RaiseToTop(this);
}

// Locks only the frames of the current mode. Reset swaps the lock when the mode changes while the
// HUD is showing, and Deactivate releases both lists.
void KBoard_Hud::Activate()
{
    KtDialog::Activate();
    mTaskSheet.Lock();
    if (mSurvival) {
        LockFrames(mStageFrames, true);
        HidePart(mTaskPanel);
    } else {
        LockFrames(mDayFrames, true);
        HidePart(mClosed);
    }
}

void KBoard_Hud::Deactivate()
{
    KtDialog::Deactivate();
    mTaskSheet.Unlock();
    // Both lists: a mode changed while active must not leave the other list locked.
    LockFrames(mDayFrames, false);
    LockFrames(mStageFrames, false);
}

void KBoard_Hud::OnButton(int id)
{
    // Needed because ButtonId gives -1 for a missing button: an id of -1 would otherwise match an
    // absent menu button and open the escape menu.
    if (id < 0)
        return;
    if (id == ButtonId(mMenuButton)) {
        Link().ShowEscapeMenu();
    } else if (id == ButtonId(mUpgradeButton)) {
        Link().ShowUpgradeShop();
    } else {
        // The tutorial can have several "skip" buttons, and all of them lead to the same call.
        for (int skip : mSkipButtons)
            if (skip == id) {
                Link().SkipTutorial();
                return;
            }
    }
}

// ---- Level ----------------------------------------------------------------------------------------

void KBoard_Hud::Show()
{
    // Both bases have a Show of their own, so each is called by its qualified name: first the
    // level side, then the widget side. Hide does the same.
    LevelHud::Show();
    KtCandyWidget::Show();
}

void KBoard_Hud::Hide()
{
    LevelHud::Hide();
    KtCandyWidget::Hide();
}

void KBoard_Hud::HideTutorialPanel()
{
    LevelHud::HideTutorialPanel();
    ShowTutorialPanel(false);
}

KtCandyWidget* KBoard_Hud::FindSplash(const std::string& name)
{
    // Null can mean an unknown name or a known splash that the data lacks.
    for (int n = 0; n < kSplashCount; ++n)
        if (name == kSplashNames[n])
            return mSplashes[size_t(n)];
    return nullptr;
}

// Brings the display to the start of a level. The lock swap has to come before mSurvival is
// assigned, since it compares the old mode with the new one, and ResetTaskPanel has to come after,
// since it reads the new mode.
void KBoard_Hud::Reset(bool survival)
{
    LevelHud::Reset(survival);
    for (KtCandyWidget* splash : mSplashes)
        HidePart(splash);
    if (survival != mSurvival && IsVisibleInTree()) {
        // The mode's clock frames stay locked while the HUD is active.
        LockFrames(mDayFrames, false);
        LockFrames(mStageFrames, false);
        LockFrames(survival ? mStageFrames : mDayFrames, true);
    }
    mSurvival = survival;
    // No real frame is -1, so the next clock update sees a change and sets the picture even when
    // the level starts on frame 0.
    mLastClockFrame = -1;
    mAlarmPending = true;
    // The first half of the table, which holds the normal goal; the expert half appears through
    // ShowGoalParts.
    for (int n = 0; n < kGoalPartCount / 2; ++n)
        ShowPart(mGoalParts[size_t(n)]);
    ShowPart(mRightPart);
    if (survival) {
        ShowPart(mSurvivalLives);
        ShowPart(mLeftSurvivalPart);
    } else {
        ShowPart(mLeftPart);
    }
    ResetTaskPanel();
    for (KtCandyWidget* smile : mSmiles)
        HidePart(smile);
    for (KtCandyWidget* ghost : mGhosts)
        HidePart(ghost);
    // Cancels smiles still waiting from an earlier bonus, which would otherwise pop up in the new
    // level.
    mSmileTimer = 0.0f;
}

void KBoard_Hud::HideTransientParts()
{
    LevelHud::HideTransientParts();
    for (int n = 0; n < kLifeCount - 1; ++n)
        HidePart(mLifePictures[size_t(n)]);
    mCurrentLife = 0;
    HidePart(mLeftPart);
    HidePart(mLeftSurvivalPart);
    for (KtCandyWidget* splash : mSplashes)
        HideWithChildren(splash);
    // Covers the normal and expert halves alike, whichever of them is showing.
    for (KtCandyWidget* part : mGoalParts)
        HidePart(part);
    HidePart(mSurvivalLives);
    HidePart(mUpgradeButton);
    HidePart(mUpgradeBack);
    HidePart(mRightPart);
    HideAllHints();
}

void KBoard_Hud::ShowGoalParts(bool expert)
{
    // The two halves are five entries apart. For the expert goal, shown is 5 and hidden is 0, so
    // the first step hides "goal_bkg" and shows "expert_bkg"; for the normal goal the offsets
    // trade places.
    const int shown = expert ? kGoalPartCount / 2 : 0;
    const int hidden = expert ? 0 : kGoalPartCount / 2;
    for (int n = 0; n < kGoalPartCount / 2; ++n) {
        HidePart(mGoalParts[size_t(hidden + n)]);
        ShowPart(mGoalParts[size_t(shown + n)]);
    }
}

void KBoard_Hud::ShowSplash(Splash splash)
{
    if (splash >= 0 && splash < kSplashCount)
        ShowWithChildren(mSplashes[size_t(splash)]);
}

void KBoard_Hud::ShowGoalSplash()
{
    LevelHud::ShowGoalSplash();
    ShowSplash(kGoalSplash);
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound("goal");
    // Career only. Showing the expert parts also starts the check in Update, which goes back to
    // the normal goal if the money drops.
    if (!mSurvival)
        ShowGoalParts(true);
}

void KBoard_Hud::ShowExpertSplash()
{
    LevelHud::ShowExpertSplash();
    ShowSplash(kExpertSplash);
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound("expert");
}

void KBoard_Hud::ShowCleaningBonus()
{
    ShowWithChildren(mCleaning);
}

void KBoard_Hud::ShowFreeze(float seconds)
{
    // Update hides the display once this timeout has run out, so the duration is set before the
    // widget is shown.
    mFreezeTimeout.Start(seconds);
    ShowWithChildren(mFreeze);
}

void KBoard_Hud::ShowHappyBonus()
{
    // The ghosts appear at once and the smiles follow from UpdateSmiles after the delay. A further
    // bonus during the wait starts the delay again.
    for (KtCandyWidget* ghost : mGhosts)
        ShowPart(ghost);
    mSmileTimer = kSmileDelay;
}

void KBoard_Hud::ShowUpgradeButton(bool on)
{
    for (KtCandyWidget* part : {mUpgradeButton, mUpgradeBack}) {
        if (on)
            ShowPart(part);
        else
            HidePart(part);
    }
}

void KBoard_Hud::SetLives(int n)
{
    LevelHud::SetLives(n);
    // An out-of-range count leaves the last picture standing, and an unchanged one returns early
    // so that the picture is not hidden and shown again. A change from 1 to 0 hides "life_1" and
    // shows "life_0".
    if (n < 0 || n >= kLifeCount || n == mCurrentLife)
        return;
    HidePart(mLifePictures[size_t(mCurrentLife)]);
    ShowPart(mLifePictures[size_t(n)]);
    mCurrentLife = n;
}

// ---- Tutorial -------------------------------------------------------------------------------------

KtCandyWidget* KBoard_Hud::GetHint(const std::string& name) const
{
    // An unknown name gives null, which ShowPart and HidePart ignore, so ShowHint accepts names
    // the data does not have.
    const auto found = mHintsByName.find(name);
    return found == mHintsByName.end() ? nullptr : found->second;
}

void KBoard_Hud::ShowHint(const std::string& name, bool on)
{
    KtCandyWidget* hint = GetHint(name);
    if (on)
        ShowPart(hint);
    else
        HidePart(hint);
}

void KBoard_Hud::HideAllHints()
{
    for (KtCandyWidget* hint : mHints)
        HidePart(hint);
}

void KBoard_Hud::RaiseHints()
{
    // Raised in loading order, so among hints with the same parent the last one loaded ends on
    // top.
    for (KtCandyWidget* hint : mHints)
        if (Kesto::WidgetContainer* parent = hint->GetParent())
            parent->RaiseToTop(hint);
}

void KBoard_Hud::ShowTutorialPanel(bool on)
{
    if (on)
        ShowPart(mTutorialPanel);
    else
        HidePart(mTutorialPanel);
}

// ---- Tasks ----------------------------------------------------------------------------------------

void KBoard_Hud::ResetTaskPanel()
{
    if (mSurvival) {
        HidePart(mTaskPanel);
        return;
    }
    ShowPart(mTaskPanel);
    const TaskCounters* counters = Link().GetTaskCounters();
    // All slots are as wide as the first icon. If that icon is missing the width is 0, and the
    // slots share one position.
    const int width = mTaskIcons[0].icon ? mTaskIcons[0].icon->mWidth : 0;
    auto slotX = [width](int index) { return int(Match3PosX + float(index * width)); };
    // Visible icons pack to the right: an icon keeps its own slot until the first gap, after
    // which each takes the rightmost free slot.
    int freeSlot = -1;
    // Runs from the right. With kinds 0, 1 and 3 of four loaded, 3 keeps slot 3, the gap sets
    // freeSlot to 2, kind 1 moves to slot 2 and kind 0 to slot 1. After a gap freeSlot stays above
    // the index still to be placed, so it does not turn negative early and a second gap does not
    // reset it.
    for (int index = kTaskKinds - 1; index >= 0; --index) {
        TaskIconSlot& slot = mTaskIcons[size_t(index)];
        const bool visible = counters && counters->GetLoaded(index) > 0;
        if (slot.icon)
            slot.icon->SetVisible(visible);
        HidePart(slot.ghost);
        if (!visible) {
            if (freeSlot < 0)
                freeSlot = index;
            continue;
        }
        int target = index;
        if (freeSlot >= 0)
            target = freeSlot--;
        // The ghost moves with its icon so that the two overlap when the ghost is shown.
        for (KtCandyWidget* widget : {slot.icon, slot.ghost})
            if (widget)
                widget->Move(slotX(target), 0);
    }
    UpdateTaskIcons();
}

void KBoard_Hud::UpdateTaskIcons()
{
    const TaskCounters* counters = Link().GetTaskCounters();
    for (int kind = 0; kind < kTaskKinds; ++kind) {
        const int loaded = counters ? counters->GetLoaded(kind) : 0;
        // A kind without a counter shows nothing to collect (its icon is hidden).
        if (loaded <= 0)
            continue;
        // counters cannot be null here: without counters loaded is 0 and the kind has been
        // skipped.
        const int remaining = counters->GetRemaining(kind);
        const TaskIconSlot& slot = mTaskIcons[size_t(kind)];
        // Icon and ghost get the same two cells, so the panel reads the same whichever of them is
        // visible.
        const Kesto::IntRect progress = TaskSheetCells::ProgressCellRect(kind, remaining, loaded);
        const Kesto::IntRect number = TaskSheetCells::NumberCellRect(remaining, mTaskColumns);
        SetPicture(slot.iconProgress, mTaskSheet, progress);
        SetPicture(slot.ghostProgress, mTaskSheet, progress);
        SetPicture(slot.iconNumber, mTaskSheet, number);
        SetPicture(slot.ghostNumber, mTaskSheet, number);
    }
}

// ---- Per frame ------------------------------------------------------------------------------------

void KBoard_Hud::Update()
{
    KtDialog::Update();
    if (!mVisible)
        return;
    const float dt = frameTime;
    HudBoardLink& link = Link();

    KtCandyWidget* expertText = mGoalParts[kExpertTextPart];
    // The visible expert text serves as the sign that the normal goal was reached. With a goal of
    // 500, a fall to 480 brings the normal parts back and lets the goal be announced again;
    // exactly 500 still counts as reached.
    if (expertText && expertText->mVisible && link.GetMoney() < link.GetNormalGoal()) {
        ShowGoalParts(false);
        link.ClearGoalReached();
    }

    UpdateSmiles(dt);
    UpdateClocks();

    if (mFreeze && mFreeze->mVisible && !mFreezeTimeout.IsRunning()) {
        mFreeze->HideChildren();
        mFreeze->Hide();
    }
}

void KBoard_Hud::UpdateSmiles(float dt)
{
    // While the delay runs nothing else happens here. Once the timer has dropped below zero, the
    // smiles are rewound, so their animation plays from its start, and then shown. The check for
    // finished smiles begins with the next frame.
    if (mSmileTimer > 0.0f) {
        mSmileTimer -= dt;
        if (mSmileTimer < 0.0f) {
            for (KtCandyWidget* smile : mSmiles)
                if (smile) {
                    smile->RewindTextures();
                    smile->Show();
                }
            mSmileTimer = 0.0f;
        }
        return;
    }
    bool hidden = false;
    // A smile leaves when its textures have stopped playing. The IsHideRunning test keeps a
    // running hide effect from being restarted every frame. The first smile to finish takes all
    // ghosts with it.
    for (KtCandyWidget* smile : mSmiles)
        if (smile && smile->mVisible && !smile->IsHideRunning() && !smile->IsAnyTexturePlaying()) {
            smile->Hide();
            hidden = true;
        }
    if (hidden)
        for (KtCandyWidget* ghost : mGhosts)
            HidePart(ghost);
}

void KBoard_Hud::UpdateClocks()
{
    if (!mDayClock || !mDayClock->mVisible)
        return;
    const std::vector<KtImageHandle>& frames = mSurvival ? mStageFrames : mDayFrames;
    // Without pictures the clocks are left as the data drew them.
    if (frames.empty())
        return;
    const int last = int(frames.size()) - 1;
    float progress = Link().GetStageProgress();
    // Clamped before it becomes an index, so a progress outside 0..1 cannot reach past the frame
    // list.
    progress = progress < 0.0f ? 0.0f : progress > 1.0f ? 1.0f : progress;
    // Rounds down: with 13 pictures last is 12, so 0.5 gives frame 6, 0.99 gives 11 and 1.0 gives
    // 12. With a single picture, frame 0 is also the last.
    const int frame = int(float(last) * progress);
    const KtImageHandle& picture = frames[size_t(frame)];

    if (mSurvival) {
        // A waiting offer hides the stage clock and leaves mLastClockFrame alone. Afterwards the
        // clock returns when the frame differs from the last one drawn.
        if (Link().IsUpgradeOfferPending()) {
            HideShown(mStageClock);
        } else if (frame != mLastClockFrame) {
            mLastClockFrame = frame;
            if (picture.GetDesc())
                SetPicture(mStageClock, picture, picture.GetDesc()->GetRect());
            ShowPart(mStageClock);
        }
        return;
    }
    if (frame != mLastClockFrame) {
        mLastClockFrame = frame;
        // A picture without a description leaves the previous one in place.
        if (picture.GetDesc())
            SetPicture(mDayClock, picture, picture.GetDesc()->GetRect());
    }
    if (frame == last) {
        // The flag makes the alarm and the closed sign appear once per level, not on every frame
        // spent at the end; Reset sets it again.
        if (mAlarmPending) {
            ShowPart(mAlarm);
            ShowPart(mClosed);
            mAlarmPending = false;
        }
    } else {
        // Before the last frame the alarm is kept hidden, also when the progress has gone back
        // from the end.
        HideShown(mAlarm);
    }
}
