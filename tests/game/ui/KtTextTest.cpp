/*
 * Checks the text widget from its source string to the pixels it paints. Update expands the %name%
 * variables of a visible text and reports a change; Draw then lays the result out in an image of
 * the widget's own, which the tests read back. BlockFont makes the pixels predictable: a character
 * takes 4 columns, 3 of them painted, and a line is 6 rows high. The order SetText, Update, Draw
 * matters, since a text that was not updated has nothing expanded to show.
 */
#include "game/ui/KtText.h"

#include "game/ui/KtTexture.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

using namespace UiTest;

namespace {

// The onchange message calls WidgetsLock, which LockCounter counts, so the tests can see the
// message being sent.
const char* const kTextEffects = R"(<effects>
  <effect name="changes">
    <messages><message name="onchange" command="call" timer_id="WidgetsLock"/></messages>
  </effect>
</effects>)";

// The element's own name does not matter, as the document's first child is loaded whatever it is
// called. The document is gone on return, while the text keeps using the fixture's services, so
// the fixture has to outlive the text.
std::unique_ptr<KtText> MakeText(UiServicesFixture& fixture, const std::string& xml)
{
    XmlDocument document = Parse(xml);
    auto text = std::make_unique<KtText>(nullptr, &fixture.services);
    text->LoadFromXml(document.first_child(), fixture.services);
    return text;
}

// The text image's first painted row, or -1.
int FirstRow(Kesto::MemoryImage& image)
{
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (Pixel(image, x, y) >> 24)
                return y;
    return -1;
}

} // namespace

TEST(KtText, SubstitutesTextVariables)
{
    UiServicesFixture fixture;
    fixture.variables.SetText("money", u"120");
    fixture.variables.SetText("name", u"Ann");
    struct Case
    {
        std::u16string source;
        std::u16string shown;
    };
    // A percent sign opens a name and the next one closes it. "%%" is an empty name and yields
    // nothing, so "%%%money%" is an empty name followed by money. An unknown name also yields
    // nothing, which leaves both spaces around it, and a name that is never closed is dropped up
    // to the end of the text.
    const Case cases[] = {
        {u"Cash: %money% $", u"Cash: 120 $"},
        {u"100%% sure", u"100 sure"},
        {u"%name%", u"Ann"},
        {u"a %never% b", u"a  b"},
        {u"open %money", u"open "},
        {u"%%%money%", u"120"},
        {u"%name%%money%", u"Ann120"},
        {u"no variables", u"no variables"},
    };
    for (const Case& c : cases) {
        KtText text(nullptr, &fixture.services);
        // Update expands visible texts only; without this the shown text would stay empty.
        text.SetVisible(true);
        text.SetText(c.source);
        text.Update();
        EXPECT_EQ(text.GetShownText(), c.shown);
        // Both counts refer to the expanded text: "%name%%money%" has 13 characters, but "Ann120"
        // counts as 6.
        EXPECT_EQ(text.GetVisibleChars(), int(c.shown.size()));
        EXPECT_EQ(text.GetTextLength(), int(c.shown.size()));
    }
}

TEST(KtText, FollowsItsVariablesWhileVisibleAndSaysOnchangeOncePerChange)
{
    UiServicesFixture fixture;
    EffectFile effects(kTextEffects);
    LockCounter onchange;
    fixture.variables.SetInt("money", 120);
    auto text = MakeText(fixture, "<t effect='changes' label='hello'/>");
    // Replaces the text that came from the label.
    text->SetText(u"Cash %money%");
    text->Update();
    EXPECT_EQ(text->GetShownText(), u"") << "a hidden text is not expanded";
    EXPECT_EQ(onchange.locks, 0);
    text->SetVisible(true);
    text->Update();
    // The second Update finds the same expansion, so the message count has to stay at 1.
    text->Update();
    EXPECT_EQ(text->GetShownText(), u"Cash 120");
    EXPECT_EQ(onchange.locks, 1);
    fixture.variables.SetInt("money", 125);
    text->Update();
    text->Update();
    EXPECT_EQ(text->GetShownText(), u"Cash 125");
    EXPECT_EQ(onchange.locks, 2);
    // Setting a variable to the value it already has leaves the expansion equal, and an equal
    // expansion sends no message.
    fixture.variables.SetInt("money", 125);
    text->Update();
    EXPECT_EQ(onchange.locks, 2);
    // Hidden, it falls behind, and catches up once shown.
    text->SetVisible(false);
    fixture.variables.SetInt("money", -3);
    text->Update();
    EXPECT_EQ(text->GetShownText(), u"Cash 125");
    // Being shown again sends nothing by itself; the Update that follows expands the text and
    // sends the one message for the change made meanwhile.
    text->SetVisible(true);
    text->Update();
    EXPECT_EQ(text->GetShownText(), u"Cash -3");
    EXPECT_EQ(onchange.locks, 3);
}

TEST(KtText, LoadsLabelAttributesAndTextAttributes)
{
    UiServicesFixture fixture;
    // Colours are hexadecimal with alpha first: "80445566" is alpha 80, red 44, green 55, blue 66.
    // ColorRgba takes the alpha last.
    auto text = MakeText(fixture, R"(<t label="hello" valign="1" hoffset="2" woffset="3" line_spacing="9"
        justify="1" fps="4" oneshot="1" width="30" height="20">
        <textattr id="shadow" color="FF112233" font="body"/>
        <textattr id="normal" color="80445566" dcolor="FF000000" font="nosuch"/>
        <textattr id="stroke" color="445566"/>
        <textattr id="other" color="FFFFFFFF" font="body"/>
        <texture id="normal" texture="red"/>
        <texture id="disabled" texture="green"/>
        <texture id="over" texture="blue"/>
      </t>)");
    EXPECT_EQ(text->GetSourceText(), u"Hello %name%");
    // Slots have fixed positions, whatever the order in the XML: 0 is shadow, 1 is stroke, 2 is
    // normal.
    EXPECT_EQ(text->GetTextAttr(0).font, fixture.Body());
    EXPECT_EQ(text->GetTextAttr(0).color, Kesto::ColorRgba(0x11, 0x22, 0x33, 0xFF));
    // The shadow has no dcolor, so its disabled colour is taken from color.
    EXPECT_EQ(text->GetTextAttr(0).disabledColor, Kesto::ColorRgba(0x11, 0x22, 0x33, 0xFF));
    // An unknown font id leaves the font null but keeps the colours of the same element.
    EXPECT_EQ(text->GetTextAttr(2).font, nullptr);
    EXPECT_EQ(text->GetTextAttr(2).color, Kesto::ColorRgba(0x44, 0x55, 0x66, 0x80));
    EXPECT_EQ(text->GetTextAttr(2).disabledColor, Kesto::ColorRgba(0, 0, 0, 0xFF));
    EXPECT_EQ(text->GetTextAttr(1).color, Kesto::ColorRgba(0x44, 0x55, 0x66, 0)) << "six digits: alpha 0";
    // The "other" element names a real font, so a null font here shows that an unknown id fills no
    // slot.
    EXPECT_EQ(text->GetTextAttr(3).font, nullptr);
    // Three texture elements were given and two entries remain; the disabled test below reads them
    // as 0 for normal and 1 for disabled.
    EXPECT_EQ(text->GetTextures().size(), 2u);
    // A missing label id shows as "$" and the id.
    EXPECT_EQ(MakeText(fixture, "<t label='nosuch'/>")->GetSourceText(), u"$nosuch");
}

TEST(KtText, DrawsTheVisibleCharactersInTheFinalLayout)
{
    UiServicesFixture fixture;
    auto text = MakeText(fixture, "<t width='40' height='20' visible='1' valign='0' justify='-1'>"
                                  "<textattr id='normal' color='FF0000FF' font='body'/></t>");
    text->SetText(u"ABCD EFG");
    text->Update();
    Kesto::MemoryImage screen;
    screen.Create(64, 64);
    // Returns the text's own image, not the screen, so the masks below are in the widget's
    // coordinates. The image is asked for again after each draw.
    auto draw = [&] {
        Kesto::Graphics g(&screen);
        text->Draw(&g);
        return text->GetTextImage();
    };
    Kesto::MemoryImage* image = draw();
    ASSERT_NE(image, nullptr);
    const int row = FirstRow(*image);
    // Eight characters of 4 columns make 32. The space paints nothing, so the gap is its 4 columns
    // plus the blank column of the D before it.
    EXPECT_EQ(Mask(*image, {0, row, 32, 1}), (std::vector<std::string>{"###.###.###.###.....###.###.###."}));
    struct Case
    {
        int visible;
        const char* mask;
    };
    // A count past the end shows the whole text, and a negative one shows nothing, just like 0.
    const Case cases[] = {
        {2, "###.###........................."},
        {0, "................................"},
        {-5, "................................"},
        {99, "###.###.###.###.....###.###.###."},
    };
    for (const Case& c : cases) {
        // The count has to be set between Update and Draw, because Update puts it back to the full
        // length.
        text->SetVisibleChars(c.visible);
        image = draw();
        EXPECT_EQ(Mask(*image, {0, row, 32, 1}), (std::vector<std::string>{c.mask})) << c.visible;
        EXPECT_EQ(FirstRow(*image), c.visible > 0 ? row : -1) << "the layout stays that of the whole text";
    }
    // The next update shows every character again.
    text->Update();
    image = draw();
    EXPECT_EQ(Mask(*image, {0, row, 8, 1}), (std::vector<std::string>{"###.###."}));
}

TEST(KtText, VerticalAlignmentPlacesTheTextRectangle)
{
    UiServicesFixture fixture;
    // The row where top-aligned text begins is measured from the first case and not assumed. That
    // case therefore has to stay first, with no offsets and a rowFromTop of 0.
    int topRow = -1;
    struct Case
    {
        int valign;
        int hoffset;
        int woffset;
        int rowFromTop;
    };
    // Top is the default; centre (20 - 6) / 2; bottom 20 - 6.
    const Case cases[] = {{-1, 0, 0, 0}, {-1, 2, 3, 2}, {0, 0, 0, 7}, {1, 0, 0, 14}, {1, -4, 1, 10}};
    for (const Case& c : cases) {
        auto text =
            MakeText(fixture, "<t width='20' height='20' visible='1' justify='-1' valign='" +
                                  std::to_string(c.valign) + "' hoffset='" + std::to_string(c.hoffset) +
                                  "' woffset='" + std::to_string(c.woffset) +
                                  "'><textattr id='normal' color='FF0000FF' font='body'/></t>");
        text->SetText(u"AB");
        text->Update();
        Kesto::MemoryImage screen;
        screen.Create(32, 32);
        Kesto::Graphics g(&screen);
        text->Draw(&g);
        Kesto::MemoryImage* image = text->GetTextImage();
        ASSERT_NE(image, nullptr);
        if (topRow < 0)
            topRow = FirstRow(*image);
        EXPECT_EQ(FirstRow(*image), topRow + c.rowFromTop) << c.valign;
        // The mask starts at woffset, so it only matches if the first block begins in exactly that
        // column.
        EXPECT_EQ(Mask(*image, {c.woffset, topRow + c.rowFromTop, 8, 1}),
                  (std::vector<std::string>{"###.###."}));
    }
}

TEST(KtText, WithoutTheNormalAttributeNothingIsWritten)
{
    UiServicesFixture fixture;
    auto text = MakeText(fixture, "<t width='20' height='20' visible='1'>"
                                  "<textattr id='shadow' color='FF0000FF' font='body'/></t>");
    text->SetText(u"AB");
    text->Update();
    Kesto::MemoryImage screen;
    screen.Create(32, 32);
    Kesto::Graphics g(&screen);
    text->Draw(&g);
    // The image is still created; it just has no painted pixel, because the shadow attribute alone
    // does not cause any writing.
    ASSERT_NE(text->GetTextImage(), nullptr);
    EXPECT_EQ(FirstRow(*text->GetTextImage()), -1);
}

TEST(KtText, DisabledTextShowsTheDisabledBackgroundWhenItHasAnImage)
{
    UiServicesFixture fixture;
    struct Case
    {
        const char* textures;
        bool disabled;
        bool normalVisible;
        bool disabledVisible;
    };
    // In the last case the disabled texture has no image behind it, so the normal one stays
    // visible even though the text is disabled.
    const Case cases[] = {
        {"<texture id='normal' texture='red'/><texture id='disabled' texture='green'/>", false, true, false},
        {"<texture id='normal' texture='red'/><texture id='disabled' texture='green'/>", true, false, true},
        {"<texture id='normal' texture='red'/><texture id='disabled' texture='nosuch'/>", true, true, false},
    };
    for (const Case& c : cases) {
        auto text =
            MakeText(fixture, std::string("<t width='20' height='20' visible='1'>") + c.textures + "</t>");
        text->SetDisabled(c.disabled);
        text->Update();
        EXPECT_EQ(text->GetTexture(0)->IsVisible(), c.normalVisible) << c.textures << c.disabled;
        EXPECT_EQ(text->GetTexture(1)->IsVisible(), c.disabledVisible) << c.textures << c.disabled;
    }
}

TEST(KtText, APictureReplacesTexturesAndText)
{
    UiServicesFixture fixture;
    auto text = MakeText(fixture, "<t x='1' y='1' width='4' height='2' visible='1'>"
                                  "<textattr id='normal' color='FF0000FF' font='body'/></t>");
    text->SetText(u"AB");
    text->Update();
    Kesto::MemoryImage picture;
    // The picture is 2 x 1 and the widget 4 x 2, so the mask below also shows that the picture is
    // stretched to the widget's size.
    picture.Create(2, 1);
    picture.GetPixels()[0] = 0xFF00FF00u;
    picture.GetPixels()[1] = 0xFF00FF00u;
    picture.MarkBitsChanged();
    text->SetRenderedImage(&picture);
    Kesto::MemoryImage screen;
    screen.Create(8, 8);
    Kesto::Graphics g(&screen);
    // Stands in for the owner, which moves the origin to the widget's position. Draw does not add
    // x and y itself, or the block would begin at 2, 2.
    g.Translate(1, 1);
    text->Draw(&g);
    EXPECT_EQ(Mask(screen, {0, 0, 6, 4}), (std::vector<std::string>{"......", ".####.", ".####.", "......"}));
    // With a picture set, no text image exists after the draw, although the text still has
    // characters to show.
    EXPECT_EQ(text->GetTextImage(), nullptr);
}
