// The real platform services under the headless SDL driver the tests run with.
#include "platform/sdl/SdlServices.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using namespace Kesto::Platform;

// The expected stderr text holds only for a run without a display, so on a real one the test stops
// at the first check.
TEST(SdlServices, HeadlessMessageBoxWritesOneLineAndGivesTheDefaultAnswer)
{
    ASSERT_FALSE(HasRealDisplay());
    // A default button the box does not have falls back to the first: kMbDefButton3 on the
    // two-button OK/Cancel box answers kIdOk, while on Yes/No/Cancel it answers kIdCancel.
    const struct
    {
        uint32_t style;
        int answer;
    } cases[] = {
        {kMbOk | kMbIconError, kIdOk},        {kMbYesNo | kMbIconQuestion, kIdYes},
        {kMbYesNo | kMbDefButton2, kIdNo},    {kMbYesNoCancel | kMbDefButton3, kIdCancel},
        {kMbOkCancel | kMbDefButton3, kIdOk},
    };
    for (const auto& c : cases) {
        // Each case gets a capture of its own, so the comparison below also proves that one box
        // writes exactly one line.
        testing::internal::CaptureStderr();
        EXPECT_EQ(SystemMessageBox().Show(nullptr, u"Line one\r\nline two \u00e9", u"Caption", c.style),
                  c.answer)
            << c.style;
        // The carriage return and the line feed each become one space, hence the two spaces after
        // "one"; U+00E9 comes out as the UTF-8 bytes c3 a9.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Line one  line two \xc3\xa9\n");
    }
}

TEST(SdlServices, ClipboardKeepsLatin1Text)
{
    // The clipboard works only between Start and Stop, so nothing below can be checked if this
    // fails.
    ASSERT_TRUE(SystemVideo().Start());
    // The bytes e9 and a3 stand alone here, which is not valid UTF-8, so they come back unchanged
    // only if the text is treated as Latin-1 both ways.
    for (const std::string& text : {std::string(""), std::string("plain"), std::string("Caf\xe9 \xa3 5")}) {
        EXPECT_TRUE(SystemClipboard().SetText(text));
        EXPECT_EQ(SystemClipboard().GetText(), text);
    }
    int width = 0;
    int height = 0;
    EXPECT_TRUE(SystemVideo().GetDesktopSize(&width, &height));
    EXPECT_GT(width, 0);
    SystemVideo().Stop();
    // Without video there is no clipboard.
    EXPECT_FALSE(SystemClipboard().SetText("x"));
    EXPECT_EQ(SystemClipboard().GetText(), "");
}

// Without a display SDL falls back to a driver that shows nothing: that is no video unless a
// headless run asked for such a driver by name (one of a list, in any case).
TEST(SdlServices, VideoOnADriverThatShowsNothingStartsOnlyWhenAskedFor)
{
    // Copies the value, because the pointer from getenv may no longer hold once setenv or unsetenv
    // has run; an unset variable stays distinct from an empty one.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    const char* const names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::optional<std::string> kept[3];
    for (int i = 0; i < 3; ++i)
        kept[i] = saved(names[i]);
    // With neither variable set there is no display to reach, which is why asking for "x11" must
    // fail below.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    const struct
    {
        const char* asked;
        bool starts;
    } cases[] = {
        {nullptr, false},    {"", false},           {"dummy", true},
        {"offscreen", true}, {"OffScreen", true},   {"x11,offscreen", true},
        {"x11", false},      {"offscreenx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked ? c.asked : "(unset)");
        if (c.asked)
            setenv("SDL_VIDEODRIVER", c.asked, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        // A started video is stopped again before the next case, and the clipboard's refusal
        // confirms that it is off.
        const bool started = SystemVideo().Start();
        EXPECT_EQ(started, c.starts);
        if (started)
            SystemVideo().Stop();
        // Without video there is no clipboard.
        EXPECT_FALSE(SystemClipboard().SetText("x")) << "video left started";
    }
    for (int i = 0; i < 3; ++i) {
        if (kept[i])
            setenv(names[i], kept[i]->c_str(), 1);
        else
            unsetenv(names[i]);
    }
}

TEST(SdlServices, Utf16ToUtf8)
{
    // A pair of surrogates becomes one four-byte character, as with U+1F600. A lone half becomes
    // U+FFFD (ef bf bd), and the "x" after it is kept.
    const struct
    {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"\u00e9\u20ac", "\xc3\xa9\xe2\x82\xac"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"},
        {std::u16string(1, char16_t(0xD800)) + u"x", "\xef\xbf\xbdx"},
        {std::u16string(1, char16_t(0xDC00)), "\xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.in), c.out);
}

} // namespace
