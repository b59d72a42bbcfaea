// The crash report windows' forms: the report scrolls through all of its lines, the user's text
// is typed into its field and drawn inside the window, and the buttons answer clicks as laid out.
#include "platform/crash/CrashForm.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto::Platform {
namespace {

std::string ManyLines(int count)
{
    std::string report;
    for (int i = 1; i <= count; ++i)
        report += "line " + std::to_string(i) + "\n";
    return report;
}

// Pixels inside the rectangle that differ from the colour of its first pixel.
int MarkedPixels(const std::vector<uint32_t>& pixels, int pitch, int x, int y, int width, int height)
{
    const uint32_t background = pixels[size_t(y) * size_t(pitch) + size_t(x)];
    int marked = 0;
    for (int row = y; row < y + height; ++row)
        for (int column = x; column < x + width; ++column)
            marked += pixels[size_t(row) * size_t(pitch) + size_t(column)] != background;
    return marked;
}

TEST(CrashForm, TheWholeReportCanBeScrolledInto)
{
    int send = -1;
    int close = -1;
    CrashForm form = MakeCrashForm("An unexpected error has occured!", ManyLines(200), false, false, &send, &close);
    const int report = 1;
    ASSERT_EQ(form.Control(report).kind, CrashFormControl::Kind::Report);
    const std::vector<std::string> lines = form.WrappedLines(report);
    ASSERT_EQ(lines.size(), 201u) << "one line per report line and the empty one after the last";
    const int visible = form.VisibleLines(report);
    ASSERT_LT(visible, 200);

    // The wheel, the keys and End all move the view; End shows the last line.
    form.Wheel(100, 150, -1);
    EXPECT_EQ(form.Control(report).firstLine, 3);
    form.Key(CrashFormKey::Down);
    EXPECT_EQ(form.Control(report).firstLine, 4);
    form.Key(CrashFormKey::PageDown);
    EXPECT_EQ(form.Control(report).firstLine, 4 + visible - 1);
    form.Key(CrashFormKey::End);
    EXPECT_EQ(form.Control(report).firstLine + visible, 201);
    EXPECT_EQ(lines[200 - 1], "line 200");
    // Never beyond either end.
    form.Key(CrashFormKey::Down);
    EXPECT_EQ(form.Control(report).firstLine + visible, 201);
    form.Key(CrashFormKey::Home);
    EXPECT_EQ(form.Control(report).firstLine, 0);
    form.Wheel(100, 150, 5);
    EXPECT_EQ(form.Control(report).firstLine, 0);
}

TEST(CrashForm, LongLinesWrapInsteadOfLeavingTheField)
{
    int send = -1;
    int close = -1;
    const std::string longLine(300, 'x');
    CrashForm form = MakeCrashForm("message", "short\n" + longLine + "\n", true, true, &send, &close);
    const std::vector<std::string> lines = form.WrappedLines(1);
    ASSERT_GT(lines.size(), 3u);
    std::string joined;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
        joined += lines[i];
    EXPECT_EQ(joined, longLine);
}

TEST(CrashForm, ButtonsAsLaidOut)
{
    struct Case
    {
        const char* name;
        bool offerSend;
        bool sendEnabled;
        int clickX;
        bool pressesSend;
        bool pressesClose;
    };
    const Case cases[] = {
        {"Close Now alone, the whole width", false, false, 30, false, true},
        {"Send Report on the left", true, true, 30, true, false},
        {"Close Now on the right", true, true, 300, false, true},
        {"a greyed Send Report does nothing", true, false, 30, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int send = -1;
        int close = -1;
        CrashForm form = MakeCrashForm("m", "r", c.offerSend, c.sendEnabled, &send, &close);
        const int pressed = form.Click(c.clickX, 280);
        EXPECT_EQ(pressed >= 0 && pressed == send, c.pressesSend);
        EXPECT_EQ(pressed >= 0 && pressed == close, c.pressesClose);
    }
}

// A push button acts on a whole click: pressed and released inside the same enabled button.
TEST(CrashForm, AButtonActsWhenReleasedInsideTheButtonItWasPressedOn)
{
    struct Case
    {
        const char* name;
        bool press;
        int pressX;
        int releaseX;
        const char* acts;
    };
    // Retry spans x 56 to 135, Cancel 144 to 223, both y 62 to 85.
    const Case cases[] = {
        {"pressed and released on Retry", true, 60, 130, "Retry"},
        {"pressed and released on Cancel", true, 150, 150, "Cancel"},
        {"pressed on Retry, released beside it", true, 60, 140, nullptr},
        {"pressed on Retry, released on Cancel", true, 60, 150, nullptr},
        {"pressed beside, released on Retry", true, 20, 60, nullptr},
        {"released on Retry without a press", false, 0, 60, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int retry = -1;
        int cancel = -1;
        CrashForm form = MakeRetryForm("Connection Failed", "Failed to connect to server.", &retry, &cancel);
        if (c.press)
            form.Press(c.pressX, 70);
        const int acted = form.Release(c.releaseX, 70);
        if (c.acts)
            EXPECT_EQ(acted >= 0 ? form.Control(acted).text : "", c.acts);
        else
            EXPECT_EQ(acted, -1);
        // The release ends the press: a second release alone does nothing.
        EXPECT_EQ(form.Release(c.releaseX, 70), -1);
    }
}

// While the mouse button is held on a button, the button looks pushed in; letting go, inside it or
// not, draws it as before.
TEST(CrashForm, AHeldButtonIsDrawnPushedIn)
{
    int retry = -1;
    int cancel = -1;
    CrashForm form = MakeRetryForm("Connection Failed", "Failed to connect to server.", &retry, &cancel);
    std::vector<uint32_t> pixels(size_t(form.Width()) * size_t(form.Height()));
    auto faceOf = [&](int button) {
        form.Render(pixels.data(), form.Width());
        const CrashFormControl& control = form.Control(button);
        return pixels[size_t(control.y + 3) * size_t(form.Width()) + size_t(control.x + 3)];
    };
    const uint32_t up = faceOf(retry);
    form.Press(60, 70);
    EXPECT_NE(faceOf(retry), up);
    EXPECT_EQ(faceOf(cancel), up);
    EXPECT_EQ(form.Release(200, 10), -1);
    EXPECT_EQ(faceOf(retry), up);
}

TEST(CrashForm, DetailsTakeTheTypedTextAndShowItInsideTheWindow)
{
    int edit = -1;
    int proceed = -1;
    int abort = -1;
    CrashForm form = MakeDetailsForm(
        "Please help out by providing as much information as you can about this crash.", true, &edit, &proceed,
        &abort);
    form.SetFonts(LoadCrashFormFonts());
    std::vector<uint32_t> before(size_t(form.Width()) * size_t(form.Height()));
    form.Render(before.data(), form.Width());
    const CrashFormControl field = form.Control(edit);
    // The prompt is drawn in the message field.
    EXPECT_GT(MarkedPixels(before, form.Width(), 8, 8, 384, 84), 100);

    form.TypeText("It froze");
    form.Key(CrashFormKey::Return);
    form.TypeText("when served");
    form.Key(CrashFormKey::Backspace);
    EXPECT_EQ(form.Control(edit).text, "It froze\r\nwhen serve");

    std::vector<uint32_t> after(before.size());
    form.Render(after.data(), form.Width());
    // The text field's inside (without its border and scroll bar) shows the typed lines.
    const int typed = MarkedPixels(after, form.Width(), field.x + 5, field.y + 2, 300, 40);
    EXPECT_GT(typed, 100);
    EXPECT_EQ(MarkedPixels(before, form.Width(), field.x + 5, field.y + 2, 300, 40), 0);

    EXPECT_EQ(form.Click(20, 280), proceed);
    EXPECT_EQ(form.Click(300, 280), abort);

    int greyEdit = -1;
    int greyProceed = -1;
    int greyAbort = -1;
    CrashForm grey = MakeDetailsForm("m", false, &greyEdit, &greyProceed, &greyAbort);
    EXPECT_EQ(grey.Click(20, 280), -1);
}

// Keys press buttons only in the retry box, a message box: Return its default, Retry, and Escape
// Cancel, each on a fresh press. The plain windows' keys press nothing (a key held from before a
// window opened reaches it as repeats, or as a first press); in the details window Return starts
// a new line of the user's text and Escape leaves the text as it is.
TEST(CrashForm, OnlyTheRetryBoxTakesReturnAndEscapeAsButtons)
{
    enum class Window
    {
        Crash,
        CrashWithSend,
        Details,
        Progress,
        Retry,
    };
    struct Case
    {
        const char* name;
        Window window;
        CrashFormKey key;
        bool repeat;
        // The label of the button pressed; "" for none.
        const char* pressed;
        // The details window's text after "It froze" and the key.
        const char* text;
    };
    const Case cases[] = {
        {"crash window, Escape", Window::Crash, CrashFormKey::Escape, false, "", nullptr},
        {"crash window, Return", Window::Crash, CrashFormKey::Return, false, "", nullptr},
        {"crash window with Send Report, Escape", Window::CrashWithSend, CrashFormKey::Escape, false, "",
         nullptr},
        {"crash window with Send Report, Return", Window::CrashWithSend, CrashFormKey::Return, false, "",
         nullptr},
        {"crash window, Escape held", Window::Crash, CrashFormKey::Escape, true, "", nullptr},
        {"details, Escape keeps the text", Window::Details, CrashFormKey::Escape, false, "", "It froze"},
        {"details, Escape held keeps the text", Window::Details, CrashFormKey::Escape, true, "", "It froze"},
        {"details, Return starts a line", Window::Details, CrashFormKey::Return, false, "", "It froze\r\n"},
        {"details, Return held starts more lines", Window::Details, CrashFormKey::Return, true, "",
         "It froze\r\n"},
        {"progress, Escape", Window::Progress, CrashFormKey::Escape, false, "", nullptr},
        {"progress, Return", Window::Progress, CrashFormKey::Return, false, "", nullptr},
        {"retry box, Return is Retry", Window::Retry, CrashFormKey::Return, false, "Retry", nullptr},
        {"retry box, Escape is Cancel", Window::Retry, CrashFormKey::Escape, false, "Cancel", nullptr},
        {"retry box, Return held from before", Window::Retry, CrashFormKey::Return, true, "", nullptr},
        {"retry box, Escape held from before", Window::Retry, CrashFormKey::Escape, true, "", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int first = -1;
        int second = -1;
        int third = -1;
        CrashForm form("", 0, 0);
        switch (c.window) {
        case Window::Crash:
            form = MakeCrashForm("m", ManyLines(5), false, false, &first, &second);
            break;
        case Window::CrashWithSend:
            form = MakeCrashForm("m", ManyLines(5), true, true, &first, &second);
            break;
        case Window::Details:
            form = MakeDetailsForm("m", true, &first, &second, &third);
            form.TypeText("It froze");
            break;
        case Window::Progress:
            form = MakeProgressForm("Please Wait", &first, &second);
            break;
        case Window::Retry:
            form = MakeRetryForm("Connection Failed", "Failed to connect to server.", &first, &second);
            break;
        }
        const int pressed = form.Key(c.key, c.repeat);
        EXPECT_EQ(pressed >= 0 ? form.Control(pressed).text : "", c.pressed);
        if (c.text) {
            EXPECT_EQ(form.Control(first).text, c.text);
        }
    }
}

// A key held down since before the retry box opened reaches it as repeats or, once SDL has
// forgotten it, as a fresh press: either way it presses nothing until it has been let go. The
// other key is not held back.
TEST(CrashForm, ARetryBoxKeyHeldFromBeforeActsOnlyOnceLetGo)
{
    struct Case
    {
        const char* name;
        CrashFormKey held;
        CrashFormKey other;
        const char* heldButton;
        const char* otherButton;
    };
    const Case cases[] = {
        {"Return held", CrashFormKey::Return, CrashFormKey::Escape, "Retry", "Cancel"},
        {"Escape held", CrashFormKey::Escape, CrashFormKey::Return, "Cancel", "Retry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int retry = -1;
        int cancel = -1;
        CrashForm form = MakeRetryForm("Connection Failed", "Failed to connect to server.", &retry, &cancel);
        form.SetKeysHeldBefore(c.held == CrashFormKey::Return, c.held == CrashFormKey::Escape);
        auto label = [&form](int pressed) { return pressed >= 0 ? form.Control(pressed).text : ""; };
        EXPECT_EQ(label(form.Key(c.held, false)), "");
        EXPECT_EQ(label(form.Key(c.held, true)), "");
        form.KeyUp(c.other);
        EXPECT_EQ(label(form.Key(c.held, false)), "") << "let go of the other key";
        EXPECT_EQ(label(form.Key(c.other, false)), c.otherButton);
        form.KeyUp(c.held);
        EXPECT_EQ(label(form.Key(c.held, true)), "") << "a repeat";
        EXPECT_EQ(label(form.Key(c.held, false)), c.heldButton);
    }
}

TEST(CrashForm, ProgressHasItsStatusFieldAndAnAbortButton)
{
    int status = -1;
    int abort = -1;
    CrashForm form = MakeProgressForm("Please Wait", &status, &abort);
    EXPECT_EQ(form.Title(), "Submitting Report");
    EXPECT_EQ(form.Width(), 240);
    EXPECT_EQ(form.Height(), 64);
    EXPECT_EQ(form.Control(status).text, "Please Wait");
    EXPECT_EQ(form.Control(abort).text, "Abort");
    EXPECT_EQ(form.Click(100, 45), abort);
    form.SetFonts(LoadCrashFormFonts());
    std::vector<uint32_t> pixels(size_t(form.Width()) * size_t(form.Height()));
    form.Render(pixels.data(), form.Width());
    EXPECT_GT(MarkedPixels(pixels, form.Width(), 24, 10, 150, 20), 30) << "the status is drawn";
}

} // namespace
} // namespace Kesto::Platform
