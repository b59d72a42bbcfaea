#pragma once
// The debriefing: the modal result panel of a finished career level, in a success and a failure
// variant. It names the cause of a failure, awards the level's task medals one after another,
// explains a medal while the mouse rests on it, and leads on to the next level, a replay (after
// the level's finishing cutscene, if any) or the main menu.
#include "game/screens/KtSetAchDescTask.h"
#include "game/ui/KtDialog.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

class KtBoard_Career;
class KtButton;
class KtText;
class PlayedLevel;

// What the debriefing asks of the level and the screens around it. Empty entries: no task done,
// no VIP lost, no finishing cutscene, no career map and no menus to return to.
struct KtDebriefingLinks
{
    // The level's task of that index (flash, clean, expert, match, mega) is done.
    std::function<bool(int)> taskDone;
    // The level was lost by a VIP.
    std::function<bool()> vipLost;
    // The level's finishing cutscene ("" none).
    std::function<std::string()> finishCutscene;
    // Plays the finishing cutscene; the player calls PlayNextLevel(false) on this panel when it
    // ends. Without a player the next level follows at once.
    std::function<void(const std::string&)> playCutscene;
    std::function<KtBoard_Career*()> careerMap;
    // The menu background and the main menu appear.
    std::function<void()> showMenus;
};

class KtBoard_Debriefing : public KtDialog
{
public:
    static constexpr int kTasks = 5;

    // Loads "debriefing_dialog_fail" (failure) or "debriefing_dialog" below the root of
    // "cfg\ui.xml" (nothing without a root).
    KtBoard_Debriefing(PlayedLevel* level, const KtUiServices* services, XmlNode root, bool failure,
                       KtDebriefingLinks links = {});

    void Update() override;
    void BeforeShow() override;
    void BeforeHide() override;
    void Activate() override;
    void Deactivate() override;
    // The panel holds the keyboard focus while it is open; Escape goes on to the board that
    // owns it, whose Escape handling closes the panel.
    void KeyUp(int key) override;
    void AddNamedChild(const std::string& name, KtCandyWidget* child) override;
    void LoadFromXml(XmlNode element) override;
    void OnButton(int id) override;

    // Binds the medals and their hover hints.
    void SetAchievementLabels();
    // Starts the next career level, or the same one again; after the last level the main menu.
    void PlayNextLevel(bool replay);
    // Leaves the level for the main menu.
    void ReturnToMenu();
    // The cutscene player has closed: when this panel started the finishing cutscene, the next
    // level follows. Any other cutscene leaves things as they are.
    void ContinueAfterCutscene();

    KtDebriefingLinks& Links() { return mLinks; }
    bool IsFailure() const { return mFailure; }
    bool AreMedalsReady() const { return mMedalsReady; }
    int GetAwardsShown() const { return mAwardsShown; }
    int GetAwardCount() const { return mAwardCount; }
    float GetAwardDelay() const { return mAwardDelay; }
    KtButton* GetStart() const { return mStart; }
    KtButton* GetMenu() const { return mMenu; }
    KtButton* GetReplay() const { return mReplay; }
    KtText* GetOutroText() const { return mOutroText; }
    // Task t's active (0), inactive (1) or ghost (2) medal.
    KtCandyWidget* GetMedal(int task, int kind) const { return mMedals[size_t(task)][size_t(kind)]; }
    std::vector<std::string> MissingParts() const;

private:
    KtBoard_Career* CareerMap() const;
    std::string FinishCutscene() const;

    PlayedLevel* mLevel;
    KtDebriefingLinks mLinks;
    float mAwardDelay = 0.0f;
    std::array<int, kTasks> mAwardList{};
    int mAwardsShown = 0;
    int mAwardCount = 0;
    bool mFailure;
    bool mMedalsReady = false;
    KtButton* mStart = nullptr;
    KtButton* mMenu = nullptr;
    KtButton* mReplay = nullptr;
    KtText* mOutroText = nullptr;
    std::array<std::array<KtCandyWidget*, 3>, kTasks> mMedals{};
    std::array<KtSetAchDescTask, 2 * kTasks> mHints;
    KtSetAchDescTask mClearHint;
    bool mHoldsPause = false;
    bool mAwaitingCutscene = false;
};
