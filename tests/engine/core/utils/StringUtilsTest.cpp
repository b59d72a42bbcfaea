#include "engine/core/StringUtils.h"

#include "platform/DebugOutput.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

TEST(StringUtils, ParseIntTable)
{
    struct Case
    {
        const char* mText;
        bool mOk;
        int32_t mValue;
    };
    const Case cases[] = {
        {"-12", true, -12},
        {"0", true, 0},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, INT32_MIN},
        {"0x10", true, 16},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"0x", true, 0},
        {"-x10", true, -16}, // 'x' at index 1 after the sign, value still 0
        {"-0x10", false, 0}, // the 'x' is not at index 1
        {"5x10", false, 0},  // value not 0 when the 'x' comes
        {"00x1", false, 0},  // 'x' at index 2
        {"12a", false, 0},
        {"1f", false, 0}, // hex digits only after the switch
        {" 12", false, 0},
        {"12 ", false, 0},
        {"+5", false, 0},
        {"", false, 0},
        {"-", true, 0},
        {"4294967296", true, 0}, // wraps instead of overflowing
        {"4294967297", true, 1},
        {"2147483648", true, INT32_MIN},
        {"99999999999999999999", true, int32_t(uint32_t(0x630FFFFF))},
        {"0xFFFFFFFF", true, -1},
        {"0x123456789", true, 0x23456789},
    };
    for (const Case& c : cases) {
        int32_t value = 12345;
        EXPECT_EQ(ParseInt(c.mText, &value), c.mOk) << c.mText;
        EXPECT_EQ(value, c.mValue) << c.mText;

        int32_t wideValue = 12345;
        std::u16string wide = WidenString(c.mText);
        EXPECT_EQ(ParseIntWide(wide, &wideValue), c.mOk) << c.mText;
        EXPECT_EQ(wideValue, c.mValue) << c.mText;
    }
}

TEST(StringUtils, ParseIntWideRejectsUnitsThatNarrowToDigits)
{
    // 0x0131 and 0x0178 have low bytes '1' and 'x'; they must not pass for them.
    int32_t value = 7;
    EXPECT_FALSE(ParseIntWide(u"1\u0131", &value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(ParseIntWide(u"0\u0178"
                              u"1",
                              &value));
    EXPECT_FALSE(ParseIntWide(u"\uFF11", &value)); // full-width one
}

TEST(StringUtils, ParseDoubleWideTable)
{
    struct Case
    {
        const char16_t* mText;
        bool mOk;
        double mValue;
    };
    const Case cases[] = {
        {u"-1.25", true, -1.25}, {u"3", true, 3.0},    {u"0.5", true, 0.5},  {u".", true, 0.0},
        {u"-", true, 0.0},       {u"-.5", true, -0.5}, {u"12.", true, 12.0}, {u"1e3", false, 0.0},
        {u"1.2.3", false, 0.0},  {u"+1", false, 0.0},  {u" 1", false, 0.0},  {u"1,5", false, 0.0},
        {u"", false, 0.0},       {u"--1", false, 0.0},
    };
    for (const Case& c : cases) {
        double value = 99;
        EXPECT_EQ(ParseDoubleWide(c.mText, &value), c.mOk) << NarrowString(c.mText);
        EXPECT_DOUBLE_EQ(value, c.mValue) << NarrowString(c.mText);
    }
}

TEST(StringUtils, HexToIntTable)
{
    struct Case
    {
        const char* mText;
        bool mOk;
        uint32_t mValue;
    };
    const Case cases[] = {
        {"FF", true, 255},
        {"ff", true, 255},
        {"", true, 0},
        {"0", true, 0},
        {"FFFFFFFF", true, 0xFFFFFFFFu},
        {"80000000", true, 0x80000000u},
        {"aBcDeF01", true, 0xABCDEF01u},
        {"0xFF", false, 0x000}, // 'x' is a bad character after the digit 0
        {"1G", false, 0x10},    // digits before the bad one keep their place value
        {"12G4", false, 0x1200},
        {"G", false, 0},
        {"123456789", false, 0}, // more than eight digits
    };
    for (const Case& c : cases) {
        uint32_t value = 77;
        EXPECT_EQ(HexToInt(c.mText, &value), c.mOk) << c.mText;
        EXPECT_EQ(value, c.mValue) << c.mText;
    }
    int32_t signedValue = 0;
    EXPECT_TRUE(HexToInt("FFFFFFFE", &signedValue));
    EXPECT_EQ(signedValue, -2);
}

TEST(StringUtils, CommaSeparateTable)
{
    struct Case
    {
        int32_t mNumber;
        const char16_t* mText;
    };
    const Case cases[] = {
        {0, u"0"},
        {5, u"5"},
        {999, u"999"},
        {1000, u"1,000"},
        {1234567, u"1,234,567"},
        {100000, u"100,000"},
        {INT32_MAX, u"2,147,483,647"},
        {-5, u""},
        {INT32_MIN, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommaSeparate(c.mNumber), c.mText) << c.mNumber;
}

TEST(StringUtils, DecodeXmlEntitiesTable)
{
    struct Case
    {
        const char16_t* mText;
        const char16_t* mDecoded;
    };
    const Case cases[] = {
        {u"&lt;b&gt;", u"<b>"},
        {u"a &amp; b", u"a & b"},
        {u"&quot;x&apos;", u"\"x'"},
        {u"one&cr;two", u"one\ntwo"},
        {u"a&nbsp;b", u"a b"},
        {u"fish & chips", u"fish & chips"}, // no ';' anywhere after the '&'
        {u"&foo;bar", u"&bar"},             // unknown name: a single '&'
        {u"& x; y", u"& y"},                // the name runs to the next ';', spaces and all
        {u"&;", u"&"},
        {u"&amp;amp;", u"&amp;"}, // decoded once
        {u"&LT;", u"&"},          // names are case-sensitive
        {u"tail&", u"tail&"},
        {u"", u""},
        // Character references are names like any other: not known, so a single '&'.
        {u"&#65;", u"&"},
        {u"&#x41;B", u"&B"},
        // Unterminated: no ';' after the '&' leaves it and the rest as they are.
        {u"&lt", u"&lt"},
        {u"&lt;&gt", u"<&gt"},
        {u"a&b&c", u"a&b&c"},
        {u"&&&", u"&&&"},
        // The first ';' after an '&' ends its name, whatever comes between.
        {u"&&lt;x", u"&x"},
        {u"&a&b;c&d", u"&c&d"},
        // At the ends.
        {u"&amp;", u"&"},
        {u"&gt;tail", u">tail"},
        {u"head&lt;", u"head<"},
        {u"&", u"&"},
        {u";&", u";&"},
        {u"&amp;&", u"&&"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeXmlEntities(c.mText), c.mDecoded) << NarrowString(c.mText);
}

TEST(StringUtils, DecodeXmlEntitiesOfLongTextsWithManyAmpersands)
{
    // Ampersands without any ';' after them, and entities back to back: the long inputs a
    // damaged document can hold come out as the short cases say.
    const std::u16string ampersands(200000, u'&');
    EXPECT_EQ(DecodeXmlEntities(ampersands + u"tail"), ampersands + u"tail");
    std::u16string entities;
    std::u16string decoded;
    for (int i = 0; i < 50000; ++i) {
        entities += u"&lt;&foo;x";
        decoded += u"<&x";
    }
    EXPECT_EQ(DecodeXmlEntities(entities + u"&"), decoded + u"&");
}

TEST(StringUtils, FindNoCaseTable)
{
    struct Case
    {
        const char* mText;
        const char* mPattern;
        int mIndex;
    };
    const Case cases[] = {
        {"Hello World", "WORLD", 6},
        {"Hello World", "hello", 0},
        {"Hello World", "", 0},
        {"", "", -1},
        {"", "a", -1},
        {"abc", "abcd", -1},
        {"aaab", "aab", 1},
        {"Hello", "xyz", -1},
        {"\xC9t\xE9", "\xE9", 2}, // Latin-1 letters compare as they are
        {"\xC9t\xE9", "\xC9", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindNoCase(c.mText, c.mPattern), c.mIndex) << c.mText << " / " << c.mPattern;
}

TEST(StringUtils, LessNoCaseOrdersAsLowerCase)
{
    EXPECT_FALSE(LessNoCase("ABC", "abc"));
    EXPECT_FALSE(LessNoCase("abc", "ABC"));
    EXPECT_TRUE(LessNoCase("abc", "ABCD"));
    EXPECT_TRUE(LessNoCase("Apple", "banana"));
    // Compared as lower case, so '_' (0x5F) sorts before 'A' (as 'a', 0x61).
    EXPECT_TRUE(LessNoCase("_x", "Ax"));
    EXPECT_FALSE(LessNoCase("Ax", "_x"));
    // Bytes are unsigned: Latin-1 letters sort after ASCII.
    EXPECT_TRUE(LessNoCase("z", "\xE9"));
}

TEST(StringUtils, TrimTable)
{
    struct Case
    {
        const char* mText;
        const char* mTrimmed;
    };
    const Case cases[] = {
        {"  a b  ", "a b"}, {"\t\r\n\v\fx\n", "x"},     {"   ", ""}, {"", ""},
        {"x", "x"},         {"\xA0x\xA0", "\xA0x\xA0"}, // no-break space is not white space here
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.mText), c.mTrimmed);
}

TEST(StringUtils, UpperCaseTables)
{
    EXPECT_EQ(ToUpper("abc-XYZ_09\xE9"), "ABC-XYZ_09\xE9"); // narrow: ASCII only

    struct Case
    {
        char16_t mLower;
        char16_t mUpper;
    };
    const Case cases[] = {
        {u'a', u'A'},   {u'z', u'Z'},   {u'A', u'A'},   {u'1', u'1'},     {0xE0, 0xC0},   {0xE9, 0xC9},
        {0xFE, 0xDE},   {0xF7, 0xF7}, // ÷ stays
        {0xFF, 0x178},  {0xDF, 0xDF},   {0xB5, 0xB5},   {0x101, 0x100},   {0x100, 0x100}, {0x17E, 0x17D},
        {0x142, 0x141}, {0x3B1, 0x391}, {0x3C2, 0x3A3}, {0x3C9, 0x3A9},   {0x3AC, 0x386}, {0x430, 0x410},
        {0x44F, 0x42F}, {0x451, 0x401}, {0x410, 0x410}, {0x4E00, 0x4E00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(int(ToUpperWideChar(c.mLower)), int(c.mUpper)) << std::hex << int(c.mLower);
    EXPECT_EQ(ToUpperWide(u"caf\u00e9 \u0451\u043b\u043a\u0430"), u"CAF\u00c9 \u0401\u041b\u041a\u0410");
}

TEST(StringUtils, NarrowAndWideConversions)
{
    EXPECT_EQ(WidenString("a\xE9\xFF"), std::u16string(u"a\u00e9\u00ff"));
    EXPECT_EQ(NarrowString(u"a\u00e9\u00ff"), "a\xE9\xFF");
    EXPECT_EQ(NarrowString(u"abc\u0100def"), ""); // any unit above 255 empties the result
    EXPECT_EQ(NarrowString(u"ab\u20AC"), "");
    EXPECT_EQ(NarrowString(std::u16string(u"ab\0cd", 5)), "ab"); // stops at a zero unit
    EXPECT_EQ(WidenString(std::string("a\0b", 3)).size(), 3u);
    EXPECT_EQ(WideFromText(u"x\u4E00"), u"x\u4E00");
}

TEST(StringUtils, FormatStringKeepsLongResults)
{
    std::string body(500, 'q');
    EXPECT_EQ(FormatString("%s", body.c_str()), body);
    EXPECT_EQ(FormatString("%d-%s", 7, body.c_str()), "7-" + body);
    EXPECT_EQ(FormatString("%160s", "x").size(), 160u); // exactly the local buffer
    EXPECT_EQ(FormatString("%161s", "x").size(), 161u);
    EXPECT_EQ(FormatString("%5.2f|%-4d|%x", 3.14159, 12, 255u), " 3.14|12  |ff");

    // Longer than the largest buffer: cut to it.
    std::string huge = FormatString("%2000000d", 1);
    EXPECT_EQ(huge.size(), kMaxFormattedLength);
}

TEST(StringUtils, FormatWideStringKeepsLongResults)
{
    std::u16string body(500, u'w');
    EXPECT_EQ(FormatWideString(u"%s", body.c_str()), body);
    std::u16string huge = FormatWideString(u"%2000000d", 1);
    EXPECT_EQ(huge.size(), kMaxFormattedLength);
    EXPECT_EQ(huge.find_first_not_of(u' '), std::u16string::npos); // the digit was cut off
}

TEST(StringUtils, DebugPrintWideSendsNarrowText)
{
    std::vector<std::string> lines;
    auto previous = Platform::SetDebugOutputSink([&](const std::string& text) { lines.push_back(text); });
    DebugPrintWide(u"%s=%d\r\n", u"caf\u00e9", 3);
    DebugPrintWide(u"\u20AC%d", 1); // cannot be narrowed: an empty line goes out
    Platform::SetDebugOutputSink(previous);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "caf\xE9=3\r\n");
    EXPECT_EQ(lines[1], "");
}

} // namespace
} // namespace Kesto
