/*
 * Plays whole days as a person who acts on what LookAtScreen shows, with reading time, reaction
 * time and occasional wrong clicks. PlayPersonDay sets up the harness, lets PersonPlayer play
 * through PlayLevelOut, then builds the result from the outcome and the event trace. On each
 * update Act takes a new view; FollowHints gets it first, and PlayFloor runs only when no hint
 * holds the person's attention. Waits are measured on mNow, which counts calls of Act. A hint that
 * outlives its instruction for too long sets mStalledHint, which ends the run.
 */
#include "tests/game/play/harness/PersonPlayer.h"

#include "engine/widgets/WidgetManager.h"
#include "game/board/ChainBonus.h"
#include "game/board/ClientFlow.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/TutorialDirector.h"
#include "game/ui/KtButton.h"
#include "tests/game/play/harness/FloorPolicy.h"
#include "tests/game/play/harness/HintArrows.h"
#include "tests/game/play/harness/HintCoverage.h"
#include "tests/game/play/harness/HintSteps.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace PlayTest {

namespace {

// A hint still up this long after its instruction was carried out has stalled.
constexpr int kWatchdogUpdates = 1000;
// A click that has not reached her queue after this long was not taken.
constexpr int kClickTakenUpdates = 50;
// An object whose click was not taken is left alone this long.
constexpr int kRefusedUpdates = 300;
// Full hands with nothing to do this long go to the bin.
constexpr int kStuckUpdates = 500;

// Widens the word one char at a time, which is right only for ASCII words; the search is
// case-sensitive.
bool Contains(const std::u16string& text, const char* word)
{
    const std::u16string wide(word, word + std::char_traits<char>::length(word));
    return text.find(wide) != std::u16string::npos;
}

// The token kind a hint's text names.
int TokenKindNamed(const std::u16string& text)
{
    // Both words are needed, since "smiling" does not contain "smile". The first match wins, so a
    // text naming a smile and a coin yields kMiniGameHappy.
    if (Contains(text, "smiling") || Contains(text, "smile"))
        return kMiniGameHappy;
    if (Contains(text, "coin"))
        return kMiniGameCoin;
    if (Contains(text, "sparkle"))
        return kMiniGameClean;
    return -1;
}

// Tells an order from the other words a guest can show, which ask for no dish.
bool IsProduct(const std::string& word)
{
    return !word.empty() && word != "ready" && word != "think" && word != "scandal";
}

} // namespace

std::string PersonDayResult::Describe() const
{
    // A stall is reported ahead of win or loss, as in "stalled at tutorial20 ($50 of $100)"; the
    // hint is left out when the day merely ran out of updates.
    if (stalled)
        return "stalled" + (stalledHint.empty() ? std::string() : " at " + stalledHint) + " ($" +
               std::to_string(takings) + " of $" + std::to_string(goal) + ")";
    return std::string(won ? "won" : "lost") + " $" + std::to_string(takings) + " of $" +
           std::to_string(goal);
}

PersonDayResult PlayPersonDay(const PersonDay& day)
{
    PersonDayResult result;
    // Each day is played as by a program just started, which has explained no bonus yet.
    ForgetExplainedBonuses();
    PlayOptions options;
    options.seed = day.seed;
    // On even when day.tutorial is false: on level 1 the person then gets rid of the tutorial
    // through its skip button below, as a player would.
    options.tutorial = true;
    options.traceScreens = false;
    options.shareDecodedImages = true;
    PlayHarness play(options);
    play.Start();
    if (!play.SkipSplash() || !play.StartLevel(day.level)) {
        result.stalled = true;
        return result;
    }
    PersonPlayer person(play, day.seed, day.pace);
    person.StopHalfway(day.stopHalfway);
    // A won newest level offers an upgrade: its notice is acknowledged.
    play.AnswerBoxes({1});
    if (!day.tutorial && day.level == 1 && !person.SkipTutorial()) {
        result.stalled = true;
        return result;
    }
    HintCoverage coverage(play);
    HintSteps steps(play);
    HintArrows arrows(play);
    // The hook holds references to the three local checkers, so it must be removed before they go
    // out of scope. Without checks it stays 0 and is never removed.
    const size_t hook = day.checkHints ? play.AddUpdateHook([&coverage, &steps, &arrows] {
        coverage.Check();
        steps.Check();
        arrows.Check();
    })
                                       : 0;
    result.outcome = person.Play(day.maxUpdates);
    if (day.checkHints) {
        play.RemoveUpdateHook(hook);
        result.hintFindings = coverage.Findings();
        result.hintFindings.insert(result.hintFindings.end(), steps.Findings().begin(), steps.Findings().end());
        const std::vector<std::string> arrowFindings = arrows.Findings();
        result.hintFindings.insert(result.hintFindings.end(), arrowFindings.begin(), arrowFindings.end());
        result.arrowsJudged = arrows.Judged();
    }
    // The first day's lesson from the trace: the notes it showed to its stop, and the rush
    // tokens that were not its own meanwhile.
    int lastNotes = 0;
    // True between the main tutorial's start and its stop, skip or bonus start; lines outside that
    // span are ignored. The lesson counts as ended only by a stop after exactly two note lines:
    // tutorial23 on, tutorial24 on, stop sets lessonEnded, while a skip in place of the stop does
    // not.
    bool lesson = false;
    for (const std::string& line : play.Trace().Lines()) {
        const auto has = [&line](const char* text) { return line.find(text) != std::string::npos; };
        if (has(" tutorial start main")) {
            lesson = true;
            lastNotes = 0;
        } else if (!lesson) {
            continue;
        } else if (has(" tutorial hint tutorial23 on") || has(" tutorial hint tutorial24 on")) {
            ++lastNotes;
        } else if (has(" board rush token") && !has(" forced")) {
            ++result.strayTokens;
        } else if (has(" tutorial stop") || has(" tutorial skip") || has(" tutorial start bonus")) {
            result.lessonEnded = has(" tutorial stop") && lastNotes == 2;
            lesson = false;
        }
    }
    // ZAVETTE_PERSON_TRACE=PREFIX writes each day's event trace to PREFIX-LEVEL-SEED.txt, to see
    // where a day goes wrong for the person.
    if (const char* dump = std::getenv("ZAVETTE_PERSON_TRACE")) {
        std::ofstream out(std::string(dump) + "-" + std::to_string(day.level) + (day.tutorial ? "t" : "") +
                          "-" + std::to_string(day.seed) + ".txt");
        for (const std::string& line : play.Trace().Lines())
            out << line << "\n";
    }
    // The update at which the trace first shows the hint ("123 tutorial hint tutorial19 on").
    const std::vector<std::string> tutorialLines = play.Trace().LinesOf({"tutorial"});
    // atoi reads the update number at the start of the line and stops at the space after it. The
    // result is -1 when the hint never showed.
    const auto shownAt = [&tutorialLines](const std::string& hint) {
        const std::string shown = " tutorial hint " + hint + " on";
        for (const std::string& line : tutorialLines)
            if (line.size() > shown.size() && line.ends_with(shown))
                return std::atoi(line.c_str());
        return -1;
    };
    // At 100 updates a second, hints first shown at 1200 and 1750 give 5.5 seconds. If either is
    // missing, the field keeps its default.
    if (const int guests = shownAt("tutorial19"), next = shownAt("tutorial20"); guests >= 0 && next >= 0)
        result.guestsStepSeconds = float(next - guests) / 100.0f;
    result.takings = result.outcome.money;
    result.goal = result.outcome.normalGoal;
    result.expertGoal = result.outcome.expertGoal;
    // Whole seconds, rounded down: 12345 updates give 123.
    result.seconds = result.outcome.updates / 100;
    result.tutorialSeconds = result.outcome.tutorialUpdates / 100;
    result.stalledHint = person.StalledHint();
    // From here exactly one of stalled, won and lost is true, because the other two both require
    // that the day did not stall.
    result.stalled = !result.outcome.finished || !result.stalledHint.empty();
    result.won = !result.stalled && result.outcome.won;
    result.lost = !result.stalled && !result.outcome.won;
    return result;
}

// The harness is given the same day seed, so the person's generator starts from a number derived
// from it: seed 1 gives 7936. The unsigned arithmetic wraps for large seeds.
PersonPlayer::PersonPlayer(PlayHarness& play, uint32_t seed, PersonPace pace)
    : mPlay(play), mPace(pace), mRandom(seed * 7919u + 17u)
{}

int PersonPlayer::Reaction()
{
    return Seconds(std::uniform_real_distribution<float>(mPace.reactMin, mPace.reactMax)(mRandom));
}

int PersonPlayer::Reading()
{
    return Seconds(std::uniform_real_distribution<float>(mPace.readMin, mPace.readMax)(mRandom));
}

// True one time in ten. Each call uses up a draw from mRandom, so adding or moving a call changes
// every later wait and choice for a given seed.
bool PersonPlayer::WrongClick()
{
    return std::uniform_int_distribution<int>(0, 9)(mRandom) == 0;
}

bool PersonPlayer::SkipTutorial()
{
    const ScreenView view = LookAtScreen(mPlay);
    if (!view.skipButton)
        return false;
    mPlay.Steps(Reading());
    // The screen is looked at again because the button may have gone or been replaced while the
    // person was reading.
    const ScreenView now = LookAtScreen(mPlay);
    if (!now.skipButton || !mPlay.PressWidget("skip tutorial", now.skipButton))
        return false;
    mPlay.Steps(Reaction());
    return true;
}

LevelOutcome PersonPlayer::Play(int maxUpdates)
{
    return PlayLevelOut(mPlay, maxUpdates, [this] { return Act(); });
}

bool PersonPlayer::Act()
{
    ++mNow;
    KtBoard_Game3* board = mPlay.Board();
    // Once half the guests have come, mStopped stays set: the person neither clicks nor follows
    // hints for the rest of the day, and the game just runs on.
    if (mStopHalfway && board && board->GetClientFlow().GetSpawnedFraction() >= 0.5f)
        mStopped = true;
    if (mStopped)
        return mPlay.Step();
    const ScreenView view = LookAtScreen(mPlay);
    // FollowHints must run on every update, even when the floor cannot be played, because it also
    // keeps the reading times and the watchdog.
    if (!FollowHints(view) && board && board->CanPlay())
        PlayFloor(view);
    // The false return makes PlayLevelOut break off, so a stalled day ends here instead of using
    // up its remaining updates.
    if (!mStalledHint.empty())
        return false;
    return mPlay.Step();
}

// Returns true while hints occupy the person, which keeps PlayFloor from running.
bool PersonPlayer::FollowHints(const ScreenView& view)
{
    // Hints gone are forgotten; new ones are read (the rush's only for its gap).
    for (auto it = mHints.begin(); it != mHints.end();) {
        const bool shown = std::any_of(view.hints.begin(), view.hints.end(),
                                       [&](const SeenHint& hint) { return hint.widget == it->first; });
        // Erasing returns the next valid iterator. A hint that disappears and comes back is
        // treated as new and read again.
        it = shown ? std::next(it) : mHints.erase(it);
    }
    const bool rush = std::any_of(view.hints.begin(), view.hints.end(),
                                  [](const SeenHint& hint) { return Contains(hint.text, "Rush"); });
    for (const SeenHint& hint : view.hints) {
        if (mHints.count(hint.widget))
            continue;
        HintSeen& seen = mHints[hint.widget];
        mPlay.Trace().Add("person", "sees " + hint.name + (hint.button ? " with a button" : "") +
                                        (hint.pointsAt.empty() ? "" : " pointing at " + hint.pointsAt) +
                                        (hint.pointsAtBelt ? " pointing at the belt" : ""));
        seen.appeared = mNow;
        seen.readUntil = mNow + (rush && !hint.pointsAt.empty() ? Seconds(mPace.rushGap) : Reading());
    }
    bool reading = false;
    const SeenHint* instruction = nullptr;
    for (const SeenHint& hint : view.hints) {
        const HintSeen& seen = mHints[hint.widget];
        // In the rush, a hint that points at no object does not hold the person up.
        if (mNow < seen.readUntil && !(rush && hint.pointsAt.empty()))
            reading = true;
        const bool instructs = hint.button || !hint.pointsAt.empty() || hint.pointsAtBelt;
        // The instruction that appeared last wins; of two that appeared on the same update, the
        // later one in the view is taken.
        if (instructs && (!instruction || seen.appeared >= mHints[instruction->widget].appeared))
            instruction = &hint;
        // The watchdog.
        if (seen.done >= 0 && mNow - seen.done >= kWatchdogUpdates && mStalledHint.empty()) {
            // Counted from the first time the instruction was carried out: done at 5000 and still
            // up at 6000 is a stall. Only the first such hint is kept.
            mStalledHint = hint.name;
            mPlay.Trace().Add("person", "watchdog: " + hint.name + " still up");
        }
    }
    // With nothing to carry out, a plain text hint blocks the floor only until it has been read.
    if (!instruction)
        return reading;
    HintSeen& seen = mHints[instruction->widget];
    // A token is clicked a reaction time after it came to stand under the arrow.
    if (instruction->pointsAtBelt) {
        const SeenToken* token = TokenUnderArrow(*instruction, view);
        // Another token, or none, restarts the reaction time. This runs before the reading check
        // below, so both waits pass side by side and the click comes after the longer one.
        if (!token || token->button != seen.token) {
            seen.token = token ? token->button : nullptr;
            seen.tokenSince = mNow;
            seen.tokenWait = Reaction();
        }
        if (!token || mNow - seen.tokenSince < seen.tokenWait)
            return true;
    }
    if (mNow < seen.readUntil)
        return true;
    // Nothing happened after the last try: another one, after a longer look.
    const int retry = (rush ? Seconds(mPace.rushGap) : Seconds(3.0f) + Reaction());
    if (seen.lastTry >= 0 && mNow - seen.lastTry < retry)
        return true;
    // Set before the attempt and whatever its result, so a wrong or missed click also waits out
    // the retry time.
    seen.lastTry = mNow;
    // Later successes do not move done; otherwise each retry would push the watchdog back and a
    // stuck hint would never be reported.
    if (CarryOut(*instruction, view) && seen.done < 0)
        seen.done = mNow;
    return true;
}

// True only when the intended click was made. A button comes first, then a belt token, then a
// floor object; FollowHints passes only hints that have at least one of these.
bool PersonPlayer::CarryOut(const SeenHint& hint, const ScreenView& view)
{
    if (hint.button) {
        ++mClicks;
        return mPlay.PressWidget(hint.name + "/ok", hint.button);
    }
    if (hint.pointsAtBelt) {
        const SeenToken* token = TokenUnderArrow(hint, view);
        if (!token)
            return false;
        ++mClicks;
        mPlay.Click(token->x, token->y);
        return true;
    }
    if (WrongClick()) {
        // The pointer lands on a neighbour of the place the hint shows.
        std::vector<std::string> others;
        for (const SeenCook& cook : view.cooks)
            others.push_back(cook.table);
        for (const SeenGuest& guest : view.guests)
            others.push_back(guest.place);
        std::erase(others, hint.pointsAt);
        // With no neighbour to hit, the person clicks the right place after all.
        if (!others.empty()) {
            ++mWrongClicks;
            ClickFloor(others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(mRandom)]);
            // False even if the neighbour was hit, so the hint does not count as carried out and
            // is tried again.
            return false;
        }
    }
    return ClickFloor(hint.pointsAt);
}

const SeenToken* PersonPlayer::TokenUnderArrow(const SeenHint& hint, const ScreenView& view) const
{
    const int kind = TokenKindNamed(hint.text);
    // The arrow must be less than half the token's width from its x: for a width of 40, a distance
    // of 19 matches and 20 does not.
    for (const SeenToken& token : view.tokens)
        if (token.kind == kind && std::abs(token.x - hint.arrowX) * 2 < token.width)
            return &token;
    return nullptr;
}

bool PersonPlayer::ClickFloor(const std::string& name)
{
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(&mPlay.Engine());
    const Kesto::Widget* board = mPlay.Board();
    // Accepts a point only where the board itself is the widget found there, so the click does not
    // land on a hint or panel lying over the object. Without a widget manager every point is
    // accepted.
    const auto shows = [manager, board](int x, int y) {
        int localX = 0;
        int localY = 0;
        return !manager || manager->FindWidgetAt(x, y, &localX, &localY) == board;
    };
    if (!mPlay.ClickItem(name, shows))
        return false;
    ++mClicks;
    return true;
}

bool PersonPlayer::Refused(const std::string& name) const
{
    const auto it = mRefusedAt.find(name);
    // Old entries stay in the map but stop counting: an object refused at 1000 is avoided through
    // 1299 and may be chosen again at 1300.
    return it != mRefusedAt.end() && mNow - it->second < kRefusedUpdates;
}

bool PersonPlayer::Wanted(const ScreenView& view, const std::string& code) const
{
    // An empty hand, the brush and "super" count as wanted, so ChooseTarget does not take them to
    // the bin for lack of an order.
    if (code.empty() || code == kBrush || code == "super")
        return true;
    for (const SeenGuest& guest : view.guests) {
        if (!IsProduct(guest.word))
            continue;
        const std::vector<std::string> parts = OrderParts(guest.word);
        // One part of a combined order is wanted as much as the whole dish.
        if (guest.word == code || std::find(parts.begin(), parts.end(), code) != parts.end())
            return true;
    }
    return false;
}

void PersonPlayer::PlayFloor(const ScreenView& view)
{
    // The guests as the person noticed them.
    for (auto it = mFirstSeen.begin(); it != mFirstSeen.end();) {
        const bool present = std::any_of(view.guests.begin(), view.guests.end(),
                                         [&](const SeenGuest& guest) { return guest.who == it->first; });
        it = present ? std::next(it) : mFirstSeen.erase(it);
    }
    for (const SeenGuest& guest : view.guests)
        mFirstSeen.emplace(guest.who, mNow);

    // The last click: taken when her queue grew (or she set off) soon after.
    if (!mPending.empty()) {
        if (view.queued > mPendingQueue || view.heroineBusy)
            mPending.clear();
        else if (mNow - mPendingAt > kClickTakenUpdates) {
            mRefusedAt[mPending] = mNow;
            mPending.clear();
        }
    }
    const bool full = !view.hand1.empty() && !view.hand2.empty();
    // Counts updates in a row; a free hand, a queued action or a busy heroine resets it to 0.
    mStuck = full && view.queued == 0 && !view.heroineBusy ? mStuck + 1 : 0;

    // A busy heroine adds one only when her queue is empty. Queue 1, busy and no pending click
    // makes 1, so a second target may be sent; a pending click makes it 2, and the person waits.
    const int inFlight =
        view.queued + (view.heroineBusy && view.queued == 0 ? 1 : 0) + (mPending.empty() ? 0 : 1);
    // Objects already sent stay barred until everything in flight is done, which prevents a second
    // click on the same object.
    if (inFlight == 0)
        mSent.clear();
    std::string target;
    if (inFlight == 0)
        target = ChooseTarget(view, false);
    else if (inFlight == 1)
        target = ChooseTarget(view, true);
    // The choice is made anew on every update and must stay the same for the whole reaction time;
    // any change starts the wait again.
    if (target != mCandidate) {
        mCandidate = target;
        mCandidateSince = mNow;
        mCandidateWait = target.empty() ? 0 : Reaction();
    }
    if (target.empty() || mNow - mCandidateSince < mCandidateWait)
        return;
    mCandidate.clear();
    std::string clicked = target;
    // A wrong click is booked like a meant one below: the object actually hit becomes pending and
    // is barred as sent.
    if (WrongClick()) {
        std::vector<std::string> others;
        for (const SeenCook& cook : view.cooks)
            others.push_back(cook.table);
        for (const SeenGuest& guest : view.guests)
            others.push_back(guest.place);
        std::erase(others, target);
        if (!others.empty()) {
            clicked = others[std::uniform_int_distribution<size_t>(0, others.size() - 1)(mRandom)];
            ++mWrongClicks;
        }
    }
    if (!ClickFloor(clicked)) {
        mRefusedAt[clicked] = mNow;
        return;
    }
    mPending = clicked;
    mSent.push_back(clicked);
    mPendingAt = mNow;
    // The queue length at the click, against which the next updates judge whether the click was
    // taken.
    mPendingQueue = view.queued;
    if (clicked == view.trashBin)
        mStuck = 0;
}

// With second set, an action is still under way and may change what she holds, so only targets
// that need no hands are offered: ready guests and idle cooks. An empty result means there is
// nothing to do.
std::string PersonPlayer::ChooseTarget(const ScreenView& view, bool second)
{
    std::vector<const SeenGuest*> guests;
    for (const SeenGuest& guest : view.guests)
        guests.push_back(&guest);
    // The sort is stable, so guests noticed on the same update keep their order in the view.
    std::stable_sort(guests.begin(), guests.end(), [this](const SeenGuest* a, const SeenGuest* b) {
        return mFirstSeen[a->who] < mFirstSeen[b->who];
    });
    const auto ok = [this](const std::string& name) {
        return !name.empty() && !Refused(name) && std::find(mSent.begin(), mSent.end(), name) == mSent.end();
    };
    const bool handsEmpty = view.hand1.empty() && view.hand2.empty();
    const bool handFree = view.hand1.empty() || view.hand2.empty();
    const bool brush = view.hand1 == kBrush || view.hand2 == kBrush;

    if (!second) {
        // A dish in hand goes to the guest who has waited longest for it.
        for (const SeenGuest* guest : guests)
            if (IsProduct(guest->word) &&
                (view.hand1 == guest->word || view.hand2 == guest->word || view.hand1 == "super" ||
                 view.hand2 == "super") &&
                ok(guest->place))
                return guest->place;
        // What nobody asks for goes to the bin (it takes the second hand first).
        const std::string& last = view.hand2.empty() ? view.hand1 : view.hand2;
        // An empty hand counts as wanted, and mStuck grows only with both hands full, so empty
        // hands are never sent to the bin.
        if ((!Wanted(view, last) || mStuck > kStuckUpdates) && ok(view.trashBin))
            return view.trashBin;
        if (brush) {
            // A broken cook comes before any other; otherwise the lowest meterPoints wins. Of 5, 2
            // and a broken one at 8, the broken one is chosen, and without it the one at 2.
            const SeenCook* dirtiest = nullptr;
            for (const SeenCook& cook : view.cooks)
                if (!dirtiest || (cook.word == "broken" && dirtiest->word != "broken") ||
                    ((cook.word == "broken") == (dirtiest->word == "broken") &&
                     cook.meterPoints < dirtiest->meterPoints))
                    dirtiest = &cook;
            if (dirtiest && ok(dirtiest->table))
                return dirtiest->table;
        }
        if (!brush && handFree && ok(view.washStand))
            for (const SeenCook& cook : view.cooks)
                if (cook.word == "broken")
                    return view.washStand;
    }
    for (const SeenGuest* guest : guests) {
        if (guest->word == "ready") {
            if (ok(guest->place) && guest->place != mPending)
                return guest->place;
            continue;
        }
        if (!IsProduct(guest->word))
            continue;
        const std::vector<std::string> parts = OrderParts(guest->word);
        const bool combined = parts.size() > 1;
        for (const std::string& part : parts) {
            if (view.hand1 == part || view.hand2 == part)
                continue;
            if (const SeenCook* cook = view.CookFor(part)) {
                // A cook that is neither idle nor ready yields no target, and the search goes on
                // to the next part or guest.
                if (cook->Idle() && ok(cook->table) && cook->table != mPending)
                    return cook->table;
                // A cook's dish joins a store's product only once that is in the first hand.
                const bool storeFirst =
                    combined && std::any_of(parts.begin(), parts.end(), [&](const std::string& p) {
                        return view.StoreFor(p) && view.hand1 != p;
                    });
                // If a combined order needs a cook's dish A and a store's product B, a ready A is
                // left until B is in the first hand.
                if (!second && cook->Ready() && handFree && !storeFirst && ok(cook->table))
                    return cook->table;
            } else if (const SeenStore* store = view.StoreFor(part)) {
                // For a combined order both hands must be empty, so that the store's product can
                // take the first hand; a single product needs just one free hand.
                if (!second && (combined ? handsEmpty : handFree) && ok(store->name))
                    return store->name;
            }
        }
    }
    return {};
}

} // namespace PlayTest
