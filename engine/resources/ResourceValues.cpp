/*
 * Turns attribute text into numbers, number lists and tags, accepting malformed input instead of
 * raising errors. The two number readers scan once from the left and stop at the first character
 * they cannot use, so trailing text is ignored. A list is cut at its commas and each piece goes
 * through the decimal reader. No state is kept between calls.
 */
#include "engine/resources/ResourceValues.h"

#include <climits>

namespace Kesto::ResourceValues {
namespace {

bool IsSpace(char16_t c)
{
    return c == u' ' || (c >= 9 && c <= 13);
}

} // namespace

int ReadDecimal(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Stops one above INT_MAX so that "-2147483648" still comes out exact; the same digits
        // without the sign are lowered to 2147483647 at the end. Clamping after each digit also
        // keeps the next multiplication by 10 well inside 64 bits.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    if (negative)
        return int(-value);
    return value > INT_MAX ? INT_MAX : int(value);
}

bool ReadHex(const std::u16string& text, uint32_t* value)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X'))
        i += 2;
    uint64_t result = 0;
    bool any = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0)
            break;
        any = true;
        result = result * 16 + uint64_t(digit);
        if (result > 0xFFFFFFFFu)
            result = 0xFFFFFFFFu;
    }
    // Without a digit, as in "0x" alone, *value is left untouched, so a default the caller put
    // there survives.
    if (any)
        *value = uint32_t(result);
    return any;
}

std::vector<int> ReadIntList(const std::u16string& text, size_t maxEntries)
{
    std::vector<int> values;
    size_t start = 0;
    while (values.size() < maxEntries) {
        const size_t comma = text.find(u',', start);
        values.push_back(ReadDecimal(
            text.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start)));
        if (comma == std::u16string::npos)
            break;
        // An empty piece still counts: "1,,3" gives 1, 0, 3 and "5," gives 5, 0.
        start = comma + 1;
    }
    return values;
}

std::vector<std::string> SplitTags(const std::string& text)
{
    std::vector<std::string> tags;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find_first_of(", \r\n\t", start);
        const size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start)
            tags.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return tags;
}

} // namespace Kesto::ResourceValues
