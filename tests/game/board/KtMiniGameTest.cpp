// The mini-game's conveyor: tokens sliding by whole pixels, chains only among settled tokens and
// their strength, the full conveyor pushing its front token off and taking it back, the random
// kinds' exclusion, clicks and the tutorial's gates, the pools of buttons and flashes, and
// collected chains flying to their task icons.
#include "game/board/KtMiniGame.h"

#include "game/shell/GameRandom.h"
#include "game/ui/KtTexture.h"
#include "tests/game/board/MiniGameTestSupport.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using MiniGameTest::Rig;

constexpr float kJump = 1.0e6f; // a speed at which every token reaches its place in one frame

TEST(KtMiniGame, TokensSlideByWholePixels)
{
    // Speed is in pixels a second and a frame is a hundredth of one, so 150 gives 1.5 pixels a
    // frame. At 1000 the front token goes 100, 90, 80, 70 while the second goes 100, 110, 120 and
    // then stays, because its place, 50 behind the front, has come down to 120 in frame 3.
    struct Case
    {
        float speed;
        int frames;
        int frontX;
        int secondX;
    };
    // Width 100: new tokens enter at x = 100; the places are 17 and 67.
    const Case cases[] = {
        // 1.5 pixels a frame move 1. The second token's place is right of it at first, so it
        // moves right until it meets its place behind the first token.
        {150.0f, 1, 99, 101},  {150.0f, 10, 90, 110}, {150.0f, 33, 67, 117}, {150.0f, 83, 17, 67},
        {150.0f, 300, 17, 67}, {50.0f, 40, 100, 100}, // half a pixel a frame never moves
        {1000.0f, 3, 70, 120}, {1000.0f, 9, 17, 67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("speed " + std::to_string(c.speed) + ", " + std::to_string(c.frames) + " frames");
        // The first two arguments are the numbers of trays and flashes in the pools, the fourth is
        // the conveyor's width, and new tokens enter at that width.
        Rig rig(20, 20, 2, 100);
        rig.SetLevel(c.speed);
        rig.game->AddToken(kMiniGameCoin, true, false);
        rig.game->AddToken(kMiniGameHappy, true, false);
        rig.Tick(c.frames);
        ASSERT_EQ(rig.game->GetConveyor().size(), 2u);
        // Comparing floats exactly is sound here because whole-pixel steps leave x without a
        // fraction. The button must stand on the same pixel as the token's own x.
        EXPECT_EQ(rig.game->GetConveyor()[0].x, float(c.frontX));
        EXPECT_EQ(rig.game->GetConveyor()[0].button->mX, c.frontX);
        EXPECT_EQ(rig.game->GetConveyor()[0].button->mY, KtMiniGame::kTokenY);
        EXPECT_EQ(rig.game->GetConveyor()[1].button->mX, c.secondX);
    }
}

TEST(KtMiniGame, AChainFormsOnlyOnceItsTokensHaveSettled)
{
    Rig rig;
    rig.SetLevel(1000.0f);
    rig.game->AddToken(kMiniGameCoin, true, false);
    rig.game->AddToken(kMiniGameCoin, true, false);
    // The front token has 283 pixels to go from 300 to 17, which is 29 frames at 10 a frame, so 40
    // frames settle both tokens before the third one enters.
    rig.Tick(40);
    ASSERT_EQ(rig.game->GetConveyor()[1].x, 67.0f);
    rig.game->AddToken(kMiniGameCoin, true, false);
    int frame = 0;
    // The limit of 100 frames ends the loop if no chain ever forms, and the expectations below
    // then fail instead of the test hanging.
    while (rig.bonuses.empty() && frame < 100) {
        // This has to be read before the frame runs: the chain leaves the conveyor within the
        // frame that finds it, and afterwards there is no third token to look at.
        const bool settledBefore = rig.game->GetConveyor()[2].x == 117.0f;
        rig.Tick();
        ++frame;
        if (!rig.bonuses.empty()) {
            EXPECT_TRUE(settledBefore) << "a chain with a token still sliding, frame " << frame;
        }
    }
    // Each bonus is a pair of kind and strength.
    EXPECT_EQ(rig.bonuses, (std::vector<std::pair<int, int>>{{kMiniGameCoin, 1}}));
    EXPECT_TRUE(rig.game->GetConveyor().empty());
    // 183 pixels at 10 a frame: the last step lands in frame 19, the chain is seen in frame 20.
    EXPECT_EQ(frame, 20);
}

TEST(KtMiniGame, RunsGiveStrengthByLengthAndStopAtTheFirstFullRun)
{
    // Strength is the run's length less two: three tokens give 1, four give 2, five give 3. Only
    // neighbours count, so the three 1s in {0, 1, 0, 1, 1} give nothing. One frame takes at most
    // one run, the one nearest the front, even when a second full run lies right behind it.
    struct Case
    {
        std::vector<int> kinds;
        std::vector<std::pair<int, int>> bonuses;
        std::vector<int> left;
    };
    const Case cases[] = {
        {{1, 1}, {}, {1, 1}},
        {{1, 1, 1}, {{1, 1}}, {}},
        {{3, 3, 3, 3}, {{3, 2}}, {}},
        {{4, 4, 4, 4, 4}, {{4, 3}}, {}},
        {{0, 0, 2, 2, 2}, {{2, 1}}, {0, 0}},
        {{0, 0, 0, 2, 2, 2}, {{0, 1}}, {2, 2, 2}}, // the tokens behind the first run wait a frame
        {{0, 1, 0, 1, 1}, {}, {0, 1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.kinds));
        Rig rig(20, 20, 2, 1024);
        rig.SetLevel(kJump);
        for (int kind : c.kinds)
            rig.game->AddToken(kind, true, false);
        // Two frames are needed even at this speed. A chain counts only tokens that were already
        // in place when the frame began, so the first frame moves them and the second collects
        // them.
        rig.Tick();
        EXPECT_TRUE(rig.bonuses.empty()) << "the frame in which they slide into place";
        rig.Tick();
        EXPECT_EQ(rig.bonuses, c.bonuses);
        EXPECT_EQ(rig.Kinds(), c.left);
    }
}

TEST(KtMiniGame, TheTutorialFreezesTheConveyor)
{
    Rig rig;
    rig.SetLevel(kJump);
    for (int i = 0; i < 3; ++i)
        rig.game->AddToken(kMiniGameClean, true, false);
    // Each key is blocked alone, which shows that either one is enough to stop both the sliding
    // and the chains. The tokens stay at their entry, x 300, though at this speed one free frame
    // would bring them home.
    for (int key : {6, 7}) {
        rig.gate.blocked = {key};
        rig.Tick(5);
        EXPECT_TRUE(rig.bonuses.empty());
        EXPECT_EQ(rig.game->GetConveyor()[0].x, 300.0f) << "key " << key;
    }
    rig.gate.blocked.clear();
    // The frozen frames left nothing half done: the usual two frames follow, one to slide and one
    // to collect.
    rig.Tick(2);
    EXPECT_EQ(rig.bonuses, (std::vector<std::pair<int, int>>{{kMiniGameClean, 1}}));
}

TEST(KtMiniGame, PicturesAndEnabledStateOfPlacedTokens)
{
    Rig rig;
    // At speed 0 tokens stay where they were put, so the positions below show where each one
    // entered.
    rig.SetLevel(0.0f);
    // The second argument enables the token; the third puts it at the left end, x 0, instead of
    // letting it enter from the right. Ice is added after Speed but stands before it for that
    // reason.
    rig.game->AddToken(kMiniGameSpeed, false, false);
    rig.game->AddToken(kMiniGameIce, true, true);
    // Kinds outside 0 to 4 are ignored: neither 7 nor -1 puts a token on the conveyor.
    rig.game->AddToken(7, true, false);
    rig.game->AddToken(-1, true, false);
    ASSERT_EQ(rig.Kinds(), (std::vector<int>{kMiniGameIce, kMiniGameSpeed}));
    const KtMiniGame::ConveyorToken& front = rig.game->GetConveyor()[0];
    const KtMiniGame::ConveyorToken& back = rig.game->GetConveyor()[1];
    EXPECT_EQ(front.x, 0.0f);
    EXPECT_EQ(front.button->mX, 0);
    EXPECT_EQ(back.x, 300.0f);
    EXPECT_FALSE(front.button->mDisabled);
    EXPECT_TRUE(back.button->mDisabled);
    const auto frame = [](const KtCandyWidget* widget, int id) {
        return widget->GetTexture(id)->GetFrames().front().GetDesc();
    };
    EXPECT_EQ(frame(back.button, 0), rig.game->GetPicture(kMiniGameSpeed, 0).GetDesc());
    EXPECT_EQ(frame(back.button, 1), rig.game->GetPicture(kMiniGameSpeed, 1).GetDesc());
    // Texture 3 shows the same picture as texture 0, while the third picture of a kind goes to the
    // separate effect widget.
    EXPECT_EQ(frame(back.button, 3), rig.game->GetPicture(kMiniGameSpeed, 0).GetDesc());
    EXPECT_EQ(frame(back.effect, 0), rig.game->GetPicture(kMiniGameSpeed, 2).GetDesc());
    // Without this check the comparisons above would also hold if no picture had loaded, since two
    // null descriptors are equal.
    EXPECT_NE(rig.game->GetPicture(kMiniGameSpeed, 0).GetDesc(), nullptr);

    rig.game->AddToken(kMiniGameCoin, false, false);
    // Positions count from 1, so 3 is the token at index 2. Position 9 lies beyond the three
    // tokens and changes nothing; the middle one stays disabled until ReleaseTokens enables it.
    rig.game->TriggerToken(3);
    rig.game->TriggerToken(9);
    EXPECT_FALSE(rig.game->GetConveyor()[2].button->mDisabled);
    EXPECT_TRUE(rig.game->GetConveyor()[1].button->mDisabled);
    rig.game->ReleaseTokens();
    EXPECT_FALSE(rig.game->GetConveyor()[1].button->mDisabled);
}

// The tutorial enables the token at a position of the conveyor as it stands: a position beyond
// it, or below 1, enables nothing, now or when more tokens come later.
TEST(KtMiniGame, TriggerEnablesOnlyATokenThatIsThere)
{
    // The expected string has one character for each token from the front, 1 for enabled and 0 for
    // disabled. Position 4 of four tokens gives 0001.
    struct Case
    {
        const char* name;
        int tokensBefore; // on the conveyor when the position is enabled
        int position;
        int tokensAfter; // added, disabled, after it
        const char* enabled;
    };
    const Case cases[] = {
        {"the front token", 3, 1, 0, "100"},
        {"the last token", 4, 4, 0, "0001"},
        {"one beyond the conveyor", 3, 4, 0, "000"},
        {"beyond it, the token that comes later stays disabled", 3, 4, 2, "00000"},
        {"beyond a full conveyor", 18, 19, 0, "000000000000000000"},
        {"position 0", 2, 0, 1, "000"},
        {"a negative position", 2, -1, 0, "00"},
        {"an empty conveyor", 0, 1, 3, "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.SetLevel(0.0f);
        for (int i = 0; i < c.tokensBefore; ++i)
            rig.game->AddToken(i % 2 ? kMiniGameClean : kMiniGameCoin, false, false);
        rig.game->TriggerToken(c.position);
        // With three tokens and position 4, the first token added here becomes the fourth. Had the
        // request been kept for later, the result would be 00010 and not 00000.
        for (int i = 0; i < c.tokensAfter; ++i)
            rig.game->AddToken(kMiniGameHappy, false, false);
        std::string enabled;
        for (const auto& token : rig.game->GetConveyor())
            enabled += token.button->mDisabled ? '0' : '1';
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(KtMiniGame, PicturesStayLoadedWhileActive)
{
    Rig rig;
    rig.SetLevel(0.0f);
    rig.game->Activate();
    for (int kind = 0; kind < kMiniGameKindCount; ++kind)
        for (int which = 0; which < 3; ++which)
            EXPECT_TRUE(rig.game->GetPicture(kind, which).IsLocked());
    // The count is taken after activation has loaded and locked the pictures, so any read caused
    // by the new token would raise it.
    const int loads = rig.ui.textures.loads;
    rig.game->AddToken(kMiniGameHappy, true, false);
    EXPECT_EQ(rig.ui.textures.loads, loads) << "no picture is read while the level plays";
    rig.game->Deactivate();
    EXPECT_FALSE(rig.game->GetPicture(kMiniGameHappy, 0).IsLocked());
}

TEST(KtMiniGame, AFullConveyorPushesOffItsFrontAndTakesTheKindsBackMostRecentFirst)
{
    Rig rig(20, 20, 2, 1100);
    rig.SetLevel(0.0f);
    // Coin and Happy alternate, which fills the conveyor to its limit without making a run.
    for (int i = 0; i < KtMiniGame::kMaxTokens; ++i)
        rig.game->AddToken(i % 2, true, false);
    EXPECT_TRUE(rig.game->GetPendingKinds().empty());
    rig.game->AddToken(kMiniGameClean, false, false);
    rig.game->AddToken(kMiniGameSpeed, false, false);
    EXPECT_EQ(rig.game->GetConveyor().size(), size_t(KtMiniGame::kMaxTokens));
    // The first extra token pushes off the front Coin, the second the Happy behind it. Each goes
    // to the front of the queue, so Happy, pushed off last, is the first to return.
    EXPECT_EQ(rig.game->GetPendingKinds(), (std::deque<int>{kMiniGameHappy, kMiniGameCoin}));
    EXPECT_EQ(rig.Kinds().front(), kMiniGameCoin);
    EXPECT_EQ(rig.Kinds().back(), kMiniGameSpeed);

    // Room for one: the most recently pushed-off kind comes back first, enabled, at the left end.
    rig.game->ClickToken(rig.game->GetConveyor()[5].button);
    rig.Tick();
    EXPECT_EQ(rig.game->GetPendingKinds(), (std::deque<int>{kMiniGameCoin}));
    EXPECT_EQ(rig.Kinds().front(), kMiniGameHappy);
    EXPECT_EQ(rig.game->GetConveyor().front().x, 0.0f);
    EXPECT_FALSE(rig.game->GetConveyor().front().button->mDisabled);
    // A clicked button stays in use while it shrinks, so returning kinds need spare ones. The rig
    // has 20 buttons for 18 places: with 17 tokens left and up to two buttons shrinking, one is
    // still free for the Coin.
    rig.game->ClickToken(rig.game->GetConveyor()[5].button);
    rig.Tick();
    EXPECT_TRUE(rig.game->GetPendingKinds().empty());
    EXPECT_EQ((std::vector<int>{rig.Kinds()[0], rig.Kinds()[1]}),
              (std::vector<int>{kMiniGameCoin, kMiniGameHappy}));

    // Clearing drops the waiting kinds as well; otherwise they would come back on the emptied
    // conveyor.
    rig.game->Clear();
    EXPECT_TRUE(rig.game->GetConveyor().empty());
    EXPECT_TRUE(rig.game->GetPendingKinds().empty());
}

TEST(KtMiniGame, RandomTokensNeverMakeThreeOfAKindByThemselves)
{
    struct Case
    {
        std::array<float, kMiniGameKindCount> weights;
        uint32_t seed;
    };
    // The weights need not add up to 1. The last case is the hardest: Ice has nearly all the
    // weight, yet after two Ices in a row the next token must be Happy at 0.01.
    const Case cases[] = {
        {{1, 1, 0, 0, 0}, 1},         {{1, 1, 0, 0, 0}, 77},
        {{0, 0, 0.9f, 0.1f, 0}, 5},   {{0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, 12345},
        {{0, 0.01f, 0, 0, 0.99f}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed));
        Rig rig(20, 20, 2, 1100);
        rig.SetLevel(0.0f, c.weights);
        // A fixed seed makes the draws repeat, so a failing case fails again in the same way.
        SeedGameRandom(c.seed);
        std::set<int> seen;
        // The rule for a lone token applies only to the second draw on an empty conveyor, so that
        // pair is drawn afresh twenty times.
        for (int round = 0; round < 20; ++round) {
            rig.game->Clear();
            rig.game->AddRandomToken();
            rig.game->AddRandomToken();
            const std::vector<int> pair = rig.Kinds();
            ASSERT_EQ(pair.size(), 2u);
            EXPECT_NE(pair[0], pair[1]) << "a single token's kind is excluded";
        }
        rig.game->Clear();
        for (int i = 0; i < KtMiniGame::kMaxTokens; ++i)
            rig.game->AddRandomToken();
        const std::vector<int> kinds = rig.Kinds();
        ASSERT_EQ(kinds.size(), size_t(KtMiniGame::kMaxTokens));
        for (size_t i = 0; i < kinds.size(); ++i) {
            // A kind of weight 0 must stay out even when the exclusion removes the likeliest kind
            // from the draw.
            EXPECT_GT(c.weights[size_t(kinds[i])], 0.0f);
            if (i >= 2) {
                EXPECT_FALSE(kinds[i] == kinds[i - 1] && kinds[i] == kinds[i - 2]) << "at " << i;
            }
        }
    }
}

TEST(KtMiniGame, RandomModeAndSingleKindLevels)
{
    // The mode is -1 when no kind has any weight, the kind's own number when just one has, and 5
    // when there are several. With -1 a request for a random token adds nothing.
    struct Case
    {
        std::array<float, kMiniGameKindCount> weights;
        int mode;
        size_t added;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, -1, 0},
        {{0, 0, 0, 1, 0}, 3, 3},
        {{0.5f, 0, 0, 0, 0.5f}, 5, 3},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.SetLevel(0.0f, c.weights);
        EXPECT_EQ(rig.game->GetRandomMode(), c.mode);
        for (int i = 0; i < 3; ++i)
            rig.game->AddRandomToken();
        EXPECT_EQ(rig.game->GetConveyor().size(), c.added);
        if (c.mode >= 0 && c.mode < 5) {
            // Excluding repeats would leave a single-kind level with nothing to draw, so the
            // exclusion does not apply there.
            EXPECT_EQ(rig.Kinds(), std::vector<int>(3, c.mode)) << "one kind repeats freely";
        }
    }
}

TEST(KtMiniGame, ClicksTakeTokensAwayUnlessInputIsBlocked)
{
    struct Case
    {
        std::set<int> blocked;
        bool escapeMenu;
        bool taken;
    };
    // Key 7 and the escape menu both block clicks. Key 6 does not, although it stops the conveyor
    // just as key 7 does.
    const Case cases[] = {
        {{}, false, true},
        {{7}, false, false},
        {{}, true, false},
        {{6}, false, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.SetLevel(0.0f);
        rig.game->AddToken(kMiniGameCoin, true, false);
        rig.game->AddToken(kMiniGameHappy, true, false);
        rig.gate.blocked = c.blocked;
        rig.escapeMenu = c.escapeMenu;
        // The token leaves the conveyor at once, but its button lives on to play the click's
        // effect, so the pointer is taken beforehand and used after the click.
        KtButton* clicked = rig.game->GetConveyor()[0].button;
        rig.game->ButtonDepress(clicked->GetId());
        // No button has this id, so the press must take no token and add no second sound.
        rig.game->ButtonDepress(-12345);
        EXPECT_EQ(rig.game->GetConveyor().size(), c.taken ? 1u : 2u);
        EXPECT_EQ(rig.sounds,
                  c.taken ? std::vector<std::string>{"minigame_hit"} : std::vector<std::string>{});
        if (c.taken) {
            EXPECT_EQ(rig.Kinds(), std::vector<int>{kMiniGameHappy});
            rig.Tick(11);
            EXPECT_FALSE(clicked->mVisible) << "the click's effect hides the button";
        }
    }
}

TEST(KtMiniGame, ATokenWaitsForAButtonStillOnItsWayOut)
{
    // The pool has exactly one button for each place, so a click frees a place on the conveyor but
    // no button until the effect has ended.
    Rig rig(KtMiniGame::kMaxTokens, KtMiniGame::kMaxTokens, 2, 1100);
    rig.SetLevel(0.0f);
    for (int i = 0; i < KtMiniGame::kMaxTokens; ++i)
        rig.game->AddToken(i % 2, true, false);
    KtButton* clicked = rig.game->GetConveyor()[3].button;
    rig.game->ClickToken(clicked);
    rig.game->AddToken(kMiniGameIce, false, false);
    EXPECT_EQ(rig.game->GetConveyor().size(), size_t(KtMiniGame::kMaxTokens - 1));
    // The new token is queued and not lost, even though the conveyor has room for it.
    EXPECT_EQ(rig.game->GetPendingKinds(), (std::deque<int>{kMiniGameIce}));
    rig.Tick(5);
    EXPECT_EQ(rig.game->GetPendingKinds().size(), 1u) << "the clicked button is still shrinking";
    // Fifteen frames have now passed since the click, more than the effect takes. Ice returns from
    // the queue, hence at the left end, and in the very button that was clicked.
    rig.Tick(10);
    EXPECT_TRUE(rig.game->GetPendingKinds().empty());
    EXPECT_EQ(rig.game->GetConveyor().front().kind, kMiniGameIce);
    EXPECT_EQ(rig.game->GetConveyor().front().button, clicked);
}

TEST(KtMiniGame, TooFewPoolWidgetsLogOneErrorAndPlayWithWhatThereIs)
{
    struct Case
    {
        int trays;
        int flashes;
        int errors;
        size_t placed;
    };
    // A token needs both a tray and a flash, so the smaller pool sets the limit: 18 trays with 2
    // flashes place 2 tokens. Larger pools still place no more than 18, and two short pools log a
    // single error together.
    const Case cases[] = {
        {18, 18, 0, 18}, {24, 24, 0, 18}, {17, 18, 1, 17}, {18, 2, 1, 2}, {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.trays) + " trays, " + std::to_string(c.flashes) + " flashes");
        // The log capture has to exist before the rig, because the pools are checked while the rig
        // is being built.
        UiTest::LogLines log;
        Rig rig(c.trays, c.flashes, 0, 1100);
        EXPECT_EQ(log.Count("ERROR: "), c.errors);
        rig.SetLevel(0.0f);
        for (int i = 0; i < 20; ++i)
            rig.game->AddToken(i % 2, true, false);
        EXPECT_EQ(rig.game->GetConveyor().size(), c.placed);
        // Frames must also run without trouble when tokens could not be placed.
        rig.Tick(3);
    }
}

TEST(KtMiniGame, ACollectedChainFliesToItsTaskIconAndLands)
{
    // Five buttons: three fly, so of three new tokens one must wait for a landing.
    Rig rig(5, 5, 2, 300, 10);
    rig.SetLevel(kJump);
    rig.loaded = {2, 1, 0, 0, 0};
    rig.remaining = {1, 1, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        rig.game->AddToken(kMiniGameCoin, true, false);
    rig.Tick(2);
    ASSERT_EQ(rig.bonuses, (std::vector<std::pair<int, int>>{{kMiniGameCoin, 1}}));
    ASSERT_EQ(rig.game->GetFlyingChains().size(), 1u);
    // This is a copy on purpose. The flight is removed from the game's list when it lands, and its
    // tokens are still examined after that.
    const KtMiniGame::FlyingTokens flight = rig.game->GetFlyingChains().front();
    ASSERT_EQ(flight.tokens.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(flight.tokens[i].startX, 17 + 50 * int(i));
        EXPECT_EQ(flight.tokens[i].startY, KtMiniGame::kTokenY);
        // The icon at (362, 6) in the HUD; the mini-game starts 10 pixels down.
        EXPECT_EQ(flight.tokens[i].endX, 362);
        EXPECT_EQ(flight.tokens[i].endY, -4);
    }
    // The coin burst springs up over the chain.
    const KtCandyWidget* coins = rig.game->GetCoinAnimations().back();
    EXPECT_TRUE(coins->mVisible);
    // The chain starts at x 17 and covers three places of 50 pixels, so 17 + 75 = 92 is its
    // middle; the burst's left edge lies 200 pixels before that.
    EXPECT_EQ(coins->mX, 17 + 75 - 200);
    EXPECT_EQ(coins->mY, KtMiniGame::kTokenY - 210);
    rig.Tick(3);
    EXPECT_FALSE(coins->mVisible) << "a burst that no longer plays is hidden";

    // The buttons hide long before they land; until then none is handed out again.
    rig.Tick(18);
    for (const KtMiniGame::FlyingToken& token : flight.tokens)
        EXPECT_FALSE(token.button->mVisible);
    // Three of the five buttons are flying. Happy and Clean take the other two and Speed has to
    // wait, because a hidden button still counts as in use until its flight ends.
    rig.game->AddToken(kMiniGameHappy, true, false);
    rig.game->AddToken(kMiniGameClean, true, false);
    rig.game->AddToken(kMiniGameSpeed, true, false);
    EXPECT_EQ(rig.game->GetConveyor().size(), 2u);
    EXPECT_EQ(rig.game->GetPendingKinds(), (std::deque<int>{kMiniGameSpeed}));
    for (const KtMiniGame::ConveyorToken& token : rig.game->GetConveyor())
        for (const KtMiniGame::FlyingToken& flying : flight.tokens)
            EXPECT_NE(token.button, flying.button);
    rig.Tick(29); // half of the flight
    // The chain was collected 3 + 18 + 29 = 50 frames ago. The middle token, on its way from 67 to
    // 362, is at 429 / 2, which is 214 in whole pixels.
    EXPECT_EQ(flight.tokens[1].button->mX, (67 + 362) / 2);
    EXPECT_TRUE(rig.landed.empty());

    int frames = 0;
    while (rig.landed.empty() && frames < 60) {
        rig.Tick();
        ++frames;
    }
    // About 50 frames of the flight remain. The range of 45 to 60 leaves some slack around the
    // landing, and the upper limit also ends the loop if nothing lands.
    EXPECT_GE(frames, 45);
    EXPECT_EQ(rig.landed, std::vector<int>{kMiniGameCoin});
    EXPECT_TRUE(rig.game->GetFlyingChains().empty());
    EXPECT_EQ(flight.tokens[2].button->mX, 362);
    EXPECT_EQ(flight.tokens[2].button->mY, -4);
    EXPECT_TRUE(rig.TaskWidget("achiev_1_ghost")->IsShowRunning());
    // Happy's counter is still open: no other ghost replays.
    EXPECT_FALSE(rig.TaskWidget("achiev_2_ghost")->IsShowRunning());
    // In the frame of the landing the waiting token takes the first landed button.
    EXPECT_TRUE(rig.game->GetPendingKinds().empty());
    EXPECT_EQ(rig.game->GetConveyor().front().kind, kMiniGameSpeed);
    EXPECT_EQ(rig.game->GetConveyor().front().button, flight.tokens[0].button);
}

TEST(KtMiniGame, TheLastOpenTaskReplaysEveryCountedGhost)
{
    Rig rig;
    rig.SetLevel(kJump);
    // Ice is the only task still open and needs one more chain. Its landing brings the last
    // counter to 0, and then the ghosts of the kinds with a loaded count replay: Happy with 2 and
    // Ice with 3, but not Coin or Clean with 0.
    rig.loaded = {0, 2, 0, 0, 3};
    rig.remaining = {0, 0, 0, 0, 1};
    for (int i = 0; i < 3; ++i)
        rig.game->AddToken(kMiniGameIce, true, false);
    rig.Tick(2);
    // A flight takes about 100 frames, so 110 are enough for the landing and short enough to catch
    // the replayed ghosts still running.
    rig.Tick(110);
    EXPECT_EQ(rig.landed, std::vector<int>{kMiniGameIce});
    EXPECT_EQ(rig.remaining[kMiniGameIce], 0);
    EXPECT_TRUE(rig.TaskWidget("achiev_5_ghost")->IsShowRunning() ||
                rig.TaskWidget("achiev_5_ghost")->mVisible);
    EXPECT_TRUE(rig.TaskWidget("achiev_2_ghost")->IsShowRunning());
    EXPECT_FALSE(rig.TaskWidget("achiev_1_ghost")->IsShowRunning());
    EXPECT_FALSE(rig.TaskWidget("achiev_3_ghost")->IsShowRunning());
}

TEST(KtMiniGame, AKindWithoutAnOpenTaskDoesNotFly)
{
    Rig rig;
    rig.SetLevel(kJump);
    rig.loaded = {1, 0, 0, 0, 0};
    // With nothing remaining for Coin the chain still gives its bonus, but no flight starts, even
    // though the kind has a loaded count.
    rig.remaining = {0, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i)
        rig.game->AddToken(kMiniGameCoin, true, false);
    rig.Tick(2);
    EXPECT_EQ(rig.bonuses.size(), 1u);
    EXPECT_TRUE(rig.game->GetFlyingChains().empty());
    // This is longer than a whole flight, so a landing that was merely late would show up here.
    rig.Tick(120);
    EXPECT_TRUE(rig.landed.empty());
}

TEST(KtMiniGame, ClearLetsFlyingChainsLand)
{
    Rig rig;
    rig.SetLevel(kJump);
    rig.remaining = {0, 0, 1, 0, 0};
    rig.loaded = {0, 0, 1, 0, 0};
    for (int i = 0; i < 3; ++i)
        rig.game->AddToken(kMiniGameClean, true, false);
    // The lone Coin cannot join the chain and stays behind. It gives the new level something to
    // clear; without it the conveyor would already be empty.
    rig.game->AddToken(kMiniGameCoin, true, false);
    rig.Tick(2);
    ASSERT_EQ(rig.game->GetFlyingChains().size(), 1u);
    rig.SetLevel(kJump); // a new level clears the conveyor
    EXPECT_TRUE(rig.game->GetConveyor().empty());
    EXPECT_EQ(rig.game->GetFlyingChains().size(), 1u);
    rig.Tick(110);
    // The flight outlives the conveyor it came from, and its landing is still reported after the
    // new level has begun.
    EXPECT_EQ(rig.landed, std::vector<int>{kMiniGameClean});
}

} // namespace
