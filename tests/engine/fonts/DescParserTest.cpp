/*
 * Pins down how descriptor text becomes commands and values. LoadDescriptorText cuts the text at
 * semicolons, parses each part into a ListDataElement and passes it to HandleCommand, which the
 * parsers derived here override to record it or act on it. Tokens goes round that reader and calls
 * ParseToList alone, so quoting and escapes are checked at both stages. The later tests call the
 * conversion helpers on hand-built elements, where names are looked up among the parser's defines
 * and a failed lookup leaves its text in mError.
 */
#include "engine/fonts/DescParser.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Kesto {
namespace {

// Records every command as text, with the line it started on.
class RecordingParser : public DescParser
{
public:
    // The command is recorded before it is compared with mFailOn, so a failing command is still
    // the last entry. Returning false makes the load stop.
    bool HandleCommand(ListDataElement& command) override
    {
        mCommands.push_back(DataElementToString(&command));
        mLines.push_back(mCurrentLine);
        return mFailOn.empty() || mCommands.back() != mFailOn;
    }
    std::vector<std::u16string> mCommands;
    std::vector<int> mLines;
    std::u16string mFailOn;
};

// Parses text as one top-level list and gives it back in printed form, with outer parentheses and
// ", " between elements. The error is copied out on success too, where the table expects it to be
// empty.
std::u16string Tokens(const std::u16string& text, std::u16string* error)
{
    RecordingParser parser;
    ListDataElement list;
    size_t position = 0;
    const bool ok = parser.ParseToList(text, &list, false, &position);
    *error = parser.mError;
    return ok ? DescParser::DataElementToString(&list) : u"<failed>";
}

TEST(DescParser, TokenizerTable)
{
    struct Case
    {
        std::u16string mInput;
        std::u16string mTokens;
        std::u16string mError;
    } cases[] = {
        {u"a b,c", u"(a, b, c)", u""},
        {u"(1, 2, 3)", u"((1, 2, 3))", u""},
        {u"(1 2 3)", u"((1, 2, 3))", u""},
        {u"(1,2 ,3)", u"((1, 2, 3))", u""},
        {u"x # y", u"(x, #, y)", u""},
        {u"abc (1)", u"(abc, (1))", u""},
        {u"(1)x", u"((1), x)", u""},
        {u"((1 2) 3)", u"(((1, 2), 3))", u""},
        {u"'a b' \"c,d\"", u"('a b', \"c,d\")", u""},
        {u"'it''s'", u"('it''s')", u""},
        {u"a\\ b", u"(a b)", u""},
        {u"\\(x", u"((x)", u""},
        {u"it\\'s", u"(it's)", u""},
        {u"'(not a list)'", u"('(not a list)')", u""},
        {u"abc(1)", u"<failed>", u"Unexpected List Start"},
        {u")", u"<failed>", u"Unexpected List End"},
        {u"(1 2", u"<failed>", u"Unterminated List"},
        {u"'abc", u"<failed>", u"Unterminated Single Quotes"},
        {u"\"abc", u"<failed>", u"Unterminated Double Quotes"},
        {u"('abc)", u"<failed>", u"Unterminated Single Quotes"},
    };
    for (const Case& c : cases) {
        std::u16string error;
        EXPECT_EQ(Tokens(c.mInput, &error), c.mTokens) << std::string(c.mInput.begin(), c.mInput.end());
        EXPECT_EQ(error, c.mError) << std::string(c.mInput.begin(), c.mInput.end());
    }
}

TEST(DescParser, NestingDepthIsLimited)
{
    const int limit = DescParser::kMaxListDepth;
    std::u16string error;
    const std::u16string atLimit = std::u16string(size_t(limit), u'(') + std::u16string(size_t(limit), u')');
    EXPECT_NE(Tokens(atLimit, &error), u"<failed>");
    // One level more than allowed. The lists are properly closed, so depth is the only thing that
    // can fail.
    const std::u16string tooDeep =
        std::u16string(size_t(limit) + 1, u'(') + std::u16string(size_t(limit) + 1, u')');
    EXPECT_EQ(Tokens(tooDeep, &error), u"<failed>");
    EXPECT_EQ(error, u"Lists Nested Too Deeply");
    // Far beyond the limit: a clear error, never a stack overflow.
    EXPECT_EQ(Tokens(std::u16string(200000, u'('), &error), u"<failed>");
    EXPECT_EQ(error, u"Lists Nested Too Deeply");
}

// A line break inside a list only separates elements, a '#' at the start of a line drops that
// line, and the end of the text closes the last command without a semicolon.
TEST(DescParser, ReaderCutsCommandsAndCountsLines)
{
    RecordingParser parser;
    const std::u16string text = u"# a comment line\r\n"
                                u"First 1; Second 'a;b';\n"
                                u"\n"
                                u"Third (1\n"
                                u"   2\n"
                                u"   3);\n"
                                u"  # indented comment\n"
                                u"Fourth \"x\ny\"";
    ASSERT_TRUE(parser.LoadDescriptorText(text));
    ASSERT_EQ(parser.mCommands.size(), 4u);
    EXPECT_EQ(parser.mCommands[0], u"(First, 1)");
    EXPECT_EQ(parser.mCommands[1], u"(Second, 'a;b')");
    EXPECT_EQ(parser.mCommands[2], u"(Third, (1, 2, 3))");
    EXPECT_EQ(parser.mCommands[3], u"(Fourth, \"x\ny\")");
    EXPECT_EQ(parser.mLines, (std::vector<int>{2, 2, 4, 8}));
    EXPECT_EQ(parser.mCurrentLine, 0);
}

// Text passes two stages, the reader that looks for ';' and then the tokenizer, and each handles
// quotes by itself. In the case with the apostrophe outside quotes the reader sees one command,
// which the tokenizer splits into three tokens. Two backslashes inside quotes end up as one in the
// recorded text. Parts with nothing in them never reach HandleCommand.
TEST(DescParser, ReaderQuotesAndEscapes)
{
    struct Case
    {
        std::u16string mInput;
        std::vector<std::u16string> mCommands;
    } cases[] = {
        // Leading blanks of a line are dropped even inside a quoted string.
        {u"A 'x\n    y'", {u"(A, 'x\ny')"}},
        // Inside quotes a backslash escapes a quote; two backslashes stay two.
        {u"A 'it\\'s;' ; B", {u"(A, 'it's;')", u"(B)"}},
        {u"A '\\\\'", {u"(A, '\\')"}},
        // Outside quotes the reader takes the apostrophe as opening a quote: the ';' ends nothing.
        {u"A it\\'s; B", {u"(A, it's;, B)"}},
        {u"", {}},
        {u"   \n\n  ;;  ", {}},
    };
    for (const Case& c : cases) {
        RecordingParser parser;
        parser.LoadDescriptorText(c.mInput);
        EXPECT_EQ(parser.mCommands, c.mCommands) << std::string(c.mInput.begin(), c.mInput.end());
    }
}

TEST(DescParser, FirstFailingCommandStopsReading)
{
    RecordingParser parser;
    parser.mFailOn = u"(B)";
    EXPECT_FALSE(parser.LoadDescriptorText(u"A; B; C"));
    // B is there because it was handled and refused; C was never reached.
    EXPECT_EQ(parser.mCommands, (std::vector<std::u16string>{u"(A)", u"(B)"}));

    RecordingParser missing;
    // A command has to begin with a word, so a list in first place is refused.
    EXPECT_FALSE(missing.LoadDescriptorText(u"(1) A"));
    EXPECT_EQ(missing.mError, u"Missing Command");
    // A file that cannot be opened gives false with an empty mError, which also shows that the
    // message of the load before is cleared.
    EXPECT_FALSE(missing.LoadDescriptor("no/such/descriptor.txt"));
    EXPECT_TRUE(missing.mError.empty());
}

TEST(DescParser, UnquoteAndImmediate)
{
    // The outer quotes go and a doubled quote inside becomes one. Text without quotes, or with an
    // opening quote only, comes back unchanged.
    const std::pair<std::u16string, std::u16string> unquoted[] = {
        {u"'it''s'", u"it's"}, {u"'ab'''", u"ab''"}, {u"\"x\"", u"x"},
        {u"plain", u"plain"},  {u"'open", u"open"},
    };
    for (const auto& [input, expected] : unquoted)
        EXPECT_EQ(DescParser::Unquote(input), expected);
    // Immediate values are literals and are not looked up as defines. A leading sign or quote is
    // enough, while empty text counts as a name.
    for (const char16_t* literal : {u"5", u"-1", u"+5", u"'a'", u"\"b\""})
        EXPECT_TRUE(DescParser::IsImmediate(literal));
    for (const char16_t* name : {u"", u"abc", u"_x"})
        EXPECT_FALSE(DescParser::IsImmediate(name));
}

TEST(DescParser, ConversionsResolveDefines)
{
    RecordingParser parser;
    // Define names ignore case, so the second call replaces the first value and one entry is left.
    parser.SetDefine(u"Hue", new SingleDataElement(u"'red'"));
    parser.SetDefine(u"hue", new SingleDataElement(u"'blue'"));
    EXPECT_EQ(parser.mDefines.size(), 1u);
    ASSERT_NE(parser.GetDefine(u"HUE"), nullptr);
    auto* list = new ListDataElement;
    list->Append(new SingleDataElement(u"1"));
    list->Append(new SingleDataElement(u"0x10"));
    parser.SetDefine(u"Nums", list);

    std::u16string text;

    SingleDataElement hue(u"hue"), quoted(u"'x y'"), bare(u"bare"), nums(u"nums"), missing(u"missing"),
        plus(u"+5");
    // A name with a define gives the define's unquoted value, a name without one gives itself, and
    // a define that holds a list cannot become a string.
    EXPECT_TRUE(parser.DataToString(&hue, &text));
    EXPECT_EQ(text, u"blue");
    EXPECT_TRUE(parser.DataToString(&quoted, &text));
    EXPECT_EQ(text, u"x y");
    EXPECT_TRUE(parser.DataToString(&bare, &text));
    EXPECT_EQ(text, u"bare");
    EXPECT_FALSE(parser.DataToString(&nums, &text));

    std::vector<int> ints;
    EXPECT_TRUE(parser.DataToIntVector(&nums, &ints));
    EXPECT_EQ(ints, (std::vector<int>{1, 16}));
    // Cleared so that the message checked below can only come from the next call.
    parser.mError.clear();
    EXPECT_FALSE(parser.DataToIntVector(&missing, &ints));
    EXPECT_EQ(parser.mError, u"Unable to Dereference \"missing\"");

    ListDataElement withPlus;
    withPlus.Append(new SingleDataElement(u"+5"));
    EXPECT_FALSE(parser.DataToIntVector(&withPlus, &ints)) << "+5 is a literal the integer parser rejects";

    // Names are replaced by their values and quotes are removed, but numbers remain text: 0x10 is
    // not turned into 16 here.
    ListDataElement nested;
    nested.Append(new SingleDataElement(u"Nums"));
    nested.Append(new SingleDataElement(u"'q'"));
    ListDataElement out;
    EXPECT_TRUE(parser.DereferenceList(&nested, &out));
    EXPECT_EQ(DescParser::DataElementToString(&out), u"((1, 0x10), q)");
}

TEST(DescParser, ColorConversion)
{
    RecordingParser parser;
    ListDataElement reals;
    for (const char16_t* v : {u"1", u"0.5", u"0", u"1.2"})
        reals.Append(new SingleDataElement(v));
    ColorRgba color;
    ASSERT_TRUE(parser.DataToColor(&reals, &color));
    // Four reals are red, green, blue and alpha, each times 255: 0.5 gives 127.5 and is cut to
    // 127, and 1.2 gives 306.
    EXPECT_EQ(color, ColorRgba(255, 127, 0, 306)) << "truncated, not clamped";

    SingleDataElement packed(u"0x80FF0010");
    ASSERT_TRUE(parser.DataToColor(&packed, &color));
    // A single number is packed with alpha in the top byte, then red, green and blue: 0x80 is
    // alpha 128 and 0x10 is blue 16.
    EXPECT_EQ(color, ColorRgba(255, 0, 16, 128));

    ListDataElement three;
    for (const char16_t* v : {u"1", u"1", u"1"})
        three.Append(new SingleDataElement(v));
    // A colour without its alpha value is refused, not filled up.
    EXPECT_FALSE(parser.DataToColor(&three, &color));
}

TEST(DescParser, DefinesThatDoubleStayBounded)
{
    // Each define doubles the one before: the parser refuses the value once it grows too large.
    class DefiningParser : public DescParser
    {
    public:
        // Expects the form "Define name (list)": the casts are unchecked, so the text below must
        // always put a word second and a list third.
        bool HandleCommand(ListDataElement& command) override
        {
            auto* value = new ListDataElement;
            // On failure the value has not been handed over yet and is deleted here; after
            // SetDefine it is left to the parser.
            if (!DereferenceList(static_cast<ListDataElement*>(command.mElements[2]), value)) {
                delete value;
                return false;
            }
            SetDefine(static_cast<SingleDataElement*>(command.mElements[1])->mText, value);
            return true;
        }
    } parser;
    auto name = [](int i) {
        const std::string digits = std::string("A").append(std::to_string(i));
        return std::u16string(digits.begin(), digits.end());
    };
    // A0 holds 2 numbers, A1 holds 4, and A39 would hold 2 to the power of 40. The load must stop
    // long before that much is copied.
    std::u16string text = u"Define A0 (1 2);";
    for (int i = 1; i < 40; ++i)
        text += u"Define " + name(i) + u" (" + name(i - 1) + u" " + name(i - 1) + u");";
    EXPECT_FALSE(parser.LoadDescriptorText(text));
    EXPECT_EQ(parser.mError, u"List Too Large");
}

} // namespace
} // namespace Kesto
