// Clipboard texts: UTF-8 decoding, the memory clipboard and SDL's clipboard under the
// headless video driver, in both the Latin-1 and the UTF-16 form.
#include "platform/Clipboard.h"

#include "platform/sdl/SdlServices.h"

#include <gtest/gtest.h>

namespace {

using namespace Kesto::Platform;

TEST(Clipboard, Utf8ToUtf16)
{
    const struct
    {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"", u""},
        {"abc\r\nd", u"abc\r\nd"},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", u"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"\xc3\xa9\xe2\x82\xac\xef\xbf\xbf", u"\u00e9\u20ac\uffff"},
        // Characters beyond 16 bits are dropped, their neighbours kept.
        {"a\xf0\x9f\x98\x80"
         "b",
         u"ab"},
        // Malformed bytes: stray continuation, bad lead, cut sequences, overlong forms and
        // encoded surrogates are dropped; what follows them is read.
        {"\x80x", u"x"},
        {"\xffy", u"y"},
        {"\xe2\x82z", u"z"},
        {"\xd0", u""},
        {"\xc0\xaf\xe0\x80\xaf!", u"!"},
        {"\xed\xa0\x80q", u"q"},
        {"\xe2\xd0\x9f", u"\u041f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Clipboard, MemoryClipboardKeepsOneUtf8Text)
{
    MemoryClipboard clipboard;
    EXPECT_TRUE(clipboard.SetWideText(u"\u0418\u0433\u0440\u043e\u043a \u00e9"));
    EXPECT_EQ(clipboard.utf8, "\xd0\x98\xd0\xb3\xd1\x80\xd0\xbe\xd0\xba \xc3\xa9");
    EXPECT_EQ(clipboard.GetWideText(), u"\u0418\u0433\u0440\u043e\u043a \u00e9");
    // The narrow form sees what Latin-1 can hold.
    EXPECT_EQ(clipboard.GetText(), "????? \xe9");
    EXPECT_TRUE(clipboard.SetText("Caf\xe9"));
    EXPECT_EQ(clipboard.GetWideText(), u"Caf\u00e9");
    EXPECT_EQ(clipboard.setCount, 2);
}

TEST(Clipboard, SdlClipboardCarriesWideText)
{
    ASSERT_TRUE(SystemVideo().Start());
    Clipboard& clipboard = SystemClipboard();
    for (const std::u16string& text :
         {std::u16string(u"\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"),
          std::u16string(u"plain"), std::u16string(u"\u00e9\u20ac\uffff")}) {
        EXPECT_TRUE(clipboard.SetWideText(text));
        EXPECT_EQ(clipboard.GetWideText(), text);
    }
    // Wide text written, narrow read and back.
    EXPECT_TRUE(clipboard.SetWideText(u"Caf\u00e9 \u0416"));
    EXPECT_EQ(clipboard.GetText(), "Caf\xe9 ?");
    EXPECT_TRUE(clipboard.SetText("\xa3 5"));
    EXPECT_EQ(clipboard.GetWideText(), u"\u00a3 5");
    // A pair of surrogates goes out as one character and is dropped coming back.
    EXPECT_TRUE(clipboard.SetWideText(u"x\U0001F600y"));
    EXPECT_EQ(clipboard.GetWideText(), u"xy");
    SystemVideo().Stop();
    EXPECT_FALSE(clipboard.SetWideText(u"x"));
    EXPECT_EQ(clipboard.GetWideText(), u"");
}

} // namespace
