// The surface image: its surface, colour key, locking, read-back, cache operations and the
// routing of every drawing call.
#include "engine/display/DDImage.h"

#include "engine/core/Matrix3.h"
#include "engine/display/DDImageSurfaceResample.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/ImageHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Kesto {

namespace {

// The display argument is ignored. The host is whatever GetImageHost() returns at the moment of
// construction, so the host has to be in place before the first surface image is made.
ImageHost* HostOf(DDInterface* display)
{
    (void)display;
    return GetImageHost();
}

} // namespace

// The image enters itself in the display's list and leaves it again in the destructor. The display
// pointer is used without a check throughout, so it must not be null and must outlive the image.
DDImage::DDImage(DDInterface* display) : MemoryImage(HostOf(display)), mDisplay(display)
{
    mDisplay->AddDDImage(this);
}

// Held locks are given back while the surface still exists, then the surface goes, and only then
// does the display forget the image. Nothing is read back here, because the picture dies with the
// object.
DDImage::~DDImage()
{
    while (mLockCount > 0 && mSurface) {
        mSurface->Unlock();
        --mLockCount;
    }
    mSurface.reset();
    mDisplay->RemoveDDImage(this);
}

// Both conditions count: the display must be in 3D mode and this image's surface must be one the
// display draws to. The surface is looked at as it is and not generated, so asking has no side
// effect.
bool DDImage::Is3DRenderTarget() const
{
    return mDisplay->Is3D() && mDisplay->IsDrawSurface(mSurface.get());
}

// Each routing method asks this first. A null result means that the call goes on to the software
// routes, on the surface or in memory.
D3DInterface* DDImage::RendererFor3D() const
{
    return Is3DRenderTarget() ? &mDisplay->GetD3D() : nullptr;
}

// Null for an image of another kind and for a null pointer. The drawing methods use that to keep
// sources the renderer cannot take off the 3D route.
MemoryImage* DDImage::AsMemoryImage(Image* image)
{
    return dynamic_cast<MemoryImage*>(image);
}

// Builds the surface on first use. The result is still null when GenerateSurface refuses or fails,
// for instance for an image with alpha, so callers have to check it.
Platform::Surface* DDImage::GetSurface()
{
    if (!mSurface) {
        GenerateSurface();
    }
    return mSurface.get();
}

// Turns an ARGB word into the surface's pixel layout; alpha is dropped. The masks come from
// mLocked, so a successful LockSurface must come first. With 5-6-5 bits, 0xFFFF8040 gives red
// 0xF800, green 0x400 and blue 0x8, together 0xFC08.
uint32_t DDImage::PackForSurface(uint32_t argb) const
{
    const NativeDisplay& d = *mDisplay;
    const Platform::SurfacePixelFormat& f = mLocked.format;
    auto channel = [argb](int top, int bits, int shift, uint32_t mask) {
        // top is the bit just above the channel in the ARGB word, so shifting by top - bits keeps
        // the channel's highest bits. The higher channels are still in the value at that point and
        // are removed by the mask. A negative count, for channels wider than their place allows,
        // becomes a left shift.
        const int right = top - bits;
        const uint32_t value = right >= 0 ? argb >> right : argb << -right;
        return (value << shift) & mask;
    };
    return channel(24, d.mRedBits, d.mRedShift, f.redMask) |
           channel(16, d.mGreenBits, d.mGreenShift, f.greenMask) |
           channel(8, d.mBlueBits, d.mBlueShift, f.blueMask);
}

// Makes the surface from the memory pixels and returns true at once when one exists, without
// refreshing it. Changed pixels therefore reach the surface only after MarkBitsChanged has thrown
// the old one away. On failure mSurface is left null, so a later call tries again.
bool DDImage::GenerateSurface()
{
    if (mSurface) {
        return true;
    }
    // The flags must be current before they are used: an image with real alpha gets no surface,
    // and mHasTrans decides below whether a colour key is needed.
    UpdateTransparencyFlags();
    if (mHasAlpha) {
        return false;
    }
    // Set before the creation is tried, so that even after a failure ReapplyStorageOptions and
    // PurgeBits know that a surface was asked for.
    mWantSurface = true;
    // The conversion below reads mBits only, so an image kept as palette and indices is asked for
    // its full pixels first.
    if (HasPalette()) {
        MemoryImage::GetPixels();
    }
    const Platform::SurfaceRequest request{
        mWidth, mHeight, mVideoMemory ? Platform::kCapsVideoMemory : Platform::kCapsSystemMemory, 0};

    // The display's lock is held to the end of the method, covering creation, filling and setting
    // the key.
    std::lock_guard<CritSection> guard(mDisplay->GetLock());
    if (Platform::Failed(mDisplay->CreateSurface(request, &mSurface)) || !mSurface) {
        mSurface.reset();
        return false;
    }
    // mSurface is already set here, so the GetSurface call inside LockSurface finds it and does
    // not come back into this method. A surface that cannot be filled is dropped, so that no blank
    // one is taken for the picture.
    if (!LockSurface()) {
        mSurface.reset();
        return false;
    }
    const uint32_t* pixels = mBits.get();
    const size_t count = PixelCount();
    const bool keyed = mHasTrans && pixels != nullptr;
    uint32_t key = 0;
    if (mLocked.bits != nullptr && mLocked.format.bitCount == 16) {
        std::vector<uint16_t> converted(count, 0);
        bool haveCandidate = false;
        for (size_t i = 0; pixels != nullptr && i < count; ++i) {
            // While converting, the first pixel that is not fully opaque offers its converted
            // value as the key. Without pixels the buffer keeps its zeros.
            converted[i] = uint16_t(PackForSurface(pixels[i]));
            if (!haveCandidate && (pixels[i] >> 24) < 255) {
                key = converted[i];
                haveCandidate = true;
            }
        }
        if (keyed) {
            // With a first-pixel key the pixels stay as converted, and every pixel with the first
            // one's value becomes see-through, whatever its alpha was.
            if (mFirstPixelKey) {
                key = count > 0 ? converted[0] : 0;
            } else {
                bool collides = false;
                // The check runs on converted values because different colours can fall together
                // in 16 bits. In 5-6-5 the transparent 0x00000000 and the opaque 0xFF010101 both
                // become 0, and with key 0 the opaque pixel would vanish.
                for (size_t i = 0; i < count && !collides; ++i) {
                    collides = (pixels[i] >> 24) == 255 && converted[i] == key;
                }
                if (collides) {
                    // One bit for each 16-bit value, set for values used by pixels that are not
                    // fully transparent. Value 65, for example, is bit 1 of word 1.
                    std::vector<uint64_t> used(65536 / 64, 0);
                    for (size_t i = 0; i < count; ++i) {
                        if ((pixels[i] >> 24) > 0) {
                            used[converted[i] >> 6] |= uint64_t(1) << (converted[i] & 63);
                        }
                    }
                    // Takes the lowest value without a bit. Should all 65536 be in use, the loop
                    // ends without a choice and the first candidate stays the key.
                    for (uint32_t v = 0; v < 65536; ++v) {
                        if ((used[v >> 6] & (uint64_t(1) << (v & 63))) == 0) {
                            key = v;
                            break;
                        }
                    }
                }
                // A colour key knows only visible or not, so every pixel with alpha below 255 gets
                // the key, half-transparent ones included.
                for (size_t i = 0; i < count; ++i) {
                    if ((pixels[i] >> 24) < 255) {
                        converted[i] = uint16_t(key);
                    }
                }
            }
        }
        // Copied row by row because the pitch is the surface's own distance between rows in bytes
        // and may be larger than two bytes times the width.
        for (int y = 0; y < mHeight; ++y) {
            std::memcpy(mLocked.bits + size_t(y) * mLocked.pitch, converted.data() + size_t(y) * mWidth,
                        size_t(mWidth) * 2);
        }
    } else if (mLocked.bits != nullptr && mLocked.format.bitCount == 32) {
        auto row = [&](int y) {
            return reinterpret_cast<uint32_t*>(mLocked.bits + size_t(y) * mLocked.pitch);
        };
        if (keyed) {
            if (mFirstPixelKey) {
                key = count > 0 ? PackForSurface(pixels[0]) : 0;
                for (int y = 0; y < mHeight; ++y) {
                    for (int x = 0; x < mWidth; ++x) {
                        row(y)[x] = PackForSurface(pixels[size_t(y) * mWidth + x]);
                    }
                }
            } else {
                for (size_t i = 0; i < count; ++i) {
                    if ((pixels[i] >> 24) < 255) {
                        key = pixels[i];
                        break;
                    }
                }
                bool collides = false;
                for (size_t i = 0; i < count && !collides; ++i) {
                    collides = (pixels[i] >> 24) == 255 && (pixels[i] & 0xFFFFFF) == key;
                }
                if (collides) {
                    // A bit for each 24-bit colour takes 2 MB, which is why this table is made
                    // only after a collision has been found.
                    std::vector<uint64_t> used((1u << 24) / 64, 0);
                    for (size_t i = 0; i < count; ++i) {
                        if ((pixels[i] >> 24) > 0) {
                            const uint32_t v = pixels[i] & 0xFFFFFF;
                            used[v >> 6] |= uint64_t(1) << (v & 63);
                        }
                    }
                    for (uint32_t v = 0; v < (1u << 24); ++v) {
                        if ((used[v >> 6] & (uint64_t(1) << (v & 63))) == 0) {
                            key = v;
                            break;
                        }
                    }
                }
                for (int y = 0; y < mHeight; ++y) {
                    for (int x = 0; x < mWidth; ++x) {
                        const uint32_t p = pixels[size_t(y) * mWidth + x];
                        row(y)[x] = (p >> 24) < 255 ? key : PackForSurface(p);
                    }
                }
            }
        } else {
            // Without a key the pixels are only packed; without memory pixels the surface is
            // filled with 0, so it never shows leftover contents.
            for (int y = 0; y < mHeight; ++y) {
                for (int x = 0; x < mWidth; ++x) {
                    row(y)[x] = pixels ? PackForSurface(pixels[size_t(y) * mWidth + x]) : 0;
                }
            }
        }
    }
    // Only the two depths filled above get a key. Low and high end are the same value, so the key
    // covers exactly one colour.
    if (mHasTrans && (mLocked.format.bitCount == 16 || mLocked.format.bitCount == 32)) {
        mSurface->SetColorKey(key, key);
    }
    UnlockSurface();
    return true;
}

// Locks nest: the first call locks the surface and fills mLocked, later ones only raise the count
// and share the same pointer and pitch. Each successful call needs one UnlockSurface; a false
// result leaves the count alone and must not be paired with an unlock. A 3D render target is
// refused.
bool DDImage::LockSurface()
{
    if (Is3DRenderTarget()) {
        return false;
    }
    if (mLockCount == 0) {
        mLocked = Platform::LockedSurface();
        // This may build the surface, which locks and unlocks it through a nested call. The count
        // is back at 0 when that returns, so the real lock below still has to be taken.
        if (GetSurface() == nullptr) {
            return false;
        }
        if (Platform::Failed(mSurface->Lock(&mLocked))) {
            return false;
        }
    }
    ++mLockCount;
    return true;
}

bool DDImage::UnlockSurface()
{
    if (Is3DRenderTarget()) {
        return false;
    }
    // An unlock without a lock is the caller's error; the count does not go below 0 here.
    if (mLockCount <= 0) {
        return true;
    }
    // Only the last of the nested unlocks reaches the surface. After two locks, the first unlock
    // brings the count to 1 and mLocked stays usable for the outer user.
    if (--mLockCount == 0 && mSurface) {
        mSurface->Unlock();
    }
    return true;
}

// Existing memory pixels win, then the other memory forms when there is no surface, and only then
// is the surface read back. The result belongs to the image and is lost when the bits are reset.
// It is null when the surface may not or cannot be locked, as for a 3D render target.
uint32_t* DDImage::GetPixels()
{
    if (mBits) {
        return mBits.get();
    }
    if (!mSurface) {
        return MemoryImage::GetPixels();
    }
    if (mNoLock || !LockSurface()) {
        return nullptr;
    }
    const size_t count = PixelCount();
    // One word more than the picture needs, holding the guard value just past the last pixel. The
    // array starts as zeros, and stays so for surface depths other than 16 and 32.
    mBits = std::make_unique<uint32_t[]>(count + 1);
    mBits[count] = kGuardWord;
    const NativeDisplay& d = *mDisplay;
    const int bitCount = mLocked.format.bitCount;
    if (mLocked.bits != nullptr && (bitCount == 16 || bitCount == 32)) {
        // The reverse of PackForSurface. The bits a narrow channel lacks come back as 0, so 5-6-5
        // white reads as 0xFFF8FCF8 and 0xFC08 as 0xFFF88040. Alpha is set to 255 throughout.
        auto widen = [&d](uint32_t v) {
            auto channel = [v](int shift, int bits) { return ((v >> shift) << (8 - bits)) & 0xFF; };
            return 0xFF000000u | (channel(d.mRedShift, d.mRedBits) << 16) |
                   (channel(d.mGreenShift, d.mGreenBits) << 8) | channel(d.mBlueShift, d.mBlueBits);
        };
        for (int y = 0; y < mHeight; ++y) {
            const uint8_t* row = mLocked.bits + size_t(y) * mLocked.pitch;
            uint32_t* out = mBits.get() + size_t(y) * mWidth;
            for (int x = 0; x < mWidth; ++x) {
                const uint32_t v = bitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                                                  : reinterpret_cast<const uint32_t*>(row)[x];
                out[x] = widen(v);
            }
        }
    }
    UnlockSurface();
    return mBits.get();
}

// Gives the surface up but keeps the picture, unlike MarkBitsChanged, which discards the surface's
// contents.
void DDImage::ReleaseSurface()
{
    if (!mSurface) {
        return;
    }
    // With no palette, no memory pixels and no texture data the surface holds the only copy, so it
    // is read back before it goes. This has to come before the unlocking and the reset.
    if (!HasPalette() && !mBits && mTextureData == nullptr) {
        GetPixels();
    }
    while (mLockCount > 0) {
        mSurface->Unlock();
        --mLockCount;
    }
    mSurface.reset();
}

// Drops every form of the picture except the surface. Call it only when the surface holds the
// newest picture: the next GetPixels then rebuilds the memory pixels from there, where a stale
// mBits would otherwise be returned.
void DDImage::FreeMemoryCopies()
{
    mBits.reset();
    ResetNativeData();
    mRunLengthAlpha.reset();
    mRunLengthAdditive.reset();
    mPalette.reset();
    mIndices.reset();
}

// Closes a surface drawing: the drawing method clears mSurfaceDrawn, the drawing step sets it once
// pixels were written, and this acts on it. If the step drew nothing, for example because the lock
// failed, the memory copies are still valid and stay. The flag is cleared so that it cannot count
// for a later call.
void DDImage::FinishSurfaceDrawing()
{
    // Only a surface that really took the drawing may become the picture's only copy.
    if (mSurfaceDrawn) {
        FreeMemoryCopies();
    }
    mSurfaceDrawn = false;
}

// Takes over a surface made elsewhere and shares its ownership; the image's size follows the
// surface. mAttached then keeps DropNativeData, DropAllCaches and PurgeBits from giving it up. A
// null surface leaves the size as it was.
void DDImage::AttachSurface(std::shared_ptr<Platform::Surface> surface)
{
    mAttached = true;
    mSurface = std::move(surface);
    if (mSurface) {
        mWidth = mSurface->GetWidth();
        mHeight = mSurface->GetHeight();
    }
    mNoLock = false;
}

void DDImage::SetVideoMemory(bool videoMemory)
{
    if (videoMemory == mVideoMemory) {
        return;
    }
    // The kind of memory is fixed when a surface is created, so the picture is brought into memory
    // and the old surface released. The next GenerateSurface then makes one of the new kind.
    mVideoMemory = videoMemory;
    GetPixels();
    ReleaseSurface();
}

bool DDImage::ApplyColorKey()
{
    // The key is set while the surface is generated, so the result only says whether a surface
    // exists or could be made.
    if (!GenerateSurface()) {
        return false;
    }
    // Keys taken from the first pixel are never asked for; the surface already has its key.
    return true;
}

void DDImage::Create(int width, int height)
{
    mBits.reset();
    // The palette form belongs to the old size: its indices would be read past their end.
    mPalette.reset();
    mIndices.reset();
    // A refused size leaves a 0 x 0 image instead of an error. No pixels are allocated here in
    // either case.
    if (IsSizeAllowed(width, height)) {
        mWidth = width;
        mHeight = height;
    } else {
        mWidth = 0;
        mHeight = 0;
    }
    // This also discards the surface, which still has the old size. ReleaseSurface would be wrong
    // here, as it could read the old contents back using the new width and height.
    MarkBitsChanged();
}

void DDImage::UpdateTransparencyFlags()
{
    // While a surface exists the flags keep their last values, because the memory copies may have
    // been freed after a surface drawing. The routing methods rely on them.
    if (!mSurface) {
        MemoryImage::UpdateTransparencyFlags();
    }
}

// For callers that changed the memory pixels: the surface is now out of date and goes without
// being read back, and the next GetSurface builds a fresh one. Locks still held end here, so
// pointers taken from mLocked must not be used afterwards.
void DDImage::MarkBitsChanged()
{
    MemoryImage::MarkBitsChanged();
    while (mLockCount > 0 && mSurface) {
        mSurface->Unlock();
        --mLockCount;
    }
    mLockCount = 0;
    mSurface.reset();
}

// An attached image is left untouched, since its surface is the picture itself and not a cache
// that could be rebuilt. The same holds for DropAllCaches and PurgeBits.
void DDImage::DropNativeData()
{
    if (mAttached) {
        return;
    }
    MemoryImage::DropNativeData();
    ReleaseSurface();
}

void DDImage::DropAllCaches()
{
    if (mAttached) {
        return;
    }
    MemoryImage::DropAllCaches();
    ReleaseSurface();
}

// Reduces the picture to one stored form. With 3D acceleration a surface is first read back and
// released, and the memory image decides what stays. Otherwise a wanted surface becomes the only
// copy, and without one the memory image's own rule applies.
void DDImage::PurgeBits()
{
    if (mAttached) {
        return;
    }
    mPurgeBits = true;
    UpdateTransparencyFlags();
    if (mHost->Is3DAccelerated()) {
        if (mSurface) {
            GetPixels();
            ReleaseSurface();
        }
        MemoryImage::PurgeBits();
        return;
    }
    // The surface must exist before the memory forms are dropped. When it cannot be made, the
    // memory image's purge below is used instead.
    if (mWantSurface && GenerateSurface()) {
        mBits.reset();
        mIndices.reset();
        mPalette.reset();
        return;
    }
    MemoryImage::PurgeBits();
}

void DDImage::ReapplyStorageOptions()
{
    MemoryImage::ReapplyStorageOptions();
    // Only images that have asked for a surface before get one here; an existing surface is kept.
    if (mWantSurface) {
        GenerateSurface();
    }
}

bool DDImage::Palettize()
{
    const bool done = MemoryImage::Palettize();
    // The surface was made from the full-colour pixels and is dropped once the palette form
    // stands. ReleaseSurface reads nothing back for an image with a palette, so that form is not
    // undone by new memory pixels.
    if (done) {
        ReleaseSurface();
    }
    return done;
}

// ---- Routing ---------------------------------------------------------------------------

bool DDImage::FillPolygon(const PolygonPoint* points, int pointCount, const IntRect& clip,
                          const ColorRgba& color, int drawMode, int offsetX, int offsetY)
{
    // Only the Direct3D renderer fills polygons; elsewhere the caller falls back to scan lines.
    D3DInterface* renderer = RendererFor3D();
    if (renderer == nullptr) {
        return false;
    }
    renderer->FillPolygon(points, pointCount, &clip, color, drawMode, offsetX, offsetY);
    return true;
}

void DDImage::FillRect(const IntRect& rect, const ColorRgba& color, int drawMode)
{
    if (D3DInterface* renderer = RendererFor3D()) {
        renderer->FillRect(rect, color, drawMode);
        return;
    }
    UpdateTransparencyFlags();
    // Memory is used when it is forced, when the image has alpha or a key not taken from its first
    // pixel, and in 3D mode for images that are not the render target. An image keyed by its first
    // pixel may still be filled on the surface.
    if (mDrawToMemory || mHasAlpha || (mHasTrans && !mFirstPixelKey) || mDisplay->Is3D()) {
        MemoryImage::FillRect(rect, color, drawMode);
        return;
    }
    // Cleared before the drawing so that FinishSurfaceDrawing judges this call alone. A draw mode
    // other than 0 and 1 draws nothing on this route, and the memory copies then stay.
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        FillRectOnSurface(rect, color);
    } else if (drawMode == 1) {
        FillRectOnSurfaceAdditive(rect, color);
    }
    FinishSurfaceDrawing();
}

// Stricter than the tests in FillRect and Blit: an image with any transparency goes through
// memory, even one keyed by its first pixel.
bool DDImage::DrawsThroughMemory() const
{
    return mDrawToMemory || mHasAlpha || mHasTrans || mDisplay->Is3D();
}

// Draws level and upright lines as rectangles with both end points included. From x 2 to 7 at y 3
// gives left 2, width 7 - 2 + 1 = 6 and height 1, in either direction. The comparison is exact, so
// y 3.0 to 3.2 counts as slanted and returns false.
bool DDImage::FillAxisAlignedLine(double x1, double y1, double x2, double y2, const ColorRgba& color,
                                  int drawMode)
{
    if (y1 == y2) {
        const int left = int(std::min(x1, x2));
        FillRect(IntRect(left, int(y1), int(std::max(x1, x2)) - left + 1, int(y2 - y1 + 1)), color, drawMode);
        return true;
    }
    if (x1 == x2) {
        const int top = int(std::min(y1, y2));
        FillRect(IntRect(int(x1), top, int(x2 - x1 + 1), int(std::max(y1, y2)) - top + 1), color, drawMode);
        return true;
    }
    return false;
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode)
{
    if (D3DInterface* renderer = RendererFor3D()) {
        renderer->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (DrawsThroughMemory()) {
        MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (FillAxisAlignedLine(x1, y1, x2, y2, color, drawMode)) {
        return;
    }
    UpdateTransparencyFlags();
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        DrawLineOnSurface(x1, y1, x2, y2, color);
    } else if (drawMode == 1) {
        DrawLineOnSurfaceAdditive(x1, y1, x2, y2, color);
    }
    FinishSurfaceDrawing();
}

void DDImage::DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                                  int drawMode)
{
    // The renderer gets the same call as for a plain line, so on the 3D route both kinds look
    // alike. On the surface route, level and upright lines become plain rectangles below, as they
    // have no steps to smooth.
    if (D3DInterface* renderer = RendererFor3D()) {
        renderer->DrawLine(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (DrawsThroughMemory()) {
        MemoryImage::DrawLineAntiAliased(x1, y1, x2, y2, color, drawMode);
        return;
    }
    if (FillAxisAlignedLine(x1, y1, x2, y2, color, drawMode)) {
        return;
    }
    UpdateTransparencyFlags();
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        DrawLineAntiAliasedOnSurface(x1, y1, x2, y2, color);
    } else if (drawMode == 1) {
        DrawLineAntiAliasedOnSurfaceAdditive(x1, y1, x2, y2, color);
    }
    FinishSurfaceDrawing();
}

void DDImage::FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color,
                                        int drawMode, const uint8_t* coverage, int mapX, int mapY,
                                        int mapPitch, int extra)
{
    (void)drawMode;
    (void)extra;
    // Returns before mSurfaceDrawn is touched, so an empty list cannot cost the memory copies.
    if (spanCount <= 0) {
        return;
    }
    mSurfaceDrawn = false;
    FillSpansWithCoverageOnSurface(spans, spanCount, color, coverage, mapX, mapY, mapPitch);
    FinishSurfaceDrawing();
}

void DDImage::Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                   int drawMode)
{
    // A source that is not a memory image falls through to the software routes even when this
    // image is the 3D render target.
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->Blit(AsMemoryImage(source), float(x), float(y), sourceRect, color, drawMode, false);
        return;
    }
    source->mDrawn = true;
    UpdateTransparencyFlags();
    // As in FillRect, with one more exception: the display's cursor area images are drawn on their
    // surface even in 3D mode.
    if (mDrawToMemory || mHasAlpha || (mHasTrans && !mFirstPixelKey) ||
        (mDisplay->Is3D() && !mDisplay->IsCursorAreaImage(this))) {
        MemoryImage::Blit(source, x, y, sourceRect, color, drawMode);
        return;
    }
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        BlitOnSurface(source, x, y, sourceRect, color);
    } else if (drawMode == 1) {
        BlitOnSurfaceAdditive(source, x, y, sourceRect, color);
    }
    FinishSurfaceDrawing();
}

void DDImage::BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                          const ColorRgba& color, int drawMode)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        // Wholly inside the clip: a plain filtered blit; partly inside: a translated, clipped one.
        const float left = std::max(x, float(clip.mX));
        const float top = std::max(y, float(clip.mY));
        const float right = std::min(x + float(sourceRect.mWidth), float(clip.mX + clip.mWidth));
        const float bottom = std::min(y + float(sourceRect.mHeight), float(clip.mY + clip.mHeight));
        if (right <= left || bottom <= top) {
            return;
        }
        // The visible part has the source's full size only when the clip cuts nothing. A 32 wide
        // source at x 10 with a clip ending at 40 leaves 40 - 10 = 30, so it takes the clipped
        // call.
        if (right - left == float(sourceRect.mWidth) && bottom - top == float(sourceRect.mHeight)) {
            renderer->Blit(AsMemoryImage(source), x, y, sourceRect, color, drawMode, true);
        } else {
            renderer->BlitTranslated(AsMemoryImage(source), x, y, sourceRect, &clip, color, drawMode);
        }
        return;
    }
    // Without the renderer a fractional position is handled as a rotation by 0 degrees, which
    // takes float coordinates and a clip and picks its own route.
    BlitRotated(source, x, y, sourceRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// Lets a memory-image drawing work on part of the surface: the area is widened to ARGB, handed to
// draw as a scratch image and packed back, all under one lock. draw receives the area's origin and
// must shift its coordinates by it. The caller follows with FinishSurfaceDrawing.
template <typename Draw> void DDImage::DrawRegionThroughMemory(const IntRect& region, Draw draw)
{
    const IntRect area = region.Intersection(IntRect(0, 0, mWidth, mHeight));
    // The lock comes last in the condition, so each early return here happens without one held.
    // The later return for an unsupported depth has to unlock first.
    if (area.mWidth <= 0 || area.mHeight <= 0 || mNoLock || !LockSurface()) {
        return;
    }
    const int bitCount = mLocked.format.bitCount;
    if (mLocked.bits == nullptr || (bitCount != 16 && bitCount != 32)) {
        UnlockSurface();
        return;
    }
    const NativeDisplay& d = *mDisplay;
    auto widen = [&d](uint32_t v) {
        auto channel = [v](int shift, int bits) { return ((v >> shift) << (8 - bits)) & 0xFF; };
        return 0xFF000000u | (channel(d.mRedShift, d.mRedBits) << 16) |
               (channel(d.mGreenShift, d.mGreenBits) << 8) | channel(d.mBlueShift, d.mBlueBits);
    };
    std::vector<uint32_t> words(size_t(area.mWidth) * area.mHeight);
    for (int y = 0; y < area.mHeight; ++y) {
        const uint8_t* row = mLocked.bits + size_t(area.mY + y) * mLocked.pitch;
        for (int x = 0; x < area.mWidth; ++x) {
            const int sx = area.mX + x;
            words[size_t(y) * area.mWidth + x] =
                widen(bitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[sx]
                                     : reinterpret_cast<const uint32_t*>(row)[sx]);
        }
    }
    MemoryImage scratch(mHost);
    scratch.SetPixels(words.data(), area.mWidth, area.mHeight, true);
    draw(scratch, area.mX, area.mY);
    // The whole area is written back, not just what was drawn. Untouched pixels survive unchanged,
    // since widening fills the missing low bits with 0 and packing cuts them off again: a 5-bit 31
    // becomes 248 and then 31.
    const uint32_t* drawn = scratch.GetPixels();
    for (int y = 0; drawn != nullptr && y < area.mHeight; ++y) {
        uint8_t* row = mLocked.bits + size_t(area.mY + y) * mLocked.pitch;
        for (int x = 0; x < area.mWidth; ++x) {
            const uint32_t v = PackForSurface(drawn[size_t(y) * area.mWidth + x]);
            if (bitCount == 16) {
                reinterpret_cast<uint16_t*>(row)[area.mX + x] = uint16_t(v);
            } else {
                reinterpret_cast<uint32_t*>(row)[area.mX + x] = v;
            }
        }
    }
    mSurfaceDrawn = true;
    UnlockSurface();
}

void DDImage::BlitRotated(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                          const ColorRgba& color, int drawMode, double angle, float centerX, float centerY)
{
    // The screen image drawn through a separate surface takes no rotated drawing on any route.
    if (mNoLock) {
        source->mDrawn = true;
        return;
    }
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitRotated(AsMemoryImage(source), x, y, &clip, color, drawMode, angle, centerX, centerY,
                              sourceRect);
        return;
    }
    source->mDrawn = true;
    // The flags must be brought up to date before DrawsThroughMemory reads them.
    UpdateTransparencyFlags();
    if (DrawsThroughMemory()) {
        MemoryImage::BlitRotated(source, x, y, sourceRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    RotateOntoSurfaceImage(*this, source, x, y, sourceRect, clip, color, drawMode, angle, centerX, centerY);
}

void DDImage::BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                            const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitStretchedMaybeMirrored(AsMemoryImage(source), destRect, sourceRect, &clip, color,
                                             drawMode, fastStretch, false);
        return;
    }
    source->mDrawn = true;
    UpdateTransparencyFlags();
    if (DrawsThroughMemory()) {
        MemoryImage::BlitStretched(source, destRect, sourceRect, clip, color, drawMode, fastStretch);
        return;
    }
    // True means the stretch has been dealt with on the surface; false leaves the filtered stretch
    // to the code below.
    if (StretchOntoSurfaceImage(*this, source, destRect, sourceRect, clip, color, drawMode, fastStretch)) {
        return;
    }
    // The filtered stretch: drawn by the memory image's filter into a scratch copy of the area,
    // worked out as it is drawn into this whole image (so that any clip gives the pixels of the
    // whole stretch).
    const IntRect region = destRect.Intersection(clip);
    DrawRegionThroughMemory(region, [&](MemoryImage& scratch, int ox, int oy) {
        // Everything moves by the scratch image's origin. With destRect at x 100 and the drawn
        // area starting at 120, the target begins at -20, so scratch column 0 shows the 20th
        // column after the target's left edge. The source rectangle stays whole, which keeps the
        // scale the same.
        const IntRect shiftedDest(destRect.mX - ox, destRect.mY - oy, destRect.mWidth, destRect.mHeight);
        const IntRect shiftedClip(region.mX - ox, region.mY - oy, region.mWidth, region.mHeight);
        const IntRect shiftedImage(-ox, -oy, mWidth, mHeight);
        scratch.BlitStretchedPart(source, shiftedDest, sourceRect, shiftedImage, shiftedClip, color, drawMode,
                                  fastStretch);
    });
    FinishSurfaceDrawing();
}

void DDImage::BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                           const ColorRgba& color, int drawMode)
{
    // Not a route of its own: this is the stretch with fastStretch on, and both rectangles are
    // passed on as they are.
    BlitStretched(source, destRect, sourceRect, clip, color, drawMode, true);
}

void DDImage::BlitStretchedMirrored(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                    const IntRect& clip, const ColorRgba& color, int drawMode,
                                    bool fastStretch)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitStretchedMaybeMirrored(AsMemoryImage(source), destRect, sourceRect, &clip, color,
                                             drawMode, fastStretch, true);
        return;
    }
    source->mDrawn = true;
    UpdateTransparencyFlags();
    if (!DrawsThroughMemory()) {
        StretchMirroredOntoSurfaceImage(*this, source, destRect, sourceRect, clip, color, drawMode);
        return;
    }
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource == nullptr) {
        return;
    }
    // On the memory path the mirrored stretch is the plain stretch of a mirrored copy of the
    // source part.
    RealRect sourcePart;
    IntRect destPart;
    // Serves only as a test for whether any of the picture remains inside the clip; the two parts
    // it works out are not used further. The clip itself is applied by BlitStretched.
    if (!StretchBltMirrorClip(sourceRect, clip, destRect, sourcePart, destPart)) {
        return;
    }
    const uint32_t* pixels = memorySource->GetPixels();
    if (pixels == nullptr || sourceRect.mWidth <= 0 || sourceRect.mHeight <= 0) {
        return;
    }
    // Cut to the source's real size so that the copy loop cannot read outside its pixels.
    const IntRect part = sourceRect.Intersection(IntRect(0, 0, source->GetWidth(), source->GetHeight()));
    if (part.mWidth <= 0 || part.mHeight <= 0) {
        return;
    }
    std::vector<uint32_t> mirrored(size_t(part.mWidth) * part.mHeight);
    for (int y = 0; y < part.mHeight; ++y) {
        for (int x = 0; x < part.mWidth; ++x) {
            // Each row is read from its right end. For a part 4 wide at column 10, x 0 takes
            // column 13 and x 3 takes column 10.
            mirrored[size_t(y) * part.mWidth + x] =
                pixels[size_t(part.mY + y) * source->GetWidth() + part.mX + part.mWidth - 1 - x];
        }
    }
    MemoryImage flipped(mHost);
    flipped.SetPixels(mirrored.data(), part.mWidth, part.mHeight, true);
    BlitStretched(&flipped, destRect, IntRect(0, 0, part.mWidth, part.mHeight), clip, color, drawMode,
                  fastStretch);
}

void DDImage::BlitTransformed(Image* source, float x, float y, const Matrix3& matrix, const IntRect& clip,
                              const ColorRgba& color, int drawMode, const IntRect& sourceRect,
                              bool linearFilter, Image* secondTexture, const IntRect& secondRect1,
                              const IntRect& secondRect2, const Matrix3& secondMatrix)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitTransformed(AsMemoryImage(source), &clip, color, drawMode, sourceRect, matrix,
                                  linearFilter, x, y, false, AsMemoryImage(secondTexture), secondRect1,
                                  secondRect2, secondMatrix);
        return;
    }
    (void)secondTexture;
    (void)secondRect1;
    (void)secondRect2;
    (void)secondMatrix;
    // From here the second texture plays no part; it is used on the 3D route only.
    GetSurface();
    if (!LockSurface()) {
        return;
    }
    const Platform::SurfacePixelFormat& f = mLocked.format;
    // The code tells the buffer drawing which layout to write. At 16 bits the green mask decides:
    // 0x7E0 has six bits and means 5-6-5, 0x3E0 has five and means 5-5-5. Any other mask gives 0.
    const int code = f.bitCount == 32       ? 0x888
                     : f.greenMask == 0x7E0 ? 0x565
                     : f.greenMask == 0x3E0 ? 0x555
                                            : 0;
    // Cut to the surface alone, written inside the clip (see MemoryImage::BlitTransformed).
    const IntRect surface(0, 0, mWidth, mHeight);
    const IntRect written = clip.Intersection(surface);
    MemoryImage::BlitTransformedToBuffer(source, x, y, matrix, surface, color, drawMode, sourceRect,
                                         mLocked.bits, mLocked.pitch, code, linearFilter, &written);
    UnlockSurface();
    // The drawing went straight into the locked surface without mSurfaceDrawn, so the outdated
    // memory copies are freed directly. The early return after a failed lock skips this and keeps
    // them.
    FreeMemoryCopies();
}

void DDImage::BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount, const IntRect& clip,
                            const ColorRgba& color, int drawMode, float offsetX, float offsetY, bool blend)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitTriangles(vertices, triangleCount, color, drawMode, AsMemoryImage(source), offsetX,
                                offsetY, blend);
        return;
    }
    GetSurface();
    if (!LockSurface()) {
        return;
    }
    const Platform::SurfacePixelFormat& f = mLocked.format;
    const int code = f.bitCount == 32       ? 0x888
                     : f.greenMask == 0x7E0 ? 0x565
                     : f.greenMask == 0x3E0 ? 0x555
                                            : 0;
    const IntRect surface(0, 0, mWidth, mHeight);
    // The triangles are cut against the whole surface, while the clip only limits which pixels are
    // written, so a narrower clip does not change how the triangles are worked out.
    const IntRect written = clip.Intersection(surface);
    MemoryImage::BlitTrianglesToBuffer(source, vertices, triangleCount, surface, color, drawMode, mLocked.bits,
                                       mLocked.pitch, code, offsetX, offsetY, blend, &written);
    UnlockSurface();
    FreeMemoryCopies();
}

void DDImage::BlitMirrored(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                           int drawMode)
{
    if (D3DInterface* renderer = RendererFor3D(); renderer != nullptr && AsMemoryImage(source) != nullptr) {
        source->mDrawn = true;
        renderer->BlitMirrored(AsMemoryImage(source), float(x), float(y), sourceRect, color, drawMode, false);
        return;
    }
    UpdateTransparencyFlags();
    // Unlike Blit, this uses the stricter test, so an image keyed by its first pixel is drawn in
    // memory here.
    if (DrawsThroughMemory()) {
        MemoryImage::BlitMirrored(source, x, y, sourceRect, color, drawMode);
        return;
    }
    mSurfaceDrawn = false;
    if (drawMode == 0) {
        BlitMirroredOnSurface(source, x, y, sourceRect, color);
    } else if (drawMode == 1) {
        BlitMirroredOnSurfaceAdditive(source, x, y, sourceRect, color);
    }
    FinishSurfaceDrawing();
}

// Finds the visible part of the target and the source part that belongs to it when the picture is
// mirrored left to right. False means there is nothing to draw. destOut is set in any case,
// sourceOut only when the target has a size.
bool DDImage::StretchBltMirrorClip(const IntRect& sourceRect, const IntRect& clip, const IntRect& destRect,
                                   RealRect& sourceOut, IntRect& destOut)
{
    destOut = destRect.Intersection(clip);
    // Guards the two divisions below against a target without width or height.
    if (destRect.mWidth == 0 || destRect.mHeight == 0) {
        return false;
    }
    const double kx = double(sourceRect.mWidth) / destRect.mWidth;
    const double ky = double(sourceRect.mHeight) / destRect.mHeight;
    // Mirrored, what the clip cuts off on the right is missing on the source's left. A source 100
    // wide drawn 200 wide and cut to its left 150 gives kx 0.5, a start of 0.5 * (200 - 150) = 25
    // and a width of 100 - 25 = 75. The vertical direction is not mirrored, so mY counts from the
    // top.
    sourceOut.mX = kx * ((destRect.mX + destRect.mWidth) - (destOut.mX + destOut.mWidth)) + sourceRect.mX;
    sourceOut.mY = ky * (destOut.mY - destRect.mY) + sourceRect.mY;
    sourceOut.mWidth = sourceRect.mWidth + kx * (destOut.mWidth - destRect.mWidth);
    sourceOut.mHeight = sourceRect.mHeight + ky * (destOut.mHeight - destRect.mHeight);
    return sourceOut.mWidth > 0 && sourceOut.mHeight > 0;
}

} // namespace Kesto
