/*
 * Builds buttons from XML elements and checks which state textures they show, what they report to
 * a listener, which cursor and sounds they use, and how their label is drawn. State is set through
 * the widget manager, by calling the mouse handlers, or by writing the fields directly; Update
 * then chooses the visible textures. The label tests draw the button first and then inspect its
 * label image, which holds the text in the button's own coordinates. The fixture is declared
 * before the button in each test, because the button keeps using its services.
 */
#include "game/ui/KtButton.h"

#include "engine/raster/TriangleRaster.h"
#include "game/shell/KtSoundManager.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtTexture.h"
#include "tests/game/shell/sound/SoundTestFixture.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace UiTest;

namespace {

// Keeps the events as strings in the order they arrive, so one comparison checks both their kind
// and their sequence. The ids are ignored because each test listens to a single button.
class RecordingListener : public Kesto::ButtonListener
{
public:
    void ButtonPressWithCount(int id, int count) override { log.push_back("press " + std::to_string(count)); }
    void ButtonDepress(int id) override { log.push_back("click"); }
    // Ticks are counted apart from the log, so the number of updates does not disturb the event
    // order.
    void ButtonDownTick(int id) override { ++ticks; }
    void ButtonMouseEnter(int id) override { log.push_back("enter"); }
    void ButtonMouseLeave(int id) override { log.push_back("leave"); }
    void ButtonMouseMove(int id, int x, int y) override { log.push_back("move"); }
    std::vector<std::string> log;
    int ticks = 0;
};

// Builds a button from a "ktbutton" element.
std::unique_ptr<KtButton> MakeButton(UiServicesFixture& fixture, const std::string& xml,
                                     Kesto::ButtonListener* listener = nullptr)
{
    // The document ends with this function, so the finished button must not depend on its nodes.
    XmlDocument document = Parse(xml);
    auto button = std::make_unique<KtButton>(nullptr, 42, listener);
    // The services are set before loading, as the element may name things that are looked up
    // through them.
    button->SetServices(&fixture.services);
    button->LoadFromXml(document.first_child(), fixture.services);
    return button;
}

} // namespace

TEST(KtButton, StateTexturesFollowDisabledDownAndOver)
{
    UiServicesFixture fixture({"n", "o", "w", "d"});
    // Letters: N normal, O over, o additive over, W down, D disabled. States: idle, over, down
    // (held over), held (held elsewhere), disabled. A missing state takes the texture of the
    // lowest id above it, whatever that is: "ND" shows the disabled texture while held.
    struct Case
    {
        const char* textures;
        const char* state;
        const char* visible;
    };
    // Besides looking upwards, a held or hovered button can fall back to a lower state: "N" shows
    // the normal texture while over. Disabled has no such fallback, so "NO" shows nothing. An
    // additive over texture is shown together with the normal one, but only while the button is
    // over and not down. In "NW" the over state finds nothing at id 1 and takes id 2, the down
    // texture.
    const Case cases[] = {
        {"NOWD", "idle", "N"},     {"NOWD", "over", "O"}, {"NOWD", "down", "W"},  {"NOWD", "held", "W"},
        {"NOWD", "disabled", "D"}, {"NO", "down", "O"},   {"NO", "disabled", ""}, {"NW", "over", "W"},
        {"NW", "idle", "N"},       {"No", "over", "No"},  {"No", "down", "N"},    {"No", "idle", "N"},
        {"N", "over", "N"},        {"N", "disabled", ""}, {"ND", "down", "D"},    {"OW", "idle", "O"},
        {"", "over", ""},
    };
    for (const Case& c : cases) {
        std::string xml = "<b width='10' height='10'>";
        const std::string letters = c.textures;
        // The search is case sensitive, so O and o choose between a plain and an additive texture
        // although both load under the id "over".
        auto add = [&](char letter, const char* id, const char* texture, const char* extra) {
            if (letters.find(letter) != std::string::npos)
                xml += std::string("<texture id='") + id + "' texture='" + texture + "' " + extra + "/>";
        };
        add('N', "normal", "n", "");
        add('O', "over", "o", "");
        add('o', "over", "o", "mode='additive'");
        add('W', "down", "w", "");
        add('D', "disabled", "d", "");
        xml += "</b>";
        auto button = MakeButton(fixture, xml);
        const std::string state = c.state;
        // The flags are written directly, which allows combinations such as held but not over
        // without playing mouse events.
        button->mDisabled = state == "disabled";
        button->mIsOver = state == "over" || state == "down";
        button->mIsDown = state == "down" || state == "held";
        // Update turns the flags into texture visibility; before it the textures do not show the
        // new state.
        button->Update();
        std::string visible;
        // The position of a letter is the texture id of its state: 0 normal, 1 over, 2 down, 3
        // disabled.
        const char* names = "NOWD";
        for (int id = 0; id < 4; ++id) {
            // Several textures can share one id, so the whole range is read and not just the first
            // entry.
            auto range = button->GetTextures().equal_range(id);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second->IsVisible())
                    visible += it->second->IsAdditive() ? 'o' : names[id];
        }
        EXPECT_EQ(visible, c.visible) << c.textures << " " << c.state;
    }
}

TEST(KtButton, ReportsTheMouseToItsListenerThroughTheManager)
{
    UiServicesFixture fixture;
    RecordingListener listener;
    auto button = MakeButton(fixture, "<b x='10' y='10' width='50' height='20' visible='1'/>", &listener);
    // The manager gets a plain pointer while the unique_ptr keeps ownership, so the button has to
    // be removed again before it is destroyed.
    fixture.manager.AddChild(button.get());
    auto& manager = fixture.manager;

    // The button covers x 10 to 60 and y 10 to 30, so (15, 15) lies on it and (100, 100) does not.
    manager.MouseMove(15, 15);
    manager.MouseDown(15, 15, -1); // right button
    manager.MouseUp(15, 15, -1);
    manager.MouseDown(15, 15, 2);
    // Two updates while held over the button give two ticks; the third one below, after the
    // pointer has left, gives none.
    button->Update();
    button->Update();
    manager.MouseMove(100, 100); // released away from the button
    button->Update();
    manager.MouseUp(100, 100, 2);
    // The right button's -1 arrives as a count of 1. There is only one click, because the second
    // release happens away from the button.
    EXPECT_EQ(listener.log,
              (std::vector<std::string>{"enter", "move", "press 1", "click", "press 2", "leave"}));
    EXPECT_EQ(listener.ticks, 2) << "ticks only while held over it";

    listener.log.clear();
    button->SetDisabled(true);
    // With the over flag set by hand and the handler called directly, only the disabled state can
    // hold the press back.
    button->mIsOver = true;
    button->MouseDown(1, 1, 0, 1);
    EXPECT_TRUE(listener.log.empty()) << "a disabled button hears no press";
    manager.RemoveChild(button.get());
}

TEST(KtButton, ReleaseNeedsTheApplicationFocus)
{
    UiServicesFixture fixture;
    RecordingListener listener;
    auto button = MakeButton(fixture, "<b width='50' height='20' visible='1'/>", &listener);
    fixture.manager.AddChild(button.get());
    // The release counts as a click only over the button, so the flag is set without a mouse move.
    button->mIsOver = true;
    fixture.manager.mHasFocus = false;
    // This call and the next differ only in the focus, and the single click in the log comes from
    // the second.
    button->MouseUp(1, 1, 0, 1);
    fixture.manager.mHasFocus = true;
    button->MouseUp(1, 1, 0, 1);
    EXPECT_EQ(listener.log, (std::vector<std::string>{"click"}));
    fixture.manager.RemoveChild(button.get());
}

TEST(KtButton, SwitchesTheCursorModeOnHover)
{
    UiServicesFixture fixture({"arrow", "hand"});
    // The query is shared by the whole class, so it is reset at the end to keep it from reaching
    // later tests.
    CursorManager::SetSimpleCursorQuery([] { return false; });
    XmlDocument cursors =
        Parse(R"(<root><cursors mode="normal" image="arrow"/><cursors mode="active" image="hand"/></root>)");
    CursorManager cursorManager(nullptr, &fixture.textures.library);
    cursorManager.Load(cursors.child("root"));
    // The services hold a plain pointer to a local manager. The button is declared after that
    // manager and so is destroyed before it.
    fixture.services.cursors = &cursorManager;
    auto button = MakeButton(fixture, "<b width='50' height='20'/>");
    button->MouseEnter();
    EXPECT_EQ(cursorManager.GetCurrentMode(), "active");
    button->MouseLeave();
    EXPECT_EQ(cursorManager.GetCurrentMode(), "normal");
    CursorManager::SetSimpleCursorQuery(nullptr);
}

// The base fixture supplies the sound manager, the recording sound library and LoadConfig.
class KtButtonSound : public SoundTest
{};

TEST_F(KtButtonSound, PlaysTheHoverAndClickSounds)
{
    // A raw string keeps the backslashes of the paths as they are.
    XmlNode root = LoadConfig(R"(<root><sounds>
        <sound name="hover" group="ui" path="snd\hover.wav"/>
        <sound name="click" group="ui" path="snd\click.wav"/>
      </sounds></root>)");
    mSounds->LoadSounds(root);
    UiServicesFixture fixture;
    fixture.services.sounds = mSounds.get();
    auto button = MakeButton(fixture, "<b width='50' height='20' snd_hover='hover' snd_click='click'/>");
    auto quiet = MakeButton(fixture, "<b width='50' height='20'/>");
    // Calls made while loading are dropped, so only plays caused by the mouse are counted.
    mLibrary->ClearCalls();
    auto played = [&] { return mLibrary->CallsStartingWith("play ").size(); };
    button->MouseEnter();
    EXPECT_EQ(played(), 1u);
    button->MouseDown(1, 1, 1, 1);
    EXPECT_EQ(played(), 2u);
    // Leaving, releasing, pressing a disabled button and using a button without sounds must all be
    // silent, so the count stays at 2.
    button->MouseLeave();
    button->MouseUp(1, 1, 1, 1);
    button->SetDisabled(true);
    button->MouseDown(1, 1, 0, 1);
    quiet->MouseEnter();
    quiet->MouseDown(1, 1, 0, 1);
    EXPECT_EQ(played(), 2u);
}

TEST(KtButton, LabelLiesWhereItsVerticalAlignmentPutsIt)
{
    UiServicesFixture fixture;
    // The label "ok" is "OK": two 3 x 5 blocks 4 pixels apart, in a 20 x 20 button.
    auto firstRow = [](Kesto::MemoryImage& image) {
        // A pixel counts as drawn when its alpha byte is not zero. Rows are scanned from the top,
        // and -1 means an empty image.
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (Pixel(image, x, y) >> 24)
                    return y;
        return -1;
    };
    auto firstColumn = [](Kesto::MemoryImage& image) {
        // Here the columns form the outer loop, so the result is the leftmost drawn column of any
        // row.
        for (int x = 0; x < image.GetWidth(); ++x)
            for (int y = 0; y < image.GetHeight(); ++y)
                if (Pixel(image, x, y) >> 24)
                    return x;
        return -1;
    };
    // Row where a label aligned to the top begins. It is measured in the first case, which must
    // therefore stay the one with top alignment and no offset.
    int topRow = -1;
    struct Case
    {
        int valign;
        // Moves the label down after alignment: the bottom row 14 with -2 gives 12, and the centre
        // row 7 with 1 gives 8.
        int hoffset;
        // Moves the label to the right, so it is also the expected first column.
        int woffset;
        int rowFromTop;
    };
    // Top: the rectangle is the whole button; centre: (20 - 6) / 2; bottom: 20 - 6.
    const Case cases[] = {{2, 0, 0, 0}, {-1, 3, 2, 3}, {0, 0, 0, 7},
                          {0, 1, 0, 8}, {1, 0, 0, 14}, {1, -2, 0, 12}};
    for (const Case& c : cases) {
        auto button =
            MakeButton(fixture, "<b width='20' height='20' label='ok' justify='-1' valign='" +
                                    std::to_string(c.valign) + "' hoffset='" + std::to_string(c.hoffset) +
                                    "' woffset='" + std::to_string(c.woffset) +
                                    "'><textattr id='normal' color='FF0000FF' font='body'/></b>");
        // The lower-case label of the element is stored in capitals.
        EXPECT_EQ(button->GetLabel(), u"OK");
        Kesto::MemoryImage screen;
        screen.Create(32, 32);
        Kesto::Graphics g(&screen);
        button->Draw(&g);
        Kesto::MemoryImage* label = button->GetLabelImage();
        ASSERT_NE(label, nullptr);
        if (topRow < 0)
            topRow = firstRow(*label);
        EXPECT_EQ(firstRow(*label), topRow + c.rowFromTop) << c.valign << " " << c.hoffset;
        EXPECT_EQ(firstColumn(*label), c.woffset);
        EXPECT_EQ(Pixel(*label, c.woffset, topRow + c.rowFromTop), 0xFF0000FFu);
        // Both letters start with a full row of three pixels, four apart, which gives three drawn,
        // one empty, and the same again.
        EXPECT_EQ(Mask(*label, {c.woffset, topRow + c.rowFromTop, 8, 1}),
                  (std::vector<std::string>{"###.###."}));
    }
    // With an empty label image topRow stays -1 and the row comparison of the first case would
    // still hold, so this makes sure that text was drawn at all.
    EXPECT_GE(topRow, 0);
}

TEST(KtButton, LabelTakesItsColoursFromTheAttributesAndNeedsTheNormalOne)
{
    UiServicesFixture fixture;
    struct Case
    {
        const char* attrs;
        bool disabled;
        // First non-zero pixel in column 0, where a label aligned to the left begins; 0 means that
        // nothing was drawn there.
        uint32_t pixel;
    };
    // The disabled colour is used only while disabled, and without one the normal colour stays. A
    // shadow alone, an unknown font or a colour written without its alpha digits leaves the label
    // blank.
    const Case cases[] = {
        {"<textattr id='normal' color='FF0000FF' dcolor='FF00FF00' font='body'/>", false, 0xFF0000FFu},
        {"<textattr id='normal' color='FF0000FF' dcolor='FF00FF00' font='body'/>", true, 0xFF00FF00u},
        {"<textattr id='normal' color='FF0000FF' font='body'/>", true, 0xFF0000FFu},
        // Drawn in order shadow, stroke, normal, gradient: the last one wins here.
        {"<textattr id='gradient' color='FFFF0000' font='body'/><textattr id='normal' color='FF0000FF' "
         "font='body'/>",
         false, 0xFFFF0000u},
        {"<textattr id='shadow' color='FFFF0000' font='body'/>", false, 0u},
        {"<textattr id='normal' color='FF0000FF' font='nosuch'/>", false, 0u},
        {"<textattr id='normal' color='0000FF' font='body'/>", false, 0u},
    };
    for (const Case& c : cases) {
        auto button = MakeButton(fixture, std::string("<b width='20' height='20' label='ok' valign='2' "
                                                      "justify='-1'>") +
                                              c.attrs + "</b>");
        button->SetDisabled(c.disabled);
        Kesto::MemoryImage screen;
        screen.Create(32, 32);
        Kesto::Graphics g(&screen);
        button->Draw(&g);
        // The label image exists even in the cases where no text is drawn, so a blank label
        // differs from a missing one.
        ASSERT_NE(button->GetLabelImage(), nullptr) << c.attrs;
        uint32_t found = 0;
        for (int y = 0; y < 20 && !found; ++y)
            found = Pixel(*button->GetLabelImage(), 0, y);
        EXPECT_EQ(found, c.pixel) << c.attrs << " disabled " << c.disabled;
    }
}

// A label drawn while disabled takes the normal colour once the button is enabled again, and
// back.
TEST(KtButton, LabelFollowsTheDisabledStateAfterItWasDrawn)
{
    UiServicesFixture fixture;
    auto button = MakeButton(fixture, "<b width='20' height='20' label='ok' valign='2' justify='-1'>"
                                      "<textattr id='normal' color='FF0000FF' dcolor='FF00FF00' font='body'/></b>");
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    // One button is drawn three times, so an image kept from the previous state would show the
    // wrong colour in the second or third pass.
    for (bool disabled : {true, false, true}) {
        button->SetDisabled(disabled);
        Kesto::Graphics g(&screen);
        button->Draw(&g);
        ASSERT_NE(button->GetLabelImage(), nullptr);
        uint32_t found = 0;
        for (int y = 0; y < 20 && !found; ++y)
            found = Pixel(*button->GetLabelImage(), 0, y);
        EXPECT_EQ(found, disabled ? 0xFF00FF00u : 0xFF0000FFu) << "disabled " << disabled;
    }
}

TEST(KtButton, LabelImageIsRebuiltAfterChangesAndFreedWhenHidden)
{
    // The raster table has to be filled before the label is drawn to the screen, where its pixels
    // are checked below.
    Kesto::InitTriRasterTable();
    UiServicesFixture fixture;
    auto button =
        MakeButton(fixture, "<b x='4' y='2' width='20' height='10' label='ok' valign='2' justify='-1'>"
                            "<textattr id='normal' color='FF0000FF' font='body'/></b>");
    button->SetVisible(true);
    button->Update();
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    {
        Kesto::Graphics g(&screen);
        // The translation matches the button's x and y, as the context would have it when the
        // button is drawn in place.
        g.Translate(4, 2);
        button->Draw(&g);
    }
    // The label lands at the button's screen place, in the label's colour.
    int row = -1;
    // Column 4 is the button's left edge, where the first letter begins.
    for (int y = 0; y < 32 && row < 0; ++y)
        if (Pixel(screen, 4, y))
            row = y;
    // Stops the test both when nothing was found and when the text starts above the button's top
    // edge.
    ASSERT_GE(row, 2);
    EXPECT_EQ(Pixel(screen, 3, row), 0u);
    // Only the colour is compared; the alpha byte of the screen is left out.
    EXPECT_EQ(Pixel(screen, 4, row) & 0x00FFFFFFu, 0x0000FFu);

    // Kept for the comparison below, which expects the same image object after the label has
    // changed.
    Kesto::MemoryImage* image = button->GetLabelImage();
    button->SetLabel(u"");
    button->SetLabel(u"A B");
    {
        Kesto::Graphics g(&screen);
        button->Draw(&g);
    }
    // The button starts at screen row 2, so row - 2 is the same line inside the label image. A
    // starts at column 0 and B at column 8, since the space between them advances by four like a
    // letter.
    EXPECT_EQ(Mask(*button->GetLabelImage(), {0, row - 2, 12, 1}),
              (std::vector<std::string>{"###.....###."}));
    EXPECT_EQ(button->GetLabelImage(), image) << "same size: the image is kept";
    // Hiding frees the image, so the pointer taken above must not be used after this.
    button->SetVisible(false);
    EXPECT_EQ(button->GetLabelImage(), nullptr);
}
