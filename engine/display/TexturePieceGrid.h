#pragma once
// The textures of one memory image drawn in 3D: a grid of power-of-two texture pieces that
// together hold the picture, rebuilt when the image changes. Piece (column, row) covers the
// image pixels from (column * piece width, row * piece height); the last column and row cover
// what remains and their textures may be smaller.
#include "platform/display/RenderDevice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Kesto {

class D3DInterface;
class MemoryImage;

// Texture flags of a memory image.
enum TextureFlag : int
{
    kTextureMinimalSubdivide = 1, // pieces are the next power of two of the image size
    kTextureFixed64 = 2,          // fixed 64 x 64 pieces
    kTexturePreferA4R4G4B4 = 4,
    kTextureKeep32Bit = 8, // never R5G6B5
};

// What the device allows, set when the renderer starts (64 x 64 and aspect 1 before).
struct TextureLimits
{
    int maxWidth = 64;
    int maxHeight = 64;
    int minWidth = 64;
    int minHeight = 64;
    int maxAspect = 1;
    int formatMask = 0;
};

// The piece size for a side of i texels (0..2047): the next power of two when it wastes at
// most 64 texels, else the largest smaller power of two whose remainder is under 64 or itself
// a power of two.
int PieceSizeTableEntry(int i);

// Chooses a texture size for a piece of width x height image pixels.
void ChooseTexturePieceSize(int& width, int& height, bool remainder, bool adjust, int flags,
                            const TextureLimits& limits);

// Texel conversions between ARGB and the texture formats.
uint32_t ArgbToTexel(int format, uint32_t argb);
uint32_t TexelToArgb(int format, uint32_t texel, const uint32_t* palette);

class TexturePieceGrid
{
public:
    struct Piece
    {
        Platform::TextureId texture = 0;
        int width = 0;
        int height = 0;
    };

    // Where a rectangle of the image starts in its piece: the texture, the covered size and the
    // texture coordinates of the covered part.
    struct PieceArea
    {
        Platform::TextureId texture = 0;
        int width = 0;
        int height = 0;
        float left = 0.0f;
        float top = 0.0f;
        float right = 0.0f;
        float bottom = 0.0f;
        const Piece* piece = nullptr;
    };

    explicit TexturePieceGrid(Platform::RenderDevice* device) : mDevice(device) {}
    ~TexturePieceGrid();
    TexturePieceGrid(const TexturePieceGrid&) = delete;
    TexturePieceGrid& operator=(const TexturePieceGrid&) = delete;

    // Rebuilds the pieces when the grid is not built or the image's size, change count or
    // texture flags differ from the grid's.
    void Refresh(MemoryImage& image, D3DInterface& renderer);
    void Create(MemoryImage& image, D3DInterface& renderer);
    void ChoosePieceSize(const MemoryImage& image, const TextureLimits& limits);
    void ReleasePieces();
    // For a point inside the image; width and height are cut to the piece.
    PieceArea GetPieceAt(int x, int y, int width, int height) const;
    // Copies the image's pixels from (x, y) into a texture; one extra column and row repeat
    // the last copied ones when the texture is larger than what is left of the image.
    static void UploadPiece(D3DInterface& renderer, Platform::TextureId texture, const MemoryImage& image,
                            int x, int y, int textureWidth, int textureHeight, int format);

    Piece& PieceAt(int column, int row) { return mPieces[size_t(row) * size_t(mColumns) + size_t(column)]; }
    const Piece& PieceAt(int column, int row) const
    {
        return mPieces[size_t(row) * size_t(mColumns) + size_t(column)];
    }

    Platform::RenderDevice* mDevice;
    std::vector<Piece> mPieces;
    std::array<uint32_t, 256> mPalette{};
    bool mHasPalette = false;
    int mImageWidth = 0;
    int mImageHeight = 0;
    int mColumns = 0;
    int mRows = 0;
    int mPieceWidth = 64;
    int mPieceHeight = 64;
    int mChangeCount = 0;
    int64_t mTextureMemory = 0;
    float mColumnsReal = 0.0f;
    float mRowsReal = 0.0f;
    int mFormat = 0;
    int mImageFlags = 0;
};

} // namespace Kesto
