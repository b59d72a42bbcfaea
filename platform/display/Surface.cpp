/*
 * Keeps a picture in one zero-filled byte vector and offers locking, filling and copying on it.
 * The constructor sets size, pitch and bytes together or leaves them all empty, and the later
 * validity checks look at that emptiness. Blt makes its checks before it writes, so a refused blit
 * changes no pixel, and then runs a row loop built for 16-bit or 32-bit pixels. The lock depth
 * links Lock, Unlock and Blt: a blit is refused while either surface is still locked.
 */
#include "platform/display/Surface.h"

#include <cstring>

namespace Kesto::Platform {

namespace {

constexpr int kMaxSide = 16384;

// Copies or stretches rectangle s of source into d of dest. Blt has already checked that both
// rectangles are non-empty and inside their surfaces, so the divisions by dw and dh cannot meet
// zero and nothing is clipped here. The formats are equal too, so pixel values move unconverted.
template <typename Pixel>
void CopyRows(Surface& dest, const SurfaceRect& d, const Surface& source, const SurfaceRect& s, bool keyed,
              uint32_t keyLow, uint32_t keyHigh)
{
    const int dw = d.Width();
    const int dh = d.Height();
    const int sw = s.Width();
    const int sh = s.Height();
    const bool sameSize = dw == sw && dh == sh;
    // 16.16 steps of the nearest-pixel stretch.
    const int64_t stepX = (int64_t(sw) << 16) / dw;
    // Three source rows stretched onto six give a step of 32768, so rows 0 to 5 read source rows
    // 0, 0, 1, 1, 2, 2. The step is rounded down, which keeps the last index below sh.
    const int64_t stepY = (int64_t(sh) << 16) / dh;
    for (int y = 0; y < dh; ++y) {
        const int sy = sameSize ? s.top + y : s.top + int((y * stepY) >> 16);
        const auto* sourceRow =
            reinterpret_cast<const Pixel*>(source.GetBits() + size_t(sy) * source.GetPitch());
        auto* destRow =
            reinterpret_cast<Pixel*>(dest.GetBits() + size_t(d.top + y) * dest.GetPitch()) + d.left;
        // memcpy needs memory that does not overlap; that holds because Blt sends a self-copy
        // through a temporary surface.
        if (sameSize && !keyed) {
            std::memcpy(destRow, sourceRow + s.left, size_t(dw) * sizeof(Pixel));
            continue;
        }
        for (int x = 0; x < dw; ++x) {
            const int sx = sameSize ? s.left + x : s.left + int((x * stepX) >> 16);
            const Pixel value = sourceRow[sx];
            // Both ends of the key range are included, and the whole stored value is compared, so
            // in 32-bit pixels the byte above red counts too.
            if (keyed && value >= keyLow && value <= keyHigh) {
                continue;
            }
            destRow[x] = value;
        }
    }
}

template <typename Pixel> void FillRows(Surface& dest, const SurfaceRect& d, uint32_t color)
{
    for (int y = d.top; y < d.bottom; ++y) {
        auto* row = reinterpret_cast<Pixel*>(dest.GetBits() + size_t(y) * dest.GetPitch());
        for (int x = d.left; x < d.right; ++x) {
            // A 16-bit surface keeps the low half of the colour: 0x12345678 is stored as 0x5678.
            row[x] = Pixel(color);
        }
    }
}

} // namespace

Surface::Surface(int width, int height, const SurfacePixelFormat& format, uint32_t caps)
    : mFormat(format), mCaps(caps)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide ||
        (format.bitCount != 16 && format.bitCount != 32)) {
        return;
    }
    mWidth = width;
    mHeight = height;
    // Rows are padded to four bytes, as display drivers did.
    mPitch = (width * format.bitCount / 8 + 3) & ~3;
    // Three 16-bit pixels fill 6 bytes but get a pitch of 8, so rows must be reached through
    // mPitch and not through the width.
    mBits.assign(size_t(mPitch) * size_t(height), 0);
}

DDResult Surface::Lock(LockedSurface* locked)
{
    if (!IsValid() || locked == nullptr) {
        return kDDERR_INVALIDOBJECT;
    }
    if (mLost) {
        return kDDERR_SURFACELOST;
    }
    // Uses up one of the failures set by FailNextLocks. A lost surface has answered earlier, so it
    // does not consume any, and a failed lock leaves the depth alone.
    if (mFailLocks > 0) {
        --mFailLocks;
        return mFailLockResult;
    }
    ++mLockDepth;
    locked->bits = mBits.data();
    locked->pitch = mPitch;
    locked->width = mWidth;
    locked->height = mHeight;
    locked->format = mFormat;
    return kDD_OK;
}

DDResult Surface::Unlock()
{
    if (mLockDepth == 0) {
        return kDDERR_NOTLOCKED;
    }
    --mLockDepth;
    return kDD_OK;
}

DDResult Surface::SetColorKey(uint32_t low, uint32_t high)
{
    if (!IsValid()) {
        return kDDERR_INVALIDOBJECT;
    }
    mHasColorKey = true;
    mKeyLow = low;
    mKeyHigh = high;
    return kDD_OK;
}

bool Surface::RectInside(const SurfaceRect& rect) const
{
    return rect.left >= 0 && rect.top >= 0 && rect.right <= mWidth && rect.bottom <= mHeight &&
           rect.left < rect.right && rect.top < rect.bottom;
}

DDResult Surface::Blt(const SurfaceRect* destRect, Surface* source, const SurfaceRect* sourceRect,
                      uint32_t flags, uint32_t fillColor)
{
    if (!IsValid()) {
        return kDDERR_INVALIDOBJECT;
    }
    if (mLost) {
        return kDDERR_SURFACELOST;
    }
    if (mLockDepth > 0) {
        return kDDERR_SURFACEBUSY;
    }
    const SurfaceRect d = destRect ? *destRect : SurfaceRect{0, 0, mWidth, mHeight};
    if (!RectInside(d)) {
        return kDDERR_INVALIDRECT;
    }
    // A fill returns before source is looked at, so source may be null, and it wins when
    // kBltKeySrc is set as well.
    if ((flags & kBltColorFill) != 0) {
        if (mFormat.bitCount == 16) {
            FillRows<uint16_t>(*this, d, fillColor);
        } else {
            FillRows<uint32_t>(*this, d, fillColor);
        }
        return kDD_OK;
    }
    if (source == nullptr || !source->IsValid()) {
        return kDDERR_INVALIDPARAMS;
    }
    if (source->mLost) {
        return kDDERR_SURFACELOST;
    }
    if (source->mLockDepth > 0) {
        return kDDERR_SURFACEBUSY;
    }
    if (!(source->mFormat == mFormat)) {
        return kDDERR_INVALIDPIXELFORMAT;
    }
    const SurfaceRect s = sourceRect ? *sourceRect : SurfaceRect{0, 0, source->mWidth, source->mHeight};
    if (!source->RectInside(s)) {
        return kDDERR_INVALIDRECT;
    }
    const bool keyed = (flags & kBltKeySrc) != 0;
    if (keyed && !source->mHasColorKey) {
        return kDDERR_NOCOLORKEY;
    }
    // A surface copied onto itself goes through a copy of the source rows.
    if (source == this) {
        // Overlapping rectangles would otherwise read pixels this blit had just written. The key
        // travels along because the keyed path reads it from the source, and since the copy is a
        // different object the nested call goes straight on to CopyRows.
        Surface copy(mWidth, mHeight, mFormat, 0);
        copy.mBits = mBits;
        copy.mHasColorKey = mHasColorKey;
        copy.mKeyLow = mKeyLow;
        copy.mKeyHigh = mKeyHigh;
        return Blt(&d, &copy, &s, flags);
    }
    if (mFormat.bitCount == 16) {
        CopyRows<uint16_t>(*this, d, *source, s, keyed, source->mKeyLow, source->mKeyHigh);
    } else {
        CopyRows<uint32_t>(*this, d, *source, s, keyed, source->mKeyLow, source->mKeyHigh);
    }
    return kDD_OK;
}

uint32_t Surface::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return 0;
    }
    const uint8_t* row = mBits.data() + size_t(y) * mPitch;
    if (mFormat.bitCount == 16) {
        return reinterpret_cast<const uint16_t*>(row)[x];
    }
    return reinterpret_cast<const uint32_t*>(row)[x];
}

void Surface::SetPixel(int x, int y, uint32_t value)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) {
        return;
    }
    uint8_t* row = mBits.data() + size_t(y) * mPitch;
    if (mFormat.bitCount == 16) {
        reinterpret_cast<uint16_t*>(row)[x] = uint16_t(value);
    } else {
        reinterpret_cast<uint32_t*>(row)[x] = value;
    }
}

} // namespace Kesto::Platform
