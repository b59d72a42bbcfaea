#pragma once

#include "engine/graphics/Image.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ImageLib {
class Image;
}

namespace Kesto {

class ImageHost;
class NativeDisplay;
class TexturePieceGrid;
struct RasterTexture;

// The engine's software image. The picture lives as ARGB words 0xAARRGGBB (row-major, stride
// = width, one guard word 0x4BEEFADE after the last pixel), or in palette form (256 ARGB
// entries and one index byte per pixel). Derived tables are built on first use and freed
// whenever the picture changes (MarkBitsChanged): the native data (premultiplied pixels in the
// display's format), and the run-length tables that let blits copy or skip whole runs.
//
// Every memory image registers with its host (the application) for its whole life.
class MemoryImage : public Image
{
public:
    static constexpr uint32_t kGuardWord = 0x4BEEFADE;
    // Larger images are refused: their size stays 0 by 0.
    static constexpr int kMaxSide = 16384;
    static constexpr size_t kMaxPixels = size_t(1) << 26;

    // Registers with the process-wide host (GetImageHost).
    MemoryImage();
    // Registers with the given host (the process-wide one when null).
    explicit MemoryImage(ImageHost* host);
    // Copies the picture in its current form, with every derived table; a source with neither
    // pixels nor palette is read with GetPixels and left as it was.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // True for sizes an image may have (none negative, none above the limits).
    static bool IsSizeAllowed(int width, int height);

    // Drawing (software, on the ARGB pixels). Coordinates must lie inside the image (the
    // graphics context clips); the resampling blits clip against the clip they are given.
    void FillRect(const IntRect& rect, const ColorRgba& color, int drawMode) override;
    void ClearRect(const IntRect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode) override;
    void DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                             int drawMode) override;
    void FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode,
                                   const uint8_t* coverage, int mapX, int mapY, int mapPitch,
                                   int extra) override;
    void Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
              int drawMode) override;
    void BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                     const ColorRgba& color, int drawMode) override;
    void BlitRotated(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                     const ColorRgba& color, int drawMode, double angle, float centerX,
                     float centerY) override;
    void BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                       const ColorRgba& color, int drawMode, bool fastStretch) override;
    // Row by row, normal blending whatever the mode, as the nearest-pixel stretch blends.
    void BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                      const ColorRgba& color, int drawMode) override;
    // The stretch as it is drawn into a picture of the given bounds (in this image's
    // coordinates; the whole image for BlitStretched), writing only its pixels inside the clip
    // and this image: each written pixel is the one the stretch drawn unclipped into the
    // picture has there.
    void BlitStretchedPart(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                           const IntRect& bounds, const IntRect& clip, const ColorRgba& color, int drawMode,
                           bool fastStretch);
    void BlitTransformed(Image* source, float x, float y, const Matrix3& matrix, const IntRect& clip,
                         const ColorRgba& color, int drawMode, const IntRect& sourceRect, bool linearFilter,
                         Image* secondTexture, const IntRect& secondRect1, const IntRect& secondRect2,
                         const Matrix3& secondMatrix) override;
    void BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount, const IntRect& clip,
                       const ColorRgba& color, int drawMode, float offsetX, float offsetY,
                       bool blend) override;

    // Derived tables and storage.
    virtual uint32_t* GetNativeData(const NativeDisplay& display);
    // The native words' low 16 bits, for plain copies into 16-bit surfaces; built from the
    // native data on first use and dropped with it. Null for palette pictures.
    uint16_t* GetNativeData16(const NativeDisplay& display);
    virtual uint8_t* GetRunLengthAlpha();
    virtual uint8_t* GetRunLengthAdditive(const NativeDisplay& display);
    virtual void PurgeBits();
    virtual void DropSoftwareCaches();
    virtual void DropTextures();
    virtual void DropAllCaches();
    virtual void ReapplyStorageOptions();
    virtual void MarkBitsChanged();
    virtual void UpdateTransparencyFlags();
    virtual void DropNativeData();
    // Forgets the native data and everything built from it (the 16-bit copy).
    void ResetNativeData();
    virtual void ClearAll();
    // Copies width * height words in (nothing when words is the image's own array or the size
    // is refused).
    virtual void SetPixels(const uint32_t* words, int width, int height, bool updateFlags);
    // The same as SetPixels with the decoded picture's pixels, but takes its pixel array over
    // instead of copying it; decoded is left empty. A refused size changes nothing.
    void AdoptPixels(ImageLib::Image& decoded, bool updateFlags);
    // An empty picture of the given size (zero pixels on the next GetPixels).
    virtual void Create(int width, int height);
    // The ARGB pixels, built from the palette form, the native data or the textures when
    // needed (all zero when there is nothing to build from). Null only for a surface image
    // whose surface cannot be read.
    virtual uint32_t* GetPixels();
    virtual void ForceTransparencyFlags(bool hasTransparency, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    // Turns the picture into palette form; false (pixels untouched) with more than 256 colours.
    virtual bool Palettize();

    // The triangle paths over any 32-bit or 16-bit pixel buffer (the surface images use them
    // on their locked surfaces). A source that is not a memory image draws nothing
    // (transformed) or untextured (triangles). The triangles are cut to clip; with written,
    // only the pixels inside it are written (each as the drawing cut to clip alone has it).
    static void BlitTransformedToBuffer(Image* source, float x, float y, const Matrix3& matrix,
                                        const IntRect& clip, const ColorRgba& color, int drawMode,
                                        const IntRect& sourceRect, void* bits, int pitch, int formatCode,
                                        bool linearFilter, const IntRect* written = nullptr);
    static void BlitTrianglesToBuffer(Image* source, const TriVertex* vertices, int triangleCount,
                                      const IntRect& clip, const ColorRgba& color, int drawMode, void* bits,
                                      int pitch, int formatCode, float offsetX, float offsetY,
                                      bool linearFilter, const IntRect* written = nullptr);

    // The destination area of a rotated blit, clipped; false when nothing is left.
    static bool RotatedBounds(float x, float y, const IntRect& sourceRect, const IntRect& clip, double angle,
                              RealRect& area, float centerX, float centerY);
    // The clipped destination of a stretch and the source area that maps to it; false when
    // nothing is left.
    static bool ClipStretch(const IntRect& sourceRect, const IntRect& clip, const IntRect& destRect,
                            RealRect& sourceArea, IntRect& clippedDest);
    // Whether a filtered stretch that keeps the size blends the source rows straight in (the
    // default; the pixels are the filter's own). Off, the filter runs, so tests can hold the two
    // against each other. Returns the previous setting.
    static bool EnableUnscaledStretch(bool enable);

    bool HasPalette() const { return mPalette != nullptr && mIndices != nullptr; }
    size_t PixelCount() const { return size_t(mWidth) * size_t(mHeight); }

    std::unique_ptr<uint32_t[]> mBits;
    int mBitsChangedCount = 0;
    // Unique across the run's images: a new one at every change of the pixels and for every new
    // image, so two pictures with the same stamp hold the same pixels.
    uint64_t mContentStamp = 0;
    TexturePieceGrid* mTextureData = nullptr;
    int mTextureFlags = 8;
    std::unique_ptr<uint32_t[]> mPalette;
    std::unique_ptr<uint8_t[]> mIndices;
    bool mForcedFlags = false;
    bool mHasTrans = false;
    bool mHasAlpha = false;
    bool mIsVolatile = false;
    bool mPurgeBits = false;
    bool mWantPal = false;
    std::unique_ptr<uint32_t[]> mNativeData;
    std::unique_ptr<uint16_t[]> mNativeData16;
    std::unique_ptr<uint8_t[]> mRunLengthAlpha;
    std::unique_ptr<uint8_t[]> mRunLengthAdditive;
    bool mBitsChanged = false;
    ImageHost* mHost = nullptr;

private:
    struct NativeFormat
    {
        uint32_t masks[3] = {};
        int shifts[3] = {};
        int bits[3] = {};
    };

    // The format the native data was built in, so GetPixels can undo it.
    NativeFormat mNativeFormat;
};

// The palette builder: up to 256 distinct colours (all 32 bits compared), in order of first
// appearance. Fills indices[count] and palette (entries not found are zero); false on the
// 257th colour.
bool PalettizeArgb(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* palette);

// Reads a memory image as a rasteriser texture (after refreshing its transparency flags);
// false when the image is not a memory image or its pixels cannot be had.
bool MakeRasterTexture(Image* image, RasterTexture& texture);

} // namespace Kesto
