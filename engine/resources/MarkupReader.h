#pragma once
// The engine's small markup tokenizer. It turns a document into a sequence of nodes, one per
// NextNode call: start tags with their attributes, end tags, text, processing instructions and,
// when asked for, comments. It checks that end tags match their start tags, keeps the path of
// open elements, decodes entities, counts lines and keeps the text of the first failure.
//
// The bytes are UTF-8 (with or without a byte-order mark) or UTF-16 in either byte order with
// its mark; they become 16-bit characters (characters beyond the 16-bit range as surrogate
// pairs). A byte sequence that is not valid in its encoding is an illegal character.
#include "engine/resources/MarkupNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {

class MarkupReader
{
public:
    // Elements open at once, at most; a deeper document fails with "Too Deeply Nested", as does
    // a path of open elements longer than kMaxSectionLength characters (every node copies it).
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxSectionLength = 4096;

    MarkupReader() = default;
    MarkupReader(const MarkupReader&) = delete;
    MarkupReader& operator=(const MarkupReader&) = delete;

    // Reads from a copy of the bytes; fileName is what errors name. Always succeeds.
    bool OpenMemory(const void* bytes, size_t size, const std::string& fileName);
    // Reads the file through the archive layer (or the plain file beside it). False, with the
    // error text "Unable to open file", when it cannot be opened.
    bool OpenFile(const std::string& path);

    // Clears the node and fills it with the next node. False at the end of the input (quietly
    // at the top level) and on a failure; after a failure it stays false.
    bool NextNode(MarkupNode& node);
    // Sets the failed flag and keeps text as the error text.
    void Fail(const std::u16string& text);

    int GetCurrentLine() const { return mLine; }
    std::string GetFileName() const { return mFileName; }
    std::u16string GetErrorText() const { return mErrorText; }
    bool HasFailed() const { return mFailed; }
    void SetKeepComments(bool keep) { mKeepComments = keep; }
    bool GetKeepComments() const { return mKeepComments; }
    const std::u16string& GetSection() const { return mSection; }

private:
    enum class Read
    {
        kCharacter,
        kEnd,
        kIllegal,
    };

    // Decodes the bytes into mText (up to the first illegal sequence, which sets mIllegal)
    // and resets the state.
    void Start(const std::string& fileName, const uint8_t* bytes, size_t size);
    void DecodeUtf8(const uint8_t* bytes, size_t size);
    void DecodeUtf16(const uint8_t* bytes, size_t size, bool littleEndian);
    // The next character of the input (not of the push-back stack).
    Read ReadSource(char16_t& character)
    {
        if (mPosition < mTextSize) {
            character = mText[mPosition++];
            return Read::kCharacter;
        }
        return mIllegal ? Read::kIllegal : Read::kEnd;
    }
    // Adds name to the path of open elements; false (after failing) when it would nest too deep.
    bool EnterSection(const std::u16string& name);

    std::string mFileName;
    std::u16string mErrorText;
    int mLine = 1;
    bool mFailed = false;
    bool mKeepComments = false;
    std::vector<char16_t> mPushBack;
    std::u16string mSection;
    int mDepth = 0;

    // The attributes of the start tag being read, handed to the node together when the tag
    // ends; the entry at mAttributeCount is the one being read. The strings keep their storage
    // from tag to tag.
    std::vector<MarkupNode::Attribute> mAttributes;
    size_t mAttributeCount = 0;
    // The start tag just read closed itself; the next call gives its end tag.
    bool mSelfClosed = false;
    // The whole input as mTextSize 16-bit characters; an illegal byte sequence ends it early.
    std::unique_ptr<char16_t[]> mText;
    size_t mTextSize = 0;
    size_t mPosition = 0;
    bool mIllegal = false;
};

} // namespace Kesto
