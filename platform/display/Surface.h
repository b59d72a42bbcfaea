#pragma once
// A DirectDraw surface emulated in memory: a picture of 16 bits (5-6-5 or 5-5-5) or 32 bits
// (8-8-8) per pixel with its pitch, a source colour-key range, a lock depth and a software
// Blt. The calls answer with the result codes the original surfaces gave, so the display code
// keeps its checks and error texts.
#include "platform/display/DisplayResults.h"

#include <cstdint>
#include <vector>

namespace Kesto::Platform {

struct SurfacePixelFormat
{
    int bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;

    static SurfacePixelFormat Rgb565() { return {16, 0xF800, 0x07E0, 0x001F}; }
    static SurfacePixelFormat Rgb555() { return {16, 0x7C00, 0x03E0, 0x001F}; }
    static SurfacePixelFormat Xrgb8888() { return {32, 0xFF0000, 0x00FF00, 0x0000FF}; }

    bool operator==(const SurfacePixelFormat&) const = default;
};

// Left, top, right, bottom, as the original rectangles: right and bottom are exclusive.
struct SurfaceRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// What a successful Lock hands out.
struct LockedSurface
{
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    SurfacePixelFormat format;
};

// Capability bits, with the original values.
constexpr uint32_t kCapsComplex = 0x8;
constexpr uint32_t kCapsFlip = 0x10;
constexpr uint32_t kCapsBackBuffer = 0x4;
constexpr uint32_t kCapsOffscreenPlain = 0x40;
constexpr uint32_t kCapsPrimarySurface = 0x200;
constexpr uint32_t kCapsSystemMemory = 0x800;
constexpr uint32_t kCaps3DDevice = 0x2000;
constexpr uint32_t kCapsVideoMemory = 0x4000;

// Blt flags, with the original values.
constexpr uint32_t kBltColorFill = 0x400;
constexpr uint32_t kBltKeySrc = 0x8000;
constexpr uint32_t kBltWait = 0x1000000;

class Surface
{
public:
    // Sizes below 1 or above 16384, and formats other than 16 or 32 bits, give an empty
    // surface whose calls fail (IsValid false).
    Surface(int width, int height, const SurfacePixelFormat& format, uint32_t caps);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    bool IsValid() const { return !mBits.empty(); }
    int GetWidth() const { return mWidth; }
    int GetHeight() const { return mHeight; }
    int GetPitch() const { return mPitch; }
    uint32_t GetCaps() const { return mCaps; }
    const SurfacePixelFormat& GetFormat() const { return mFormat; }

    // Locks may nest; each successful Lock needs one Unlock. A lost surface answers
    // DDERR_SURFACELOST.
    DDResult Lock(LockedSurface* locked);
    // DDERR_NOTLOCKED when the surface is not locked.
    DDResult Unlock();
    int GetLockDepth() const { return mLockDepth; }

    // The source colour key: values from low to high are skipped by keyed blits.
    DDResult SetColorKey(uint32_t low, uint32_t high);
    bool HasColorKey() const { return mHasColorKey; }
    uint32_t GetColorKeyLow() const { return mKeyLow; }
    uint32_t GetColorKeyHigh() const { return mKeyHigh; }

    // Copies source's sourceRect (whole surface when null) into destRect of this surface
    // (whole surface when null), stretching by nearest pixel when the sizes differ; with
    // kBltKeySrc the source's colour-key range is skipped. kBltColorFill fills destRect with
    // fillColor (source ignored). Both surfaces must be unlocked (DDERR_SURFACEBUSY), of the same
    // format (DDERR_INVALIDPIXELFORMAT), and the rectangles inside them (DDERR_INVALIDRECT).
    DDResult Blt(const SurfaceRect* destRect, Surface* source, const SurfaceRect* sourceRect, uint32_t flags,
                 uint32_t fillColor = 0);

    // The pixels, for the presenter and for tests; rows are GetPitch() bytes apart.
    const uint8_t* GetBits() const { return mBits.data(); }
    uint8_t* GetBits() { return mBits.data(); }
    // The pixel at (x, y), widened to 32 bits; 0 outside the surface.
    uint32_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, uint32_t value);

    // Stand-ins for what a real display does to surfaces: a lost surface refuses locks and
    // blits until restored; failing locks answer the given result the given number of times.
    void SetLost(bool lost) { mLost = lost; }
    bool IsLost() const { return mLost; }
    void FailNextLocks(int count, DDResult result = kDDERR_SURFACEBUSY)
    {
        mFailLocks = count;
        mFailLockResult = result;
    }

private:
    bool RectInside(const SurfaceRect& rect) const;

    int mWidth = 0;
    int mHeight = 0;
    int mPitch = 0;
    SurfacePixelFormat mFormat;
    uint32_t mCaps = 0;
    std::vector<uint8_t> mBits;
    int mLockDepth = 0;
    bool mHasColorKey = false;
    uint32_t mKeyLow = 0;
    uint32_t mKeyHigh = 0;
    bool mLost = false;
    int mFailLocks = 0;
    DDResult mFailLockResult = kDDERR_SURFACEBUSY;
};

} // namespace Kesto::Platform
