#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define KESTO_GUARD_WITH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTO_GUARD_WITH_ASAN 1
#endif
#endif
#if KESTO_GUARD_WITH_ASAN
#include <sanitizer/asan_interface.h>
#endif

// A destination of width x height pixels of `Pixel` surrounded by a guard band: whole rows
// above and below and columns on both sides of every row. The band holds a sentinel and,
// under AddressSanitizer, is poisoned, so a write outside the pixels trips at once; without
// it, GuardsIntact() finds the damage afterwards.
template <typename Pixel> class GuardedSurface
{
public:
    static constexpr int kBand = 4; // guard pixels on every side (8-byte granules either way)
    static constexpr Pixel kSentinel = Pixel(0xA5A5A5A5u);

    static constexpr size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

    GuardedSurface(int width, int height, Pixel fill = 0, int extraPitchBytes = 0)
        : mWidth(width), mHeight(height),
          mPitch(RoundUp(size_t(width + 2 * kBand) * sizeof(Pixel), 8) + size_t(extraPitchBytes)),
          mBytes((size_t(height) + 2 * kBand) * mPitch + 2 * kBand * sizeof(Pixel))
    {
        mStorage = static_cast<uint8_t*>(std::aligned_alloc(16, RoundUp(mBytes, 16)));
        for (size_t i = 0; i + sizeof(Pixel) <= mBytes; i += sizeof(Pixel)) {
            std::memcpy(mStorage + i, &kSentinel, sizeof(Pixel));
        }
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                At(x, y) = fill;
            }
        }
        Poison(true);
    }
    ~GuardedSurface()
    {
        Poison(false);
        std::free(mStorage);
    }
    GuardedSurface(const GuardedSurface&) = delete;
    GuardedSurface& operator=(const GuardedSurface&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    int Pitch() const { return int(mPitch); }
    // The first pixel of row 0.
    void* Bits() { return mStorage + Offset(0, 0); }

    Pixel& At(int x, int y) { return *reinterpret_cast<Pixel*>(mStorage + Offset(x, y)); }
    Pixel At(int x, int y) const { return *reinterpret_cast<const Pixel*>(mStorage + Offset(x, y)); }

    void Fill(Pixel value)
    {
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                At(x, y) = value;
            }
        }
    }

    // True when every guard pixel still holds the sentinel.
    bool GuardsIntact()
    {
        Poison(false);
        bool intact = true;
        for (size_t i = 0; i + sizeof(Pixel) <= mBytes && intact; i += sizeof(Pixel)) {
            if (!InsidePixels(i)) {
                Pixel value;
                std::memcpy(&value, mStorage + i, sizeof(Pixel));
                intact = value == kSentinel;
            }
        }
        Poison(true);
        return intact;
    }

    // Counts the pixels that differ from `value`.
    int CountNot(Pixel value) const
    {
        int count = 0;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                count += At(x, y) != value;
            }
        }
        return count;
    }

private:
    size_t Offset(int x, int y) const
    {
        return (size_t(y) + kBand) * mPitch + (size_t(x) + kBand) * sizeof(Pixel);
    }

    bool InsidePixels(size_t byte) const
    {
        const size_t first = Offset(0, 0);
        if (byte < first) {
            return false;
        }
        const size_t row = (byte - first) / mPitch;
        const size_t column = (byte - first) % mPitch;
        return row < size_t(mHeight) && column < size_t(mWidth) * sizeof(Pixel);
    }

    void Poison(bool poison)
    {
#if KESTO_GUARD_WITH_ASAN
        // Poison each run of guard bytes between two rows' pixels.
        size_t begin = 0;
        for (int y = 0; y <= mHeight; ++y) {
            const size_t end = y < mHeight ? Offset(0, y) : mBytes;
            if (poison) {
                ASAN_POISON_MEMORY_REGION(mStorage + begin, end - begin);
            } else {
                ASAN_UNPOISON_MEMORY_REGION(mStorage + begin, end - begin);
            }
            if (y < mHeight) {
                begin = Offset(mWidth, y);
            }
        }
#else
        (void)poison;
#endif
    }

    int mWidth;
    int mHeight;
    size_t mPitch;
    size_t mBytes;
    uint8_t* mStorage = nullptr;
};
