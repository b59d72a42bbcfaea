/*
 * Reads descriptor text into commands and resolves the values inside them. ReadCommands gathers
 * characters into one command at a time, ParseCommand splits it into a tree of tokens and lists,
 * and HandleCommand receives that tree before the next command is read. The DataTo functions then
 * turn tree values into strings, numbers, lists or colours, looking names up in mDefines, which
 * owns its values and outlives a single load. Failures travel up as false, and mError holds a
 * message only where Error was called.
 */
#include "engine/fonts/DescParser.h"

#include "engine/core/StringUtils.h"
#include "engine/pak/PakFile.h"

namespace Kesto {

namespace {

bool IsSeparator(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u',';
}

bool IsQuote(char16_t c)
{
    return c == u'\'' || c == u'"';
}

// Elements and depth of a value (a single counts 1 at depth 0); stops counting past the limits.
void MeasureValue(const DataElement* element, int depth, size_t* elements, int* deepest)
{
    // The count adds to what the caller has gathered so far, so one total covers a whole value.
    // For (1, (2, 3)) measured at depth 1 it grows by 5, two lists and three tokens, and deepest
    // becomes 3.
    ++*elements;
    if (!element->mIsList)
        return;
    if (depth + 1 > *deepest)
        *deepest = depth + 1;
    // Stopping here bounds the walk; the totals are then already past a limit, which is all the
    // caller tests.
    if (*deepest > DescParser::kMaxListDepth || *elements > DescParser::kMaxValueElements)
        return;
    for (const DataElement* child : static_cast<const ListDataElement*>(element)->mElements)
        MeasureValue(child, depth + 1, elements, deepest);
}

} // namespace

DescParser::~DescParser()
{
    for (auto& [name, value] : mDefines)
        delete value;
}

bool DescParser::Error(const std::u16string& message)
{
    // Returning false lets callers record the message and fail in a single return statement.
    mError = message;
    return false;
}

std::u16string DescParser::DefineKey(const std::u16string& name)
{
    // Every access to mDefines goes through this key, so names that differ only in case share one
    // define.
    return ToUpperWide(name);
}

DataElement* DescParser::GetDefine(const std::u16string& name)
{
    auto found = mDefines.find(DefineKey(name));
    // The map keeps ownership: the pointer is valid only until the define is replaced or removed,
    // so callers that keep a value duplicate it.
    return found == mDefines.end() ? nullptr : found->second;
}

void DescParser::SetDefine(const std::u16string& name, DataElement* value)
{
    // A new name yields a null slot, and deleting null does nothing, so adding and replacing share
    // one path. The parser owns value from here on, and it must not be the pointer already stored
    // under that name.
    DataElement*& slot = mDefines[DefineKey(name)];
    delete slot;
    slot = value;
}

void DescParser::RemoveDefine(const std::u16string& name)
{
    auto found = mDefines.find(DefineKey(name));
    if (found == mDefines.end())
        return;
    delete found->second;
    mDefines.erase(found);
}

bool DescParser::LoadDescriptor(const std::string& path)
{
    mCurrentLine = 0;
    mError.clear();
    PakFile* file = PakOpen(path, "rb");
    // mError is still empty here, which tells a file that did not open from a command that
    // reported an error.
    if (!file)
        return false;
    const bool ok = ReadCommands([file] { return PakGetWideChar(file); });
    PakClose(file);
    return ok;
}

bool DescParser::LoadDescriptorText(const std::u16string& text)
{
    mCurrentLine = 0;
    mError.clear();
    size_t index = 0;
    // 0xFFFF marks the end for ReadCommands, so the same character inside the text would end
    // reading too.
    return ReadCommands([&] { return index < text.size() ? text[index++] : char16_t(0xFFFF); });
}

bool DescParser::ReadCommands(const std::function<char16_t()>& next)
{
    int lineCounter = 0;
    bool ok = true;
    bool atLineStart = true;
    bool indented = false;
    bool inComment = false;
    bool inSingle = false;
    bool inDouble = false;
    bool escapePending = false;
    mCurrentCommand.clear();

    auto append = [&](char16_t c) {
        // The line is taken from the first character kept, so a command spanning several lines is
        // reported at the line where it starts.
        if (mCurrentCommand.empty())
            mCurrentLine = lineCounter + 1;
        mCurrentCommand += c;
    };
    // Runs the collected command; afterwards reading goes on as at the start of a line.
    auto endCommand = [&] {
        // Empty commands are skipped, so repeated semicolons and a file ending right after one are
        // harmless. The state is reset even on failure, and the callers look at ok to stop.
        if (!mCurrentCommand.empty() && !ParseCommand(mCurrentCommand))
            ok = false;
        mCurrentCommand.clear();
        atLineStart = true;
        indented = false;
        inComment = false;
        inSingle = false;
        inDouble = false;
        escapePending = false;
    };

    for (char16_t c = next(); ok && c != 0xFFFF; c = next()) {
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            ++lineCounter;
            // Still being at the line start means nothing but blanks was seen, so an empty line
            // adds nothing to the command.
            if (atLineStart)
                continue;
            // The comment's own line break is dropped; the break before it was already appended if
            // a command was in progress, so tokens on either side stay apart.
            if (inComment) {
                inComment = false;
                atLineStart = true;
                indented = false;
                continue;
            }
            atLineStart = true;
            indented = false;
            // The line break stays in the command, where ParseToListAt treats it as a separator
            // outside quotes.
            append(c);
            continue;
        }
        if (inComment)
            continue;
        if (atLineStart) {
            if (c == u' ' || c == u'\t') {
                indented = true;
                continue;
            }
            atLineStart = false;
            // With this option a command continues only on indented lines. This runs before the
            // comment test, so an unindented # also ends the command before it.
            if ((mOptions & kUnindentedLineStartsCommand) && !indented && !mCurrentCommand.empty()) {
                // The character begins the next command.
                endCommand();
                if (!ok)
                    break;
                // endCommand set this back to true, but the current character is already the first
                // one of the new line.
                atLineStart = false;
            }
            // A # opens a comment only as the first non-blank character of a line or after a
            // semicolon that ended a command; elsewhere it is ordinary text.
            if (c == u'#') {
                inComment = true;
                continue;
            }
        }
        // Within quotes a backslash is held back until the next character shows what it escapes.
        // The pair is then appended with its backslash, because ParseToListAt is the one that
        // removes escapes.
        if (c == u'\\' && (inSingle || inDouble)) {
            if (escapePending) {
                append(u'\\');
                append(u'\\');
                escapePending = false;
            } else {
                escapePending = true;
            }
            continue;
        }
        if ((c == u'\'' && !inDouble) || (c == u'"' && !inSingle)) {
            // An escaped quote is kept as text and leaves the quote state alone, so a semicolon
            // after it is still inside the string.
            if (escapePending) {
                append(u'\\');
                append(c);
                escapePending = false;
            } else {
                bool& state = c == u'\'' ? inSingle : inDouble;
                state = !state;
                append(c);
            }
            continue;
        }
        if (c == u';' && !inSingle && !inDouble && (mOptions & kSemicolonEndsCommand)) {
            endCommand();
            continue;
        }
        if (escapePending) {
            append(u'\\');
            escapePending = false;
        }
        append(c);
    }
    // The last command needs no terminator. An unclosed quote or list is caught here as well, when
    // the command is parsed.
    if (ok)
        endCommand();
    mCurrentCommand.clear();
    mCurrentLine = 0;
    return ok;
}

bool DescParser::ParseCommand(const std::u16string& command)
{
    ListDataElement list;
    size_t position = 0;
    if (!ParseToList(command, &list, false, &position))
        return false;
    if (list.mElements.empty())
        return true;
    // The first element names the command, so it has to be a plain token.
    if (list.mElements[0]->mIsList)
        return Error(u"Missing Command");
    return HandleCommand(list);
}

bool DescParser::ParseToList(const std::u16string& text, ListDataElement* list, bool nested, size_t* position)
{
    // The top level is depth 0 and a nested list starts at 1, which keeps the depth limit the same
    // for both ways in.
    return ParseToListAt(text, list, nested, position, nested ? 1 : 0);
}

bool DescParser::ParseToListAt(const std::u16string& text, ListDataElement* list, bool nested,
                               size_t* position, int depth)
{
    std::u16string token;
    bool tokenOpen = false;
    bool inSingle = false;
    bool inDouble = false;
    auto closeToken = [&] {
        if (tokenOpen)
            list->Append(new SingleDataElement(std::move(token)));
        // A moved-from string has no guaranteed content, so it is cleared before the next token.
        token.clear();
        tokenOpen = false;
    };

    // The position is shared by all recursion levels: when a nested call returns, it stands just
    // past the closing parenthesis and the outer loop goes on from there.
    size_t& i = *position;
    while (i < text.size()) {
        const char16_t c = text[i++];
        // Escapes are handled before quotes, so an escaped quote joins the token without opening
        // or closing a string.
        if (c == u'\\') {
            if (i < text.size()) {
                token += text[i++];
                tokenOpen = true;
            }
            continue;
        }
        if (inSingle || inDouble) {
            token += c;
            if (c == u'\'' && inSingle)
                inSingle = false;
            else if (c == u'"' && inDouble)
                inDouble = false;
            continue;
        }
        if (IsQuote(c)) {
            (c == u'\'' ? inSingle : inDouble) = true;
            // The quote characters stay in the token so that later steps can tell a string from a
            // define name.
            token += c;
            tokenOpen = true;
            continue;
        }
        if (c == u'(') {
            // A list must be set off from the token before it: a (b) is accepted, a(b) is an
            // error.
            if (tokenOpen)
                return Error(u"Unexpected List Start");
            if (depth >= kMaxListDepth)
                return Error(u"Lists Nested Too Deeply");
            auto* sublist = new ListDataElement;
            // The sublist is attached before it is filled, so an error inside it leaks nothing;
            // the outer list deletes it.
            list->Append(sublist);
            if (!ParseToListAt(text, sublist, true, position, depth + 1))
                return false;
            continue;
        }
        if (c == u')') {
            closeToken();
            if (nested)
                return true;
            return Error(u"Unexpected List End");
        }
        if (IsSeparator(c)) {
            closeToken();
            continue;
        }
        token += c;
        tokenOpen = true;
    }
    if (inSingle)
        return Error(u"Unterminated Single Quotes");
    if (inDouble)
        return Error(u"Unterminated Double Quotes");
    if (nested)
        return Error(u"Unterminated List");
    closeToken();
    return true;
}

bool DescParser::IsImmediate(const std::u16string& text)
{
    if (text.empty())
        return false;
    const char16_t c = text[0];
    return (c >= u'0' && c <= u'9') || c == u'-' || c == u'+' || IsQuote(c);
}

std::u16string DescParser::Unquote(const std::u16string& text)
{
    if (text.empty() || !IsQuote(text[0]))
        return text;
    const char16_t quote = text[0];
    std::u16string result;
    // Single quote marks are dropped and the second of a doubled pair is kept, so 'a''b' becomes
    // a'b.
    for (size_t i = 1; i < text.size(); ++i)
        if (text[i] != quote || text[i - 1] == quote)
            result += text[i];
    return result;
}

std::u16string DescParser::DataElementToString(const DataElement* element)
{
    if (!element->mIsList)
        return static_cast<const SingleDataElement*>(element)->mText;
    std::u16string text = u"(";
    const auto& elements = static_cast<const ListDataElement*>(element)->mElements;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += u", ";
        // Nested lists recurse, giving text such as (a, (b, c)), with any quotes the tokens still
        // carry.
        text += DataElementToString(elements[i]);
    }
    return text + u")";
}

bool DescParser::DereferenceList(const ListDataElement* source, ListDataElement* destination)
{
    size_t elements = 0;
    // Depth starts at 1 because source itself is the first list level.
    return DereferenceAt(source, destination, 1, &elements);
}

bool DescParser::DereferenceAt(const ListDataElement* source, ListDataElement* destination, int depth,
                               size_t* elements)
{
    for (const DataElement* element : source->mElements) {
        ++*elements;
        if (element->mIsList) {
            auto* sublist = new ListDataElement;
            // As in parsing, destination owns the sublist before any early return; after a failure
            // destination holds the part done so far.
            destination->Append(sublist);
            if (depth >= kMaxListDepth)
                return Error(u"Lists Nested Too Deeply");
            if (!DereferenceAt(static_cast<const ListDataElement*>(element), sublist, depth + 1, elements))
                return false;
            continue;
        }
        const std::u16string& text = static_cast<const SingleDataElement*>(element)->mText;
        if (!text.empty() && IsQuote(text[0])) {
            // Quoted text loses its quotes here and is never looked up as a define.
            destination->Append(new SingleDataElement(Unquote(text)));
        } else if (IsImmediate(text)) {
            destination->Append(new SingleDataElement(text));
        } else {
            const DataElement* define = GetDefine(text);
            if (!define)
                return Error(u"Unable to Dereference \"" + text + u"\"");
            // Defines built from defines can grow geometrically; keep every value bounded.
            int deepest = 0;
            // The define is measured at the depth where it will land and before it is copied, so
            // an oversized value is refused without being allocated.
            MeasureValue(define, depth, elements, &deepest);
            if (deepest > kMaxListDepth)
                return Error(u"Lists Nested Too Deeply");
            if (*elements > kMaxValueElements)
                return Error(u"List Too Large");
            // The copy is taken as stored: names inside the define are not looked up again, and
            // later changes to the define do not reach it.
            destination->Append(define->Duplicate());
        }
    }
    return true;
}

bool DescParser::DataToString(const DataElement* value, std::u16string* text)
{
    text->clear();
    if (value->mIsList)
        return false;
    const std::u16string& token = static_cast<const SingleDataElement*>(value)->mText;
    // The token is tried as a define first; without one, its own text is the result. A list gives
    // false without setting mError.
    if (const DataElement* define = GetDefine(token)) {
        if (define->mIsList)
            return false;
        *text = Unquote(static_cast<const SingleDataElement*>(define)->mText);
        return true;
    }
    *text = Unquote(token);
    return true;
}

bool DescParser::DataToList(const DataElement* value, ListDataElement* destination)
{
    // This path appends to destination, while a define below replaces its contents, so callers
    // should pass an empty list.
    if (value->mIsList)
        return DereferenceList(static_cast<const ListDataElement*>(value), destination);
    const DataElement* define = GetDefine(static_cast<const SingleDataElement*>(value)->mText);
    if (!define || !define->mIsList)
        return false;
    *destination = *static_cast<const ListDataElement*>(define);
    return true;
}

bool DescParser::DataToStringVector(const DataElement* value, std::vector<std::u16string>* strings)
{
    strings->clear();
    ListDataElement list;
    if (value->mIsList) {
        if (!DereferenceList(static_cast<const ListDataElement*>(value), &list))
            return false;
    } else {
        const std::u16string& token = static_cast<const SingleDataElement*>(value)->mText;
        const DataElement* define = GetDefine(token);
        if (!define)
            return Error(u"Unable to Dereference \"" + token + u"\"");
        if (!define->mIsList)
            return false;
        list = *static_cast<const ListDataElement*>(define);
    }
    for (const DataElement* element : list.mElements) {
        if (element->mIsList) {
            // Only flat lists qualify, and strings gathered before a nested list are discarded.
            strings->clear();
            return false;
        }
        strings->push_back(static_cast<const SingleDataElement*>(element)->mText);
    }
    return true;
}

bool DescParser::DataToIntVector(const DataElement* value, std::vector<int>* ints)
{
    ints->clear();
    std::vector<std::u16string> strings;
    if (!DataToStringVector(value, &strings))
        return false;
    for (const std::u16string& text : strings) {
        int32_t number = 0;
        // On a text that does not parse, the numbers before it stay in ints, so the result counts
        // only when true is returned.
        if (!ParseIntWide(text, &number))
            return false;
        ints->push_back(number);
    }
    return true;
}

bool DescParser::DataToDoubleVector(const DataElement* value, std::vector<double>* doubles)
{
    doubles->clear();
    std::vector<std::u16string> strings;
    if (!DataToStringVector(value, &strings))
        return false;
    for (const std::u16string& text : strings) {
        double number = 0;
        if (!ParseDoubleWide(text, &number))
            return false;
        doubles->push_back(number);
    }
    return true;
}

namespace {

// A colour channel from a real in 0..1: × 255 truncated toward zero, not clamped; a value beyond
// the range of int saturates rather than being undefined.
int ChannelFromReal(double value)
{
    const double scaled = value * 255.0;
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here
    // instead of reaching the cast.
    if (!(scaled > -2147483648.0))
        return INT32_MIN;
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    // Truncation turns 0.5, scaled to 127.5, into 127.
    return int(scaled);
}

} // namespace

bool DescParser::DataToColor(const DataElement* value, ColorRgba* color)
{
    if (value->mIsList) {
        std::vector<double> channels;
        // Channels past the fourth are ignored, and color is left untouched on failure.
        if (!DataToDoubleVector(value, &channels) || channels.size() < 4)
            return false;
        *color = ColorRgba(ChannelFromReal(channels[0]), ChannelFromReal(channels[1]),
                           ChannelFromReal(channels[2]), ChannelFromReal(channels[3]));
        return true;
    }
    int32_t packed = 0;
    // A single token is read directly as a packed number, without a define lookup; the cast keeps
    // its bits, so -1 becomes 0xFFFFFFFF.
    if (!ParseIntWide(static_cast<const SingleDataElement*>(value)->mText, &packed))
        return false;
    *color = ColorRgba(uint32_t(packed));
    return true;
}

} // namespace Kesto
