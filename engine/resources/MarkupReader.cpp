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
    return (c >= 9 && c <= 13) || c == 32 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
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
    mBytes.assign(begin, begin + (bytes ? size : 0));
    Start(fileName);
    return true;
}

bool MarkupReader::OpenFile(const std::string& path)
{
    mBytes.clear();
    Start(path);
    PakFile* file = PakOpen(path, "rb");
    if (!file) {
        mOpen = false;
        Fail(u"Unable to open file");
        return false;
    }
    uint8_t chunk[65536];
    size_t count = 0;
    while ((count = PakRead(chunk, 1, sizeof chunk, file)) > 0)
        mBytes.insert(mBytes.end(), chunk, chunk + count);
    PakClose(file);
    Start(path);
    return true;
}

void MarkupReader::Start(const std::string& fileName)
{
    mFileName = fileName;
    mErrorText.clear();
    mLine = 1;
    mOpen = true;
    mFailed = false;
    mPushBack.clear();
    mSection.clear();
    mDepth = 0;
    mPendingLow = 0;
    mPosition = 0;
    mEncoding = Encoding::kUtf8;
    if (mBytes.size() >= 2 && mBytes[0] == 0xFF && mBytes[1] == 0xFE) {
        mEncoding = Encoding::kUtf16Little;
        mPosition = 2;
    } else if (mBytes.size() >= 2 && mBytes[0] == 0xFE && mBytes[1] == 0xFF) {
        mEncoding = Encoding::kUtf16Big;
        mPosition = 2;
    } else if (mBytes.size() >= 3 && mBytes[0] == 0xEF && mBytes[1] == 0xBB && mBytes[2] == 0xBF) {
        mPosition = 3;
    }
}

MarkupReader::Read MarkupReader::ReadSource(char16_t& character)
{
    if (!mOpen)
        return Read::kEnd;
    if (mEncoding == Encoding::kUtf8)
        return ReadUtf8(character);
    const size_t left = mBytes.size() - mPosition;
    if (left == 0)
        return Read::kEnd;
    if (left == 1) {
        mPosition = mBytes.size();
        return Read::kIllegal;
    }
    const uint8_t first = mBytes[mPosition];
    const uint8_t second = mBytes[mPosition + 1];
    mPosition += 2;
    character = mEncoding == Encoding::kUtf16Little ? char16_t(first | (second << 8))
                                                    : char16_t((first << 8) | second);
    return Read::kCharacter;
}

MarkupReader::Read MarkupReader::ReadUtf8(char16_t& character)
{
    if (mPendingLow != 0) {
        character = mPendingLow;
        mPendingLow = 0;
        return Read::kCharacter;
    }
    if (mPosition >= mBytes.size())
        return Read::kEnd;
    const uint8_t lead = mBytes[mPosition];
    if (lead < 0x80) {
        ++mPosition;
        character = lead;
        return Read::kCharacter;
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
        ++mPosition;
        return Read::kIllegal;
    }
    if (mBytes.size() - mPosition <= size_t(extra)) {
        mPosition = mBytes.size();
        return Read::kIllegal;
    }
    for (int i = 1; i <= extra; ++i) {
        const uint8_t next = mBytes[mPosition + size_t(i)];
        if ((next & 0xC0) != 0x80) {
            mPosition += size_t(i);
            return Read::kIllegal;
        }
        code = (code << 6) | (next & 0x3F);
    }
    mPosition += size_t(extra) + 1;
    // Overlong forms, encoded surrogates and values past the last code point are not UTF-8.
    if (code < minimum || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return Read::kIllegal;
    if (code >= 0x10000) {
        code -= 0x10000;
        character = char16_t(0xD800 + (code >> 10));
        mPendingLow = char16_t(0xDC00 + (code & 0x3FF));
        return Read::kCharacter;
    }
    character = char16_t(code);
    return Read::kCharacter;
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
        std::u16string name;
        std::u16string value;
        bool haveAttribute = false;
        bool quoted = false;
        bool attributeMode = false;
        bool readingValue = false;
        bool seenSpace = false;
        bool quoteClosed = false;

        auto completeAttribute = [&] {
            if (attributeMode && (haveAttribute || !name.empty() || !value.empty()))
                node.AddAttribute(DecodeXmlEntities(name), DecodeXmlEntities(value));
            name.clear();
            value.clear();
            haveAttribute = false;
            readingValue = false;
        };

        bool finished = false;
        while (!finished) {
            char16_t c = 0;
            if (!mPushBack.empty()) {
                c = mPushBack.back();
                mPushBack.pop_back();
            } else {
                const Read read = ReadSource(c);
                if (read == Read::kIllegal) {
                    Fail(u"Illegal Character");
                    return false;
                }
                if (read == Read::kEnd) {
                    if (node.kind != MarkupNode::kNone)
                        Fail(u"Unexpected End of File");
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
                    Fail(u"Unexpected '<'");
                    return false;
                }
                if (c == u'>') {
                    if (node.kind == MarkupNode::kStartTag) {
                        completeAttribute();
                        bool selfClosing = false;
                        if (!node.attributeOrder.empty()) {
                            std::u16string& last = node.attributeOrder.back()->second;
                            if (!last.empty() && last.back() == u'/') {
                                last.pop_back();
                                last = DecodeXmlEntities(last);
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
                    if (node.kind == MarkupNode::kStartTag && node.value == u"!--")
                        node.kind = MarkupNode::kComment;
                    continue;
                }
                if (c <= 32) {
                    Fail(u"Illegal Character");
                    return false;
                }
            }

            // An ordinary character.
            if (node.kind == MarkupNode::kNone)
                node.kind = MarkupNode::kText;
            if (node.kind == MarkupNode::kStartTag) {
                if (seenSpace) {
                    if (!attributeMode) {
                        attributeMode = true;
                    } else if (readingValue ? (!value.empty() || quoteClosed) : c != u'=') {
                        completeAttribute();
                    }
                    seenSpace = false;
                }
                if (attributeMode) {
                    if (c == u'=' && !readingValue && !quoted) {
                        readingValue = true;
                        haveAttribute = true;
                        quoteClosed = false;
                    } else if (readingValue) {
                        value += c;
                    } else {
                        name += c;
                    }
                } else {
                    node.value += c;
                }
            } else {
                if (seenSpace) {
                    node.value += u' ';
                    seenSpace = false;
                }
                node.value += c;
            }
        }

        // Finishing the node.
        completeAttribute();
        node.value = DecodeXmlEntities(node.value);
        if (node.kind == MarkupNode::kComment && !mKeepComments)
            continue;
        return true;
    }
}

} // namespace Kesto
