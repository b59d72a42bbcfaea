#include "game/screens/KtBoard_Debriefing.h"

#include "engine/diag/DebugSettings.h"
#include "engine/widgets/WidgetManager.h"
#include "game/effects/EffectDocument.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/PlayedLevel.h"
#include "game/screens/ScreenTexts.h"
#include "game/shell/GameLog.h"
#include "game/shell/KtSoundManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"
#include "game/ui/ScreenWidgets.h"

namespace {

struct TaskNames
{
    const char* medal;
    const char* inactive;
    const char* ghost;
    const char* title;
    const char* activeHint;
    const char* inactiveHint;
};

constexpr TaskNames kTaskNames[KtBoard_Debriefing::kTasks] = {
    {"achiev_flash_active", "achiev_flash_inactive", "achiev_flash_active_ghost", "mn00_achiev_flash",
     "mn00_achiev_flash_active", "mn00_achiev_flash_inactive"},
    {"achiev_clean_active", "achiev_clean_inactive", "achiev_clean_active_ghost", "mn00_achiev_clean",
     "mn00_achiev_clean_active", "mn00_achiev_clean_inactive"},
    {"achiev_expert_active", "achiev_expert_inactive", "achiev_expert_active_ghost", "mn00_achiev_expert",
     "mn00_achiev_expert_active", "mn00_achiev_expert_inactive"},
    {"achiev_match_active", "achiev_match_inactive", "achiev_match_active_ghost", "mn00_achiev_mach",
     "mn00_achiev_mach_active", "mn00_achiev_mach_inactive"},
    {"achiev_mega_active", "achiev_mega_inactive", "achiev_mega_active_ghost", "mn00_achiev_mega",
     "mn00_achiev_mega_active", "mn00_achiev_mega_inactive"},
};

} // namespace

KtBoard_Debriefing::KtBoard_Debriefing(PlayedLevel* level, const KtUiServices* services, XmlNode root,
                                       bool failure, KtDebriefingLinks links)
    : KtDialog(level ? level->GetWidget() : nullptr, services), mLevel(level), mLinks(std::move(links)),
      mFailure(failure)
{
    if (!root)
        return;
    const char* name = failure ? "debriefing_dialog_fail" : "debriefing_dialog";
    LoadByName(root, name);
    if (!GetNamedChildren().empty()) {
        for (const std::string& part : MissingParts())
            Log("ERROR: %s lacks \"%s\"; what needs it is skipped", name, part.c_str());
    }
}

std::vector<std::string> KtBoard_Debriefing::MissingParts() const
{
    std::vector<std::string> missing;
    if (!mMenu)
        missing.push_back("menu");
    return missing;
}

void KtBoard_Debriefing::AddNamedChild(const std::string& name, KtCandyWidget* child)
{
    if (name == "start")
        mStart = dynamic_cast<KtButton*>(child);
    else if (name == "menu")
        mMenu = dynamic_cast<KtButton*>(child);
    else if (name == "replay")
        mReplay = dynamic_cast<KtButton*>(child);
    else if (name == "level_outro_text")
        mOutroText = child->AsText();
    KtDialog::AddNamedChild(name, child);
}

void KtBoard_Debriefing::LoadFromXml(XmlNode element)
{
    KtDialog::LoadFromXml(element);
    SetAchievementLabels();
}

void KtBoard_Debriefing::SetAchievementLabels()
{
    KtCandyWidget* title = GetChild("label_achiev");
    KtCandyWidget* about = GetChild("label_achiev_about");
    KtText* titleLabel = title ? title->AsText() : nullptr;
    KtText* hintLabel = about ? about->AsText() : nullptr;
    mMedalsReady = true;
    if (titleLabel && hintLabel) {
        for (int t = 0; t < kTasks; ++t) {
            const TaskNames& names = kTaskNames[t];
            mHints[size_t(2 * t)].Set(titleLabel, hintLabel, names.title, names.activeHint);
            mHints[size_t(2 * t + 1)].Set(titleLabel, hintLabel, names.title, names.inactiveHint);
        }
        mClearHint.Set(titleLabel, hintLabel, "", "");
    }
    for (int t = 0; t < kTasks; ++t) {
        const TaskNames& names = kTaskNames[t];
        const char* medalNames[3] = {names.medal, names.inactive, names.ghost};
        for (int kind = 0; kind < 3; ++kind) {
            KtCandyWidget* medal = GetChild(medalNames[kind]);
            mMedals[size_t(t)][size_t(kind)] = medal;
            if (kind == 2)
                continue;
            if (!medal) {
                Log("WARNING: Can not find element '%s' in debriefing dialog", medalNames[kind]);
                mMedalsReady = false;
                continue;
            }
            medal->SetEnterTask(&mHints[size_t(2 * t + kind)]);
            medal->SetLeaveTask(&mClearHint);
        }
    }
}

KtBoard_Career* KtBoard_Debriefing::CareerMap() const
{
    return mLinks.careerMap ? mLinks.careerMap() : nullptr;
}

std::string KtBoard_Debriefing::FinishCutscene() const
{
    return mLinks.finishCutscene ? mLinks.finishCutscene() : std::string();
}

void KtBoard_Debriefing::BeforeShow()
{
    const KtUiServices& services = GetServices();
    mAwardDelay = DebriefingFirstAchievementDelay;
    mAwardsShown = 0;
    mAwardCount = 0;
    for (int t = 0; t < kTasks; ++t) {
        SetVisibleIfAny(mMedals[size_t(t)][0], false);
        SetVisibleIfAny(mMedals[size_t(t)][1], true);
        SetVisibleIfAny(mMedals[size_t(t)][2], false);
        if (mLinks.taskDone && mLinks.taskDone(t))
            mAwardList[size_t(mAwardCount++)] = t;
    }
    if (mOutroText) {
        const bool vip = mLinks.vipLost && mLinks.vipLost();
        mOutroText->SetText(ScreenText(services, vip ? "mn00_debrief_fail_vip" : "mn00_debrief_fail_goal"));
    }
    const int level = mLevel ? mLevel->GetLevel() : 1;
    SetScreenVar(services, "level_briefing", ScreenText(services, NumberedId("breif_l%d", level)));
    const CafeAndDay place = CareerCafeAndDay(level);
    SetScreenVar(services, "currentcafe", place.cafe);
    SetScreenVar(services, "cafe", place.cafe);
    SetScreenVar(services, "currentday", place.day);
    SetScreenVar(services, "day", place.day);
    // One pause while open, however often it is shown.
    if (mLevel && !mHoldsPause) {
        mLevel->Pause();
        mHoldsPause = true;
    }
    if (services.sounds)
        services.sounds->PlaySound(mFailure ? "bad_debriefing_show" : "good_debriefing_show");
    if (mMenu)
        mMenu->SetDisabled(!mFailure && !FinishCutscene().empty());
}

void KtBoard_Debriefing::BeforeHide()
{
    if (mLevel && mHoldsPause) {
        mHoldsPause = false;
        mLevel->Resume();
    }
}

void KtBoard_Debriefing::Activate()
{
    KtDialog::Activate();
    if (Kesto::WidgetContainer* parent = GetParent())
        parent->RaiseToTop(this);
    if (!HasModalLayer())
        SetModal(true);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        manager->SetFocus(this);
}

void KtBoard_Debriefing::KeyUp(int key)
{
    KtDialog::KeyUp(key);
    if (key != kKeyEscape)
        return;
    if (auto* board = dynamic_cast<Kesto::Widget*>(GetParent()))
        board->KeyUp(key);
}

void KtBoard_Debriefing::Deactivate()
{
    KtDialog::Deactivate();
    if (Kesto::WidgetContainer* parent = GetParent())
        parent->LowerToBottom(this);
    if (Kesto::WidgetManager* manager = GetServices().widgets)
        if (mLevel)
            manager->SetFocus(mLevel->GetWidget());
}

void KtBoard_Debriefing::Update()
{
    KtDialog::Update();
    if (!mVisible || mAwardsShown >= mAwardCount || !mMedalsReady)
        return;
    mAwardDelay -= GetServices().UpdateSeconds();
    if (mAwardDelay > 0.0f)
        return;
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->PlaySound("debriefing_awards");
    const size_t task = size_t(mAwardList[size_t(mAwardsShown)]);
    mMedals[task][0]->Show();
    if (KtCandyWidget* ghost = mMedals[task][2])
        ghost->Show();
    mAwardDelay = DebriefingNextAchievementDelay;
    ++mAwardsShown;
}

void KtBoard_Debriefing::OnButton(int id)
{
    const bool start = mStart && id == mStart->GetId();
    const bool replay = mReplay && id == mReplay->GetId();
    if (start || replay) {
        Hide();
        const std::string cutscene = FinishCutscene();
        if (mFailure || DebugSettings::NoComix() || cutscene.empty()) {
            bool again = replay;
            // After a failure the next day opens only when it was already unlocked.
            if (mFailure && start) {
                const KtBoard_Career* map = CareerMap();
                again = !map || map->GetOffset() + map->GetDay() + 1 > map->GetProgress();
            }
            PlayNextLevel(again);
        } else if (mLinks.playCutscene) {
            mAwaitingCutscene = true;
            mLinks.playCutscene(cutscene);
        } else {
            PlayNextLevel(false);
        }
    } else if (mMenu && id == mMenu->GetId()) {
        ReturnToMenu();
    }
}

void KtBoard_Debriefing::ContinueAfterCutscene()
{
    if (!mAwaitingCutscene)
        return;
    mAwaitingCutscene = false;
    PlayNextLevel(false);
}

void KtBoard_Debriefing::PlayNextLevel(bool replay)
{
    KtBoard_Career* map = CareerMap();
    if (!map) {
        ReturnToMenu();
        return;
    }
    const int level = map->GetDay() + map->GetOffset();
    if (level < KtBoard_Career::kLastLevel || replay) {
        map->PlayLevel(replay ? level : level + 1);
        return;
    }
    map->SetDay(-1);
    ReturnToMenu();
}

void KtBoard_Debriefing::ReturnToMenu()
{
    Hide();
    if (mLevel)
        mLevel->Hide();
    if (mLinks.showMenus)
        mLinks.showMenus();
    if (mLevel)
        mLevel->StopPlaying();
    if (KtSoundManager* sounds = GetServices().sounds)
        sounds->StopGroup("game");
}
