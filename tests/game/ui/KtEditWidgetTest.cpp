// The edit field as a widget: loading, keys through the widget manager with its held
// modifiers, the application's clipboard as UTF-8, Enter and Escape for the dialog above,
// mouse, cursor modes, the blinking caret and where the field draws.
#include "game/ui/KtEditWidget.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/raster/TriangleRaster.h"
#include "engine/widgets/WidgetManager.h"
#include "game/shell/GameLog.h"
#include "game/ui/CursorManager.h"
#include "game/ui/KtFont.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/shell/textures/TextureTestSupport.h"
#include "tests/game/ui/EditFieldTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using EditFieldTest::FixedFont;
using TextureTest::CountingLibrary;

namespace {

// Opaque pixels of one colour, give or take the rounding of the white modulation.
bool IsRed(uint32_t p)
{
    return p >> 24 == 0xFF && (p >> 16 & 0xFF) >= 0xF0 && (p >> 8 & 0xFF) < 0x10;
}
bool IsGreen(uint32_t p)
{
    return p >> 24 == 0xFF && (p >> 16 & 0xFF) < 0x10 && (p >> 8 & 0xFF) >= 0xF0;
}

// Records the keys that reach it.
class KeyProbe : public KtCandyWidget
{
public:
    using KtCandyWidget::KtCandyWidget;
    void KeyDown(int key) override { keys.push_back(key); }
    std::vector<int> keys;
};

const char* const kElement = R"(<element type="ktedit" name="profile" x="10" y="20" width="200" height="20"
    visible="true" hilite_color="0xFFFF0000">
  <textattr id="normal" color="0xFF0000FF" font="fixed"/>
  <textattr id="shadow" color="0x80000000" hcolor="0xFF00FF00" font="fixed"/>
  <textattr id="gradient" color="0xFF123456" font="fixed"/>
  <texture id="normal" texture="back" width="4" height="3"/>
  <texture id="disabled" texture="grey" width="4" height="3"/>
</element>)";

class KtEditWidgetTest : public ::testing::Test
{
protected:
    KtEditWidgetTest()
    {
        cursorDocument.load_string(R"(<root><cursors mode="normal" image="back"/>
                                          <cursors mode="text" image="grey"/></root>)");
        cursors.Load(cursorDocument.child("root"));
        fonts.SetFont("fixed", std::make_unique<FixedFont>());
        services.app = &app;
        services.widgets = manager;
        services.textures = &textures.library;
        services.fonts = &fonts;
        services.cursors = &cursors;

        top = new KeyProbe(nullptr, &services);
        middle = new KeyProbe(top);
        top->AddNamedChild("middle", middle);
        edit = Load(kElement, middle);
        middle->AddNamedChild("profile", edit);
        manager->AddChild(top);
        top->SetVisible(true);
        middle->SetVisible(true);
        manager->SetFocus(edit);
    }
    ~KtEditWidgetTest() override
    {
        manager->SetFocus(nullptr);
        manager->RemoveChild(top);
        delete top;
    }

    KtEditWidget* Load(const char* xml, KtCandyWidget* parent)
    {
        document.load_string(xml);
        auto* field = new KtEditWidget(parent);
        field->LoadFromXml(document.child("element"), services);
        return field;
    }

    // Presses a key with the modifiers held, as the window messages do.
    void Press(int key, bool shift = false, bool ctrl = false)
    {
        if (shift)
            manager->KeyDown(0x10);
        if (ctrl)
            manager->KeyDown(0x11);
        manager->KeyDown(key);
        manager->KeyUp(key);
        if (ctrl)
            manager->KeyUp(0x11);
        if (shift)
            manager->KeyUp(0x10);
    }
    void Control(char16_t character)
    {
        manager->KeyDown(0x11);
        manager->KeyChar(character);
        manager->KeyUp(0x11);
    }
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            manager->KeyChar(c);
    }

    KestoTest::TempConfigHome home;
    KestoTest::FakeServices fakes;
    KestoTest::TestApp app{fakes};
    Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(&app);
    CountingLibrary textures{{"back", "grey"}, 4, 3, 0xFF00FF00};
    XmlDocument cursorDocument;
    CursorManager cursors{&app, &textures.library};
    KtFont fonts;
    KtUiServices services;
    XmlDocument document;
    KeyProbe* top = nullptr;
    KeyProbe* middle = nullptr;
    KtEditWidget* edit = nullptr;
};

TEST_F(KtEditWidgetTest, LoadsColoursFontsAndBackgrounds)
{
    EXPECT_EQ(edit->GetHighlightColor(), Kesto::ColorRgba(255, 0, 0, 255));
    EXPECT_EQ(edit->GetAttrFont(2), fonts.GetFont("fixed"));
    EXPECT_EQ(edit->GetAttrFont(0), fonts.GetFont("fixed"));
    EXPECT_EQ(edit->GetAttrFont(1), nullptr);
    EXPECT_EQ(edit->GetBackground(0).GetFrames().at(0).GetDesc(),
              textures.library.GetHandle("back").GetDesc());
    EXPECT_EQ(edit->GetBackground(1).GetFrames().at(0).GetDesc(),
              textures.library.GetHandle("grey").GetDesc());
    EXPECT_EQ(edit->mX, 10);
    EXPECT_EQ(edit->mWidth, 200);
    EXPECT_TRUE(edit->WantsFocus());
}

TEST_F(KtEditWidgetTest, MissingNormalFontIsOneErrorAndTakesNothing)
{
    std::vector<std::string> lines;
    SetLogCapture([&](const std::string& line) { lines.push_back(line); });
    auto* bare = Load(R"(<element type="ktedit" name="nofont" width="100" height="20" visible="true">
                           <textattr id="normal" color="0xFF000000" font="nosuchfont"/>
                         </element>)",
                      middle);
    SetLogCapture(nullptr);
    middle->AddNamedChild("nofont", bare);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("nofont"), std::string::npos) << lines[0];

    manager->SetFocus(bare);
    fakes.clipboard.SetText("pasted");
    Type(u"abc");
    Control(22);
    Press(37, true);
    bare->MouseDown(50, 10, 0, 2);
    bare->MouseUp(50, 10, 0, 2);
    EXPECT_EQ(bare->GetText(), u"");
    EXPECT_EQ(bare->GetModel().GetCaret(), 0);
    EXPECT_EQ(bare->GetModel().GetAnchor(), -1);
}

TEST_F(KtEditWidgetTest, KeysThroughTheManager)
{
    Type(u"hello");
    Press(37, true);
    Press(37, true);
    EXPECT_EQ(edit->GetModel().GetCaret(), 3);
    EXPECT_EQ(edit->GetModel().GetAnchor(), 5);
    // A letter key goes down before its character: only the character edits.
    Press(0x58, true);
    EXPECT_EQ(edit->GetText(), u"hello");
    manager->KeyChar(u'X');
    EXPECT_EQ(edit->GetText(), u"helX");
    // Ctrl+Left, Home, Delete, End, Backspace; Tab still moves the focus on.
    Press(37, false, true);
    EXPECT_EQ(edit->GetModel().GetCaret(), 0);
    Press(35);
    Press(8);
    Press(36);
    Press(46);
    EXPECT_EQ(edit->GetText(), u"el");
    // Undo takes back the last step only.
    Control(26);
    EXPECT_EQ(edit->GetText(), u"hel");
    // Space is never typed.
    Type(u" ");
    EXPECT_EQ(edit->GetText(), u"hel");
}

TEST_F(KtEditWidgetTest, CyrillicClipboardRoundTripAsUtf8)
{
    const std::string utf8 = "\xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba"; // "Igrok" in Cyrillic
    fakes.clipboard.utf8 = utf8 + "\nsecond line";
    Control(22);
    EXPECT_EQ(edit->GetText(), u"\u0418\u0433\u0440\u043e\u043a");
    EXPECT_EQ(edit->GetModel().GetCaret(), 5);

    // Copy the three letters after the first, then cut everything.
    Press(36);
    Press(39);
    Press(39, true);
    Press(39, true);
    Press(39, true);
    Control(3);
    EXPECT_EQ(fakes.clipboard.utf8, "\xd0\xb3\xd1\x80\xd0\xbe");
    edit->SetText(edit->GetText(), true);
    Control(24);
    EXPECT_EQ(edit->GetText(), u"");
    EXPECT_EQ(fakes.clipboard.utf8, utf8);
    EXPECT_EQ(app.GetClipboardTextWide(), u"\u0418\u0433\u0440\u043e\u043a");
    EXPECT_EQ(edit->DescribeState(), "text=\"\"");
    Control(22);
    Control(22);
    EXPECT_EQ(edit->DescribeState(), "text=\"" + utf8 + utf8 + "\"");
}

TEST_F(KtEditWidgetTest, DescribeStateQuotesTheText)
{
    edit->SetText(u"a\"b\\\u0416", true);
    EXPECT_EQ(edit->DescribeState(), "text=\"a\\\"b\\\\\xd0\x96\"");
}

TEST_F(KtEditWidgetTest, EnterAndEscapeReachTheDialogTwoLevelsUp)
{
    Type(u"ab");
    Press(13);
    Press(27);
    Press(38);
    EXPECT_EQ(top->keys, (std::vector<int>{13, 27}));
    EXPECT_TRUE(middle->keys.empty());
    // Enter changes nothing in the field itself.
    EXPECT_EQ(edit->GetText(), u"ab");

    // A field whose parent is a top-level widget has no dialog above it: the manager gets nothing.
    auto* alone = Load(R"(<element type="ktedit" name="alone" width="100" height="20" visible="true">
                            <textattr id="normal" font="fixed"/></element>)",
                       nullptr);
    alone->SetServices(&services);
    manager->AddChild(alone);
    manager->SetFocus(alone);
    Press(13);
    Press(27);
    EXPECT_EQ(top->keys.size(), 2u);
    manager->SetFocus(nullptr);
    manager->RemoveChild(alone);
    delete alone;
}

TEST_F(KtEditWidgetTest, MouseSelectsAndSetsTheCursor)
{
    edit->SetText(u"ab cd", true);
    edit->MouseEnter();
    EXPECT_EQ(cursors.GetCurrentMode(), "text");
    edit->MouseDown(25, 10, 0, 1);
    edit->MouseDrag(45, 10);
    edit->MouseUp(45, 10, 0, 1);
    EXPECT_EQ(edit->GetModel().GetAnchor(), 2);
    EXPECT_EQ(edit->GetModel().GetCaret(), 4);
    edit->MouseDown(10, 10, 0, 2);
    edit->MouseUp(10, 10, 0, 2);
    EXPECT_EQ(edit->GetModel().GetAnchor(), 0);
    EXPECT_EQ(edit->GetModel().GetCaret(), 3);
    edit->MouseLeave();
    EXPECT_EQ(cursors.GetCurrentMode(), "normal");
}

// The field 200 x 20 drawn with the context at its engine place (15, 16): the caret or selection
// span is filled with the highlight colour at x = 4 + offset, y = (20 - 16) / 2, 16 high.
class KtEditWidgetDraw : public KtEditWidgetTest
{
protected:
    KtEditWidgetDraw()
    {
        Kesto::InitTriRasterTable();
        screen.Create(256, 64);
    }

    uint32_t At(int x, int y) { return screen.GetPixels()[y * 256 + x]; }
    void DrawField()
    {
        screen.ClearAll();
        Kesto::Graphics g(&screen);
        g.Translate(15, 16);
        edit->Draw(&g);
    }
    // Whether the column at x (field coordinates) is filled with red over the span's height.
    bool Highlighted(int x)
    {
        return IsRed(At(15 + x, 16 + 2)) && IsRed(At(15 + x, 16 + 17)) && IsGreen(At(15 + x, 16 + 1)) &&
               IsGreen(At(15 + x, 16 + 18));
    }

    Kesto::MemoryImage screen;
};

TEST_F(KtEditWidgetDraw, SelectionAtTheEnginePlaceWhateverTheCandyTransform)
{
    top->SetScale(2.0f);
    top->SetOffsetX(100);
    top->MarkTransformDirty();
    edit->SetText(u"abc", true);
    DrawField();
    EXPECT_FALSE(Highlighted(3));
    EXPECT_TRUE(Highlighted(4));
    EXPECT_TRUE(Highlighted(33));
    EXPECT_FALSE(Highlighted(34));
    // The background is stretched over the whole field.
    EXPECT_TRUE(IsGreen(At(15, 16)));
    EXPECT_TRUE(IsGreen(At(15 + 199, 16 + 19)));
    EXPECT_EQ(At(14, 16), 0u);
    EXPECT_EQ(At(15 + 200, 16), 0u);
}

TEST_F(KtEditWidgetDraw, CaretBlinksEvery41Updates)
{
    edit->SetText(u"abc", true);
    Press(35);
    // The caret: two pixels after the text.
    DrawField();
    EXPECT_TRUE(Highlighted(34));
    EXPECT_TRUE(Highlighted(35));
    EXPECT_FALSE(Highlighted(36));
    for (int update = 0; update < 40; ++update)
        edit->Update();
    DrawField();
    EXPECT_TRUE(Highlighted(34));
    edit->Update();
    DrawField();
    EXPECT_FALSE(Highlighted(34));
    for (int update = 0; update < 41; ++update)
        edit->Update();
    DrawField();
    EXPECT_TRUE(Highlighted(34));

    // Without the focus nothing is filled and nothing blinks.
    manager->SetFocus(nullptr);
    for (int update = 0; update < 100; ++update)
        edit->Update();
    DrawField();
    EXPECT_FALSE(Highlighted(34));
    EXPECT_FALSE(edit->GetModel().IsCaretShown());
}

} // namespace
