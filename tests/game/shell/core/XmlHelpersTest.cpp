/*
 * Exercises the XML helpers from raw bytes to typed values: decoding and parsing buffers, reading
 * attributes as numbers, booleans, colours, points, flags and text, walking and inserting nodes,
 * and loading from disk. Most tests are tables of input text and expected result, and many rows go
 * through a one-attribute element built in memory. The return value of a reader and the variable
 * it fills are checked separately, because a reader can report an attribute as present and still
 * store zero, store cut text or store nothing.
 */
#include "game/shell/XmlHelpers.h"

#include "game/shell/XmlStrictNumbers.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A document that exercises markup, entities, non-ASCII and an astral character.
const std::u16string kDocumentText =
    u"<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n"
    u"<root><loc id=\"caf\u00e9\" text=\"Gr\u00fc\u00dfe &amp; \u20ac \U0001F375\"/><loc id=\"b\"/></root>";

// Encodes UTF-16 text as UTF-8 bytes, after a byte-order mark if asked. Surrogates must come in
// pairs, because a high one takes the next unit as its low half without checking it.
std::vector<uint8_t> Utf8Bytes(const std::u16string& text, bool bom)
{
    std::vector<uint8_t> out;
    if (bom) {
        out = {0xEF, 0xBB, 0xBF};
    }
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            // Joins a surrogate pair and steps over its low half, so the loop does not encode that
            // half again. D83C DF75 gives 0x10000 + 0xF000 + 0x375 = 0x1F375.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out.push_back(uint8_t(c));
        } else if (c < 0x800) {
            // Two bytes carry 5 + 6 bits: U+00E9 becomes C3 A9.
            out.push_back(uint8_t(0xC0 | (c >> 6)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
            out.push_back(uint8_t(0xE0 | (c >> 12)));
            out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        } else {
            // Four bytes carry 3 + 6 + 6 + 6 bits: U+1F375 becomes F0 9F 8D B5.
            out.push_back(uint8_t(0xF0 | (c >> 18)));
            out.push_back(uint8_t(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(uint8_t(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(uint8_t(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Writes a byte-order mark and then each unit in the chosen byte order. Surrogates need no special
// care, since each half is already a unit of its own.
std::vector<uint8_t> Utf16Bytes(const std::u16string& text, bool bigEndian)
{
    std::vector<uint8_t> out =
        bigEndian ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
    for (char16_t unit : text) {
        if (bigEndian) {
            // The cast keeps only the low eight bits, so 0x20AC gives 20 AC here and AC 20 in the
            // other branch.
            out.push_back(uint8_t(unit >> 8));
            out.push_back(uint8_t(unit));
        } else {
            out.push_back(uint8_t(unit));
            out.push_back(uint8_t(unit >> 8));
        }
    }
    return out;
}

// A failed parse is recorded together with its text but does not end the test, so the caller gets
// a document back either way.
XmlDocument ParseUtf8(const std::string& utf8)
{
    XmlDocument document;
    EXPECT_TRUE(XmlLoadBuffer(utf8.data(), utf8.size(), document)) << utf8;
    return document;
}

// One element whose attribute "v" holds the given text.
struct OneAttribute
{
    // The element is a node of this document and is usable only while the document lives, which is
    // why the two are kept together.
    XmlDocument document;
    XmlNode element;

    explicit OneAttribute(const std::string& value)
    {
        element = document.append_child("e");
        // Setting the value directly bypasses the parser, so leading spaces, quotes and empty text
        // reach the readers unchanged and need no escaping.
        element.append_attribute("v") = value.c_str();
    }
};

} // namespace

TEST(XmlHelpers, OneDocumentReadsTheSameInEveryEncoding)
{
    // The text declares windows-1252, yet none of these buffers is in that encoding. All four must
    // still load alike, so the encoding has to come from the bytes themselves and not from the
    // declaration.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
    } encodings[] = {
        {"UTF-8", Utf8Bytes(kDocumentText, false)},
        {"UTF-8 with BOM", Utf8Bytes(kDocumentText, true)},
        {"UTF-16LE", Utf16Bytes(kDocumentText, false)},
        {"UTF-16BE", Utf16Bytes(kDocumentText, true)},
    };
    for (const auto& encoding : encodings) {
        SCOPED_TRACE(encoding.name);
        XmlDocument document;
        ASSERT_TRUE(XmlLoadBuffer(encoding.bytes.data(), encoding.bytes.size(), document));
        std::vector<std::u16string> texts;
        std::vector<std::string> ids;
        EXPECT_TRUE(XmlForEachNode(document.document_element(), "loc", [&](XmlNode node) {
            // Both variables start afresh for each node. The second loc has no text attribute, so
            // its "unset" in the expected list shows that nothing was written.
            std::string id = "unset";
            std::u16string text = u"unset";
            XmlGetAttrStringA(node, "id", id);
            XmlGetAttrWide(node, "text", text, 2048);
            ids.push_back(id);
            texts.push_back(text);
            return true;
        }));
        // The narrow reader gives U+00E9 as the single byte E9, while the wide one below keeps
        // UTF-16 units, including the surrogate pair, and sees the ampersand entity already
        // resolved.
        EXPECT_EQ(ids, (std::vector<std::string>{"caf\xe9", "b"}));
        EXPECT_EQ(texts, (std::vector<std::u16string>{u"Gr\u00fc\u00dfe & \u20ac \U0001F375", u"unset"}));
    }
}

TEST(XmlHelpers, DecodingStopsAtTheFirstZeroAndNeverOverruns)
{
    // The decoded text is UTF-8 whatever the input was, and EF BF BD (U+FFFD) stands for what
    // cannot be decoded. A sequence that is valid so far but cut short, such as E2 82, gives one
    // replacement; bytes that can belong to no valid sequence give one each, so ED A0 80 gives
    // three. The pair EF BB alone gives empty text, not a replacement.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        std::string expected;
    } cases[] = {
        {"empty", {}, ""},
        {"one byte", {'<'}, "<"},
        {"bom alone", {0xEF, 0xBB}, ""},
        {"bom lead and one byte", {0xEF, 0xBB, 0xBF}, ""},
        {"utf-8 zero ends the text", {'a', 0, 'b'}, "a"},
        {"utf-16le odd last byte dropped", {0xFF, 0xFE, 'a', 0, 'b'}, "a"},
        {"utf-16be odd last byte dropped", {0xFE, 0xFF, 0, 'a', 0}, "a"},
        {"utf-16le zero unit ends the text", {0xFF, 0xFE, 'a', 0, 0, 0, 'b', 0}, "a"},
        {"utf-16le lone high surrogate at end", {0xFF, 0xFE, 'a', 0, 0x00, 0xD8}, "a\xEF\xBF\xBD"},
        {"utf-16le lone low surrogate",
         {0xFF, 0xFE, 0x00, 0xDC, 'b', 0},
         "\xEF\xBF\xBD"
         "b"},
        {"utf-8 truncated sequence at end", {'a', 0xE2, 0x82}, "a\xEF\xBF\xBD"},
        {"utf-8 stray continuation",
         {0x80, 'a'},
         "\xEF\xBF\xBD"
         "a"},
        {"utf-8 overlong slash",
         {0xC0, 0xAF, 'a'},
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "a"},
        {"utf-8 encoded surrogate", {0xED, 0xA0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"utf-8 beyond U+10FFFF",
         {0xF4, 0x90, 0x80, 0x80},
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"latin-1 byte alone", {'x', 0xE9, 'y'}, "x\xEF\xBF\xBDy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copy into an exactly sized heap block so the sanitizer catches any read past it.
        std::vector<uint8_t> exact(c.bytes);
        exact.shrink_to_fit();
        // The empty row passes length zero, and data() of an empty vector may be null, so the
        // decoder must not read through the pointer in that case.
        EXPECT_EQ(XmlDecodeText(exact.data(), exact.size()), c.expected);
    }
}

TEST(XmlHelpers, MalformedDocumentsFailAndLeaveAnEmptyDocument)
{
    // Besides broken markup, two top-level elements and bare text are refused, so callers of a
    // successful load can count on a single root element.
    const char* cases[] = {"", "<root>", "<a/><b/>", "text only", "<root attr=x/>", "<a></b>"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        XmlDocument document;
        // The old child makes the second check meaningful: a failed load must clear what the
        // document held before, not just leave it alone.
        document.append_child("old");
        EXPECT_FALSE(XmlLoadBuffer(text, std::strlen(text), document));
        EXPECT_FALSE(document.first_child());
    }
}

TEST(XmlHelpers, OpenFailsForAMissingFile)
{
    // The two entry points report failure differently: XmlOpen returns an owning pointer, null on
    // failure, while XmlLoadFile fills the caller's document and returns false.
    EXPECT_EQ(XmlOpen("cfg\\no-such-file.xml"), nullptr);
    XmlDocument document;
    EXPECT_FALSE(XmlLoadFile("cfg\\no-such-file.xml", document));
}

// The accepted form is an optional minus, digits, and an optional point with digits. Reading stops
// at the first character that does not fit, so "1e3" gives 1 and "2.5.7" gives 2.5. A plus sign or
// a leading space fits nowhere, so the result is 0. "1.05" checks that a zero right after the
// point counts: the fraction is 5/100, not 5/10.
TEST(XmlHelpers, FloatGrammar)
{
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"12.5", 12.5f},
        {"-0.5", -0.5f},
        {"-1.5", -1.5f},
        {"3", 3.0f},
        {"1e3", 1.0f},
        {".5", 0.5f},
        {"-.25", -0.25f},
        {"+2", 0.0f},
        {"", 0.0f},
        {"abc", 0.0f},
        {"2.5.7", 2.5f},
        {" 4", 0.0f},
        {"7.", 7.0f},
        {"0.125", 0.125f},
        {"-0", 0.0f},
        {"1.05", 1.05f},
        {"100.001", 100.001f},
        // Parts longer than nine digits are read without overflowing.
        {"12345678901", 12345678901.0f},
        {"0.1234567890123", 0.1234567890123f},
        {"-98765432109.5", -98765432109.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        // No row expects -999, so a result of 0 for "abc" proves that 0 was stored and not that
        // the variable was skipped.
        float value = -999.0f;
        // True says only that the attribute exists. Text that is no number still returns true,
        // with 0 stored.
        EXPECT_TRUE(XmlGetAttrFloat(attribute.element, "v", value));
        // The comparison allows a few units in the last place, because whole and fractional parts
        // may round differently from the compiler's literal.
        EXPECT_FLOAT_EQ(value, c.expected);
    }
}

// Digits are read after an optional minus until the first other character, so "3.9" gives 3 and
// "--4" gives 0. Too many digits wrap instead of clamping: twenty nines leave 0x630FFFFF, the low
// 32 bits of the full number. Those bits are the same whether the sum wraps at 32 or at 64 bits.
TEST(XmlHelpers, IntegerRules)
{
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-15", -15},
        {"+3", 0},
        {"3.9", 3},
        {"12abc", 12},
        {"", 0},
        {"--4", 0},
        {" 5", 0},
        {"2147483647", 2147483647},
        // Ten digits wrap at 32 bits, so a colour written in decimal keeps its exact bits.
        {"4278190080", int(0xFF000000u)},
        {"4294967295", -1},
        {"99999999999999999999", int(uint32_t(7766279631452241919ull & 0xFFFFFFFFu))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        int value = -999;
        EXPECT_TRUE(XmlGetAttrIntSigned(attribute.element, "v", value));
        EXPECT_EQ(value, c.expected);
        unsigned int unsignedValue = 0;
        EXPECT_TRUE(XmlGetAttrInt(attribute.element, "v", unsignedValue));
        // Both readers must store the same bits. The signed expectation is converted modulo 2^32,
        // so -15 becomes 4294967281.
        EXPECT_EQ(unsignedValue, unsigned(c.expected));
    }
}

TEST(XmlHelpers, IntegerReadsOnlyTheFirst127Characters)
{
    // 127 zeros then a 5: the 5 is cut off.
    OneAttribute attribute(std::string(127, '0') + "5");
    // Starting from 9 tells the outcomes apart: 0 is the cut text, 5 the whole text, and 9 an
    // untouched variable.
    unsigned int value = 9;
    EXPECT_TRUE(XmlGetAttrInt(attribute.element, "v", value));
    EXPECT_EQ(value, 0u);
}

// The general reader takes text as true when it agrees with "true" over the shorter of the two
// lengths, which covers "t", "tr", "trueish" and even the empty string. Case matters, so "True"
// fails that comparison. Other text counts as true when its leading integer is not zero. The
// second column is the integer-only reader, for which "true" is false.
TEST(XmlHelpers, BoolRules)
{
    const struct
    {
        const char* text;
        bool expected;
        bool expectedIntegerOnly;
    } cases[] = {
        {"true", true, false}, {"1", true, true},      {"7", true, true},        {"t", true, false},
        {"", true, false},     {"tr", true, false},    {"trueish", true, false}, {"false", false, false},
        {"0", false, false},   {"True", false, false}, {"no", false, false},     {"2", true, true},
        {"-1", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        // Starting from the opposite of the expected result means the row cannot pass unless the
        // reader stores something.
        bool value = !c.expected;
        EXPECT_TRUE(XmlGetAttrBool(attribute.element, "v", value));
        EXPECT_EQ(value, c.expected);
        bool integerOnly = !c.expectedIntegerOnly;
        EXPECT_TRUE(XmlGetAttrBoolA(attribute.element, "v", integerOnly));
        EXPECT_EQ(integerOnly, c.expectedIntegerOnly);
    }
}

// In a strict reading a number is taken when its text begins with one within 32 bits, and it
// reads as the lenient reading reads it: its leading number, a tail after it left unread.
// Whatever value it has stands. A boolean's words read as the boolean reads them.
TEST(XmlHelpers, AStrictReadingRefusesOnlyTextThatIsNoNumber)
{
    enum Kind
    {
        Signed,
        Unsigned,
        Decimal,
        Boolean
    };
    // The limits depend on the kind: 2147483648 is one too many for a signed reading but fits an
    // unsigned one. Size is judged by value and not by digit count, so a long run of leading zeros
    // before 42 is fine. A decimal is refused when it has no digits or when, like the 1 with 42
    // zeros, it exceeds what a float can hold. Empty text is a fault for a number but reads as
    // true for a boolean.
    const struct
    {
        Kind kind;
        const char* text;
        // A double holds every 32-bit integer exactly, and the fractions used here are exact in
        // binary, so the results can be compared with plain equality.
        double expected; // when taken
        bool taken;
    } cases[] = {
        {Signed, "0", 0, true},
        {Signed, "-5", -5, true},
        {Signed, "2147483647", 2147483647.0, true},
        {Signed, "-2147483648", -2147483648.0, true},
        {Signed, "2147483648", 0, false},
        {Signed, "99999999999999", 0, false},
        {Signed, "abc", 0, false},
        {Signed, "187 dollars", 187, true},
        {Signed, "84 ", 84, true},
        {Signed, "84.0", 84, true},
        {Signed, "-7x", -7, true},
        {Signed, "2147483648 dollars", 0, false},
        {Signed, "+3", 0, false},
        {Signed, " 84", 0, false},
        {Signed, "-", 0, false},
        {Signed, "-x5", 0, false},
        {Signed, "", 0, false},
        {Unsigned, "4294967295", 4294967295.0, true},
        {Unsigned, "4294967295 ", 4294967295.0, true},
        {Unsigned, "4294967296", 0, false},
        {Unsigned, "00000000000000000000042", 42, true},
        {Decimal, "-0.5", -0.5, true},
        {Decimal, "100000000", 100000000.0, true},
        {Decimal, "1e3", 1, true},
        {Decimal, "2.5 ", 2.5, true},
        {Decimal, ".5", 0.5, true},
        {Decimal, "-.25s", -0.25, true},
        {Decimal, "soon", 0, false},
        {Decimal, ".", 0, false},
        {Decimal, ".x", 0, false},
        {Decimal, "1000000000000000000000000000000000000000000", 0, false},
        {Boolean, "false", 0, true},
        {Boolean, "no", 0, true},
        {Boolean, "True", 0, true},
        {Boolean, "0", 0, true},
        {Boolean, "2", 1, true},
        {Boolean, "true", 1, true},
        {Boolean, "", 1, true},
        {Boolean, "1x", 1, true},
        {Boolean, "1 ", 1, true},
        {Boolean, "0 ", 0, true},
        {Boolean, "+1", 0, false},
        {Boolean, " 1", 0, false},
        {Boolean, "99999999999", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        // The readers are not handed this object; it acts on them through shared state while it is
        // in scope. A new one for each row starts with an empty fault list.
        XmlStrictNumbers strict;
        // What was read, and whether the variable kept its prior value.
        double read = 0;
        bool untouched = false;
        switch (c.kind) {
        case Signed: {
            int value = -999;
            XmlGetAttrIntSigned(attribute.element, "v", value);
            read = value;
            untouched = value == -999;
            break;
        }
        case Unsigned: {
            unsigned int value = 999;
            XmlGetAttrInt(attribute.element, "v", value);
            read = value;
            untouched = value == 999;
            break;
        }
        case Decimal: {
            float value = -999;
            XmlGetAttrFloat(attribute.element, "v", value);
            read = value;
            untouched = value == -999;
            break;
        }
        case Boolean: {
            // A boolean has no spare value to mark it as untouched, so false stands for both
            // "kept" and "read as false". That is enough, because the flag is checked only on
            // refused rows, where false is the prior value.
            bool value = false;
            // A refused text such as "+1" still returns true, since the attribute is present. The
            // refusal shows only in the fault list.
            EXPECT_TRUE(XmlGetAttrBool(attribute.element, "v", value));
            read = value ? 1 : 0;
            untouched = !value;
            break;
        }
        }
        if (c.taken) {
            // The streamed message is evaluated only when the check fails, and then the list has
            // an entry, so front() is not called on an empty list.
            EXPECT_TRUE(strict.Faults().empty()) << strict.Faults().front().text;
            EXPECT_EQ(read, c.expected);
        } else {
            ASSERT_EQ(strict.Faults().size(), 1u);
            // The fault quotes the element, the attribute and its raw text, for example: e v="abc"
            // does not begin with a whole number of 32 bits. Boolean faults use the whole-number
            // wording too.
            EXPECT_EQ(strict.Faults()[0].text,
                      std::string("e v=\"") + c.text + "\" does not begin with " +
                          (c.kind == Decimal ? "a finite decimal number" : "a whole number of 32 bits"));
            EXPECT_TRUE(untouched);
        }
    }
}

TEST(XmlHelpers, ColorAndPointRules)
{
    // A colour needs three integers parted by semicolons. Blanks may stand before a number but not
    // before a semicolon. Components are not clamped, a fourth one is ignored, and alpha is always
    // 255. A plus sign is accepted here, unlike in the integer reader.
    const struct
    {
        const char* text;
        bool present;
        Kesto::ColorRgba expected;
    } colors[] = {
        {"255;128;0", true, {255, 128, 0, 255}},
        {"1; 2; 3", true, {1, 2, 3, 255}},
        {"-5;+6;300;9", true, {-5, 6, 300, 255}},
        {"255;128", false, {}},
        {"255 ;128;0", false, {}},
        {"a;b;c", false, {}},
        {"", false, {}},
    };
    for (const auto& c : colors) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        // Unlike the number readers, this one returns false for unusable text and then changes
        // nothing: "255;128" must not leave its two good components behind.
        const Kesto::ColorRgba prior(9, 9, 9, 9);
        Kesto::ColorRgba value = prior;
        EXPECT_EQ(XmlGetAttrColor(attribute.element, "v", value), c.present);
        EXPECT_EQ(value, c.present ? c.expected : prior);
    }

    // The point grammar is wider than that of the float reader: "4e1" gives 40 and "+.5" gives
    // 0.5. The blank before the semicolon is what spoils the first number's row " 3 ; 4".
    const struct
    {
        const char* text;
        bool present;
        Kesto::KestoVector2 expected;
    } points[] = {
        {"1.5;-2", true, {1.5f, -2.0f}},    {" 3 ; 4", false, {}}, {"3; 4e1", true, {3.0f, 40.0f}},
        {"+.5;-.25", true, {0.5f, -0.25f}}, {"7", false, {}},      {"x;1", false, {}},
    };
    for (const auto& c : points) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        const Kesto::KestoVector2 prior(-7.0f, -7.0f);
        Kesto::KestoVector2 value = prior;
        EXPECT_EQ(XmlGetAttrPoint(attribute.element, "v", value), c.present);
        EXPECT_EQ(value, c.present ? c.expected : prior);
    }
}

TEST(XmlHelpers, AbsentAttributeKeepsThePriorValue)
{
    XmlDocument document = ParseUtf8("<e other=\"1\"/>");
    const XmlNode element = document.document_element();
    // No variable starts at zero, false or empty, so a reader that clears its output before it
    // looks for the attribute would be caught below.
    unsigned int u = 11;
    int i = -12;
    float f = 1.25f;
    bool b = true;
    bool bA = true;
    std::string s = "keep";
    std::u16string w = u"keep";
    char narrow[8] = "keep";
    Kesto::ColorRgba color(1, 2, 3, 4);
    Kesto::KestoVector2 point(5.0f, 6.0f);
    uint32_t flags = 77;
    const XmlFlagName table[] = {{"a", 1}};

    EXPECT_FALSE(XmlGetAttrInt(element, "v", u));
    EXPECT_FALSE(XmlGetAttrIntSigned(element, "v", i));
    EXPECT_FALSE(XmlGetAttrFloat(element, "v", f));
    EXPECT_FALSE(XmlGetAttrBool(element, "v", b));
    EXPECT_FALSE(XmlGetAttrBoolA(element, "v", bA));
    EXPECT_FALSE(XmlGetAttrStringA(element, "v", s));
    EXPECT_FALSE(XmlGetAttrWide(element, "v", w, 64));
    EXPECT_FALSE(XmlGetAttr(element, "v", narrow, sizeof narrow));
    EXPECT_FALSE(XmlGetAttrColor(element, "v", color));
    EXPECT_FALSE(XmlGetAttrPoint(element, "v", point));
    EXPECT_FALSE(XmlGetAttrFlags(element, "v", table, 1, flags));
    // A null element behaves like an absent attribute.
    EXPECT_FALSE(XmlGetAttrInt(XmlNode(), "v", u));

    EXPECT_EQ(u, 11u);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(f, 1.25f);
    EXPECT_TRUE(b);
    EXPECT_TRUE(bA);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(w, u"keep");
    EXPECT_STREQ(narrow, "keep");
    EXPECT_EQ(color, Kesto::ColorRgba(1, 2, 3, 4));
    EXPECT_EQ(point, Kesto::KestoVector2(5.0f, 6.0f));
    EXPECT_EQ(flags, 77u);
}

TEST(XmlHelpers, TextLimits)
{
    OneAttribute attribute("h\xc3\xa9llo \xe2\x82\xac");
    // The buffer starts without a terminator, so the string comparison also proves that the reader
    // writes one.
    char small[4] = {'x', 'x', 'x', 'x'};
    EXPECT_TRUE(XmlGetAttr(attribute.element, "v", small, sizeof small));
    // Four bytes hold three characters and the terminator. The accented letter takes one byte
    // here, although it took two in the UTF-8 source.
    EXPECT_STREQ(small, "h\xe9l");

    std::string narrow;
    EXPECT_TRUE(XmlGetAttrStringA(attribute.element, "v", narrow));
    // The euro sign becomes a question mark: narrow text keeps U+00E9 as one byte but has no byte
    // for U+20AC.
    EXPECT_EQ(narrow, "h\xe9llo ?");

    // Wide text is copied whole or not at all.
    char16_t exact[8] = u"unset";
    // The text is seven units long, so with its terminator it fills the eight exactly.
    EXPECT_TRUE(XmlGetAttrWide(attribute.element, "v", exact, 8));
    EXPECT_EQ(std::u16string(exact), u"h\u00e9llo \u20ac");
    char16_t tooSmall[7] = u"unset";
    // Seven units leave no room for the terminator. The result is still true, so a caller must
    // look at the buffer to notice that nothing was copied.
    EXPECT_TRUE(XmlGetAttrWide(attribute.element, "v", tooSmall, 7));
    EXPECT_EQ(std::u16string(tooSmall), u"unset");

    OneAttribute longText(std::string(5000, 'a'));
    EXPECT_TRUE(XmlGetAttrStringA(longText.element, "v", narrow));
    // Narrow text is cut at 4095 characters, in contrast to the all-or-nothing wide copy.
    EXPECT_EQ(narrow.size(), 4095u);
}

TEST(XmlHelpers, Flags)
{
    // Names match in any letter case and the first matching entry wins, so "Right" adds 2 and the
    // later entry worth 8 is not reached: "LEFT,Right" gives 1 | 2 = 3.
    const XmlFlagName table[] = {{"Left", 1}, {"right", 2}, {"RIGHT", 8}, {"top", 4}};
    const struct
    {
        const char* text;
        uint32_t expected;
    } cases[] = {
        {"left", 1}, {"LEFT,Right", 3}, {"top,unknown,left", 5}, {"left, top", 1}, {"", 0}, {",,", 0},
    };
    // Unknown and empty names are skipped without failing. Names are not trimmed, so in "left,
    // top" the second name begins with a space and matches nothing, which leaves 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        OneAttribute attribute(c.text);
        uint32_t value = 999;
        EXPECT_TRUE(XmlGetAttrFlags(attribute.element, "v", table, std::size(table), value));
        EXPECT_EQ(value, c.expected);
    }
}

TEST(XmlHelpers, ForEachNodeVisitsInDocumentOrderAndStops)
{
    XmlDocument document = ParseUtf8("<root><a n='1'/><b><a n='2'/></b><a n='3'/><a n='4'/></root>");
    std::vector<int> seen;
    // The "//a" expression also finds the nested element. Returning false at 3 ends the walk
    // before 4, yet the call still returns true, because stopping early is no failure.
    EXPECT_TRUE(XmlForEachNode(document.document_element(), "//a", [&](XmlNode node) {
        int n = 0;
        XmlGetAttrIntSigned(node, "n", n);
        seen.push_back(n);
        return n != 3;
    }));
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    int count = 0;
    // Finding nothing also counts as success. Only a null start node or an expression that cannot
    // be parsed, as in the checks below, returns false.
    EXPECT_TRUE(XmlForEachNode(document.document_element(), "missing", [&](XmlNode) {
        ++count;
        return true;
    }));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(XmlForEachNode(XmlNode(), "a", [&](XmlNode) { return true; }));
    EXPECT_FALSE(XmlForEachNode(document.document_element(), "a[", [&](XmlNode) { return true; }));

    struct Context
    {
        int calls = 0;
    } context;
    // This overload passes two untyped pointers through to a callback that captures nothing. A
    // null second pointer makes the callback return true, so the walk goes on.
    auto callback = [](XmlNode, void* c1, void* c2) {
        ++static_cast<Context*>(c1)->calls;
        return c2 == nullptr;
    };
    EXPECT_TRUE(XmlForEachNode(document.document_element(), "a", callback, &context, nullptr));
    // Plain "a" matches direct children only: the elements numbered 1, 3 and 4, not the one inside
    // b.
    EXPECT_EQ(context.calls, 3);
}

TEST(XmlHelpers, InsertChild)
{
    XmlDocument document = ParseUtf8("<root><a/><c/></root>");
    XmlNode root = document.document_element();
    // The third argument is the sibling to insert before. Without it, as for d, the new node goes
    // last.
    const XmlNode b = XmlInsertChild(root, "b", root.child("c"));
    ASSERT_TRUE(b);
    const XmlNode d = XmlInsertChild(root, "d");
    ASSERT_TRUE(d);
    std::string order;
    for (XmlNode child : root.children()) {
        order += child.name();
    }
    EXPECT_EQ(order, "abcd");
    EXPECT_FALSE(XmlInsertChild(XmlNode(), "x"));
    EXPECT_EQ(XmlSelectNode(root, "c"), root.child("c"));
    // A broken expression gives an empty node, the same answer as no match, so callers cannot tell
    // the two apart.
    EXPECT_FALSE(XmlSelectNode(root, "]]"));
}

TEST(XmlHelpers, LoadFileReadsThroughThePakFunctions)
{
    // No archive is mounted here, so the plain file system answers, with '\' separators and in
    // any letter case.
    namespace fs = std::filesystem;
    // The paths below are relative, so the test moves the working directory of the whole process
    // and has to put it back.
    const fs::path old = fs::current_path();
    const fs::path folder = UniqueScratchFolder("shellcore-xml-load");
    fs::remove_all(folder);
    fs::create_directories(folder / "cfg");
    {
        // The enclosing block closes the output file, so all bytes are written before the loader
        // opens it.
        const std::vector<uint8_t> bytes = Utf16Bytes(kDocumentText, false);
        std::ofstream out(folder / "cfg" / "Loc.xml", std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(folder / "cfg" / "broken.xml") << "<root><loc></root>";
    }
    fs::current_path(folder);
    // The file on disk is called Loc.xml, so this open depends on both the separator and the
    // letter case being handled.
    const std::unique_ptr<XmlDocument> document = XmlOpen("cfg\\loc.xml");
    XmlDocument broken;
    const bool brokenLoaded = XmlLoadFile("cfg\\broken.xml", broken);
    // The directory is restored and the folder removed before the first assertion that could leave
    // the test early. Some systems also refuse to delete the current directory.
    fs::current_path(old);
    fs::remove_all(folder);

    ASSERT_NE(document, nullptr);
    std::string id;
    EXPECT_TRUE(XmlGetAttrStringA(XmlSelectNode(*document, "root/loc"), "id", id));
    EXPECT_EQ(id, "caf\xe9");
    EXPECT_FALSE(brokenLoaded);
}
