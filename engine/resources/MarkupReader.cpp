/*
 * Decodes a whole document to 16-bit text and then hands it out node by node. OpenMemory and
 * OpenFile both go through Start, which resets the reader and picks the decoder; NextNode then
 * runs a state machine over the characters, whose state is the node's kind and a few local flags.
 * Between calls the reader keeps the path of open elements, its depth, characters pushed back, and
 * a flag for a self-closing tag whose end is still owed. A failure is kept as well and stops
 * further reading until the next Start.
 */
#include "engine/resources/MarkupReader.h"

#include "engine/core/StringUtils.h"
#include "engine/pak/PakFile.h"

#include <array>
#include <cstring>

namespace Kesto {
namespace {

// The Unicode space separators past ASCII that are not marked as non-breaking.
bool IsWideSpaceBeyondAscii(char16_t c)
{
    // The first comparison settles most text with a single test. The gaps in the ranges leave out
    // U+2007, and U+202F is absent too, as both are non-breaking.
    return c >= 0x1680 && (c == 0x1680 || (c >= 0x2000 && c <= 0x2006) || (c >= 0x2008 && c <= 0x200A) ||
                           c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000);
}

constexpr uint8_t kSpaceClass = 1;
// A character with neither class, such as '<' or a control character that is no space, has to go
// through the state machine of NextNode.
constexpr uint8_t kRunClass = 2;

// The classes of the ASCII characters: spaces, and the characters that can never change the
// reader's state outside quotes (they only extend the name, value or text being read).
constexpr std::array<uint8_t, 128> kAsciiClasses = [] {
    std::array<uint8_t, 128> classes{};
    for (int c = 0; c < 128; ++c) {
        if (c == 32 || (c >= 9 && c <= 13))
            classes[c] = kSpaceClass;
        else if (c > 32 && c != '<' && c != '>' && c != '"' && c != '/' && c != '?' && c != '=')
            classes[c] = kRunClass;
    }
    return classes;
}();

// The wide-character space test: the ASCII spaces and the Unicode space separators that are
// not marked as non-breaking.
bool IsWideSpace(char16_t c)
{
    return c < 128 ? (kAsciiClasses[c] & kSpaceClass) != 0 : IsWideSpaceBeyondAscii(c);
}

bool IsRunCharacter(char16_t c)
{
    // Past ASCII every character that is no space extends a run, halves of surrogate pairs
    // included.
    return c < 128 ? (kAsciiClasses[c] & kRunClass) != 0 : !IsWideSpaceBeyondAscii(c);
}

// The first position from `from` holding `stop` (or `size`), counting the line feeds passed.
size_t FindCountingLines(const char16_t* text, size_t from, size_t size, char16_t stop, int& line)
{
    int lines = 0;
    while (from < size && text[from] != stop) {
        lines += text[from] == 10;
        ++from;
    }
    line += lines;
    return from;
}

// Decodes the entities of text where it stands (DecodeXmlEntities); text without an '&' is left
// alone without a copy.
void DecodeEntities(std::u16string& text)
{
    // A test of every character without an early exit: the compiler widens it.
    bool ampersand = false;
    for (const char16_t c : text)
        ampersand |= c == u'&';
    if (ampersand)
        text = DecodeXmlEntities(text);
}

template <size_t N> bool Equals(const std::u16string& text, const char16_t (&literal)[N])
{
    // N counts the literal's closing zero, so u"!--" has N = 4 and three characters are compared.
    return text.size() == N - 1 && std::memcmp(text.data(), literal, (N - 1) * sizeof(char16_t)) == 0;
}

template <size_t N> bool EndsWith(const std::u16string& text, const char16_t (&tail)[N])
{
    constexpr size_t length = N - 1;
    return text.size() >= length &&
           std::memcmp(text.data() + text.size() - length, tail, length * sizeof(char16_t)) == 0;
}

} // namespace

// Null bytes open as an empty document. The text is decoded into the reader's own buffer, so the
// bytes are not needed after this returns.
bool MarkupReader::OpenMemory(const void* bytes, size_t size, const std::string& fileName)
{
    Start(fileName, static_cast<const uint8_t*>(bytes), bytes ? size : 0);
    return true;
}

bool MarkupReader::OpenFile(const std::string& path)
{
    PakFile* file = PakOpen(path, "rb");
    if (!file) {
        // Start comes first because it clears the error state; called after Fail it would wipe the
        // message.
        Start(path, nullptr, 0);
        Fail(u"Unable to open file");
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t count = 0;
    while ((count = PakRead(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    PakClose(file);
    Start(path, bytes.data(), bytes.size());
    return true;
}

// The resets must come before the decoding, which sets mText, mTextSize and mIllegal itself.
void MarkupReader::Start(const std::string& fileName, const uint8_t* bytes, size_t size)
{
    mFileName = fileName;
    mErrorText.clear();
    mLine = 1;
    mFailed = false;
    mPushBack.clear();
    mSection.clear();
    mDepth = 0;
    mText.reset();
    mTextSize = 0;
    mPosition = 0;
    mIllegal = false;
    mSelfClosed = false;
    // A byte order mark picks the decoder and is left out of the text; without one the bytes are
    // read as UTF-8.
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        DecodeUtf16(bytes + 2, size - 2, true);
    else if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        DecodeUtf16(bytes + 2, size - 2, false);
    else if (size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        DecodeUtf8(bytes + 3, size - 3);
    else
        DecodeUtf8(bytes, size);
}

void MarkupReader::DecodeUtf16(const uint8_t* bytes, size_t size, bool littleEndian)
{
    // Five bytes give two characters here, and the odd fifth byte only sets mIllegal below.
    const size_t units = size / 2;
    mText = std::make_unique_for_overwrite<char16_t[]>(units);
    mTextSize = units;
    for (size_t i = 0; i < units; ++i) {
        const uint8_t first = bytes[2 * i];
        const uint8_t second = bytes[2 * i + 1];
        mText[i] = littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    // A lone last byte is half a character.
    mIllegal = size % 2 != 0;
}

// Decoding stops at the first bad sequence: mIllegal is set, and mTextSize covers just the
// characters before it.
void MarkupReader::DecodeUtf8(const uint8_t* bytes, size_t size)
{
    // No sequence gives more 16-bit characters than it has bytes.
    mText = std::make_unique_for_overwrite<char16_t[]>(size);
    char16_t* const text = mText.get();
    size_t out = 0;
    size_t position = 0;
    while (position < size) {
        // Blocks of sixteen ASCII bytes widen without a test per byte.
        while (size - position >= 16) {
            uint64_t first = 0;
            uint64_t second = 0;
            std::memcpy(&first, bytes + position, 8);
            std::memcpy(&second, bytes + position + 8, 8);
            // The mask picks the top bit of each byte, so the test works in either byte order. The
            // block is left to the code below as soon as one byte is not ASCII.
            if (((first | second) & 0x8080808080808080u) != 0)
                break;
            for (size_t i = 0; i < 16; ++i)
                text[out + i] = char16_t(bytes[position + i]);
            out += 16;
            position += 16;
        }
        // The block loop may have used up the last byte, and the read below would then pass the
        // end.
        if (position == size)
            break;
        const uint8_t lead = bytes[position];
        if (lead < 0x80) {
            text[out++] = char16_t(lead);
            ++position;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
        // The lead byte's top bits give the number of bytes that follow, and minimum is the
        // smallest code that needs such a length. A continuation byte (0x80 to 0xBF) in the lead's
        // place matches no case and is illegal.
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
            minimum = 0x10000;
        } else {
            mIllegal = true;
            break;
        }
        // The bytes left include the lead itself: a sequence with two extra bytes needs three, so
        // two left fail here.
        if (size - position <= size_t(extra)) {
            mIllegal = true;
            break;
        }
        bool valid = true;
        for (int i = 1; i <= extra && valid; ++i) {
            const uint8_t next = bytes[position + size_t(i)];
            valid = (next & 0xC0) == 0x80;
            // Each following byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past the last code point are not UTF-8.
        if (!valid || code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            mIllegal = true;
            break;
        }
        position += size_t(extra) + 1;
        if (code >= 0x10000) {
            // Codes past 16 bits become a surrogate pair: 0x1F600 leaves 0xF600, which gives
            // 0xD83D and 0xDE00.
            code -= 0x10000;
            text[out++] = char16_t(0xD800 + (code >> 10));
            text[out++] = char16_t(0xDC00 + (code & 0x3FF));
        } else {
            text[out++] = char16_t(code);
        }
    }
    mTextSize = out;
}

void MarkupReader::Fail(const std::u16string& text)
{
    // NextNode returns false from here on, until Start clears the flag.
    mFailed = true;
    mErrorText = text;
}

bool MarkupReader::EnterSection(const std::u16string& name)
{
    // Both limits are tested before anything changes, so a refused name leaves path and depth as
    // they were. The 1 stands for the slash, counted even when the path is empty.
    if (mDepth >= kMaxDepth || mSection.size() + 1 + name.size() > kMaxSectionLength) {
        Fail(u"Too Deeply Nested");
        return false;
    }
    if (!mSection.empty())
        mSection += u'/';
    mSection += name;
    ++mDepth;
    return true;
}

// Returns false both at the end of the document and on an error; only an error sets mFailed. The
// node passed in is reused, so its former contents are gone after the call.
bool MarkupReader::NextNode(MarkupNode& node)
{
    if (mFailed)
        return false;

    for (;;) {
        node.Clear();
        // Taken before the tag changes the path: a start tag "b" inside "a" reports "a", its end
        // tag "a/b".
        node.section = mSection;
        if (mSelfClosed) {
            // The end tag of the self-closing tag just read, as reading "</name>" would give it.
            mSelfClosed = false;
            node.kind = MarkupNode::kEndTag;
            // With the path "a/b" the node gets "b" and the path becomes "a"; without a slash the
            // whole path is the name.
            const size_t slash = mSection.rfind(u'/');
            const size_t cut = slash == std::u16string::npos ? 0 : slash;
            node.value.assign(mSection, slash == std::u16string::npos ? 0 : slash + 1);
            mSection.erase(cut);
            if (mDepth > 0)
                --mDepth;
            // The path holds the name as written, because EnterSection runs before a start tag's
            // entities are decoded.
            DecodeEntities(node.value);
            return true;
        }
        mAttributeCount = 0;
        // There is always one entry beyond the finished ones, the one being filled. Entries stay
        // from node to node so their strings keep their storage.
        if (mAttributes.empty())
            mAttributes.emplace_back();
        // The name and value of the attribute being read.
        std::u16string* name = &mAttributes[0].name;
        std::u16string* value = &mAttributes[0].value;
        name->clear();
        value->clear();
        // Set once an '=' is met, so that an attribute with an empty value still counts.
        bool haveAttribute = false;
        bool quoted = false;
        // Set when the tag's name is over and attributes are being read.
        bool attributeMode = false;
        bool readingValue = false;
        // Whitespace is only noted here and takes effect when another character follows, so
        // whitespace before a '>' or '<' drops out.
        bool seenSpace = false;
        // Tells a value closed as "" from one that has not begun: both are empty, but only the
        // first is over at the next space.
        bool quoteClosed = false;

        auto completeAttribute = [&] {
            if (attributeMode && (haveAttribute || !name->empty() || !value->empty())) {
                DecodeEntities(*name);
                DecodeEntities(*value);
                // Growing the list may move its entries, so name and value are pointed anew at the
                // next one.
                if (++mAttributeCount == mAttributes.size())
                    mAttributes.emplace_back();
                name = &mAttributes[mAttributeCount].name;
                value = &mAttributes[mAttributeCount].value;
            }
            name->clear();
            value->clear();
            haveAttribute = false;
            readingValue = false;
        };
        // Hands the attributes read so far to the node.
        auto handOver = [&] {
            node.AddAttributes(mAttributes, mAttributeCount);
            // With the count back at zero, a later hand-over in the same node adds nothing twice.
            mAttributeCount = 0;
        };
        auto fail = [&](const std::u16string& text) {
            // The node keeps the attributes finished before the error.
            handOver();
            Fail(text);
            return false;
        };

        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            // Characters pushed back come before the rest of the text, last one first.
            if (!mPushBack.empty()) {
                c = mPushBack.back();
                mPushBack.pop_back();
            } else {
                const Read read = ReadSource(c);
                if (read == Read::kIllegal)
                    return fail(u"Illegal Character");
                if (read == Read::kEnd) {
                    // Whitespace alone leaves the kind at kNone and ends the document normally; a
                    // node of whatever kind still open, text included, is an error.
                    if (node.kind != MarkupNode::kNone)
                        return fail(u"Unexpected End of File");
                    return false;
                }
            }
            // Counts characters taken singly; the steps that pass over several at once count their
            // own line feeds.
            if (c == 10)
                ++mLine;

            if (node.kind == MarkupNode::kComment) {
                node.instruction += c;
                // The closing mark is collected with the text and then cut off: "x -->" leaves "x
                // ".
                if (c == u'>' && EndsWith(node.instruction, u"-->")) {
                    node.instruction.erase(node.instruction.size() - 3);
                    finished = true;
                } else if (mPushBack.empty()) {
                    // Only a '>' can end the comment.
                    const size_t end = FindCountingLines(mText.get(), mPosition, mTextSize, u'>', mLine);
                    node.instruction.append(mText.get() + mPosition, end - mPosition);
                    // The '>' itself stays unread, so the next round appends it and makes the test
                    // above.
                    mPosition = end;
                }
                continue;
            }
            if (node.kind == MarkupNode::kInstruction) {
                // The target runs up to the first whitespace, and that whitespace opens the rest:
                // "<?xml a?>" gives "xml" and " a". Quotes have no meaning here.
                std::u16string& target =
                    node.instruction.empty() && !IsWideSpace(c) ? node.value : node.instruction;
                target += c;
                if (c == u'>' && EndsWith(target, u"?>")) {
                    target.erase(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            const bool inTag = node.kind == MarkupNode::kStartTag || node.kind == MarkupNode::kEndTag;
            // A quote switches the state in text as well, but there it is kept as a character;
            // until the next quote '<' does not end the text and whitespace is not folded.
            if (c == u'"') {
                quoted = !quoted;
                if (inTag) {
                    if (!quoted)
                        quoteClosed = true;
                    // A quote opened in a value counts as reading the value, even when empty.
                    if (attributeMode && readingValue)
                        haveAttribute = true;
                    continue;
                }
            } else if (!quoted) {
                if (c == u'<') {
                    if (node.kind == MarkupNode::kText) {
                        // The '<' belongs to the next node, so it is put back for the next call.
                        mPushBack.push_back(c);
                        break;
                    }
                    if (node.kind == MarkupNode::kNone) {
                        node.kind = MarkupNode::kStartTag;
                        continue;
                    }
                    return fail(u"Unexpected '<'");
                }
                if (c == u'>') {
                    if (node.kind == MarkupNode::kStartTag) {
                        // The attributes must be in the node before the check for a closing slash,
                        // which looks at the last one listed.
                        completeAttribute();
                        handOver();
                        bool selfClosing = false;
                        if (!node.attributeOrder.empty()) {
                            // A slash right after the last value was added to it: b="c"/> arrives
                            // as "c/" and becomes "c". Without listed attributes the slash sits on
                            // the name, as in "a/".
                            std::u16string& last = node.attributeOrder.back()->second;
                            if (!last.empty() && last.back() == u'/') {
                                last.pop_back();
                                DecodeEntities(last);
                                selfClosing = true;
                            }
                        } else if (!node.value.empty() && node.value.back() == u'/') {
                            node.value.pop_back();
                            selfClosing = true;
                        }
                        // A name of plain characters closes at the next call without being read
                        // again: it is the last name of the path then.
                        bool plainName = selfClosing && !node.value.empty() && mPushBack.empty();
                        // A name holding '=' or '/', for instance, is not plain and takes the way
                        // through mPushBack.
                        for (size_t i = 0; plainName && i < node.value.size(); ++i)
                            plainName = IsRunCharacter(node.value[i]);
                        if (selfClosing && !plainName) {
                            // Read in reverse: the next call meets "</name>".
                            mPushBack.push_back(u'>');
                            for (auto it = node.value.rbegin(); it != node.value.rend(); ++it)
                                mPushBack.push_back(*it);
                            mPushBack.push_back(u'/');
                            mPushBack.push_back(u'<');
                        }
                        // A self-closing tag enters the path too, so that its end tag can leave it
                        // again.
                        if (!EnterSection(node.value))
                            return false;
                        // Set only after EnterSection succeeded, as the next call takes the name
                        // from the path.
                        mSelfClosed = plainName;
                        break;
                    }
                    if (node.kind == MarkupNode::kEndTag) {
                        if (mSection.empty()) {
                            Fail(u"Unexpected End");
                            return false;
                        }
                        // Only the innermost element may close: with the path "a/b" the name must
                        // be "b". Both names are compared as written, before entities are decoded.
                        const size_t slash = mSection.rfind(u'/');
                        const std::u16string last =
                            slash == std::u16string::npos ? mSection : mSection.substr(slash + 1);
                        if (node.value != last) {
                            Fail(u"End '" + node.value + u"' Doesn't Match Start '" + last + u"'");
                            return false;
                        }
                        mSection.erase(slash == std::u16string::npos ? 0 : slash);
                        if (mDepth > 0)
                            --mDepth;
                        break;
                    }
                    // Here the node is text or has not begun; a '>' in text is accepted only
                    // between quotes.
                    Fail(u"Unexpected '>'");
                    return false;
                }
                // An empty name means that no character of it has been read; a slash later in the
                // tag is an ordinary character.
                if (c == u'/' && node.kind == MarkupNode::kStartTag && node.value.empty()) {
                    node.kind = MarkupNode::kEndTag;
                    continue;
                }
                if (c == u'?' && node.kind == MarkupNode::kStartTag && node.value.empty()) {
                    node.kind = MarkupNode::kInstruction;
                    continue;
                }
                if (IsWideSpace(c)) {
                    // Whitespace before the first character is not noted, so it never reaches the
                    // value.
                    if (!node.value.empty())
                        seenSpace = true;
                    // The whitespace after "!--" turns the tag into a comment and is not part of
                    // its text.
                    if (node.kind == MarkupNode::kStartTag && Equals(node.value, u"!--")) {
                        node.kind = MarkupNode::kComment;
                    } else if (mPushBack.empty()) {
                        // Further whitespace would change nothing more: pass over it at once,
                        // counting its lines.
                        while (mPosition < mTextSize && IsWideSpace(mText[mPosition])) {
                            if (mText[mPosition] == 10)
                                ++mLine;
                            ++mPosition;
                        }
                    }
                    continue;
                }
                // The whitespace characters were dealt with above, so this catches the other
                // control characters. Between quotes they are let through.
                if (c <= 32)
                    return fail(u"Illegal Character");
            }

            // An ordinary character.
            if (node.kind == MarkupNode::kNone)
                node.kind = MarkupNode::kText;
            std::u16string* target = &node.value;
            if (node.kind == MarkupNode::kStartTag) {
                if (seenSpace) {
                    // The first space ends the tag's name. A later one ends the attribute unless
                    // it stands around the '=': in "a = 1" the attribute goes on, while in "a b"
                    // the name "a" is finished with an empty value.
                    if (!attributeMode) {
                        attributeMode = true;
                    } else if (readingValue ? (!value->empty() || quoteClosed) : c != u'=') {
                        completeAttribute();
                    }
                    seenSpace = false;
                }
                if (attributeMode) {
                    // Only the first '=' outside quotes parts name from value; a=b=c gives "a" the
                    // value "b=c".
                    if (c == u'=' && !readingValue && !quoted) {
                        readingValue = true;
                        haveAttribute = true;
                        quoteClosed = false;
                        continue;
                    }
                    target = readingValue ? value : name;
                }
                *target += c;
            } else {
                // In text and end tags a run of whitespace between characters becomes one space: "
                // a  b " reads as "a b".
                if (seenSpace) {
                    node.value += u' ';
                    seenSpace = false;
                }
                node.value += c;
            }
            // The characters that follow and cannot change the state go the same way at once.
            if (mPushBack.empty()) {
                size_t end = mPosition;
                const char16_t* const text = mText.get();
                if (quoted) {
                    // Stops at the closing quote without taking it, leaving the change of state to
                    // the quote step above.
                    end = FindCountingLines(text, end, mTextSize, u'"', mLine);
                } else {
                    while (end < mTextSize && IsRunCharacter(text[end]))
                        ++end;
                }
                target->append(text + mPosition, end - mPosition);
                // An attribute name followed at once by '=' and a quoted value: both are taken
                // here, with the effects the steps above have for each character in turn.
                if (target == name && !quoted && end < mTextSize && text[end] == u'=') {
                    readingValue = true;
                    haveAttribute = true;
                    quoteClosed = false;
                    ++end;
                    if (end < mTextSize && text[end] == u'"') {
                        const size_t close = FindCountingLines(text, end + 1, mTextSize, u'"', mLine);
                        value->append(text + end + 1, close - end - 1);
                        if (close < mTextSize) {
                            quoteClosed = true;
                            end = close + 1;
                        } else {
                            // Without a closing quote the rest of the text is the value and the
                            // state stays quoted, so the next read meets the end inside a tag.
                            quoted = true;
                            end = close;
                        }
                    }
                }
                mPosition = end;
            }
        }

        // Finishing the node.
        completeAttribute();
        // Decoding waits until the node is complete, so an "&lt;" in text cannot be taken for the
        // start of a tag.
        DecodeEntities(node.value);
        // A comment that is not wanted starts the outer loop again with a cleared node; the lines
        // it spanned stay counted.
        if (node.kind == MarkupNode::kComment && !mKeepComments)
            continue;
        return true;
    }
}

} // namespace Kesto
