// The markup reader's node stream and its failures, read from UTF-8 and UTF-16 bytes.
#include "engine/resources/MarkupReader.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Kesto::MarkupNode;
using Kesto::MarkupReader;

// Feeds small documents to the reader and compares everything it yields as plain strings. Stream
// cases are written as UTF-16 literals, encoded to bytes here and in Utf16, while error cases are
// raw bytes so that they can be ill-formed. ReadAll drains a reader into a Stream: one described
// line per node, then the error text and line at which it stopped. Expected strings therefore
// follow the format Describe writes, and a change there touches every table. The plain tests at
// the end use the reader directly for what that format hides, such as the attribute map, copies of
// a node and calls after a failure.
std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        // A high surrogate takes the unit after it as its low half, so inputs must be properly
        // paired. U+1F600 is D83D DE00: 0x3D << 10 is 0xF400, plus 0x200, plus 0x10000 gives
        // 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            // U+20AC becomes E2 82 AC: the top four bits go in the first byte, then six bits in
            // each of the next two.
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Surrogate pairs need no care here, as each unit is written on its own. The leading mark tells
// the byte order: '<' is 3C 00 after FF FE and 00 3C after FE FF.
std::string Utf16(const std::u16string& text, bool little)
{
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
        const char low = char(c & 0xFF);
        const char high = char(c >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

std::string Narrow(const std::u16string& text)
{
    return Utf8(text);
}

// One line per node: the kind's mark, the value, the attributes in written order, and the
// section the node began in after '@'.
std::string Describe(const MarkupNode& node)
{
    // Indexed by the kind's numeric value, so the order must match the enum's, and a new kind
    // needs its mark here.
    static const char* const kMarks[] = {"?none", "<", "</", "T:", "?", "!"};
    std::string line = kMarks[node.kind] + Narrow(node.value);
    // The entries point into the attribute map, so a repeated name prints its last value each
    // time: x="1" x="2" gives "x=2 x=2".
    for (const auto& entry : node.attributeOrder)
        line.append(" ").append(Narrow(entry->first)).append("=").append(Narrow(entry->second));
    // Spaces are kept as the reader gives them: the text after "?xml" starts with one, and a kept
    // comment, whose value is "!--", ends with one.
    if (!node.instruction.empty())
        line += "|" + Narrow(node.instruction);
    if (!node.section.empty())
        line += "@" + Narrow(node.section);
    return line;
}

struct Stream
{
    std::vector<std::string> nodes;
    std::string error;
    int line = 0;
};

// NextNode returns false both at a quiet end and on a failure, so the error text is what tells
// them apart; it and the line are taken after the last call. The comment switch has to be set
// before the first node is read.
Stream ReadAll(const std::string& bytes, bool keepComments = false)
{
    MarkupReader reader;
    reader.OpenMemory(bytes.data(), bytes.size(), "test.xml");
    reader.SetKeepComments(keepComments);
    Stream stream;
    MarkupNode node;
    while (reader.NextNode(node))
        stream.nodes.push_back(Describe(node));
    stream.error = Narrow(reader.GetErrorText());
    stream.line = reader.GetCurrentLine();
    return stream;
}

// The name becomes part of the gtest test name, so it must be unique and made of letters and
// digits.
struct StreamCase
{
    const char* name;
    std::u16string input;
    std::vector<std::string> nodes;
    bool keepComments = false;
};

const std::vector<StreamCase>& StreamCases()
{
    // A start tag's section is its parent's path, while text and end tags also count the element
    // they are in: Image inside a starts at "a" and ends at "a/Image". A slash closes a tag only
    // when no space precedes it, so `x="1" />` needs a written end tag, yet `x="b/">` closes and
    // loses the slash. Empty quotes do not end a value that goes straight on: `z=""w="3"` is z
    // with the value `w=3`.
    static const std::vector<StreamCase> cases = {
        {"SelfClosingTagGivesItsEndTag",
         u"<a><Image path=\"x.png\"/></a>",
         {"<a", "<Image path=x.png@a", "</Image@a/Image", "</a@a"}},
        {"AttributeWithoutValueIsEmpty",
         u"<Image nopal path=\"q\"/>",
         {"<Image nopal= path=q", "</Image@Image"}},
        {"SpacesAroundEqualsAndQuotedSpaces",
         u"<a x = \"one two\"  y=\"\"></a>",
         {"<a x=one two y=", "</a@a"}},
        {"WhitespaceInTextCollapses",
         u"<t>  hello   \n  big\r\n\tworld  </t>",
         {"<t", "T:hello big world@t", "</t@t"}},
        {"EntitiesInTextNamesAndValues",
         u"<t a&amp;b=\"&lt;x&gt;\">&lt;b&gt; &amp; c</t>",
         {"<t a&b=<x>", "T:<b> & c@t", "</t@t"}},
        {"CommentsAreDropped", u"<a><!-- note\n two --><b/></a>", {"<a", "<b@a", "</b@a/b", "</a@a"}},
        {"CommentsAreKeptWhenAsked",
         u"<a><!-- note -- x --></a>",
         {"<a", "!!--|note -- x @a", "</a@a"},
         true},
        {"ProcessingInstruction",
         u"<?xml version=\"1.0\"?><a></a>",
         {"?xml| version=\"1.0\"", "<a", "</a@a"}},
        {"EmptyValueThenMoreAttributes",
         u"<a x=\"\" y=\"2\" z=\"\"w=\"3\"></a>",
         {"<a x= y=2 z=w=3", "</a@a"}},
        {"SelfClosingNameKeepsItsEntitiesInThePath",
         u"<r><a&amp;b/></r>",
         {"<r", "<a&b@r", "</a&b@r/a&amp;b", "</r@r"}},
        {"SelfClosingNameWithQuotedSpace",
         u"<r><a\"b c\"/></r>",
         {"<r", "<ab c@r", "</ab c@r/ab c", "</r@r"}},
        {"RepeatedAttributeIsListedTwice", u"<a x=\"1\" x=\"2\"></a>", {"<a x=2 x=2", "</a@a"}},
        {"SlashAfterWhitespaceIsAnAttribute", u"<a x=\"1\" /></a>", {"<a x=1", "</a@a"}},
        {"QuotedValueEndingInSlashSelfCloses",
         u"<r><a x=\"b/\"></r>",
         {"<r", "<a x=b@r", "</a@r/a", "</r@r"}},
        {"QuotesInTextAreText", u"<a>say \"hi there\"</a>", {"<a", "T:say \"hi there\"@a", "</a@a"}},
        {"WideCharacters",
         u"<a t=\"\u00e9\">\u20ac \U0001F600</a>",
         {"<a t=\u00e9", "T:\u20ac \U0001F600@a", "</a@a"}},
        {"EmptyInputEndsQuietly", u"", {}},
        {"TrailingSpaceAfterRootEndsQuietly", u"<a/>\r\n  \n", {"<a", "</a@a"}},
    };
    return cases;
}

class MarkupReaderStream : public ::testing::TestWithParam<StreamCase>
{};

TEST_P(MarkupReaderStream, FromUtf8AndUtf16)
{
    const StreamCase& c = GetParam();
    // No encoding is passed to the reader, so it must find it from the bytes. For the empty case
    // the last three sources consist of the mark alone, which must also end without an error.
    const std::string sources[] = {Utf8(c.input), "\xEF\xBB\xBF" + Utf8(c.input), Utf16(c.input, true),
                                   Utf16(c.input, false)};
    const char* const names[] = {"UTF-8", "UTF-8 with mark", "UTF-16LE", "UTF-16BE"};
    for (int i = 0; i < 4; ++i) {
        Stream stream = ReadAll(sources[i], c.keepComments);
        EXPECT_EQ(stream.nodes, c.nodes) << names[i];
        EXPECT_EQ(stream.error, "") << names[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MarkupReaderStream, ::testing::ValuesIn(StreamCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupReader, AttributeSlashIsNotInTheOrderButInTheMap)
{
    const std::string input = "<a x=\"1\" /></a>";
    MarkupReader reader;
    reader.OpenMemory(input.data(), input.size(), "t.xml");
    MarkupNode node;
    ASSERT_TRUE(reader.NextNode(node));
    // The stray slash is stored as a name in the map but not listed in the order, so Describe
    // can't show it.
    EXPECT_EQ(node.attributes.count(u"/"), 1u);
    EXPECT_EQ(node.attributeOrder.size(), 1u);
    // A copy's order points into the copy.
    MarkupNode copy = node;
    // Emptying the original first gives the next checks their force: entries still pointing into
    // its map would no longer find "1".
    node.Clear();
    ASSERT_EQ(copy.attributeOrder.size(), 1u);
    EXPECT_EQ(copy.attributeOrder[0]->second, u"1");
}

// One node read tag after tag holds the attributes of its own tag only, whatever the tags
// before it had: the same names in the same or another order, a stray slash, a repeated name.
TEST(MarkupReader, EachTagHasOnlyItsOwnAttributes)
{
    const std::string input =
        "<r><a x=\"1\" y=\"2\"/><a x=\"3\" y=\"4\"/><a y=\"5\" x=\"6\"/>"
        "<a x=\"7\" /></a><a x=\"8\"/><a x=\"9\" x=\"10\"/><a x=\"11\" x=\"12\"/><a/></r>";
    // Each row shows the written order, then the map in braces. A repeated name is listed twice
    // but stored once, with the later value.
    const std::vector<std::string> expected = {"<r {}",
                                               "<a x=1 y=2@r {x=1 y=2}",
                                               "<a x=3 y=4@r {x=3 y=4}",
                                               "<a y=5 x=6@r {x=6 y=5}",
                                               "<a x=7@r {/= x=7}",
                                               "<a x=8@r {x=8}",
                                               "<a x=10 x=10@r {x=10}",
                                               "<a x=12 x=12@r {x=12}",
                                               "<a@r {}"};
    MarkupReader reader;
    reader.OpenMemory(input.data(), input.size(), "t.xml");
    MarkupNode node;
    std::vector<std::string> tags;
    while (reader.NextNode(node)) {
        // Apart from start tags the input yields only end tags, which must not keep the attributes
        // of the tag before them.
        if (node.kind != MarkupNode::kStartTag) {
            EXPECT_TRUE(node.attributes.empty());
            continue;
        }
        std::string map;
        // The expected text relies on the map going through names in sorted order: '/' comes
        // before 'x', and y="5" x="6" prints as x=6 y=5.
        for (const auto& [name, value] : node.attributes)
            map += (map.empty() ? "" : " ") + Narrow(name) + "=" + Narrow(value);
        tags.push_back(Describe(node) + " {" + map + "}");
    }
    EXPECT_EQ(reader.GetErrorText(), u"");
    EXPECT_EQ(tags, expected);
}

// The line is where the reader stood when it gave up, and nodesBefore counts the nodes it handed
// out until then.
struct ErrorCase
{
    const char* name;
    std::string input;
    std::string error;
    int line;
    size_t nodesBefore;
};

class MarkupReaderErrors : public ::testing::TestWithParam<ErrorCase>
{};

TEST_P(MarkupReaderErrors, FailWithTextAndLine)
{
    const ErrorCase& c = GetParam();
    Stream stream = ReadAll(c.input);
    EXPECT_EQ(stream.error, c.error);
    EXPECT_EQ(stream.line, c.line);
    EXPECT_EQ(stream.nodes.size(), c.nodesBefore);
}

const ErrorCase kErrorCases[] = {
    {"EndDoesNotMatch", "<a>\n<b>\n</a>", "End 'a' Doesn't Match Start 'b'", 3, 2},
    {"GreaterThanInText", "<a>x > y</a>", "Unexpected '>'", 1, 1},
    {"LessThanInsideTag", "<a\n<b>", "Unexpected '<'", 2, 0},
    {"EndTagAtTopLevel", "</a>", "Unexpected End", 1, 0},
    {"EndOfInputInsideTag", "<a>\n<b x=\"1", "Unexpected End of File", 2, 1},
    {"EndOfInputInText", "<a></a>tail", "Unexpected End of File", 1, 2},
    {"ControlCharacter", "<a>\x01</a>", "Illegal Character", 1, 1},
    {"BadUtf8Continuation", "<a>\xC3(</a>", "Illegal Character", 1, 1},
    {"OverlongUtf8", "<a>\xC0\x80</a>", "Illegal Character", 1, 1},
    {"EncodedSurrogate", "<a>\xED\xA0\x80</a>", "Illegal Character", 1, 1},
    {"TruncatedUtf8", "<a>\xE2\x82", "Illegal Character", 1, 1},
    {"OddUtf16Length", std::string("\xFF\xFE<\0a\0>\0", 8) + "x", "Illegal Character", 1, 1},
    {"LineFeedsInValuesCount", "<a x=\"1\n2\" y=\"3\n\"/>\n</b>", "Unexpected End", 4, 2},
    {"CommentLinesCount", "<!-- c\n\n -->\n<a>\n</b>", "End 'b' Doesn't Match Start 'a'", 5, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, MarkupReaderErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MarkupReader, NestingIsBoundedAndStaysFailed)
{
    std::string fine;
    for (int i = 0; i < MarkupReader::kMaxDepth; ++i)
        fine += "<e>";
    // The text after the deepest tag runs into the end of input. Getting that error, not the
    // nesting one, shows that kMaxDepth open elements are still allowed.
    Stream stream = ReadAll(fine + "x");
    EXPECT_EQ(stream.error, "Unexpected End of File");
    EXPECT_EQ(stream.nodes.size(), size_t(MarkupReader::kMaxDepth));

    // One level more is refused before its node is handed out, so the count stays at kMaxDepth.
    stream = ReadAll(fine + "<e>");
    EXPECT_EQ(stream.error, "Too Deeply Nested");
    EXPECT_EQ(stream.nodes.size(), size_t(MarkupReader::kMaxDepth));

    // A failed reader keeps failing instead of reading on.
    MarkupReader reader;
    // What follows the stray '>' is readable, so a reader that went on would return a node on the
    // third call.
    const std::string input = "<a>>b</a>";
    reader.OpenMemory(input.data(), input.size(), "t.xml");
    MarkupNode node;
    EXPECT_TRUE(reader.NextNode(node));
    EXPECT_FALSE(reader.NextNode(node));
    EXPECT_FALSE(reader.NextNode(node));
    EXPECT_EQ(reader.GetErrorText(), u"Unexpected '>'");
}

// A failed open must leave the reader usable for reporting: it yields no nodes, has an error text
// and still knows the file name.
TEST(MarkupReader, OpenFileReportsAMissingFile)
{
    MarkupReader reader;
    EXPECT_FALSE(reader.OpenFile("no/such/description.xml"));
    MarkupNode node;
    EXPECT_FALSE(reader.NextNode(node));
    EXPECT_FALSE(reader.GetErrorText().empty());
    EXPECT_EQ(reader.GetFileName(), "no/such/description.xml");
}

} // namespace
