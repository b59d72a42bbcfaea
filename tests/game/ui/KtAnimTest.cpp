/*
 * Checks a texture-sequence widget by drawing it into a small memory image and reading back one
 * colour letter per frame. Each test builds the widget from XML with red, green and blue textures,
 * so a run of updates becomes a string such as "GBR" that can be compared whole. Playback depends
 * on visibility: the widget has no current frame until it and its parent dialog are shown, so the
 * tests call SetVisible before they expect a colour.
 */
#include "game/ui/KtAnim.h"

#include "tests/game/ui/ControlTestSupport.h"

#include <gtest/gtest.h>

using namespace ControlTest;

namespace {

std::string AnimXml(const std::string& attributes)
{
    // The attributes go straight into the opening tag, so they must be complete name="value"
    // pairs; an empty string leaves out fps and oneshot.
    return "<element type=\"ktanim\" name=\"spin\" x=\"0\" y=\"0\" width=\"8\" height=\"8\" " + attributes +
           "><texture texture=\"red\"/><texture texture=\"green\"/><texture texture=\"blue\"/></element>";
}

// The colour letter the animation draws at its centre.
char Shown(KtAnim& anim)
{
    Kesto::MemoryImage image;
    image.Create(8, 8);
    Kesto::Graphics g(&image);
    anim.Draw(&g);
    return Row(image, 4, 4, 5)[0];
}

// The frames drawn after each of count updates of 0.01 s.
std::string Play(KtAnim& anim, int count)
{
    // Each letter is taken after its update, so the starting frame is missing from the string: a
    // run that begins on R at one frame per update reads "GBR".
    std::string shown;
    for (int i = 0; i < count; ++i) {
        anim.Update();
        shown += Shown(anim);
    }
    return shown;
}

} // namespace

TEST(KtAnim, PlaysWhileVisible)
{
    ColorLibrary fixture({"red", "green", "blue"});
    struct Case
    {
        const char* attributes;
        int updates;
        const char* shown;
    };
    // With steps of 0.01 s, 100 fps moves one frame per update and wraps after B, while 50 fps
    // needs two updates per frame, hence "RGGBBR". A one-shot stays on B, and a missing or zero
    // rate stays on R.
    const Case cases[] = {
        {"fps=\"100\"", 7, "GBRGBRG"},
        {"fps=\"100\" oneshot=\"1\"", 5, "GBBBB"},
        {"fps=\"50\"", 6, "RGGBBR"},
        {"", 4, "RRRR"},
        {"fps=\"0\" oneshot=\"true\"", 4, "RRRR"},
    };
    for (const Case& c : cases) {
        XmlDocument document = Parse(AnimXml(c.attributes));
        KtAnim anim(nullptr);
        EXPECT_TRUE(anim.LoadFromXml(document.first_child(), fixture.services)) << c.attributes;
        // Hidden: no frame, and updates do not move it.
        EXPECT_EQ(Shown(anim), '.') << c.attributes;
        anim.Update();
        EXPECT_EQ(anim.GetCurrentFrame(), -1);
        anim.SetVisible(true);
        EXPECT_EQ(Shown(anim), 'R') << c.attributes;
        EXPECT_EQ(Play(anim, c.updates), c.shown) << c.attributes;
    }
}

TEST(KtAnim, RestartsFromTheFirstFrameWhenShownAgain)
{
    ColorLibrary fixture({"red", "green", "blue"});
    XmlDocument document = Parse(AnimXml("fps=\"100\" oneshot=\"1\""));
    KtCandyWidget dialog(nullptr);
    auto* anim = new KtAnim(&dialog);
    anim->LoadFromXml(document.first_child(), fixture.services);
    dialog.AddNamedChild("spin", anim);
    anim->SetVisible(true);
    // Its dialog is hidden: nothing runs yet.
    EXPECT_EQ(anim->GetCurrentFrame(), -1);
    dialog.SetVisible(true);
    EXPECT_EQ(Play(*anim, 3), "GBB");
    EXPECT_TRUE(anim->IsStopped());
    dialog.SetVisible(false);
    EXPECT_EQ(Shown(*anim), '.');
    KtImageDesc* red = anim->GetFrames()[0]->GetFrames()[0].GetDesc();
    EXPECT_EQ(red->lockCount, 0) << "hidden: its images are let go";
    dialog.SetVisible(true);
    // Checked before anything is drawn, so the lock comes from showing the dialog, not from Draw.
    EXPECT_EQ(red->lockCount, 1);
    EXPECT_EQ(Shown(*anim), 'R');
    EXPECT_EQ(Play(*anim, 2), "GB");
}

TEST(KtAnim, BadRatesAndMissingFrames)
{
    ColorLibrary fixture({"red", "green", "blue"});
    {
        // A negative rate is a still, with one warning.
        LogCapture log;
        XmlDocument document = Parse(AnimXml("fps=\"-5\""));
        KtAnim anim(nullptr);
        EXPECT_TRUE(anim.LoadFromXml(document.first_child(), fixture.services));
        EXPECT_EQ(log.Count("WARNING: "), 1);
        EXPECT_EQ(log.lines.size(), 1u);
        anim.SetVisible(true);
        EXPECT_EQ(Play(anim, 5), "RRRRR");
    }
    {
        // No frames: refused with one error; nothing drawn, nothing advanced.
        LogCapture log;
        XmlDocument document =
            Parse(R"(<element type="ktanim" name="empty" width="8" height="8" fps="10"/>)");
        KtAnim anim(nullptr);
        EXPECT_FALSE(anim.LoadFromXml(document.first_child(), fixture.services));
        EXPECT_EQ(log.Count("ERROR: "), 1);
        EXPECT_EQ(log.lines.size(), 1u);
        // Showing, updating and drawing must still work after a refused load.
        anim.SetVisible(true);
        EXPECT_EQ(Play(anim, 3), "...");
    }
}
