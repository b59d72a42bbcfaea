/*
 * Formats, converts, searches and parses text. The variadic functions only collect their arguments
 * and pass them to the V versions, which do the formatting; DebugPrintWide then narrows the result
 * for the debug output. Narrow and wide integer parsing share one template, and the parsers that
 * take hexadecimal share one digit test. Letters, digits and spaces are recognised by fixed code
 * ranges, so the locale cannot change what counts as one.
 */
#include "engine/core/StringUtils.h"

#include "engine/core/WideFormat.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdio>

namespace Kesto {

namespace {

constexpr bool IsAsciiUpper(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

constexpr unsigned char AsciiLower(unsigned char c)
{
    return IsAsciiUpper(c) ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

constexpr unsigned char AsciiUpper(unsigned char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

constexpr bool IsSpace(unsigned char c)
{
    // The codes from '\t' to '\r' are contiguous (9 to 13) and take in \n, \v and \f.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The digit value of a hexadecimal digit, or -1.
constexpr int HexDigit(uint32_t c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

// Decimal digits, or hexadecimal after an 'x' at index 1 while the value is still 0 (so "0x1F"
// and, after a minus sign, "-x1F"). The value is built in unsigned arithmetic so that too many
// digits wrap instead of overflowing.
template <typename Text> bool ParseIntText(const Text& text, int32_t* value)
{
    *value = 0;
    if (text.empty())
        return false;

    uint32_t result = 0;
    uint32_t radix = 10;
    bool negative = false;
    size_t i = 0;
    if (text[0] == '-') {
        negative = true;
        i = 1;
    }
    for (; i < text.size(); ++i) {
        uint32_t c = uint32_t(text[i]);
        int digit = HexDigit(c);
        if (radix == 10 && c >= '0' && c <= '9') {
            // For "0x1F" the 0 leaves the result at 0, the x switches the radix, and the last two
            // digits give 1 * 16 + 15 = 31.
            result = result * 10 + uint32_t(digit);
        } else if (radix == 16 && digit >= 0) {
            result = result * 16 + uint32_t(digit);
        } else if ((c == 'x' || c == 'X') && i == 1 && result == 0) {
            // The index counts the sign: "-x1F" gives -31, but "-0x1F" is refused because its x
            // stands at index 2.
            radix = 16;
        } else {
            // The digits read so far are dropped: *value keeps the 0 stored on entry.
            return false;
        }
    }
    if (negative)
        result = 0u - result;
    *value = static_cast<int32_t>(result);
    return true;
}

} // namespace

std::string FormatStringV(const char* format, va_list args)
{
    if (!format)
        return {};
    char local[161];
    // vsnprintf uses up the list it is given, so each pass works on its own copy and args is still
    // unread for the second one.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(local, sizeof local, format, copy);
    va_end(copy);
    if (length < 0)
        return {};
    // vsnprintf returns the length of the whole text without the terminator, even when it was cut.
    // 160 characters still fit here; 161 would leave no room for the terminator.
    if (size_t(length) < sizeof local)
        return std::string(local, size_t(length));

    // Too long for the local buffer: format again at the full length, cut to the largest
    // length the formatters return.
    size_t kept = std::min(size_t(length), kMaxFormattedLength);
    // The extra character is room for the terminator, which the resize below drops again.
    std::string text(kept + 1, '\0');
    va_copy(copy, args);
    std::vsnprintf(text.data(), text.size(), format, copy);
    va_end(copy);
    text.resize(kept);
    return text;
}

std::string FormatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    return text;
}

std::u16string FormatWideStringV(const char16_t* format, va_list args)
{
    std::u16string text;
    AppendFormattedWide(text, kMaxFormattedLength, format, args);
    return text;
}

std::u16string FormatWideString(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideStringV(format, args);
    va_end(args);
    return text;
}

void DebugPrintWide(const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = FormatWideStringV(format, args);
    va_end(args);
    // A single unit above 255 makes NarrowString return "", so such a message is sent as empty
    // text.
    Platform::OutputDebugText(NarrowString(text));
}

std::string ToUpper(const std::string& text)
{
    std::string result = text;
    for (char& c : result)
        c = char(AsciiUpper(static_cast<unsigned char>(c)));
    return result;
}

// Each unit maps to exactly one unit, so ToUpperWide never changes the length. A unit that matches
// no range below, such as ß, comes back unchanged.
char16_t ToUpperWideChar(char16_t unit)
{
    uint32_t c = unit;
    if (c < 0x80)
        return char16_t(AsciiUpper(static_cast<unsigned char>(c)));
    // Latin-1: à..þ but ÷; ÿ pairs with Ÿ in Latin Extended-A.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return char16_t(c - 0x20);
    if (c == 0xFF)
        return 0x178;
    // Latin Extended-A: upper case at the even code, lower at the odd one...
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) {
        if (c == 0x131) // dotless i has no pair of its own here
            return 0x49;
        // For example 0x101 becomes 0x100, while 0x100 is already upper case and stays.
        return char16_t(c & 1 ? c - 1 : c);
    }
    // ...and the other way round in 0x139..0x148 and 0x179..0x17E.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return char16_t(c & 1 ? c : c - 1);
    // Greek: α..ω (final ς is σ).
    if (c == 0x3C2)
        return 0x3A3;
    // The final sigma has to be taken out before this: 0x3C2 - 0x20 would give 0x3A2, which is no
    // letter.
    if (c >= 0x3B1 && c <= 0x3CB)
        return char16_t(c - 0x20);
    // The accented capitals are not evenly spaced (0x387 is not one of them), so a table replaces
    // the fixed offset.
    if (c >= 0x3AC && c <= 0x3AF) { // ά έ ή ί
        static constexpr char16_t kTonos[] = {0x386, 0x388, 0x389, 0x38A};
        return kTonos[c - 0x3AC];
    }
    if (c == 0x3CC)
        return 0x38C;
    if (c == 0x3CD || c == 0x3CE)
        return char16_t(c - 0x3F);
    // Cyrillic: а..я and ѐ..џ.
    if (c >= 0x430 && c <= 0x44F)
        return char16_t(c - 0x20);
    if (c >= 0x450 && c <= 0x45F)
        return char16_t(c - 0x50);
    return unit;
}

std::u16string ToUpperWide(const std::u16string& text)
{
    std::u16string result = text;
    for (char16_t& c : result)
        c = ToUpperWideChar(c);
    return result;
}

std::u16string WidenString(const std::string& text)
{
    std::u16string result(text.size(), u'\0');
    // Going through unsigned char keeps bytes above 0x7F positive: 0xE9 becomes 0x00E9 and not
    // 0xFFE9 where char is signed.
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = char16_t(static_cast<unsigned char>(text[i]));
    return result;
}

std::string NarrowString(const std::u16string& text)
{
    std::string result;
    result.reserve(text.size());
    for (char16_t c : text) {
        // Tested before the range check, so units after the first zero cannot void the result.
        if (c == 0)
            break;
        if (c > 0xFF)
            return {};
        result.push_back(char(c));
    }
    return result;
}

std::u16string WideFromText(const std::u16string& text)
{
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(static_cast<unsigned char>(text[begin])))
        ++begin;
    // Stopping at begin makes text of nothing but spaces come out as "".
    while (end > begin && IsSpace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

std::u16string CommaSeparate(int32_t number)
{
    if (number < 0)
        return {};
    // The loop below runs only while digits remain and would give no text for 0.
    if (number == 0)
        return u"0";
    std::u16string reversed;
    // Digits come out lowest first, with a comma before every third one after the first: 1234567
    // builds "765,432,1", which is then reversed.
    for (int position = 0; number > 0; ++position, number /= 10) {
        if (position > 0 && position % 3 == 0)
            reversed.push_back(u',');
        reversed.push_back(char16_t(u'0' + number % 10));
    }
    return std::u16string(reversed.rbegin(), reversed.rend());
}

std::u16string DecodeXmlEntities(const std::u16string& text)
{
    struct Entity
    {
        std::u16string_view mName;
        char16_t mValue;
    };
    static constexpr Entity kEntities[] = {
        {u"lt", u'<'},    {u"amp", u'&'},  {u"gt", u'>'},  {u"quot", u'"'},
        {u"apos", u'\''}, {u"nbsp", u' '}, {u"cr", u'\n'},
    };

    const size_t firstAmpersand = text.find(u'&');
    if (firstAmpersand == std::u16string::npos)
        return text;
    std::u16string result(text, 0, firstAmpersand);
    // An entity shrinks to one unit, so the result never outgrows the input's size.
    result.reserve(text.size());
    // Each search for a ';' either consumes what it passed over (the entity up to that ';') or
    // finds none, and then no later '&' has one either: the rest is copied as it is. So every
    // character is looked at a bounded number of times.
    for (size_t i = firstAmpersand; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'&') {
            result.push_back(c);
            continue;
        }
        const size_t semicolon = text.find(u';', i + 1);
        if (semicolon == std::u16string::npos) {
            result.append(text, i, std::u16string::npos);
            break;
        }
        std::u16string_view name(text.data() + i + 1, semicolon - i - 1);
        // Kept when no name matches; the comparison is exact, so "&LT;" ends up here too.
        char16_t decoded = u'&';
        for (const Entity& entity : kEntities) {
            if (entity.mName == name) {
                decoded = entity.mValue;
                break;
            }
        }
        result.push_back(decoded);
        // Continuing after the ';' means decoded text is not decoded again: "&amp;lt;" gives
        // "&lt;".
        i = semicolon;
    }
    return result;
}

int FindNoCase(const char* text, const char* pattern)
{
    // Empty text never matches, not even an empty pattern, which in other text is found at 0.
    if (!text || !pattern || *text == 0)
        return -1;
    for (size_t start = 0; text[start] != 0; ++start) {
        size_t i = 0;
        while (pattern[i] != 0 && text[start + i] != 0 &&
               AsciiLower(static_cast<unsigned char>(text[start + i])) ==
                   AsciiLower(static_cast<unsigned char>(pattern[i])))
            ++i;
        // Checked before the end of the text, so a match that finishes exactly there still counts.
        if (pattern[i] == 0)
            return int(start);
        if (text[start + i] == 0)
            return -1; // the rest of the text is shorter than the pattern
    }
    return -1;
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // Folding to lower case also places '_' (0x5F) before the letters; upper case would put it
        // after them.
        unsigned char ca = AsciiLower(static_cast<unsigned char>(a[i]));
        unsigned char cb = AsciiLower(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    // With a common prefix the shorter string comes first. Strings differing only in case are not
    // less either way, so a map treats them as the same key.
    return a.size() < b.size();
}

bool ParseInt(const std::string& text, int32_t* value)
{
    return ParseIntText(text, value);
}

bool ParseIntWide(const std::u16string& text, int32_t* value)
{
    return ParseIntText(text, value);
}

bool ParseDoubleWide(const std::u16string& text, double* value)
{
    *value = 0;
    if (text.empty())
        return false;

    double result = 0;
    double factor = 0.1;
    bool negative = false;
    bool fraction = false;
    size_t i = 0;
    if (text[0] == u'-') {
        negative = true;
        i = 1;
    }
    for (; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            if (fraction) {
                // For "2.75" the fraction adds 7 * 0.1 and then 5 * 0.01 to the 2.
                result += (c - u'0') * factor;
                factor /= 10;
            } else {
                result = result * 10 + (c - u'0');
            }
        } else if (c == u'.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    *value = negative ? -result : result;
    return true;
}

bool HexToInt(const std::string& text, uint32_t* value)
{
    *value = 0;
    size_t count = text.size();
    // Eight digits fill 32 bits, with the first shifted by 28; a ninth would need a shift of 32,
    // which is undefined.
    if (count > 8)
        return false;
    // Each digit goes straight to its final place, counted from the full length: "1F" gives 16 +
    // 15 = 31, and the failing "1G" leaves 16.
    for (size_t i = 0; i < count; ++i) {
        int digit = HexDigit(static_cast<unsigned char>(text[i]));
        if (digit < 0)
            return false;
        *value |= uint32_t(digit) << (4 * (count - 1 - i));
    }
    return true;
}

bool HexToInt(const std::string& text, int32_t* value)
{
    uint32_t bits = 0;
    bool ok = HexToInt(text, &bits);
    *value = static_cast<int32_t>(bits);
    return ok;
}

} // namespace Kesto
