// The real platform services under the headless SDL driver the tests run with.
#include "platform/sdl/SdlServices.h"

#include <gtest/gtest.h>

namespace {

using namespace Kesto::Platform;

TEST(SdlServices, HeadlessMessageBoxWritesOneLineAndGivesTheDefaultAnswer)
{
    ASSERT_FALSE(HasRealDisplay());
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
        testing::internal::CaptureStderr();
        EXPECT_EQ(SystemMessageBox().Show(u"Line one\r\nline two \u00e9", u"Caption", c.style), c.answer)
            << c.style;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption: Line one  line two \xc3\xa9\n");
    }
}

TEST(SdlServices, ClipboardKeepsLatin1Text)
{
    ASSERT_TRUE(SystemVideo().Start());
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

TEST(SdlServices, Utf16ToUtf8)
{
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
