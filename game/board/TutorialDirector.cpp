/*
 * Runs one tutorial script at a time as a list of rules, each waiting for an event key. FireEvent
 * compares an event with the current rule and its alternatives, applies the first match, restarts
 * the rule timer and moves the index; going past the last rule stops the script. Update feeds the
 * same path with timer events and with the events that end a curtain fade. Applied rules fill the
 * blocked keys and items that IsEventAllowed and IsItemAllowed consult, and their callbacks may
 * start fades, reset the scene or replace the script.
 */
#include "game/board/TutorialDirector.h"

#include "engine/diag/DebugSettings.h"
#include "game/board/ChainBonus.h"
#include "game/board/TutorialScripts.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtMoveItem.h"
#include "game/floor/KtWorker.h"
#include "game/shell/GameLog.h"
#include "game/shell/PlayTrace.h"

namespace {

void TraceTutorial(const std::string& event)
{
    if (PlayTraceOn())
        PlayTrace("tutorial", event);
}

} // namespace

std::vector<std::string> SplitString(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    // Empty pieces are dropped, so "a;;b;" gives just "a" and "b", and an empty text gives no
    // pieces.
    while (!text.empty()) {
        const size_t end = text.find(separator);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty())
            pieces.emplace_back(piece);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return pieces;
}

// ---- Questions ----------------------------------------------------------------------------------

bool TutorialDirector::IsEventAllowed(int key) const
{
    if (!mScript)
        return true;
    return !mBlockedKeys.contains(TutorialEventKey::AllInput) && !mBlockedKeys.contains(key);
}

bool TutorialDirector::IsItemAllowed(std::string_view name) const
{
    return !mScript || !mBlockedItems.contains(name);
}

int TutorialDirector::NextForcedToken()
{
    // The index only moves forward here, so each forced token is handed out once and -1 follows
    // after the last.
    if (!mScript || mForcedTokenIndex < 0 || size_t(mForcedTokenIndex) >= mScript->forcedTokens.size())
        return -1;
    return mScript->forcedTokens[size_t(mForcedTokenIndex++)];
}

// ---- Starting and stopping ----------------------------------------------------------------------

void TutorialDirector::Clear()
{
    mScript = nullptr;
    mRuleIndex = 0;
    mForcedTokenIndex = 0;
    mBlockedKeys.clear();
    mBlockedItems.clear();
}

void TutorialDirector::Start(const TutorialScript& script)
{
    Clear();
    // An empty script counts as none, so everything stays allowed.
    if (script.rules.empty())
        return;
    mScript = &script;
    // Gives the first rule its chance at once. A rule keyed Time still applies only if mRuleTimer
    // is not running.
    FireEvent(TutorialEventKey::Time);
}

void TutorialDirector::StartForLevel(int level)
{
    Clear();
    GetTargets().ShowTutorialPanel(level == 1);
    if (level != 1 || DebugSettings::NoTutorial())
        return;
    TraceTutorial("start main");
    Start(MainTutorialScript());
}

void TutorialDirector::StartBonus(int kind)
{
    // These kinds have no lesson here; returning before Clear leaves a running script undisturbed.
    if (kind < 0 || kind >= kMiniGameKindCount || kind == kMiniGameClean)
        return;
    if (mScript) {
        // The lesson replaces the script that runs; that script's later rules would have taken
        // its hints and its curtain down, so they go now, or they would stay up for good.
        TutorialTargets& targets = GetTargets();
        targets.HideAllHints();
        mFadeIn = false;
        mFadeOut = false;
        targets.SetCurtainVisible(false);
    }
    // Done before the NoTutorial check, so the replaced script is gone even when no lesson
    // follows.
    Clear();
    if (DebugSettings::NoTutorial())
        return;
    TraceTutorial("start bonus " + std::to_string(kind));
    Start(BonusTutorialScript(kind));
}

void TutorialDirector::Reset()
{
    // Unlike Clear, this leaves mForcedTokenIndex alone; without a script NextForcedToken returns
    // -1 anyway, and the next Start sets the index to 0.
    mScript = nullptr;
    mRuleIndex = 0;
    mBlockedKeys.clear();
    mBlockedItems.clear();
    // A level left while the curtain fades would otherwise finish the fade over the next level
    // and leave the curtain covering it.
    if (mFadeIn || mFadeOut) {
        mFadeIn = false;
        mFadeOut = false;
        GetTargets().SetCurtainVisible(false);
    }
}

void TutorialDirector::Stop()
{
    if (mScript)
        TraceTutorial("stop");
    // The blocked sets stay filled but lose their effect, since both questions answer true without
    // a script. Start empties them through Clear.
    mScript = nullptr;
    GetTargets().ReleaseTokens();
    GetTargets().ShowTutorialPanel(false);
}

void TutorialDirector::Skip()
{
    TraceTutorial("skip");
    Stop();
    // With both flags down, Update no longer moves the curtain or fires the event at the end of a
    // fade.
    mFadeIn = false;
    mFadeOut = false;
    TutorialTargets& targets = GetTargets();
    targets.SetCurtainVisible(false);
    targets.HideAllHints();
    targets.ShowTutorialPanel(false);
}

// ---- Rules --------------------------------------------------------------------------------------

bool TutorialDirector::WaitsFor(int key) const
{
    // Compares keys only and ignores the timer, so it can differ from Matches: a timer rule whose
    // wait is over would take any key, yet it is not reported here.
    if (!mScript || mRuleIndex < 0 || size_t(mRuleIndex) >= mScript->rules.size())
        return false;
    const TutorialRule& rule = mScript->rules[size_t(mRuleIndex)];
    if (rule.key == key)
        return true;
    for (const TutorialRule& alternative : rule.alternatives)
        if (alternative.key == key)
            return true;
    return false;
}

bool TutorialDirector::Matches(const TutorialRule& rule, int key) const
{
    // While the timer runs, a Time rule refuses even the Time event itself.
    if (rule.key != TutorialEventKey::Time)
        return rule.key == key;
    // A timer rule whose wait is over takes any event.
    return !mRuleTimer.IsRunning();
}

void TutorialDirector::FireEvent(int key)
{
    if (!mScript)
        return;
    if (mRuleIndex < 0 || size_t(mRuleIndex) >= mScript->rules.size()) {
        Stop();
        return;
    }
    const TutorialRule& current = mScript->rules[size_t(mRuleIndex)];
    const TutorialRule* matched = nullptr;
    bool alternative = false;
    // The rule itself goes before its alternatives, and among those the first match in list order
    // wins.
    if (Matches(current, key)) {
        matched = &current;
    } else {
        for (const TutorialRule& other : current.alternatives) {
            if (Matches(other, key)) {
                matched = &other;
                alternative = true;
                break;
            }
        }
    }
    if (!matched)
        return;
    // Both are copied because the callback run by Apply may stop the script or start another,
    // which the check after it detects.
    const int index = mRuleIndex;
    const TutorialScript* script = mScript;
    Log("ApplyRule: %d%s", index, alternative ? "(alt)" : "");
    TraceTutorial("rule " + std::to_string(index) + (alternative ? " (alt)" : ""));
    Apply(*matched);
    // A callback that ended or replaced the script leaves the new state alone.
    if (mScript != script || mRuleIndex != index)
        return;
    // The timeout belongs to the rule just applied but delays the one after it: a following Time
    // rule waits this long.
    mRuleTimer.Start(matched->timeout);
    // From rule 4, a next of -1 leads to rule 5 and a next of 2 goes back to rule 2.
    mRuleIndex = matched->next >= 0 ? matched->next : index + 1;
    if (size_t(mRuleIndex) >= mScript->rules.size())
        Stop();
}

void TutorialDirector::Apply(const TutorialRule& rule)
{
    // Blocking comes before unblocking, so a key or item named in both lists ends up allowed; 0
    // entries are skipped. Likewise a hint that is both shown and hidden ends up hidden.
    for (int key : rule.blockKeys)
        if (key != 0)
            mBlockedKeys.insert(key);
    for (int key : rule.unblockKeys)
        if (key != 0)
            mBlockedKeys.erase(key);
    for (std::string& name : SplitString(rule.blockItems, ';'))
        mBlockedItems.insert(std::move(name));
    for (const std::string& name : SplitString(rule.unblockItems, ';'))
        mBlockedItems.erase(name);
    ShowHints(rule.showHints, true);
    ShowHints(rule.hideHints, false);
    if (rule.token != 0) {
        // The rule's token must be there to be enabled: the forced tokens come with the
        // heroine's work, which may still be on its way when the rule applies (the player
        // clicked the rush's places faster than she walks them), so those still due are put on
        // the conveyor now.
        TraceTutorial("token " + std::to_string(rule.token));
        GetTargets().AddForcedTokens();
        GetTargets().TriggerToken(rule.token);
    }
    // Last, so the callback finds the rule's blocks, hints and token already in place and may
    // change them or end the script.
    if (rule.callback)
        rule.callback(*this);
}

void TutorialDirector::ShowHints(std::string_view names, bool on)
{
    for (const std::string& name : SplitString(names, ';')) {
        TraceTutorial("hint " + name + (on ? " on" : " off"));
        GetTargets().ShowHint(name, on);
    }
}

// ---- Frames and the curtain ---------------------------------------------------------------------

void TutorialDirector::Update(float dt)
{
    TutorialTargets& targets = GetTargets();
    if (mFadeIn) {
        // mFadeTime counts down from kFadeSeconds, so alpha climbs from 0 to 1; at half the time
        // left it is 0.5. The value is set before dt is taken off, which is why the end sets the
        // full alpha itself.
        targets.SetCurtainAlpha(1.0f - mFadeTime / kFadeSeconds);
        mFadeTime -= dt;
        if (mFadeTime <= 0.0f) {
            mFadeIn = false;
            FireEvent(TutorialEventKey::CurtainShown);
            targets.SetCurtainAlpha(1.0f);
        }
    }
    // Tested after the fade in: if the CurtainShown rule starts the fade out, its first step runs
    // in this same update.
    if (mFadeOut) {
        targets.SetCurtainAlpha(mFadeTime / kFadeSeconds);
        mFadeTime -= dt;
        if (mFadeTime <= 0.0f) {
            mFadeOut = false;
            FireEvent(TutorialEventKey::CurtainGone);
            targets.SetCurtainVisible(false);
        }
    }
    // Once the wait is over, Time is offered on each update. A rule with another key and no Time
    // alternative ignores it, and the script keeps waiting.
    if (mScript && !mRuleTimer.IsRunning()) {
        mRuleTimer.Start(0.0f);
        FireEvent(TutorialEventKey::Time);
    }
}

void TutorialDirector::StartCurtainFadeIn()
{
    TraceTutorial("curtain in");
    mFadeIn = true;
    mFadeTime = kFadeSeconds;
    // Alpha goes to 0 together with the showing, so the curtain does not appear with the value
    // left by an earlier fade.
    GetTargets().SetCurtainVisible(true);
    GetTargets().SetCurtainAlpha(0.0f);
}

void TutorialDirector::StartCurtainFadeOut()
{
    TraceTutorial("curtain out");
    mFadeOut = true;
    mFadeTime = kFadeSeconds;
}

// ---- Callbacks ----------------------------------------------------------------------------------

void TutorialCallbacks::ClearRushTimer(TutorialDirector& director)
{
    director.GetTargets().ClearRushTimer();
}

void TutorialCallbacks::ShowOverlayAndResetButton(TutorialDirector& director)
{
    // Only starts the fade; Update fires CurtainShown when it ends, and a rule can wait for that
    // key.
    director.StartCurtainFadeIn();
}

void TutorialCallbacks::HideOverlay(TutorialDirector& director)
{
    director.StartCurtainFadeOut();
}

void TutorialCallbacks::ResetScene(TutorialDirector& director)
{
    TraceTutorial("reset scene");
    // The cast gives null when there is no heroine or she is of another class; the rest of the
    // scene is still reset.
    if (auto* heroine = dynamic_cast<KtMoveItem*>(GetHeroine())) {
        heroine->ClearQueue();
        heroine->JumpToPoint("client_place02");
        if (auto* boss = dynamic_cast<KtBoss*>(heroine))
            boss->SetWalkState(0);
        heroine->StopMoving();
    }
    TutorialTargets& targets = director.GetTargets();
    targets.ClearMiniGame();
    director.RestartForcedTokens();
    // A name that yields no worker is skipped, so the others are still reset; the clients below
    // are treated alike.
    for (const char* name : {"worker01", "worker02", "worker03"}) {
        if (auto* worker = dynamic_cast<KtWorker*>(FindItem(name))) {
            worker->HandleEvent(0);
            worker->AddTidiness(100.0f);
            worker->SetProductCode("");
        }
    }
    for (const char* name : {"client01", "client02", "client03", "client_sit01", "client_sit02"}) {
        if (auto* client = dynamic_cast<KtClient*>(FindItem(name)))
            client->RestartOrders();
    }
}
