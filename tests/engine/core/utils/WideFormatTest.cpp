/*
 * Checks FormatWideString, a printf-style formatter for UTF-16 text, against written-out results
 * and, for numbers, against what FormatString prints for the same format and value. Most cases sit
 * in tables handed to ExpectAll, where the formatter has already run by the time the table exists.
 * Cases where something beyond the text matters, such as the length of the result or a variable
 * that must stay untouched, are checked one by one.
 */
#include "engine/core/StringUtils.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

struct Case
{
    std::u16string mExpected;
    std::u16string mActual;
};

// The reported source position is the same for each row, so the zero-based index in the message is
// what identifies the failing one. A mismatch does not stop the loop, and later rows are still
// compared.
void ExpectAll(const std::vector<Case>& cases)
{
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].mActual, cases[i].mExpected)
            << "case " << i << ": got \"" << NarrowString(cases[i].mActual) << "\"";
}

TEST(WideFormat, StringArgumentsFollowTheWideRules)
{
    // One ASCII character, one below U+0100 and one above it, so text that passes through single
    // bytes on the way would show up as a difference.
    const char16_t* wide = u"w\u00e9\u4E00";
    const char* narrow = "n\xE9";
    // Precision cuts before width pads: %3.1S reduces the narrow text to n, then adds two spaces
    // to reach three. A star takes its int ahead of the value, which is why 2 comes before wide.
    ExpectAll({
        {u"[w\u00e9\u4E00]", FormatWideString(u"[%s]", wide)}, // %s is wide
        {u"[w\u00e9\u4E00]", FormatWideString(u"[%ls]", wide)},
        {u"[w\u00e9\u4E00]", FormatWideString(u"[%ws]", wide)},
        {u"[n\u00e9]", FormatWideString(u"[%hs]", narrow)}, // %hs and %S are narrow,
        {u"[n\u00e9]", FormatWideString(u"[%S]", narrow)},  // widened byte by byte
        {u"[n\u00e9]", FormatWideString(u"[%hS]", narrow)},
        {u"[w\u00e9\u4E00]", FormatWideString(u"[%lS]", wide)},
        {u"[   w\u00e9\u4E00]", FormatWideString(u"[%6s]", wide)},
        {u"[n\u00e9   ]", FormatWideString(u"[%-5hs]", narrow)},
        {u"[w\u00e9]", FormatWideString(u"[%.2s]", wide)},
        {u"[  n]", FormatWideString(u"[%3.1S]", narrow)},
        {u"[w\u00e9]", FormatWideString(u"[%.*s]", 2, wide)},
        {u"[   ab]", FormatWideString(u"[%*hs]", 5, "ab")},
        {u"[ab   ]", FormatWideString(u"[%*hs]", -5, "ab")}, // negative width: left-aligned
        {u"[(null)]", FormatWideString(u"[%s]", static_cast<const char16_t*>(nullptr))},
        {u"[(null)]", FormatWideString(u"[%hs]", static_cast<const char*>(nullptr))},
        {u"[]", FormatWideString(u"[%s]", u"")},
    });
}

TEST(WideFormat, PrecisionNeverReadsPastIt)
{
    // Neither text is terminated within reach; the precision must bound the read.
    const char narrow[3] = {'a', 'b', 'c'};
    // Each array is exactly as long as the precision used on it; a larger precision here would
    // make the call itself read out of bounds.
    const char16_t wide[2] = {u'x', u'y'};
    EXPECT_EQ(FormatWideString(u"%.3hs", narrow), u"abc");
    EXPECT_EQ(FormatWideString(u"%.2s", wide), u"xy");
}

TEST(WideFormat, Characters)
{
    // Where char is signed, char(0xE9) arrives as the int -23, so a narrow conversion has to drop
    // back to the low byte before widening to get U+00E9.
    ExpectAll({
        {u"[\u4E00]", FormatWideString(u"[%c]", int(u'\u4E00'))}, // %c is wide
        {u"[\u4E00]", FormatWideString(u"[%lc]", int(u'\u4E00'))},
        {u"[\u00e9]", FormatWideString(u"[%hc]", int(char(0xE9)))}, // narrow char, Latin-1
        {u"[\u00e9]", FormatWideString(u"[%C]", int(char(0xE9)))},
        {u"[  x]", FormatWideString(u"[%3c]", int(u'x'))},
        {u"[x  ]", FormatWideString(u"[%-3c]", int(u'x'))},
        {u"[100%]", FormatWideString(u"[%d%%]", 100)},
    });
}

TEST(WideFormat, Integers)
{
    // Arguments are variadic, so their types must match the length prefix, hence size_t(12) and
    // 34L. Short prefixes keep only the low bits: 0x1FF under %hhu leaves 0xFF, or 255. Signs and
    // prefixes count towards the width: %#010x of 31 is 0x plus eight digits.
    ExpectAll({
        {u"42", FormatWideString(u"%d", 42)},
        {u"-42", FormatWideString(u"%i", -42)},
        {u"-2147483648", FormatWideString(u"%d", INT32_MIN)},
        {u"4294967295", FormatWideString(u"%u", 0xFFFFFFFFu)},
        {u"ff FF 0xff 0XFF 17 017",
         FormatWideString(u"%x %X %#x %#X %o %#o", 255u, 255u, 255u, 255u, 15u, 15u)},
        {u"+5 -5  5", FormatWideString(u"%+d %+d % d", 5, -5, 5)},
        {u"00042|-0042|42   |   42", FormatWideString(u"%05d|%05d|%-5d|%5d", 42, -42, 42, 42)},
        {u"  007", FormatWideString(u"%5.3d", 7)},
        {u"  007", FormatWideString(u"%05.3d", 7)}, // '0' is ignored with a precision
        {u"", FormatWideString(u"%.0d", 0)},
        {u"0x0000001f", FormatWideString(u"%#010x", 31u)},
        {u"-1 65535 255 -1", FormatWideString(u"%hd %hu %hhu %hhd", 0xFFFF, 0xFFFF, 0x1FF, 0xFF)},
        {u"-9223372036854775808", FormatWideString(u"%lld", INT64_MIN)},
        {u"18446744073709551615", FormatWideString(u"%llu", UINT64_MAX)},
        {u"123456789012", FormatWideString(u"%I64d", 123456789012LL)},
        {u"-7", FormatWideString(u"%I32d", -7)},
        {u"12 34", FormatWideString(u"%zu %ld", size_t(12), 34L)},
        {u"[   -3]", FormatWideString(u"[%*d]", 5, -3)},
        {u"[0042]", FormatWideString(u"[%.*d]", 4, 42)},
        {u"[42]", FormatWideString(u"[%.*d]", -1, 42)}, // negative precision: none
    });
}

TEST(WideFormat, FloatingPoint)
{
    // With the default precision of 6, %g turns to exponents below 1e-4 or from 1e6 up. So 0.0001
    // stays plain while 1.2e6 becomes 1.2E+06.
    ExpectAll({
        {u"3.141593", FormatWideString(u"%f", 3.14159265)},
        {u"3.14", FormatWideString(u"%.2f", 3.14159265)},
        {u"  3.1", FormatWideString(u"%5.1f", 3.14159265)},
        {u"-0003.1", FormatWideString(u"%07.1f", -3.14159265)},
        {u"+1.50", FormatWideString(u"%+.2f", 1.5)},
        {u"1.234500e+03 1.2345E+03", FormatWideString(u"%e %.4E", 1234.5, 1234.5)},
        {u"1234.5 1.2E+06 0.0001", FormatWideString(u"%g %G %g", 1234.5, 1.2e6, 0.0001)},
        {u"3.", FormatWideString(u"%#.0f", 3.0)},
        {u"2.50", FormatWideString(u"%.2Lf", 2.5L)},
        {u"inf INF", FormatWideString(u"%f %F", INFINITY, INFINITY)},
    });
}

TEST(WideFormat, AgreesWithNarrowPrintfOnNumbers)
{
    // The wide formatter must render numbers exactly as printf does.
    const char* intFormats[] = {"%d", "%+d", "% d", "%8d", "%-8d|", "%08d",   "%.5d",
                                "%x", "%#X", "%o",  "%#o", "%u",    "%+08.3d"};
    const int ints[] = {0, 1, -1, 7, 255, -255, 65536, INT32_MAX, INT32_MIN};
    for (const char* format : intFormats) {
        // Any temporary string made by WidenString lives until the end of the full expression, so
        // its c_str pointer stays valid throughout the call.
        for (int value : ints)
            EXPECT_EQ(FormatWideString(WidenString(format).c_str(), value),
                      WidenString(FormatString(format, value)))
                << format << " " << value;
    }
    const char* floatFormats[] = {"%f", "%.0f", "%.10f", "%12.3f", "%-12.3e|",
                                  "%g", "%#g",  "%.3g",  "%+E",    "%a"};
    // NAN can be in this list because the texts are compared, not the values. Negative zero checks
    // that its sign is kept, and 0.5 under %.0f is a tie that both formatters must round alike.
    const double doubles[] = {0.0, -0.0, 0.5, 1.0 / 3, -2.75, 1e-7, 123456789.125, 1e300, NAN};
    for (const char* format : floatFormats) {
        for (double value : doubles)
            EXPECT_EQ(FormatWideString(WidenString(format).c_str(), value),
                      WidenString(FormatString(format, value)))
                << format << " " << value;
    }
}

TEST(WideFormat, PointersAndOddConversions)
{
    // Pointers print as upper-case hex without a prefix, two digits for each byte. With 8-byte
    // pointers that is ten zeros followed by ABCDEF.
    std::u16string pointer = FormatWideString(u"%p", reinterpret_cast<void*>(uintptr_t(0xABCDEF)));
    EXPECT_EQ(pointer.size(), 2 * sizeof(void*));
    EXPECT_EQ(pointer.substr(pointer.size() - 6), u"ABCDEF");
    EXPECT_EQ(pointer.find_first_not_of(u'0'), pointer.size() - 6);

    int written = 1234;
    // The pointer is still consumed although nothing is stored through it; otherwise %d would not
    // find the 5.
    EXPECT_EQ(FormatWideString(u"a%nb%d", &written, 5), u"ab5"); // %n writes nothing
    EXPECT_EQ(written, 1234);
    // An unknown conversion takes no argument, so the 3 is left for %d.
    EXPECT_EQ(FormatWideString(u"%y-%d", 3), u"%y-3"); // unknown: copied as written
    EXPECT_EQ(FormatWideString(u"abc%"), u"abc");      // format ends inside a conversion
    EXPECT_EQ(FormatWideString(u"%5"), u"");
}

TEST(WideFormat, HugeWidthsAreCutNotOverflowed)
{
    // Widths and precisions far past the largest result, and past int, are cut cleanly.
    EXPECT_EQ(FormatWideString(u"%99999999999d", 1).size(), kMaxFormattedLength);
    // 99999999999 does not fit a 32-bit int, so the digits cannot simply be summed up in one while
    // parsing.
    EXPECT_EQ(FormatWideString(u"%.99999999999d", 1).size(), kMaxFormattedLength);
    EXPECT_EQ(FormatWideString(u"%.99999999999f", 1.0).size(), kMaxFormattedLength);
    std::u16string text = FormatWideString(u"%2000000hs", "x");
    EXPECT_EQ(text.size(), kMaxFormattedLength);
    // The text is right-aligned, which puts x after 1999999 spaces and beyond the cut, so the last
    // character kept is padding.
    EXPECT_EQ(text.back(), u' ');
}

} // namespace
} // namespace Kesto
