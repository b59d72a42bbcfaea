#include "engine/resources/MarkupReader.h"

#include "engine/core/StringUtils.h"
#include "engine/pak/PakFile.h"

#include <cstring>

namespace Kesto {
namespace {

// The wide-character space test: the ASCII spaces and the Unicode space separators that are
// not marked as non-breaking.
bool IsWideSpace(char16_t c)
{
    if (c < 128)
        return c == 32 || (c >= 9 && c <= 13);
    return (c >= 9 && c <= 13) || c == 32 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

// Characters that can never change the reader's state outside quotes: they only extend the
// name, value or text being read.
bool IsRunCharacter(char16_t c)
{
    return c > 32 && c != u'<' && c != u'>' && c != u'"' && c != u'/' && c != u'?' && c != u'=' &&
           !IsWideSpace(c);
}

// Decodes the entities of text where it stands (DecodeXmlEntities); text without an '&' is left
// alone without a copy.
void DecodeEntities(std::u16string& text)
{
    if (text.find(u'&') != std::u16string::npos)
        text = DecodeXmlEntities(text);
}

bool EndsWith(const std::u16string& text, const char16_t* tail)
{
    const size_t length = std::char_traits<char16_t>::length(tail);
    return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

} // namespace

bool MarkupReader::OpenMemory(const void* bytes, size_t size, const std::string& fileName)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    Start(fileName, bytes ? std::vector<uint8_t>(begin, begin + size) : std::vector<uint8_t>());
    return true;
}

bool MarkupReader::OpenFile(const std::string& path)
{
    PakFile* file = PakOpen(path, "rb");
    if (!file) {
        Start(path, {});
        Fail(u"Unable to open file");
        return false;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    size_t count = 0;
    while ((count = PakRead(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + count);
    PakClose(file);
    Start(path, bytes);
    return true;
}

void MarkupReader::Start(const std::string& fileName, const std::vector<uint8_t>& bytes)
{
    mFileName = fileName;
    mErrorText.clear();
    mLine = 1;
    mFailed = false;
    mPushBack.clear();
    mSection.clear();
    mDepth = 0;
    mText.clear();
    mPosition = 0;
    mIllegal = false;
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        DecodeUtf16(bytes, true);
    else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        DecodeUtf16(bytes, false);
    else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        DecodeUtf8(bytes, 3);
    else
        DecodeUtf8(bytes, 0);
}

void MarkupReader::DecodeUtf16(const std::vector<uint8_t>& bytes, bool littleEndian)
{
    const size_t units = (bytes.size() - 2) / 2;
    mText.resize(units);
    for (size_t i = 0; i < units; ++i) {
        const uint8_t first = bytes[2 + 2 * i];
        const uint8_t second = bytes[3 + 2 * i];
        mText[i] = littleEndian ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
    }
    // A lone last byte is half a character.
    mIllegal = bytes.size() % 2 != 0;
}

void MarkupReader::DecodeUtf8(const std::vector<uint8_t>& bytes, size_t start)
{
    mText.reserve(bytes.size() - start);
    size_t position = start;
    const size_t size = bytes.size();
    while (position < size) {
        const uint8_t lead = bytes[position];
        if (lead < 0x80) {
            // A run of ASCII bytes widens in one tight loop.
            size_t end = position + 1;
            while (end < size && bytes[end] < 0x80)
                ++end;
            const size_t at = mText.size();
            mText.resize(at + (end - position));
            char16_t* out = mText.data() + at;
            for (size_t i = position; i < end; ++i)
                *out++ = char16_t(bytes[i]);
            position = end;
            continue;
        }
        int extra = 0;
        uint32_t code = 0;
        uint32_t minimum = 0;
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
            return;
        }
        if (size - position <= size_t(extra)) {
            mIllegal = true;
            return;
        }
        for (int i = 1; i <= extra; ++i) {
            const uint8_t next = bytes[position + size_t(i)];
            if ((next & 0xC0) != 0x80) {
                mIllegal = true;
                return;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, encoded surrogates and values past the last code point are not UTF-8.
        if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            mIllegal = true;
            return;
        }
        position += size_t(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            mText.push_back(char16_t(0xD800 + (code >> 10)));
            mText.push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            mText.push_back(char16_t(code));
        }
    }
}

void MarkupReader::Fail(const std::u16string& text)
{
    mFailed = true;
    mErrorText = text;
}

bool MarkupReader::EnterSection(const std::u16string& name)
{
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

bool MarkupReader::NextNode(MarkupNode& node)
{
    if (mFailed)
        return false;

    for (;;) {
        node.Clear();
        node.section = mSection;
        mAttributeCount = 0;
        if (mAttributes.empty())
            mAttributes.emplace_back();
        // The name and value of the attribute being read.
        std::u16string* name = &mAttributes[0].name;
        std::u16string* value = &mAttributes[0].value;
        name->clear();
        value->clear();
        bool haveAttribute = false;
        bool quoted = false;
        bool attributeMode = false;
        bool readingValue = false;
        bool seenSpace = false;
        bool quoteClosed = false;

        auto completeAttribute = [&] {
            if (attributeMode && (haveAttribute || !name->empty() || !value->empty())) {
                DecodeEntities(*name);
                DecodeEntities(*value);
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
            mAttributeCount = 0;
        };
        auto fail = [&](const std::u16string& text) {
            handOver();
            Fail(text);
            return false;
        };

        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            if (!mPushBack.empty()) {
                c = mPushBack.back();
                mPushBack.pop_back();
            } else {
                const Read read = ReadSource(c);
                if (read == Read::kIllegal)
                    return fail(u"Illegal Character");
                if (read == Read::kEnd) {
                    if (node.kind != MarkupNode::kNone)
                        return fail(u"Unexpected End of File");
                    return false;
                }
            }
            if (c == 10)
                ++mLine;

            if (node.kind == MarkupNode::kComment) {
                node.instruction += c;
                if (c == u'>' && EndsWith(node.instruction, u"-->")) {
                    node.instruction.resize(node.instruction.size() - 3);
                    finished = true;
                } else if (mPushBack.empty()) {
                    // Only a '>' can end the comment.
                    size_t end = mPosition;
                    while (end < mText.size() && mText[end] != u'>') {
                        if (mText[end] == 10)
                            ++mLine;
                        ++end;
                    }
                    node.instruction.append(mText, mPosition, end - mPosition);
                    mPosition = end;
                }
                continue;
            }
            if (node.kind == MarkupNode::kInstruction) {
                std::u16string& target =
                    node.instruction.empty() && !IsWideSpace(c) ? node.value : node.instruction;
                target += c;
                if (c == u'>' && EndsWith(target, u"?>")) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            const bool inTag = node.kind == MarkupNode::kStartTag || node.kind == MarkupNode::kEndTag;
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
                        completeAttribute();
                        handOver();
                        bool selfClosing = false;
                        if (!node.attributeOrder.empty()) {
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
                        if (selfClosing) {
                            // Read in reverse: the next call meets "</name>".
                            mPushBack.push_back(u'>');
                            for (auto it = node.value.rbegin(); it != node.value.rend(); ++it)
                                mPushBack.push_back(*it);
                            mPushBack.push_back(u'/');
                            mPushBack.push_back(u'<');
                        }
                        if (!EnterSection(node.value))
                            return false;
                        break;
                    }
                    if (node.kind == MarkupNode::kEndTag) {
                        if (mSection.empty()) {
                            Fail(u"Unexpected End");
                            return false;
                        }
                        const size_t slash = mSection.rfind(u'/');
                        const std::u16string last =
                            slash == std::u16string::npos ? mSection : mSection.substr(slash + 1);
                        if (node.value != last) {
                            Fail(u"End '" + node.value + u"' Doesn't Match Start '" + last + u"'");
                            return false;
                        }
                        mSection.resize(slash == std::u16string::npos ? 0 : slash);
                        if (mDepth > 0)
                            --mDepth;
                        break;
                    }
                    Fail(u"Unexpected '>'");
                    return false;
                }
                if (c == u'/' && node.kind == MarkupNode::kStartTag && node.value.empty()) {
                    node.kind = MarkupNode::kEndTag;
                    continue;
                }
                if (c == u'?' && node.kind == MarkupNode::kStartTag && node.value.empty()) {
                    node.kind = MarkupNode::kInstruction;
                    continue;
                }
                if (IsWideSpace(c)) {
                    if (!node.value.empty())
                        seenSpace = true;
                    if (node.kind == MarkupNode::kStartTag && node.value == u"!--") {
                        node.kind = MarkupNode::kComment;
                    } else if (mPushBack.empty()) {
                        // Further whitespace would change nothing more: pass over it at once,
                        // counting its lines.
                        while (mPosition < mText.size() && IsWideSpace(mText[mPosition])) {
                            if (mText[mPosition] == 10)
                                ++mLine;
                            ++mPosition;
                        }
                    }
                    continue;
                }
                if (c <= 32)
                    return fail(u"Illegal Character");
            }

            // An ordinary character.
            if (node.kind == MarkupNode::kNone)
                node.kind = MarkupNode::kText;
            std::u16string* target = &node.value;
            if (node.kind == MarkupNode::kStartTag) {
                if (seenSpace) {
                    if (!attributeMode) {
                        attributeMode = true;
                    } else if (readingValue ? (!value->empty() || quoteClosed) : c != u'=') {
                        completeAttribute();
                    }
                    seenSpace = false;
                }
                if (attributeMode) {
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
                if (seenSpace) {
                    node.value += u' ';
                    seenSpace = false;
                }
                node.value += c;
            }
            // The characters that follow and cannot change the state go the same way at once.
            if (mPushBack.empty()) {
                size_t end = mPosition;
                if (quoted) {
                    while (end < mText.size() && mText[end] != u'"') {
                        if (mText[end] == 10)
                            ++mLine;
                        ++end;
                    }
                } else {
                    while (end < mText.size() && IsRunCharacter(mText[end]))
                        ++end;
                }
                target->append(mText, mPosition, end - mPosition);
                mPosition = end;
            }
        }

        // Finishing the node.
        completeAttribute();
        DecodeEntities(node.value);
        if (node.kind == MarkupNode::kComment && !mKeepComments)
            continue;
        return true;
    }
}

} // namespace Kesto
