// The opening cutscene on the real application, painted by the main loop in parts: while a panel
// fades in, only where that panel and its caption lie is painted; while the pictures stand still
// (between the panels, and once the last episode is over) no frame paints anything; the button
// the mouse comes onto paints only itself. What was painted is the screen drawn afresh.
#include "engine/widgets/WidgetManager.h"
#include "game/board/KtBoard_Game3.h"
#include "game/ui/KtComix.h"
#include "tests/game/play/ScreenAfresh.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PlayTest;

std::string Describe(const Kesto::IntRect& r)
{
    return std::to_string(r.mX) + "," + std::to_string(r.mY) + " " + std::to_string(r.mWidth) + "x" +
           std::to_string(r.mHeight);
}

class ComixPaints
{
public:
    explicit ComixPaints(PlayHarness& play)
        : mPlay(play), mManager(*Kesto::WidgetManager::OfApp(&play.Engine()))
    {}

    // Steps `updates` times; every area a repaint paints lies inside one of `inside`. Returns
    // how many steps painted anything.
    int StepInside(int updates, const std::vector<Kesto::IntRect>& inside, const std::string& what)
    {
        int painting = 0;
        int outside = 0;
        std::string first;
        for (int i = 0; i < updates; ++i) {
            if (!mPlay.Step()) {
                ADD_FAILURE() << what << ": the program stopped";
                return painting;
            }
            const std::vector<Kesto::IntRect>& areas = mManager.GetRepaintedAreas();
            painting += areas.empty() ? 0 : 1;
            for (const Kesto::IntRect& area : areas) {
                if (std::none_of(inside.begin(), inside.end(),
                                 [&area](const Kesto::IntRect& r) { return area.Union(r) == r; }) &&
                    outside++ == 0)
                    first = "update " + std::to_string(mPlay.Updates()) + " painted " + Describe(area);
            }
        }
        EXPECT_EQ(outside, 0) << what << ": areas painted beyond what changed, the first at " << first;
        return painting;
    }

    // Steps `updates` times with nothing painted.
    void StepStill(int updates, const std::string& what)
    {
        EXPECT_EQ(StepInside(updates, {}, what), 0) << what;
    }

    // Steps until a frame paints nothing (the loop's next repaint after a comparison with a fresh
    // drawing paints the whole screen).
    bool Settle()
    {
        return mPlay.StepUntil([this] { return mManager.GetRepaintedAreas().empty(); }, 300);
    }

private:
    PlayHarness& mPlay;
    Kesto::WidgetManager& mManager;
};

TEST(KtComix, PaintsOnlyWhatChangesAndNothingWhileItStandsStill)
{
    PaintingSession session;
    PlayHarness& play = session.Play();
    ASSERT_TRUE(play.SkipSplash());
    ASSERT_TRUE(play.StartLevel(1, false, 10, false));
    KtBoard_Game3& board = *play.Board();
    ASSERT_TRUE(board.IsComixShown());
    KtComix& comix = *board.GetCutscenePlayer();
    ASSERT_EQ(comix.GetComixName(), "intro");
    const ComixScene& scene = comix.GetScene();
    ComixPaints paints(play);

    // The first panel (top left, its caption under it) fades in and grows for 0.6 s, its
    // caption fades in from 0.4 s to 1 s.
    ASSERT_TRUE(play.StepUntil([&] { return scene.GetCurrentEpisode() == 1; }, 200));
    const Kesto::IntRect topLeft(0, 0, 512, 384);
    int painting = paints.StepInside(50, {topLeft}, "the first panel fading in");
    ExpectSameAsAfresh(play, "the first panel fading in, update " + std::to_string(play.Updates()));
    ASSERT_TRUE(play.Step());
    painting += paints.StepInside(50, {topLeft}, "the first caption fading in");
    EXPECT_GE(painting, 90) << "a fading panel is painted at every update";
    // The episode holds the picture for 2.5 s more.
    ASSERT_TRUE(paints.Settle());
    paints.StepStill(200, "the first panel standing");
    ExpectSameAsAfresh(play, "the first panel standing, update " + std::to_string(play.Updates()));
    ASSERT_TRUE(play.Step());

    // The second panel (top right) comes by itself.
    ASSERT_TRUE(play.StepUntil([&] { return scene.GetCurrentEpisode() == 2; }, 300));
    EXPECT_GE(paints.StepInside(100, {Kesto::IntRect(512, 0, 512, 384)}, "the second panel fading in"), 90);

    // The player clicks through the other panels, looking at each for a moment.
    const int clickX = 512;
    const int clickY = 360;
    while (scene.HasCurrentEpisode()) {
        play.Click(clickX, clickY);
        ASSERT_TRUE(play.Steps(40));
    }
    ASSERT_TRUE(paints.Settle());
    paints.StepStill(200, "the last page standing");
    ExpectSameAsAfresh(play, "the last page standing, update " + std::to_string(play.Updates()));
    ASSERT_TRUE(play.Step());
    ASSERT_TRUE(paints.Settle());

    // The mouse onto the continue button: it lights, and only it is painted (and the pointer,
    // where it was).
    KtCandyWidget* button = comix.GetChild("btn_continue");
    ASSERT_NE(button, nullptr);
    const Kesto::WidgetPoint at = button->GetAbsolutePos();
    const Kesto::IntRect buttonRect(at.mX, at.mY, button->mWidth, button->mHeight);
    const Kesto::IntRect pointerBefore(clickX - 32, clickY - 32, 64, 64);
    play.MoveMouse(at.mX + button->mWidth / 2, at.mY + button->mHeight / 2);
    EXPECT_GE(paints.StepInside(30, {buttonRect, pointerBefore}, "the button lighting"), 1);
    ASSERT_TRUE(paints.Settle());
    paints.StepStill(100, "the button lit");
    ExpectSameAsAfresh(play, "the button lit, update " + std::to_string(play.Updates()));
}

} // namespace
