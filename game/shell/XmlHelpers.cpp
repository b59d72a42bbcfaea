/*
 * Loads XML documents through pugixml and reads typed values from their attributes. Loading first
 * decodes the bytes to well-formed UTF-8 and accepts only documents with one root element. The
 * getters look the attribute up, convert its text to narrow or wide characters and parse it with
 * the number readers here; when the attribute is missing they return false and leave the output
 * alone. Inside a strict scope the integer and float getters also refuse text that does not begin
 * with a fitting number.
 */
#include "game/shell/XmlHelpers.h"

#include "game/shell/XmlFileReader.h"
#include "game/shell/XmlStrictNumbers.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Writes one code point in the shortest form: the lead byte carries the length and the top bits,
// each further byte six more bits. U+00E9 becomes C3 A9, from 0xC0 | 3 and 0x80 | 0x29.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Decodes one character of UTF-8 at text[pos], advancing pos. A malformed sequence yields one
// U+FFFD for its longest valid prefix (at least one byte), so decoding always moves on and never
// reads past the end.
char32_t NextUtf8(std::string_view text, size_t& pos)
{
    // The caller must ensure that pos is below text.size(). This byte is consumed whatever it
    // holds, which is what guarantees progress.
    const auto lead = uint8_t(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    int extra;
    char32_t c;
    // The second byte's range also excludes overlong forms, surrogates and values past U+10FFFF.
    uint8_t secondLow = 0x80;
    uint8_t secondHigh = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of values below 0x80.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        c = lead & 0x0F;
        if (lead == 0xE0) {
            // E0 9F BF would spell U+07FF, which fits in two bytes.
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            // ED A0 80 would spell U+D800, the first surrogate.
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        c = lead & 0x07;
        if (lead == 0xF0) {
            // F0 8F BF BF would spell U+FFFF, which fits in three bytes.
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            // F4 90 80 80 would spell U+110000, one past the last code point.
            secondHigh = 0x8F;
        }
    } else {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size()) {
            return kReplacement;
        }
        const auto next = uint8_t(text[pos]);
        const uint8_t low = i == 0 ? secondLow : 0x80;
        const uint8_t high = i == 0 ? secondHigh : 0xBF;
        // The offending byte is not consumed, so the next call decodes it afresh: C3 41 yields
        // U+FFFD and then "A".
        if (next < low || next > high) {
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
        ++pos;
    }
    return c;
}

// UTF-16 units of a byte range (whole units only) up to the first zero unit, as UTF-8.
std::string Utf16ToUtf8(const uint8_t* bytes, size_t size, bool bigEndian)
{
    std::string out;
    out.reserve(size / 2 + size / 4);
    const size_t units = size / 2;
    auto unitAt = [&](size_t i) -> char16_t {
        const uint8_t a = bytes[2 * i];
        const uint8_t b = bytes[2 * i + 1];
        return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    };
    for (size_t i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (unit == 0) {
            break;
        }
        // A high surrogate followed by a low one makes a single character: D83D DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = U+1F600. The extra increment skips the low half.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char16_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner has no valid UTF-8 form and is replaced.
        AppendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : char32_t(unit));
    }
    return out;
}

// UTF-8 bytes up to the first zero byte, with malformed sequences replaced.
std::string CleanUtf8(const uint8_t* bytes, size_t size)
{
    // An empty input may come with a null pointer, which must not reach memchr.
    if (size == 0) {
        return std::string();
    }
    const auto* chars = reinterpret_cast<const char*>(bytes);
    const void* zero = std::memchr(chars, 0, size);
    const std::string_view text(chars, zero ? size_t(static_cast<const char*>(zero) - chars) : size);
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        AppendUtf8(out, NextUtf8(text, pos));
    }
    return out;
}

// A null element or name gives an empty attribute, so the getters need just one test for "not
// there".
XmlAttribute FindAttribute(XmlNode element, const char* name)
{
    if (!element || name == nullptr) {
        return XmlAttribute();
    }
    return element.attribute(name);
}

// The attribute's narrow text cut to at most maxChars characters.
std::optional<std::string> NarrowAttribute(XmlNode element, const char* name, size_t maxChars)
{
    const XmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) {
        return std::nullopt;
    }
    std::string text = XmlUtf8ToNarrow(attribute.value());
    // Narrow text has one byte per character, so the cut cannot split a character.
    if (text.size() > maxChars) {
        text.resize(maxChars);
    }
    return text;
}

// Reads a decimal number the way the runtime's scanf reads "%d": leading white space, an optional
// sign, at least one digit. Digits beyond 32 bits wrap.
bool ScanInt(std::string_view text, size_t& pos, int& value)
{
    // The range from tab to carriage return also covers line feed, vertical tab and form feed. pos
    // moves past the white space even when no number follows.
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    uint32_t magnitude = 0;
    const size_t digitsStart = p;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        // Unsigned arithmetic makes the wrap well defined: "4294967297" reads as 1.
        magnitude = magnitude * 10u + uint32_t(text[p] - '0');
        ++p;
    }
    if (p == digitsStart) {
        return false;
    }
    pos = p;
    // Negating as unsigned also handles the lowest value, "-2147483648", which has no positive int
    // counterpart.
    value = int(negative ? 0u - magnitude : magnitude);
    return true;
}

// Reads a decimal number the way the runtime's scanf reads "%f": leading white space, an
// optional sign, digits with an optional point and exponent, or inf/nan.
bool ScanFloat(std::string_view text, size_t& pos, float& value)
{
    while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) {
        ++pos;
    }
    size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        negative = text[p] == '-';
        ++p;
    }
    // std::from_chars accepts a '-' of its own, so without this test "--5" and "+-5" would pass as
    // numbers.
    if (p < text.size() && (text[p] == '-' || text[p] == '+')) {
        return false;
    }
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data() + p, text.data() + text.size(), parsed);
    if (end == text.data() + p) {
        return false;
    }
    // std::from_chars leaves parsed unchanged in this case, so the sign of the exponent decides:
    // "1e999" becomes infinity and "1e-999" becomes zero.
    if (error == std::errc::result_out_of_range) {
        // Too large a magnitude reads as infinity, too small (a negative exponent) as zero.
        const std::string_view number(text.data() + p, size_t(end - (text.data() + p)));
        const size_t exponent = number.find_first_of("eE");
        const bool tiny =
            exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-';
        parsed = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    float result;
    // The double is checked before it is narrowed, since a value outside float's range must not
    // simply be cast: "1e39" fits a double but becomes infinity here.
    if (std::isnan(parsed)) {
        result = std::numeric_limits<float>::quiet_NaN();
    } else if (std::fabs(parsed) > double(std::numeric_limits<float>::max())) {
        result = std::numeric_limits<float>::infinity();
    } else {
        result = float(parsed);
    }
    // The sign is applied last, so it also reaches infinity and zero.
    value = negative ? -result : result;
    pos = size_t(end - text.data());
    return true;
}

// Folds only the letters A to Z, independent of any locale; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = char(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = char(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace

// --- Text rules ----------------------------------------------------------------------------------

std::string XmlUtf8ToNarrow(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextUtf8(utf8, pos);
        // Code points up to U+00FF keep their value as one byte; anything above, including U+FFFD
        // from malformed input, becomes '?'.
        out.push_back(c <= 0xFF ? char(c) : '?');
    }
    return out;
}

std::u16string XmlUtf8ToWide(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t c = NextUtf8(utf8, pos);
        // Characters past U+FFFF need two units: U+1F600 less 0x10000 is 0xF600, giving D83D and
        // DE00. NextUtf8 does not return surrogates, so any other value fits one unit as it is.
        if (c >= 0x10000) {
            out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

// Reads leading digits only, with '-' allowed as the very first character: "-12abc" gives -12,
// while " 5" and "+5" give 0. The digit count lets a caller tell such a 0 from a written "0".
// Values beyond 32 bits wrap.
int XmlParseDecimal(std::string_view text, int* digitCount)
{
    size_t pos = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) {
        pos = 1;
    }
    uint32_t value = 0;
    int digits = 0;
    for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10u + uint32_t(text[pos] - '0');
        ++digits;
    }
    if (digitCount) {
        *digitCount = digits;
    }
    return int(negative ? 0u - value : value);
}

float XmlParseFloat(std::string_view text)
{
    // The sign is taken from the whole text because the integer part can lose it: in "-0.5" that
    // part reads as plain 0.
    const bool negative = !text.empty() && text[0] == '-';
    // Only the point splits the text; exponents are not understood, so "1e5" reads as 1.
    const size_t point = text.find('.');
    const std::string_view whole = point == std::string_view::npos ? text : text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);

    // Up to nine digits a part, the sum is formed in single precision from the two 32-bit parts.
    // Longer parts (which would overflow 32 bits) are accumulated in double precision instead.
    auto digitsOf = [](std::string_view part) {
        size_t i = !part.empty() && part[0] == '-' ? 1 : 0;
        size_t n = 0;
        while (i + n < part.size() && part[i + n] >= '0' && part[i + n] <= '9') {
            ++n;
        }
        return std::pair<size_t, size_t>(i, n);
    };
    const auto [wholeStart, wholeDigits] = digitsOf(whole);
    const auto [fractionStart, fractionDigits] = digitsOf(fraction);
    const bool fractionNegative = !fraction.empty() && fraction[0] == '-';

    // Nine digits are at most 999999999, which fits an int, so neither part can wrap here.
    if (wholeDigits <= 9 && fractionDigits <= 9) {
        const int wholeValue = XmlParseDecimal(whole);
        int digits = 0;
        const int fractionValue = XmlParseDecimal(fraction, &digits);
        // Counting the digits keeps leading zeros of the fraction: "1.05" is 1 + 5 / 100. Without
        // a fraction the power stays 1 and the division is harmless.
        float power = 1.0f;
        for (int i = 0; i < digits; ++i) {
            power *= 10.0f;
        }
        // The fraction takes the sign of the whole: "-2.25" is -2 + (-25 / 100).
        const float fractionPart = float(negative ? -fractionValue : fractionValue) / power;
        return float(wholeValue) + fractionPart;
    }

    auto accumulate = [](std::string_view part, size_t start, size_t count) {
        double value = 0.0;
        for (size_t i = 0; i < count; ++i) {
            value = value * 10.0 + double(part[start + i] - '0');
        }
        return value;
    };
    // "1234567890.5" comes this way because its first part has ten digits. The signs are handled
    // separately since accumulate sees digits only.
    double wholeValue = accumulate(whole, wholeStart, wholeDigits);
    if (negative) {
        wholeValue = -wholeValue;
    }
    double fractionValue = accumulate(fraction, fractionStart, fractionDigits);
    if (fractionNegative) {
        fractionValue = -fractionValue;
    }
    if (negative) {
        fractionValue = -fractionValue;
    }
    const double result = wholeValue + fractionValue / std::pow(10.0, double(fractionDigits));
    // Results beyond float's range become infinity of the same sign, which HasLeadingDecimal then
    // refuses in strict reading.
    if (std::fabs(result) > double(std::numeric_limits<float>::max())) {
        return result < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return float(result);
}

// --- Documents -----------------------------------------------------------------------------------

std::unique_ptr<XmlDocument> XmlCreateDocument()
{
    return std::make_unique<XmlDocument>();
}

// The byte order mark picks the decoder, and without one the bytes are taken as UTF-8. Both
// decoders stop at the first zero character, so text after it is dropped.
std::string XmlDecodeText(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The first two bytes are enough to recognise the UTF-8 mark, and the third is skipped
    // unchecked. With a size of 2 nothing is left to decode.
    if (size >= 2 && bytes[0] == 0xEF && bytes[1] == 0xBB) {
        const size_t skip = size < 3 ? size : 3;
        return CleanUtf8(bytes + skip, size - skip);
    }
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        return Utf16ToUtf8(bytes + 2, size - 2, false);
    }
    if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
        return Utf16ToUtf8(bytes + 2, size - 2, true);
    }
    return CleanUtf8(bytes, size);
}

bool XmlLoadBuffer(const void* data, size_t size, XmlDocument& document)
{
    const std::string text = XmlDecodeText(data, size);
    pugi::xml_parse_result result;
    try {
        // The encoding is stated because the text is already UTF-8 here, so an encoding named in
        // the XML declaration must not matter. pugixml copies the buffer, so text may go away
        // afterwards.
        result = document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
    } catch (const std::exception&) {
        // Each failure after decoding resets the document, so the caller is not left with a
        // partial tree.
        document.reset();
        return false;
    }
    if (!result) {
        document.reset();
        return false;
    }
    // A document has exactly one root element.
    int roots = 0;
    // pugixml itself accepts "<a/><b/>", so the root elements are counted here. Other kinds of
    // child do not count.
    for (XmlNode child : document.children()) {
        if (child.type() == pugi::node_element) {
            ++roots;
        }
    }
    if (roots != 1) {
        document.reset();
        return false;
    }
    return true;
}

bool XmlLoadFile(const std::string& fileName, XmlDocument& document)
{
    std::vector<uint8_t> bytes;
    // An unreadable file returns before the document is touched, while a file that fails to parse
    // leaves it empty.
    if (!XmlReadWholeFile(fileName, bytes)) {
        return false;
    }
    return XmlLoadBuffer(bytes.data(), bytes.size(), document);
}

std::unique_ptr<XmlDocument> XmlOpen(const std::string& fileName)
{
    std::unique_ptr<XmlDocument> document = XmlCreateDocument();
    // An unreadable file and a malformed one both give null; callers cannot tell them apart.
    if (!XmlLoadFile(fileName, *document)) {
        return nullptr;
    }
    return document;
}

// --- Selection -----------------------------------------------------------------------------------

bool XmlForEachNode(XmlNode node, const char* xpath, const std::function<bool(XmlNode)>& callback)
{
    if (!node || xpath == nullptr) {
        return false;
    }
    pugi::xpath_node_set nodes;
    try {
        // pugixml reports a malformed expression by throwing, which becomes a false result here.
        nodes = node.select_nodes(xpath);
    } catch (const std::exception&) {
        return false;
    }
    // A node set need not come in document order, so it is sorted before the callbacks depend on
    // it.
    nodes.sort();
    for (const pugi::xpath_node& selected : nodes) {
        // Attribute selections hand over their parent element's node; loaders select elements.
        const XmlNode target = selected.node() ? selected.node() : selected.parent();
        if (!callback(target)) {
            break;
        }
    }
    return true;
}

bool XmlForEachNode(XmlNode node, const char* xpath, XmlNodeCallback callback, void* context1, void* context2)
{
    if (callback == nullptr) {
        return false;
    }
    return XmlForEachNode(node, xpath,
                          [&](XmlNode selected) { return callback(selected, context1, context2); });
}

XmlNode XmlSelectNode(XmlNode node, const char* xpath)
{
    if (!node || xpath == nullptr) {
        return XmlNode();
    }
    try {
        // Gives the first match in document order, or an empty node. An expression that selects an
        // attribute also gives an empty node here, unlike XmlForEachNode, which passes its parent
        // element.
        return node.select_node(xpath).node();
    } catch (const std::exception&) {
        return XmlNode();
    }
}

XmlNode XmlInsertChild(XmlNode parent, const char* tagName, XmlNode referenceChild)
{
    if (!parent || tagName == nullptr || *tagName == '\0') {
        return XmlNode();
    }
    if (referenceChild) {
        // The new element goes before the reference, which must be a child of this parent;
        // otherwise pugixml inserts nothing and returns an empty node.
        return parent.insert_child_before(tagName, referenceChild);
    }
    return parent.append_child(tagName);
}

// --- Attribute getters ---------------------------------------------------------------------------

bool XmlGetAttr(XmlNode element, const char* name, char* buffer, size_t bufferSize)
{
    const XmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) {
        return false;
    }
    // Without a buffer the call serves as a test that the attribute exists.
    if (buffer == nullptr || bufferSize == 0) {
        return true;
    }
    const std::string text = XmlUtf8ToNarrow(attribute.value());
    // Longer text is cut to leave room for the terminator: a buffer of 4 takes three characters.
    const size_t length = text.size() < bufferSize - 1 ? text.size() : bufferSize - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return true;
}

bool XmlGetAttrWide(XmlNode element, const char* name, char16_t* buffer, size_t capacity)
{
    const XmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) {
        return false;
    }
    const std::u16string text = XmlUtf8ToWide(attribute.value());
    // Text that does not fit with its terminator is not cut: the buffer stays as it was, yet the
    // result is true. With a capacity of 4, three units are copied and four are not.
    if (buffer != nullptr && text.size() < capacity) {
        std::memcpy(buffer, text.data(), text.size() * sizeof(char16_t));
        buffer[text.size()] = u'\0';
    }
    return true;
}

bool XmlGetAttrWide(XmlNode element, const char* name, std::u16string& value, size_t capacity)
{
    const XmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) {
        return false;
    }
    std::u16string text = XmlUtf8ToWide(attribute.value());
    // Keeps the buffer form's limit, counting a terminator although the string needs none. Text
    // that is too long leaves value unchanged and still returns true.
    if (text.size() < capacity) {
        value = std::move(text);
    }
    return true;
}

namespace {

// The strict forms (see XmlStrictNumbers): the text begins with a number, which is what the
// lenient reading takes; a tail after it ("84 ", "84.0" for an integer, "187 dollars") is left
// unread as that reading leaves it.
// An optional '-' as the very first character, then at least one digit; the magnitude of those
// digits is at most the limit of its sign.
bool HasLeadingInteger(std::string_view text, uint64_t positiveLimit, uint64_t negativeLimit)
{
    const bool negative = !text.empty() && text[0] == '-';
    const uint64_t limit = negative ? negativeLimit : positiveLimit;
    size_t i = negative ? 1 : 0;
    const size_t digitsStart = i;
    uint64_t magnitude = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + uint64_t(text[i] - '0');
        // Checked after each digit, so magnitude stays near the limit and cannot overflow 64 bits
        // however long the text is.
        if (magnitude > limit)
            return false;
    }
    // A lone "-" or an empty text has no digit and fails.
    return i > digitsStart;
}

// An optional '-' as the very first character, then digits with an optional point and fraction
// digits, at least one digit in all ("5", "5.", ".5", "-.5"); the value the decimal grammar reads
// from the whole text is finite.
bool HasLeadingDecimal(std::string_view text)
{
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    bool digit = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        digit = true;
    // Without a digit before the point, one must follow it: ".5" passes and "." does not.
    if (!digit && i + 1 < text.size() && text[i] == '.')
        digit = text[i + 1] >= '0' && text[i + 1] <= '9';
    return digit && std::isfinite(XmlParseFloat(text));
}

// Inside a strict scope: whether the attribute's text passes the test; a text that does not is
// reported.
template <typename Test>
bool PassesStrictReading(XmlNode element, const char* name, const std::string& text, const char* what,
                         Test test)
{
    // Outside a strict scope the test is not run and any text passes.
    if (!XmlStrictNumbers::Active() || test(std::string_view(text)))
        return true;
    XmlStrictNumbers::Report(element, XmlDescribeAttribute(element, name) + " does not begin with " + what);
    return false;
}

} // namespace

bool XmlGetAttrInt(XmlNode element, const char* name, unsigned int& value)
{
    // The strict check and the parser both see the text after the cut to 127 characters, so they
    // judge the same digits.
    const std::optional<std::string> text = NarrowAttribute(element, name, 127);
    if (!text) {
        return false;
    }
    // Strictly, unsigned reads keep their wrap of a leading '-' (-1 reads 0xFFFFFFFF) yet stay in
    // 32 bits.
    if (!PassesStrictReading(element, name, *text, "a whole number of 32 bits", [](std::string_view t) {
            return HasLeadingInteger(t, 0xFFFFFFFFull, 0x80000000ull);
        })) {
        return false;
    }
    value = unsigned(XmlParseDecimal(*text));
    return true;
}

bool XmlGetAttrIntSigned(XmlNode element, const char* name, int& value)
{
    const std::optional<std::string> text = NarrowAttribute(element, name, 127);
    if (!text) {
        return false;
    }
    if (!PassesStrictReading(element, name, *text, "a whole number of 32 bits", [](std::string_view t) {
            // "-2147483648" passes and "2147483648" is refused, although XmlGetAttrInt would take
            // it.
            return HasLeadingInteger(t, 0x7FFFFFFFull, 0x80000000ull);
        })) {
        return false;
    }
    value = XmlParseDecimal(*text);
    return true;
}

bool XmlGetAttrIntA(XmlNode element, const char* name, unsigned int& value)
{
    return XmlGetAttrInt(element, name, value);
}

bool XmlGetAttrFloat(XmlNode element, const char* name, float& value)
{
    const std::optional<std::string> text = NarrowAttribute(element, name, 127);
    if (!text) {
        return false;
    }
    // A refused text returns false before value is written, just as a missing attribute does.
    if (!PassesStrictReading(element, name, *text, "a finite decimal number", HasLeadingDecimal)) {
        return false;
    }
    value = XmlParseFloat(*text);
    return true;
}

bool XmlGetAttrFloatA(XmlNode element, const char* name, float& value)
{
    return XmlGetAttrFloat(element, name, value);
}

bool XmlGetAttrBool(XmlNode element, const char* name, bool& value)
{
    const XmlAttribute attribute = FindAttribute(element, name);
    if (!attribute) {
        return false;
    }
    // Compared unit by unit until either text ends, so any prefix of "true", and any text that
    // begins with it, is true.
    const std::u16string text = XmlUtf8ToWide(attribute.value());
    const std::u16string_view trueText = u"true";
    // Empty text has nothing to compare and so counts as true. The comparison respects case:
    // "True" fails on its first letter and, being a word, ends up false.
    bool equal = true;
    for (size_t i = 0; i < text.size() && i < trueText.size(); ++i) {
        if (text[i] != trueText[i]) {
            equal = false;
            break;
        }
    }
    if (equal) {
        value = true;
        return true;
    }
    // Otherwise the text is read as an integer, true when it is not 0. A word ("false", "no")
    // reads 0: a strict reading takes it as such and checks only a text written as a number.
    const char16_t first = text.empty() ? u'\0' : text[0];
    const bool word = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z');
    // Stays 0 when the integer read is refused, so the result is then false while the call still
    // reports the attribute as present.
    unsigned int number = 0;
    if (!word)
        XmlGetAttrInt(element, name, number);
    value = number != 0;
    return true;
}

bool XmlGetAttrBoolA(XmlNode element, const char* name, bool& value)
{
    // Only numbers count in this form: outside a strict scope "true" has no leading digits, reads
    // as 0 and gives false.
    unsigned int number = 0;
    if (!XmlGetAttrIntA(element, name, number)) {
        return false;
    }
    value = number != 0;
    return true;
}

bool XmlGetAttrStringA(XmlNode element, const char* name, std::string& value)
{
    // The text is cut to 4095 characters, which also bounds what the color, point and flag getters
    // see.
    std::optional<std::string> text = NarrowAttribute(element, name, 4095);
    if (!text) {
        return false;
    }
    value = std::move(*text);
    return true;
}

bool XmlGetAttrColor(XmlNode element, const char* name, Kesto::ColorRgba& value)
{
    std::string text;
    if (!XmlGetAttrStringA(element, name, text)) {
        return false;
    }
    // All three numbers are read before value is written, so a bad text such as "255;128" leaves
    // it alone. "255;128;0" gives those channels with alpha 255. White space may stand before a
    // number but not before a ';', and text after the third number is ignored.
    int channels[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ';') {
                return false;
            }
            ++pos;
        }
        if (!ScanInt(text, pos, channels[i])) {
            return false;
        }
    }
    value = Kesto::ColorRgba(channels[0], channels[1], channels[2], 255);
    return true;
}

bool XmlGetAttrPoint(XmlNode element, const char* name, Kesto::KestoVector2& value)
{
    std::string text;
    if (!XmlGetAttrStringA(element, name, text)) {
        return false;
    }
    // Same pattern as the color: "10.5;-3" gives (10.5, -3), and a missing or malformed half
    // leaves value unchanged.
    float coordinates[2];
    size_t pos = 0;
    for (int i = 0; i < 2; ++i) {
        if (i > 0) {
            if (pos >= text.size() || text[pos] != ';') {
                return false;
            }
            ++pos;
        }
        if (!ScanFloat(text, pos, coordinates[i])) {
            return false;
        }
    }
    value = Kesto::KestoVector2(coordinates[0], coordinates[1]);
    return true;
}

bool XmlGetAttrFlags(XmlNode element, const char* name, const XmlFlagName* table, size_t tableSize,
                     uint32_t& value)
{
    std::string text;
    if (!XmlGetAttrStringA(element, name, text)) {
        return false;
    }
    uint32_t bits = 0;
    size_t start = 0;
    // The last word sets start to one past the size, which ends the loop. In "a,b" the words begin
    // at 0 and 2, and the next start is 4.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            comma = text.size();
        }
        const std::string_view word(text.data() + start, comma - start);
        for (size_t i = 0; i < tableSize; ++i) {
            // Words are compared whole and without trimming, so in "a, b" the second word is " b"
            // and does not match "b". Words not in the table are ignored.
            if (table[i].name != nullptr && EqualsIgnoringCase(word, table[i].name)) {
                bits |= table[i].bits;
                break;
            }
        }
        start = comma + 1;
    }
    // Replaces the old flags instead of adding to them; a text without known words gives 0.
    value = bits;
    return true;
}
