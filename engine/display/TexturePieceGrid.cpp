/*
 * Keeps an image on the render device as a grid of textures whose sizes respect the device's
 * limits. Refresh compares the image with what was last uploaded and calls Create on a difference;
 * Create picks a texel format, has ChoosePieceSize lay out the grid when needed, makes the
 * textures and fills them through UploadPiece. GetPieceAt then turns image coordinates into a
 * texture and its texture coordinates. A format of 0 marks a grid that is not completely built and
 * makes the next Refresh start again.
 */
#include "engine/display/TexturePieceGrid.h"

#include "engine/display/D3DInterface.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>

namespace Kesto {

namespace {

int NextPowerOfTwo(int i)
{
    int c = 1;
    while (c < i) {
        c <<= 1;
    }
    return c;
}

bool IsPowerOfTwo(int i)
{
    return i > 0 && (i & (i - 1)) == 0;
}

// Preferred piece size for an image side of 0 to 2047 pixels, trading unused texels against the
// number of pieces. Rounding up is accepted when it wastes at most 64 texels: 480 gives 512.
// Otherwise the size is halved until the remainder is below 64 or a power of two: 400 tries 256
// (remainder 144), then takes 128 (remainder 16). The halving ends by 64 at the latest, since a
// remainder is smaller than its divisor.
struct PieceSizeTable
{
    int entries[2048];

    PieceSizeTable()
    {
        for (int i = 0; i < 2048; ++i) {
            const int c = NextPowerOfTwo(i);
            if (c - i <= 64) {
                entries[i] = c;
                continue;
            }
            int d = c / 2;
            while (i % d >= 64 && !IsPowerOfTwo(i % d)) {
                d /= 2;
            }
            entries[i] = d;
        }
    }
};

} // namespace

// The table is built on the first call. Sides above 2047 share the last entry, 2048, which the
// caller still cuts down to the device's maximum.
int PieceSizeTableEntry(int i)
{
    static const PieceSizeTable table;
    return table.entries[std::clamp(i, 0, 2047)];
}

// Width and height go in as the pixels to cover and come out as a texture size. The fixed 64 x 64
// flag returns before the device limits are looked at.
void ChooseTexturePieceSize(int& width, int& height, bool remainder, bool adjust, int flags,
                            const TextureLimits& limits)
{
    if ((flags & kTextureFixed64) != 0) {
        width = height = 64;
        return;
    }
    if (adjust) {
        // A remainder has to fit in one piece, so it is rounded up, whereas the table may answer
        // with less than it was given. Minimal subdivision does the same for whole images: a width
        // of 400 becomes one piece of 512 instead of four columns based on 128.
        if (remainder || (flags & kTextureMinimalSubdivide) != 0) {
            width =
                width < limits.maxWidth ? std::min(NextPowerOfTwo(width), limits.maxWidth) : limits.maxWidth;
            height = height < limits.maxHeight ? std::min(NextPowerOfTwo(height), limits.maxHeight)
                                               : limits.maxHeight;
        } else {
            width = width < limits.maxWidth ? std::min(PieceSizeTableEntry(width), limits.maxWidth)
                                            : limits.maxWidth;
            height = height < limits.maxHeight ? std::min(PieceSizeTableEntry(height), limits.maxHeight)
                                               : limits.maxHeight;
        }
    }
    width = std::max(width, limits.minWidth);
    height = std::max(height, limits.minHeight);
    // The shorter side is doubled until the ratio is allowed: 256 x 16 with a maximum aspect of 8
    // becomes 256 x 32. A limit of 0 counts as 1, as a zero factor would keep the loop running for
    // ever.
    const int64_t aspect = std::max(limits.maxAspect, 1);
    if (height < width) {
        while (aspect * height < width) {
            height *= 2;
        }
    } else if (width < height) {
        while (aspect * width < height) {
            width *= 2;
        }
    }
}

// Keeps the top bits of each channel without rounding: 0xFF8040C0 becomes 0xF84C in A4R4G4B4 and
// 0x8218 in R5G6B5. Palette indices do not pass through here; UploadPiece writes them directly.
uint32_t ArgbToTexel(int format, uint32_t c)
{
    switch (format) {
    case Platform::kTextureA4R4G4B4:
        return ((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F);
    case Platform::kTextureR5G6B5:
        return ((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F);
    default:
        return c;
    }
}

// Colour bits return to the top of their channel with zeros below, so white comes back slightly
// darker: 0xFFFF gives 0xFFF0F0F0 from A4R4G4B4 and 0xFFF8FCF8 from R5G6B5. A paletted texel
// without a palette gives 0.
uint32_t TexelToArgb(int format, uint32_t t, const uint32_t* palette)
{
    switch (format) {
    case Platform::kTextureA4R4G4B4:
        // The alpha nibble comes back too (times 17, so 0xF is opaque).
        return (((t >> 12) & 0xF) * 17u) << 24 | ((t >> 8) & 0xF) << 20 | ((t >> 4) & 0xF) << 12 |
               (t & 0xF) << 4;
    case Platform::kTextureR5G6B5:
        return 0xFF000000u | ((t >> 11) & 0x1F) << 19 | ((t >> 5) & 0x3F) << 10 | (t & 0x1F) << 3;
    case Platform::kTexturePal8:
        return palette != nullptr ? palette[t & 0xFF] : 0u;
    default:
        return t;
    }
}

TexturePieceGrid::~TexturePieceGrid()
{
    ReleasePieces();
}

// The piece entries and their sizes stay, with texture 0, so this can be called repeatedly without
// releasing a texture twice.
void TexturePieceGrid::ReleasePieces()
{
    for (Piece& piece : mPieces) {
        if (piece.texture != 0 && mDevice != nullptr) {
            mDevice->ReleaseTexture(piece.texture);
        }
        piece.texture = 0;
    }
    mHasPalette = false;
    mTextureMemory = 0;
}

void TexturePieceGrid::Refresh(MemoryImage& image, D3DInterface& renderer)
{
    if (mFormat == 0 || image.GetWidth() != mImageWidth || image.GetHeight() != mImageHeight ||
        image.mBitsChangedCount != mChangeCount || image.mTextureFlags != mImageFlags) {
        Create(image, renderer);
    }
}

void TexturePieceGrid::Create(MemoryImage& image, D3DInterface& renderer)
{
    image.DropSoftwareCaches();
    // Done before the format choice, which reads the transparency flags.
    image.UpdateTransparencyFlags();
    TextureLimits& limits = renderer.GetLimits();

    int format = Platform::kTextureA8R8G8B8;
    if (!image.mHasTrans && !image.mHasAlpha && (limits.formatMask & Platform::kTextureR5G6B5) != 0 &&
        (image.mTextureFlags & kTextureKeep32Bit) == 0) {
        format = Platform::kTextureR5G6B5;
    }
    // The order of these choices matters: a supported palette format overrides the 16-bit one, and
    // A4R4G4B4 replaces only a choice that is still A8R8G8B8, either on request or because the
    // device lacks the 32-bit format.
    const bool palettised = image.HasPalette() && (limits.formatMask & Platform::kTexturePal8) != 0;
    if (palettised) {
        format = Platform::kTexturePal8;
    }
    if (format == Platform::kTextureA8R8G8B8 && (((image.mTextureFlags & kTexturePreferA4R4G4B4) != 0 &&
                                                  (limits.formatMask & Platform::kTextureA4R4G4B4) != 0) ||
                                                 (limits.formatMask & Platform::kTextureA8R8G8B8) == 0)) {
        format = Platform::kTextureA4R4G4B4;
    }

    // If only the pixels changed, the textures are kept and refilled. After a failed build mFormat
    // is 0 and differs from the chosen format, so pieces left from that attempt are released here
    // first.
    const bool recreate = image.GetWidth() != mImageWidth || image.GetHeight() != mImageHeight ||
                          format != mFormat || image.mTextureFlags != mImageFlags || mPieces.empty();
    if (recreate) {
        ReleasePieces();
        mFormat = format;
        // Must be set before ChoosePieceSize, which reads the flags from this member.
        mImageFlags = image.mTextureFlags;
        ChoosePieceSize(image, limits);
    }
    mHasPalette = palettised;
    if (palettised) {
        std::copy_n(image.mPalette.get(), 256, mPalette.begin());
    }

    Platform::RenderDevice* device = renderer.GetDevice();
    bool paletteCounted = false;
    for (int row = 0; row < mRows; ++row) {
        for (int column = 0; column < mColumns; ++column) {
            Piece& piece = PieceAt(column, row);
            if (piece.texture == 0) {
                if (renderer.CheckResult(device->SetTexture(0), "SetTexture NULL")) {
                    mFormat = 0;
                    return;
                }
                Platform::TextureId texture = 0;
                if (Platform::Failed(device->CreateTexture(piece.width, piece.height, format, &texture)) ||
                    texture == 0) {
                    // Built again by the next Refresh.
                    mFormat = 0;
                    return;
                }
                piece.texture = texture;
                mTextureMemory +=
                    int64_t(piece.width) * piece.height * Platform::TextureBytesPerTexel(format);
            }
            if (mHasPalette) {
                device->SetTexturePalette(piece.texture, mPalette.data());
                // The palette's 256 entries of 4 bytes are counted once for the grid, not per
                // piece, and not again on a refill, where the total was never reset.
                if (!paletteCounted && recreate) {
                    mTextureMemory += 1024;
                    paletteCounted = true;
                }
            }
            UploadPiece(renderer, piece.texture, image, column * mPieceWidth, row * mPieceHeight, piece.width,
                        piece.height, format);
        }
    }
    // Recorded only after the loop, so an early return does not mark the new image state as
    // uploaded.
    mImageWidth = image.GetWidth();
    mImageHeight = image.GetHeight();
    mChangeCount = image.mBitsChangedCount;
}

// Sizes the inner pieces, the last column, the last row and the corner separately. Where the
// limits allow it, a 400 x 300 image gets 128 x 256 pieces in 4 columns and 2 rows; the last
// column is 16 wide, the last row 64 high (for 44 pixels) and the corner 16 x 64.
void TexturePieceGrid::ChoosePieceSize(const MemoryImage& image, const TextureLimits& limits)
{
    const int w = image.GetWidth();
    const int h = image.GetHeight();
    int pieceWidth = w;
    int pieceHeight = h;
    ChooseTexturePieceSize(pieceWidth, pieceHeight, false, true, mImageFlags, limits);
    mPieceWidth = pieceWidth;
    mPieceHeight = pieceHeight;

    int lastColumnWidth = pieceWidth;
    int lastColumnHeight = pieceHeight;
    if (w % pieceWidth > 0) {
        lastColumnWidth = w % pieceWidth;
        ChooseTexturePieceSize(lastColumnWidth, lastColumnHeight, true, true, mImageFlags, limits);
    }
    int lastRowWidth = pieceWidth;
    int lastRowHeight = pieceHeight;
    if (h % pieceHeight > 0) {
        lastRowHeight = h % pieceHeight;
        ChooseTexturePieceSize(lastRowWidth, lastRowHeight, true, true, mImageFlags, limits);
    }
    int cornerWidth = lastColumnWidth;
    int cornerHeight = lastRowHeight;
    ChooseTexturePieceSize(cornerWidth, cornerHeight, true, true, mImageFlags, limits);

    mColumns = (w + pieceWidth - 1) / pieceWidth;
    mRows = (h + pieceHeight - 1) / pieceHeight;
    // An empty side empties the whole grid, so the loops below never index column or row -1.
    if (mColumns == 0 || mRows == 0) {
        mColumns = mRows = 0;
    }
    mPieces.assign(size_t(mColumns) * size_t(mRows), Piece{0, pieceWidth, pieceHeight});
    // Column, row and corner are written in this order because they overlap: the bottom right
    // piece is set by all three and must end with the corner size.
    for (int row = 0; row < mRows; ++row) {
        PieceAt(mColumns - 1, row).width = lastColumnWidth;
        PieceAt(mColumns - 1, row).height = lastColumnHeight;
    }
    for (int column = 0; column < mColumns; ++column) {
        PieceAt(column, mRows - 1).width = lastRowWidth;
        PieceAt(column, mRows - 1).height = lastRowHeight;
    }
    if (!mPieces.empty()) {
        mPieces.back().width = cornerWidth;
        mPieces.back().height = cornerHeight;
    }
    // Image size in pieces, fractions kept: 400 pixels over 128 gives 3.125.
    mColumnsReal = float(w) / float(pieceWidth);
    mRowsReal = float(h) / float(pieceHeight);
}

// The area stops at the piece's edge and may be smaller than asked, so a larger rectangle takes
// several calls. With 128-wide pieces, x 100 and width 100 give column 0, a width of 28 and
// coordinates 0.78125 to 1. In edge pieces the limit is the texture's size, which can exceed the
// image. The piece pointer refers into mPieces and is valid until the grid is laid out again.
TexturePieceGrid::PieceArea TexturePieceGrid::GetPieceAt(int x, int y, int width, int height) const
{
    PieceArea area;
    const int column = x / mPieceWidth;
    const int row = y / mPieceHeight;
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows) {
        return area;
    }
    const Piece& piece = PieceAt(column, row);
    const int localX = x % mPieceWidth;
    const int localY = y % mPieceHeight;
    const int right = std::min(localX + width, piece.width);
    const int bottom = std::min(localY + height, piece.height);
    area.texture = piece.texture;
    area.width = right - localX;
    area.height = bottom - localY;
    area.left = float(localX) / float(piece.width);
    area.top = float(localY) / float(piece.height);
    area.right = float(right) / float(piece.width);
    area.bottom = float(bottom) / float(piece.height);
    area.piece = &piece;
    return area;
}

void TexturePieceGrid::UploadPiece(D3DInterface& renderer, Platform::TextureId texture,
                                   const MemoryImage& image, int x, int y, int textureWidth,
                                   int textureHeight, int format)
{
    if (texture == 0) {
        return;
    }
    Platform::RenderDevice* device = renderer.GetDevice();
    Platform::TextureLock lock;
    if (renderer.CheckResult(device->LockTexture(texture, &lock), "Lock Texture")) {
        return;
    }
    const int copyWidth = std::min(textureWidth, image.GetWidth() - x);
    const int copyHeight = std::min(textureHeight, image.GetHeight() - y);
    const int bytes = Platform::TextureBytesPerTexel(format);
    const bool indexed = format == Platform::kTexturePal8;
    const uint8_t* indices = image.mIndices.get();
    const uint32_t* pixels = image.mBits.get();
    if (copyWidth > 0 && copyHeight > 0 &&
        (indexed ? indices != nullptr : pixels != nullptr || indices != nullptr)) {
        uint8_t* base = static_cast<uint8_t*>(lock.bits);
        const size_t stride = size_t(image.GetWidth());
        // When the texture is wider than the image part, one extra column repeats the last pixel,
        // so filtering at the image's edge blends with the same colour. A 44-pixel part in a
        // 64-texel piece writes 45 texels, the last read from column 43.
        const int rowTexels = std::min(textureWidth, copyWidth + 1);
        for (int row = 0; row < copyHeight; ++row) {
            uint8_t* out = base + size_t(row) * size_t(lock.pitch);
            const size_t from = size_t(y + row) * stride + size_t(x);
            for (int column = 0; column < rowTexels; ++column) {
                const size_t at = from + size_t(std::min(column, copyWidth - 1));
                uint32_t texel;
                if (indexed) {
                    texel = indices[at];
                } else {
                    const uint32_t argb = pixels != nullptr ? pixels[at] : image.mPalette[indices[at]];
                    texel = ArgbToTexel(format, argb);
                }
                // Copies the low bytes of the texel, which come first in memory on a little-endian
                // machine.
                std::memcpy(out + size_t(column) * size_t(bytes), &texel, size_t(bytes));
            }
        }
        // The row below the image repeats the last one for the same reason, including its extra
        // texel, which fills the corner.
        if (copyHeight < textureHeight) {
            std::memcpy(base + size_t(copyHeight) * size_t(lock.pitch),
                        base + size_t(copyHeight - 1) * size_t(lock.pitch),
                        size_t(rowTexels) * size_t(bytes));
        }
    }
    // Reached even when nothing was copied, so each successful lock is paired with an unlock.
    renderer.CheckResult(device->UnlockTexture(texture), "Texture Unlock");
}

} // namespace Kesto
