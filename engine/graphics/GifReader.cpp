// The first image of a GIF file (no animation): colour tables, the transparent index of a
// graphic control block, and LZW-coded pixel indexes, plain or interlaced.
//
// Everything read from the file is checked against what it may be: indexes outside the colour
// table (or with no table at all) and rows the data never reaches stay 0, fully transparent; a
// picture larger than the file's bytes can describe is refused.
#include "engine/graphics/ImageLibSource.h"

#include <array>
#include <cstring>

namespace ImageLib {

namespace {

constexpr int kMaxCodes = 4096;
constexpr int kNoTransparency = -1;

// Buffered bytes of the source; -1 at the end.
class ByteReader
{
public:
    explicit ByteReader(ImageSource& source) : mSource(source) {}

    int Next()
    {
        if (mPosition == mCount) {
            mCount = mSource.Read(mBuffer.data(), mBuffer.size());
            mPosition = 0;
            if (mCount == 0)
                return -1;
        }
        return mBuffer[mPosition++];
    }

    // Reads count bytes; false when the file ends first.
    bool Read(uint8_t* target, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            int byte = Next();
            if (byte < 0)
                return false;
            target[i] = static_cast<uint8_t>(byte);
        }
        return true;
    }

    // A 16-bit little-endian word, or -1 at the end.
    int Word()
    {
        int low = Next();
        int high = Next();
        return low < 0 || high < 0 ? -1 : low | (high << 8);
    }

    // Skips data sub-blocks up to and including the empty one; false when the file ends first.
    bool SkipSubBlocks()
    {
        for (;;) {
            int length = Next();
            if (length < 0)
                return false;
            if (length == 0)
                return true;
            for (int i = 0; i < length; ++i) {
                if (Next() < 0)
                    return false;
            }
        }
    }

private:
    ImageSource& mSource;
    std::array<uint8_t, 4096> mBuffer{};
    size_t mCount = 0;
    size_t mPosition = 0;
};

struct ColorTable
{
    std::array<uint32_t, 256> colors{};
    int size = 0; // 0: no table
};

bool ReadColorTable(ByteReader& reader, int flags, ColorTable& table)
{
    int size = 1 << ((flags & 7) + 1);
    for (int i = 0; i < size; ++i) {
        uint8_t rgb[3];
        if (!reader.Read(rgb, 3))
            return false;
        table.colors[size_t(i)] = 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
    }
    table.size = size;
    return true;
}

// The graphic control block's sub-blocks: the last one, when it has its 4 bytes and its
// transparency flag, names the transparent index. Shorter blocks name nothing.
bool ReadGraphicControl(ByteReader& reader, int& transparentIndex)
{
    for (;;) {
        int length = reader.Next();
        if (length < 0)
            return false;
        if (length == 0)
            return true;
        uint8_t block[255];
        if (!reader.Read(block, size_t(length)))
            return false;
        if (length >= 4)
            transparentIndex = (block[0] & 1) ? block[3] : kNoTransparency;
        else
            transparentIndex = kNoTransparency;
    }
}

// Hands pixel indexes to rows in file order (plain top to bottom, or the four interlace
// passes) and reports when the last row is full.
class RowWriter
{
public:
    RowWriter(Image& image, const ColorTable& table, int transparentIndex, bool interlaced)
        : mImage(image), mTable(table), mTransparent(transparentIndex), mInterlaced(interlaced)
    {}

    bool IsDone() const { return mDone; }

    void Put(uint8_t index)
    {
        uint32_t color = 0;
        if (index < mTable.size && index != mTransparent)
            color = mTable.colors[index];
        mImage.GetBits()[size_t(mRow) * size_t(mImage.mWidth) + size_t(mColumn)] = color;
        if (++mColumn == mImage.mWidth) {
            mColumn = 0;
            NextRow();
        }
    }

private:
    void NextRow()
    {
        static constexpr int kPassStart[4] = {0, 4, 2, 1};
        static constexpr int kPassStep[4] = {8, 8, 4, 2};
        if (!mInterlaced) {
            mDone = ++mRow >= mImage.mHeight;
            return;
        }
        mRow += kPassStep[mPass];
        // A pass that would start at or beyond the height (small images) is passed over.
        while (mRow >= mImage.mHeight) {
            if (++mPass == 4) {
                mDone = true;
                return;
            }
            mRow = kPassStart[mPass];
        }
    }

    Image& mImage;
    const ColorTable& mTable;
    int mTransparent;
    bool mInterlaced;
    int mRow = 0;
    int mColumn = 0;
    int mPass = 0;
    bool mDone = false;
};

// Codes from the data sub-blocks, least significant bit first.
class CodeReader
{
public:
    explicit CodeReader(ByteReader& reader) : mReader(reader) {}

    // The next code of width bits, or -1 when the data ends (empty sub-block or end of file).
    int Next(int width)
    {
        while (mBitCount < width) {
            if (mBlockLeft == 0) {
                if (mEnded)
                    return -1;
                int length = mReader.Next();
                if (length <= 0) {
                    mEnded = true;
                    return -1;
                }
                mBlockLeft = length;
            }
            int byte = mReader.Next();
            if (byte < 0) {
                mEnded = true;
                return -1;
            }
            --mBlockLeft;
            mBits |= uint32_t(byte) << mBitCount;
            mBitCount += 8;
        }
        int code = int(mBits & ((1u << width) - 1));
        mBits >>= width;
        mBitCount -= width;
        return code;
    }

private:
    ByteReader& mReader;
    uint32_t mBits = 0;
    int mBitCount = 0;
    int mBlockLeft = 0;
    bool mEnded = false;
};

void DecodeLzw(ByteReader& reader, int minimumCodeSize, RowWriter& rows)
{
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    for (int code = 0; code < clearCode; ++code)
        suffix[size_t(code)] = static_cast<uint8_t>(code);
    // A string is at most one entry per code plus the repeated first character.
    std::array<uint8_t, kMaxCodes + 1> stack{};

    CodeReader codes(reader);
    int codeWidth = minimumCodeSize + 1;
    int nextFree = clearCode + 2;
    int previous = -1;
    int firstChar = 0;

    while (!rows.IsDone()) {
        int code = codes.Next(codeWidth);
        if (code < 0 || code > nextFree || code == endCode)
            return;
        if (code == clearCode) {
            codeWidth = minimumCodeSize + 1;
            nextFree = clearCode + 2;
            previous = -1;
            continue;
        }
        if (previous < 0) {
            // The first code after a clear must be a plain index.
            if (code >= clearCode)
                return;
            rows.Put(suffix[size_t(code)]);
            previous = code;
            firstChar = code;
            continue;
        }

        size_t depth = 0;
        int current = code;
        if (code == nextFree) {
            stack[depth++] = static_cast<uint8_t>(firstChar);
            current = previous;
        }
        while (current >= clearCode) {
            if (depth >= stack.size() - 1)
                return;
            stack[depth++] = suffix[size_t(current)];
            current = prefix[size_t(current)];
        }
        firstChar = suffix[size_t(current)];
        stack[depth++] = static_cast<uint8_t>(firstChar);

        while (depth > 0 && !rows.IsDone())
            rows.Put(stack[--depth]);

        // A full table ends the image (no deferred clear codes).
        if (nextFree >= kMaxCodes)
            return;
        prefix[size_t(nextFree)] = static_cast<uint16_t>(previous);
        suffix[size_t(nextFree)] = static_cast<uint8_t>(firstChar);
        ++nextFree;
        if (nextFree < kMaxCodes && (nextFree & (nextFree - 1)) == 0)
            ++codeWidth;
        previous = code;
    }
}

} // namespace

ImagePtr DecodeGifFrom(ImageSource& source, const std::string& name)
{
    ByteReader reader(source);
    uint8_t signature[6];
    if (!reader.Read(signature, 6) ||
        (std::memcmp(signature, "GIF87", 5) != 0 && std::memcmp(signature, "GIF89", 5) != 0)) {
        WarnImage(name, "not a GIF file");
        return nullptr;
    }

    uint8_t screen[7];
    if (!reader.Read(screen, 7)) {
        WarnImage(name, "GIF ends inside its screen descriptor");
        return nullptr;
    }
    ColorTable globalTable;
    if ((screen[4] & 0x80) && !ReadColorTable(reader, screen[4], globalTable)) {
        WarnImage(name, "GIF ends inside its global colour table");
        return nullptr;
    }

    int transparentIndex = kNoTransparency;
    for (bool atImage = false; !atImage;) {
        int byte = reader.Next();
        if (byte < 0 || byte == ';') {
            WarnImage(name, "GIF holds no image");
            return nullptr;
        }
        if (byte == ',') {
            atImage = true;
        } else if (byte == '!') {
            int label = reader.Next();
            bool complete = label >= 0 && (label == 0xF9 ? ReadGraphicControl(reader, transparentIndex)
                                                         : reader.SkipSubBlocks());
            if (!complete) {
                WarnImage(name, "GIF ends inside an extension block");
                return nullptr;
            }
        }
    }

    uint8_t descriptor[9];
    if (!reader.Read(descriptor, 9)) {
        WarnImage(name, "GIF ends inside its image descriptor");
        return nullptr;
    }
    const int width = descriptor[4] | (descriptor[5] << 8);
    const int height = descriptor[6] | (descriptor[7] << 8);
    const int flags = descriptor[8];
    if (!Image::IsSizeAllowed(width, height)) {
        WarnImage(name, "GIF image size %d x %d is refused", width, height);
        return nullptr;
    }
    ColorTable localTable;
    if ((flags & 0x80) && !ReadColorTable(reader, flags, localTable)) {
        WarnImage(name, "GIF ends inside its local colour table");
        return nullptr;
    }
    const ColorTable& table = (flags & 0x80) ? localTable : globalTable;

    int minimumCodeSize = reader.Next();
    if (minimumCodeSize < 1 || minimumCodeSize > 8) {
        WarnImage(name, "GIF has LZW code size %d", minimumCodeSize);
        return nullptr;
    }

    // The pixels are cleared before any data is read: a small file announcing a huge picture
    // would take (and clear) its memory for nothing.
    if (!PixelsFitBytes(width, height, source.Size())) {
        WarnImage(name, "GIF of %ld bytes cannot hold %d x %d pixels", source.Size(), width, height);
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    if (!image->Allocate(width, height)) {
        WarnImage(name, "no memory for %d x %d pixels", width, height);
        return nullptr;
    }
    RowWriter rows(*image, table, transparentIndex, (flags & 0x40) != 0);
    DecodeLzw(reader, minimumCodeSize, rows);
    return image;
}

} // namespace ImageLib
