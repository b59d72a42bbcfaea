// Push buttons: the bevelled default look, the choice of state image, the fading highlight,
// the listener calls and the default label font's ownership; the dialog button's label place.
#include "engine/widgets/ButtonWidget.h"

#include "ButtonTestSupport.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/WidgetManager.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Kesto;
using namespace Kesto::WidgetTesting;

// The picture as rows of letters, one per pixel, named by the legend entry whose channels are
// all within 1 of the pixel's (image blits may round the last bit); '?' for anything else.
std::vector<std::string> Picture(MemoryImage& image, const std::map<uint32_t, char>& legend)
{
    // All four bytes are compared, alpha included. That keeps untouched 0x00000000 ('.') apart
    // from opaque black 0xFF000000 ('D').
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift < 32; shift += 8) {
            // Both bytes become int before the subtraction; unsigned values would wrap, so 0x83
            // against 0x84 would give a huge number instead of -1.
            const int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            if (difference > 1 || difference < -1)
                return false;
        }
        return true;
    };
    std::vector<std::string> rows;
    const uint32_t* pixels = image.GetPixels();
    for (int y = 0; y < image.GetHeight(); ++y) {
        std::string row;
        for (int x = 0; x < image.GetWidth(); ++x) {
            const uint32_t pixel = pixels[y * image.GetWidth() + x];
            char letter = '?';
            // The loop doesn't stop at a match, so the last close entry wins. Legend colours must
            // differ by more than 2 in some channel to keep the letters unambiguous.
            for (const auto& [colour, name] : legend)
                if (near(pixel, colour))
                    letter = name;
            row += letter;
        }
        rows.push_back(row);
    }
    return rows;
}

const std::map<uint32_t, char> kBevelLegend = {
    {0xFF000000, 'D'}, {0xFFFFFFFF, 'L'}, {0xFF848484, 'S'}, {0xFFD4D4D4, 'F'}, {0x00000000, '.'},
};

struct BevelCase
{
    // Also the test's name suffix, so it has to be unique in the suite and made of letters and
    // digits.
    const char* name;
    bool held;
    bool inverted;
    bool noFrame;
    // Four rows of five letters, matching the 5 x 4 button and image in the test body.
    std::vector<std::string> picture;
};

class ButtonWidgetBevel : public ::testing::TestWithParam<BevelCase>
{};

TEST_P(ButtonWidgetBevel, Pixels)
{
    const BevelCase& c = GetParam();
    ButtonWidget button(1, nullptr);
    button.Resize(0, 0, 5, 4);
    // The pressed look needs the pointer over the button as well as the button held, so one flag
    // drives both fields.
    button.mIsOver = c.held;
    button.mIsDown = c.held;
    button.mInverted = c.inverted;
    button.mFrameNoDraw = c.noFrame;
    MemoryImage image;
    image.Create(5, 4);
    Graphics g(&image);
    button.Draw(&g);
    EXPECT_EQ(Picture(image, kBevelLegend), c.picture);
}

// Light edge on top and left, dark on right and bottom, with the shade just inside the dark edge.
// The face is left with the two pixels at (1, 1) and (2, 1).
const std::vector<std::string> kReleased = {"LLLLD", "LFFSD", "LSSSD", "DDDDD"};
// The edges trade places and the shade moves under the top edge, covering (1, 1) and (2, 1), so
// the face keeps four pixels.
const std::vector<std::string> kPressed = {"DDDDL", "DSSFL", "DFFFL", "LLLLL"};

// Inverting swaps the two pictures, so held and inverted together give the released one. NoFrame
// is held too, which shows that the flag suppresses the pressed bevel and the face as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonWidgetBevel,
    ::testing::Values(BevelCase{"Released", false, false, false, kReleased},
                      BevelCase{"Pressed", true, false, false, kPressed},
                      BevelCase{"InvertedReleased", false, true, false, kPressed},
                      BevelCase{"InvertedPressed", true, true, false, kReleased},
                      BevelCase{"NoFrame", true, false, true, {".....", ".....", ".....", "....."}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four 1 x 1 images of their own colour stand for the four states.
struct StateImages
{
    StateImages()
    {
        // Paired by index with the image list below; both must keep the order normal, over, down,
        // disabled.
        const uint32_t colours[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080};
        MemoryImage* images[4] = {&normal, &over, &down, &disabled};
        for (int i = 0; i < 4; ++i) {
            images[i]->Create(1, 1);
            images[i]->GetPixels()[0] = colours[i];
            // The colour is written straight into the pixel buffer, so the image is told of the
            // change afterwards.
            images[i]->MarkBitsChanged();
        }
    }
    MemoryImage normal, over, down, disabled;
};

struct ImageCase
{
    // Cases fill these fields by position, and six neighbouring bools would swap without a compile
    // error, so keep the order.
    const char* name;
    bool over, held, disabled;
    bool withOver, withDown, withDisabled;
    // Top left and the pixel at (1, 1).
    char topLeft;
    // '.' here means the 1 x 1 image left this pixel alone; a letter means the image was drawn one
    // pixel right and down.
    char inner;
};

class ButtonWidgetImages : public ::testing::TestWithParam<ImageCase>
{};

TEST_P(ButtonWidgetImages, ChooseTheStateImage)
{
    const ImageCase& c = GetParam();
    // Declared before the button, which is given plain pointers to these images, so that they
    // outlive it.
    StateImages images;
    ButtonWidget button(1, nullptr);
    // One pixel larger than the images each way, leaving room for a shifted image to show at (1,
    // 1).
    button.Resize(0, 0, 2, 2);
    button.mButtonImage = &images.normal;
    button.mOverImage = c.withOver ? &images.over : nullptr;
    button.mDownImage = c.withDown ? &images.down : nullptr;
    button.mDisabledImage = c.withDisabled ? &images.disabled : nullptr;
    button.mIsOver = c.over;
    button.mIsDown = c.held;
    button.mDisabled = c.disabled;
    MemoryImage target;
    target.Create(2, 2);
    Graphics g(&target);
    button.Draw(&g);
    const std::map<uint32_t, char> legend = {
        {0xFF0000FF, 'N'}, {0xFF00FF00, 'O'}, {0xFFFF0000, 'W'}, {0xFF808080, 'X'}, {0, '.'}};
    std::vector<std::string> picture = Picture(target, legend);
    EXPECT_EQ(picture[0][0], c.topLeft);
    EXPECT_EQ(picture[1][1], c.inner);
}

// Disabled wins over hovering. A held button without a down image falls back to the over image
// unshifted, and with neither it draws the normal one at (1, 1), leaving (0, 0) empty. Held with
// the pointer elsewhere looks the same as hovering.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonWidgetImages,
    ::testing::Values(ImageCase{"Normal", false, false, false, true, true, true, 'N', '.'},
                      ImageCase{"Over", true, false, false, true, true, true, 'O', '.'},
                      ImageCase{"HeldElsewhereShowsOver", false, true, false, true, true, true, 'O', '.'},
                      ImageCase{"Down", true, true, false, true, true, true, 'W', '.'},
                      ImageCase{"DownWithoutDownImage", true, true, false, true, false, true, 'O', '.'},
                      ImageCase{"DownWithOnlyNormalShifts", true, true, false, false, false, false, '.', 'N'},
                      ImageCase{"Disabled", true, false, true, true, true, true, 'X', '.'},
                      ImageCase{"DisabledWithoutLook", false, false, true, true, true, false, 'N', '.'}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ButtonWidget, FadeInAndOutOverUpdates)
{
    struct Step
    {
        const char* action;
        // The expected mOverAlpha straight after the action.
        double level;
    };
    struct FadeCase
    {
        // Both speeds are the change per Update. At 0 there is no gradual fade: entering leaves
        // the level at 0, and leaving drops it to 0 at once.
        double fadeIn;
        double fadeOut;
        std::vector<Step> steps;
    } cases[] = {
        {0.25,
         0,
         {{"enter", 0},
          {"update", 0.25},
          {"update", 0.5},
          {"update", 0.75},
          {"update", 1},
          {"update", 1},
          {"leave", 0},
          {"update", 0}}},
        {0.5,
         0.4,
         {{"enter", 0}, {"update", 0.5}, {"leave", 0.5}, {"update", 0.1}, {"update", 0}, {"update", 0}}},
        // Leaving with no highlight at all starts the fade-out from full.
        {0,
         0.5,
         {{"enter", 0},
          {"update", 0},
          {"leave", 1},
          {"update", 0.5},
          {"hold", 0.5},
          {"update", 0.5},
          {"release", 0.5},
          {"update", 0}}},
    };
    // A new button for each case, so no highlight carries over from the one before.
    for (const FadeCase& c : cases) {
        ButtonWidget button(1, nullptr);
        button.mOverAlphaFadeInSpeed = c.fadeIn;
        button.mOverAlphaSpeed = c.fadeOut;
        int index = 0;
        for (const Step& step : c.steps) {
            const std::string action = step.action;
            if (action == "enter") {
                button.mIsOver = true;
                button.MouseEnter();
            } else if (action == "leave") {
                button.mIsOver = false;
                button.MouseLeave();
            } else if (action == "hold") {
                // Only the flag changes, without a MouseDown call. In the third case the Update
                // that follows keeps the level at 0.5, as holding pauses the fade-out.
                button.mIsDown = true;
            } else if (action == "release") {
                button.mIsDown = false;
            } else {
                // Every other action word lands here, so a new kind of action needs its own branch
                // above.
                button.Update();
            }
            // The steps are not exact in binary (0.5 - 0.4 falls just short of 0.1), hence the
            // tolerance. The next update would go below zero and is expected to stop at 0.
            EXPECT_NEAR(button.mOverAlpha, step.level, 1e-9)
                << "fade in " << c.fadeIn << " out " << c.fadeOut << " step " << index;
            ++index;
        }
    }
}

TEST(ButtonWidget, ListenerCalls)
{
    RecordingListener listener;
    WidgetManager manager(nullptr);
    ButtonWidget button(42, &listener);
    manager.AddChild(&button);
    // The handlers are called directly, so the test sets the hover and held flags itself before
    // the calls that depend on them.
    button.mIsOver = true;
    button.MouseEnter();
    button.MouseMove(3, 4);
    button.MouseDown(3, 4, 1, 2);
    button.mIsDown = true;
    // Held with the pointer over it, the button reports one tick for this single update.
    button.Update();
    button.MouseUp(3, 4, 1, 1);
    // Released away from the button, or while the application has no focus: no click.
    button.mIsOver = false;
    button.MouseUp(3, 4, 0, 1);
    // Over the button again, so that the missing focus alone accounts for the silent release
    // below.
    button.mIsOver = true;
    manager.mHasFocus = false;
    button.MouseUp(3, 4, 0, 1);
    button.MouseLeave();
    // The button is destroyed before the manager, which was declared first, so it is taken out of
    // the manager beforehand.
    manager.RemoveChild(&button);
    // The whole log is compared, so an extra, missing or reordered call fails. The last two
    // releases add nothing, while leaving is still reported without focus.
    EXPECT_EQ(listener.log, (std::vector<std::string>{"enter 42", "move 42 3,4", "press 42", "tick 42",
                                                      "depress 42", "leave 42"}));
}

TEST(ButtonWidget, DefaultFontIsOwnedAndAGivenFontStaysTheCallers)
{
    // Outlives both buttons and sits on the stack, so a button that deleted it would break the
    // checks at the end.
    FixedFont given;
    MemoryImage target;
    target.Create(40, 20);
    Graphics g(&target);
    {
        ButtonWidget button(1, nullptr);
        button.Resize(0, 0, 40, 20);
        button.Draw(&g);
        EXPECT_EQ(button.GetFont(), nullptr) << "no label, no font";
        button.mLabel = u"Go";
        // The font is made during drawing, once there is a label to draw.
        button.Draw(&g);
        ASSERT_NE(button.GetFont(), nullptr);
        // "Arial Unicode MS" is found a face through the system fonts' substitution.
        auto* made = dynamic_cast<SysFont*>(button.GetFont());
        ASSERT_NE(made, nullptr);
        EXPECT_NE(made->GetFace(), nullptr);
        // The made font is freed here; the given one is never freed by the button.
        button.SetFont(&given);
        button.Draw(&g);
        EXPECT_EQ(button.GetFont(), &given);
    }
    {
        ButtonWidget button(2, nullptr);
        button.mLabel = u"Stop";
        button.Resize(0, 0, 40, 20);
        button.Draw(&g);
        // Destroyed with its own font (a leak would fail under the address sanitizer).
    }
    // One entry only: the earlier "Go" was drawn with the button's own font, before SetFont.
    ASSERT_EQ(given.drawn.size(), 1u);
    EXPECT_EQ(given.drawn[0].text, u"Go");
    // Centred: (40 - 14) / 2; baseline (20 - 16) / 2 + 12.
    EXPECT_EQ(given.drawn[0].x, 13);
    EXPECT_EQ(given.drawn[0].y, 14);
}

TEST(DialogButton, LabelPlaceAndPressedOffset)
{
    MemoryImage component;
    component.Create(9, 9);
    struct Case
    {
        bool held;
        int width, height, offsetX, offsetY;
        // Integer division drops the half: width 41 gives 27 / 2 = 13, and height 24 gives 31 / 2
        // = 15. Holding adds one pixel to each, giving 14 and 16.
        int x, y;
    } cases[] = {
        // x = (width - 14) / 2 + offset; y = offset + (height - 1 + 12 - 2 - 2) / 2.
        {false, 41, 24, 0, 0, 13, 15},
        {false, 40, 25, 2, -1, 15, 15},
        {true, 41, 24, 0, 0, 14, 16},
    };
    for (const Case& c : cases) {
        // A new font for each case keeps its record to one drawing; it is declared before the
        // button so that it outlives it.
        FixedFont font;
        DialogButton button(&component, 1000, nullptr);
        button.mLabel = u"OK";
        button.SetFont(&font);
        button.Resize(0, 0, c.width, c.height);
        button.mTextOffsetX = c.offsetX;
        button.mTextOffsetY = c.offsetY;
        button.mIsDown = c.held;
        button.mIsOver = c.held;
        MemoryImage target;
        target.Create(c.width, c.height);
        Graphics g(&target);
        button.Draw(&g);
        // Stops the test before the indexing below if nothing was drawn.
        ASSERT_EQ(font.drawn.size(), 1u);
        EXPECT_EQ(font.drawn[0].x, c.x) << c.width << "x" << c.height;
        EXPECT_EQ(font.drawn[0].y, c.y) << c.width << "x" << c.height;
        // The pressed offset is undone after drawing.
        EXPECT_EQ(g.mTransX, 0.0f);
        EXPECT_EQ(g.mTransY, 0.0f);
    }
}

} // namespace
