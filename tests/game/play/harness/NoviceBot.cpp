/*
 * Plays a level for a simulated newcomer and sums up how it went. PlayLevelOut owns the loop and
 * the bookkeeping and calls back into Act, which takes one harness step on each of its paths, so
 * one pass of the loop is one step. Act hands tutorial updates to TutorialAct and the rest to the
 * floor policy; both click through the same TutorialBot. Waits inside the tutorial are counters
 * kept between calls, so TutorialAct runs its checks again from the top on every update.
 */
#include "tests/game/play/harness/NoviceBot.h"

#include "game/board/ClientFlow.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TutorialDirector.h"
#include "game/floor/ClientEvent.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/PlayHarness.h"
#include "tests/game/play/harness/TutorialBot.h"

#include <algorithm>

namespace PlayTest {

namespace {

// About a second between seeing something and clicking it.
constexpr int kReactionMin = 80;
constexpr int kReactionMax = 130;
// A hint is read for 3 to 8 seconds.
constexpr int kReadMin = 300;
constexpr int kReadMax = 800;
// The rush rules, whose hints are arrows to the next object.
constexpr int kRushFirst = 35;
constexpr int kRushLast = 41;
// The rule of the chain lesson: a token is released and waits for its click.
constexpr int kTokenRule = 47;

// The objects the first day's lessons release one at a time.
const char* const kLessonItems[] = {"table01",        "table02",        "table03",
                                    "client_place01", "client_place02", "client_place03",
                                    "client_sit_place01", "client_sit_place02", "trash_bin",
                                    "wash_stand"};

bool Shown(const KtCandyWidget* widget)
{
    return widget && widget->IsVisibleInTree();
}

} // namespace

// A false from act ends the loop without setting finished, so a run broken off that way cannot
// count as won.
LevelOutcome PlayLevelOut(PlayHarness& play, int maxUpdates, const std::function<bool()>& act)
{
    LevelOutcome outcome;
    KtBoard_Game3* board = play.Board();
    if (!board)
        return outcome;
    outcome.normalGoal = board->GetGoals().normalGoal;
    outcome.expertGoal = board->GetGoals().expertGoal;
    const ClientFlow& flow = board->GetClientFlow();
    // The flow clock when the tutorial ended (negative while it runs or when it never ran), and
    // the arrivals counted so far.
    float tutorialEnd = -1.0f;
    // Tells a tutorial that has ended from one that never ran; without it, the first update of an
    // ordinary level would record an end time.
    bool tutorialRan = false;
    int spawned[2] = {flow.GetSpawned(0), flow.GetSpawned(1)};
    for (; outcome.updates < maxUpdates; ++outcome.updates) {
        if (!board->IsPlaying()) {
            outcome.finished = true;
            break;
        }
        outcome.money = board->GetMoney();
        outcome.goalReached = outcome.goalReached || board->IsGoalReached();
        if (board->GetTutorial().IsRunning()) {
            ++outcome.tutorialUpdates;
            tutorialRan = true;
        } else if (tutorialRan && tutorialEnd < 0.0f) {
            tutorialEnd = flow.GetClock();
        }
        // The counters advance during the tutorial too, so arrivals let in while it ran are passed
        // over. If it ends at clock 40, a later arrival due at 25 counts as held back and one due
        // at 45 does not.
        for (int queue = 0; queue < 2; ++queue) {
            for (; spawned[queue] < flow.GetSpawned(queue); ++spawned[queue])
                if (tutorialEnd >= 0.0f && flow.GetQueue(queue)[size_t(spawned[queue])]->time < tutorialEnd)
                    ++outcome.heldBackArrivals;
        }
        if (!act())
            break;
    }
    outcome.vipLost = board->IsVipLost();
    outcome.won = outcome.finished && !outcome.vipLost && outcome.money >= outcome.normalGoal;
    outcome.expert = outcome.won && outcome.money >= outcome.expertGoal;
    outcome.goalRevoked = outcome.goalReached && outcome.money < outcome.normalGoal;
    return outcome;
}

NoviceBot::NoviceBot(PlayHarness& play, uint32_t seed)
    : mPlay(play), mBoss(dynamic_cast<KtBoss*>(GetHeroine())),
      mTutorial(std::make_unique<TutorialBot>(play)), mRandom(seed)
{
    // Without a KtBoss heroine there is no policy, and outside the tutorial Act then only steps.
    // The callback draws from mRandom, so the policy and the tutorial waits share one random
    // sequence.
    if (mBoss)
        mPolicy = std::make_unique<FloorPolicy>(*mBoss, FloorStyle{[this] { return ReactionUpdates(); }, true});
}

// Defined here because the unique_ptr members need the complete TutorialBot type, which the header
// only declares.
NoviceBot::~NoviceBot() = default;

int NoviceBot::ReactionUpdates()
{
    return std::uniform_int_distribution<int>(kReactionMin, kReactionMax)(mRandom);
}

int NoviceBot::ReadingUpdates()
{
    return std::uniform_int_distribution<int>(kReadMin, kReadMax)(mRandom);
}

bool NoviceBot::SkipTutorial()
{
    KBoard_Hud* hud = mPlay.Board() ? mPlay.Board()->GetHudDialog() : nullptr;
    KtCandyWidget* panel = hud ? hud->GetChild("skip_tutorial_dlg") : nullptr;
    KtCandyWidget* skip = panel ? panel->GetChild("skip") : nullptr;
    if (!Shown(skip))
        return false;
    mPlay.Steps(ReactionUpdates());
    if (!mPlay.PressWidget("skip tutorial", skip))
        return false;
    // Success means the tutorial has really stopped within 5 updates, not just that the button was
    // pressed.
    return mPlay.StepUntil([this] { return !mPlay.Board()->GetTutorial().IsRunning(); }, 5);
}

bool NoviceBot::Act()
{
    KtBoard_Game3* board = mPlay.Board();
    if (board && board->GetTutorial().IsRunning())
        return TutorialAct();
    if (mPolicy) {
        if (KtItem* target = mPolicy->Tick(board && board->CanPlay());
            target && !mTutorial->ClickFloor(target->GetName()))
            mPolicy->ClickFailed();
    }
    return mPlay.Step();
}

bool NoviceBot::TutorialAct()
{
    KtBoard_Game3& board = *mPlay.Board();
    TutorialDirector& director = board.GetTutorial();
    const int rule = director.GetRuleIndex();
    KBoard_Hud* hud = board.GetHudDialog();

    // A new hint is read first (the rush's arrows only take the reaction time).
    if (hud) {
        for (KtCandyWidget* hint : hud->GetHints()) {
            if (!Shown(hint)) {
                // Forgetting a hidden hint makes the bot read it again if it comes back.
                mSeen.erase(hint);
                continue;
            }
            // The insert is tested first, so a hint first seen in the rush is still marked as
            // seen. Hints that appear together are read in parallel: draws of 400 and 700 leave
            // 700 to wait, not 1100.
            if (mSeen.insert(hint).second && !(rule >= kRushFirst && rule <= kRushLast))
                mReadLeft = std::max(mReadLeft, ReadingUpdates());
        }
    }
    if (mReadLeft > 0) {
        --mReadLeft;
        return mPlay.Step();
    }

    // A read hint with a button: pressed once in its rule.
    if (hud) {
        for (KtCandyWidget* hint : hud->GetHints()) {
            KtCandyWidget* ok = hint->GetChild("ok");
            // Hint and rule must both match for the press to be skipped, so a hint that stays up
            // into a new rule is pressed again.
            if (!Shown(hint) || !Shown(ok) || (hint == mPressed && rule == mPressedRule))
                continue;
            mPressed = hint;
            mPressedRule = rule;
            ++mHintsPressed;
            mPlay.PressWidget("hint ok", ok);
            return mPlay.Step();
        }
    }

    // The chain lesson's token.
    if (rule == kTokenRule && mClickedRule != rule) {
        const std::string enabled = mTutorial->EnabledTokens();
        const size_t position = enabled.find('1');
        // ClickToken counts from 1 while the string counts from 0: "001000" gives position 2 and a
        // click on token 3.
        if (position != std::string::npos && position < 6) {
            mClickedRule = rule;
            mTutorial->ClickToken(int(position) + 1);
            return mPlay.Step();
        }
    }

    // The object the lesson has released, a second after it was released; one click per rule.
    std::string released;
    for (const char* item : kLessonItems)
        if (director.IsItemAllowed(item)) {
            released = item;
            break;
        }
    // A different object released in the same rule still gets its click. Clearing mReleased makes
    // the next release start a fresh wait.
    if (released.empty() || (rule == mClickedRule && released == mClickedItem)) {
        mReleased.clear();
        return mPlay.Step();
    }
    if (released != mReleased) {
        mReleased = released;
        mReleasedAge = 0;
        mReleasedWait = ReactionUpdates();
    }
    // With a wait of 80, the click falls on the 80th update that sees the object released.
    if (++mReleasedAge < mReleasedWait)
        return mPlay.Step();
    mReleased.clear();
    // A failed click leaves the rule unmarked, so the object is tried again after a newly drawn
    // wait.
    if (mTutorial->ClickFloor(released)) {
        mClickedRule = rule;
        mClickedItem = released;
    }
    return mPlay.Step();
}

LevelOutcome NoviceBot::Play(int maxUpdates)
{
    return PlayLevelOut(mPlay, maxUpdates, [this] { return Act(); });
}

} // namespace PlayTest
