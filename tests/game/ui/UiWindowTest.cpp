// Dialogs in a real window on SDL's dummy video: input goes into SDL's own event queue and
// reaches the widgets through the application's main loop (message pump, window procedure,
// deferred messages, widget manager), as the player's does.
#include "engine/widgets/WidgetManager.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtDialog.h"
#include "game/ui/KtEditWidget.h"
#include "platform/window/SdlEventTranslator.h"
#include "tests/engine/app/window/WindowTestSupport.h"
#include "tests/game/ui/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kesto::Platform::InjectedInput;
using Kind = InjectedInput::Kind;

// A screen that records the clicks and keys it gets.
class WindowScreen : public KtDialog
{
public:
    using KtDialog::KtDialog;
    // The overrides only record and do not call KtDialog, so what arrives here has no further
    // effect on the dialog.
    void OnButton(int id) override { clicks.push_back(id); }
    void KeyDown(int key) override { keys.push_back(key); }
    void KeyChar(char16_t ch) override { chars += ch; }
    std::vector<int> clicks;
    std::vector<int> keys;
    std::u16string chars;
};

// In screen coordinates "below" covers x 10 to 110 and y 10 to 50. "ok" adds its position to that
// of the box and covers x 310 to 410 and y 210 to 250. The box has no visible attribute, and the
// modal test shows it itself.
const char* const kScreen = R"(<root><element type="ktdialog" name="s" width="1024" height="768">
    <element type="ktbutton" name="below" x="10" y="10" width="100" height="40" visible="1"/>
    <element type="ktdialog" name="box" x="300" y="200" width="200" height="100" modal="1">
      <element type="ktbutton" name="ok" x="10" y="10" width="100" height="40" visible="1"/>
    </element>
  </element></root>)";

// Runs one screen inside a real application. The helpers only queue input; nothing reaches a
// widget until Run steps the main loop, so checks belong after Run.
class UiWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(video.Started());
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetMainWindowHandle(), nullptr);
        manager = Kesto::WidgetManager::OfApp(&app);
        ASSERT_NE(manager, nullptr);
        fixture.services.app = &app;
        // The application has its own widget manager, which replaces the fixture's. This has to
        // happen before the screen is built with these services.
        fixture.services.widgets = manager;
        document = UiTest::Parse(kScreen);
        screen = std::make_unique<WindowScreen>(nullptr, &fixture.services);
        screen->LoadByName(document.child("root"), "s");
        manager->AddChild(screen.get());
        screen->Show();
        // Keys go to the widget with the focus, so tests can type without clicking first.
        manager->SetFocus(screen.get());
    }
    void TearDown() override
    {
        // The manager holds a plain pointer to the screen, so it is taken out before the screen is
        // deleted. TearDown also runs when SetUp stopped early, hence the null checks.
        if (manager && screen)
            manager->RemoveChild(screen.get());
    }

    void Post(const InjectedInput& input)
    {
        ASSERT_TRUE(Kesto::Platform::PostInjected(input, app.GetMainWindowHandle()));
    }
    void Click(int x, int y)
    {
        // The pointer is moved first and then pressed and released at the same spot, as with a
        // real mouse.
        InjectedInput move;
        move.kind = Kind::MouseMove;
        move.x = x;
        move.y = y;
        Post(move);
        InjectedInput press = move;
        press.kind = Kind::ButtonDown;
        Post(press);
        InjectedInput release = move;
        release.kind = Kind::ButtonUp;
        Post(release);
    }
    // Modifiers belong to the single event, so a held Shift or Ctrl has to be passed again with
    // each key pressed under it.
    void Key(Kind kind, const char* key, uint32_t modifiers = 0)
    {
        InjectedInput input;
        input.kind = kind;
        input.key = key;
        input.modifiers = modifiers;
        Post(input);
    }
    // Characters travel as text events of their own; a letter's key event does not produce its
    // character here.
    void Text(const char* utf8)
    {
        InjectedInput input;
        input.kind = Kind::Text;
        input.text = utf8;
        Post(input);
    }
    // Main-loop steps until the posted input has been handed out.
    void Run()
    {
        // A fixed number of steps, so the test ends even if some input never arrives.
        for (int i = 0; i < 40; ++i) {
            bool updated = false;
            app.ProcessStep(&updated);
        }
    }
    // The cast is not checked, so the widget has to be a KtButton.
    int IdOf(KtCandyWidget* widget) { return static_cast<KtButton*>(widget)->GetId(); }

    // The order matters: video has to be up before the application opens its window, and the
    // application is built from services and host. The screen comes last and is destroyed first.
    KestoWindowTest::VideoScope video;
    KestoWindowTest::TestServices services;
    Kesto::Platform::FakeDisplayHost host;
    KestoWindowTest::WindowTestApp app{services.Services(), &host};
    UiTest::UiServicesFixture fixture;
    Kesto::WidgetManager* manager = nullptr;
    XmlDocument document;
    std::unique_ptr<WindowScreen> screen;
};

} // namespace

TEST_F(UiWindow, AClickReachesItsOwner)
{
    Click(50, 30);
    // This point lies on the bare screen, outside both buttons, so it must add no id.
    Click(600, 600);
    Run();
    EXPECT_EQ(screen->clicks, (std::vector<int>{IdOf(screen->GetChild("below"))}));
}

TEST_F(UiWindow, AModalDialogShieldsTheWidgetsBelowIt)
{
    KtCandyWidget* box = screen->GetChild("box");
    box->Show();
    Click(50, 30);
    Click(320, 220);
    // The clicks are handled here and not when they were posted, so the box has to stay shown
    // until Run returns.
    Run();
    box->Hide();
    Click(50, 30);
    Run();
    EXPECT_EQ(screen->clicks, (std::vector<int>{IdOf(box->GetChild("ok")), IdOf(screen->GetChild("below"))}));
}

TEST_F(UiWindow, KeysAndTextReachTheFocusedDialog)
{
    Key(Kind::KeyDown, "A");
    Text("a");
    Key(Kind::KeyUp, "A");
    Text("\xD0\x96"); // Cyrillic capital Zhe
    Key(Kind::KeyDown, "Return");
    Run();
    // Only key presses are recorded, so the release of A leaves no entry. Return is the one key
    // here that gives both a key and a character, the "\r" at the end of chars.
    EXPECT_EQ(screen->keys, (std::vector<int>{'A', 0x0D}));
    EXPECT_EQ(screen->chars, u"a\u0416\r");
}

TEST_F(UiWindow, TypingShiftLeftCtrlCAndCtrlVEditTheField)
{
    XmlDocument field = UiTest::Parse(R"(<e x="20" y="100" width="200" height="30" visible="1">
        <textattr id="normal" color="FF000000" font="body"/></e>)");
    auto* edit = new KtEditWidget(screen.get());
    edit->LoadFromXml(field.first_child(), fixture.services);
    screen->AddNamedChild("name", edit);
    // The point is inside the field, and the click moves the focus there from the screen; the text
    // that follows depends on it.
    Click(30, 110);
    Text("Ann");
    Text("\xD0\xB0"); // Cyrillic small a
    Key(Kind::KeyDown, "Left Shift", InjectedInput::kShift);
    // Selects the last character, the Cyrillic one, which Ctrl+C then copies.
    Key(Kind::KeyDown, "Left", InjectedInput::kShift);
    Key(Kind::KeyUp, "Left", InjectedInput::kShift);
    Key(Kind::KeyUp, "Left Shift");
    Key(Kind::KeyDown, "Left Ctrl", InjectedInput::kCtrl);
    Key(Kind::KeyDown, "C", InjectedInput::kCtrl);
    Key(Kind::KeyUp, "C", InjectedInput::kCtrl);
    Key(Kind::KeyUp, "Left Ctrl");
    // Moves the caret to the end and drops the selection. Otherwise the paste would replace the
    // selected character and the text would not grow.
    Key(Kind::KeyDown, "End");
    Key(Kind::KeyUp, "End");
    Key(Kind::KeyDown, "Left Ctrl", InjectedInput::kCtrl);
    Key(Kind::KeyDown, "V", InjectedInput::kCtrl);
    Key(Kind::KeyUp, "V", InjectedInput::kCtrl);
    Key(Kind::KeyUp, "Left Ctrl");
    Run();
    EXPECT_EQ(manager->mFocusWidget, edit);
    EXPECT_EQ(edit->GetText(), u"Ann\u0430\u0430");
    // The clipboard holds one character, although it was typed as two UTF-8 bytes.
    EXPECT_EQ(services.clipboard.GetWideText(), u"\u0430");
}
