/*
 * Gives graphics tests their doubles and pixel helpers. The doubles take the place of an image's
 * host, a font and a drawing target: they keep what they are handed in public containers, and a
 * test reads those afterwards instead of looking at pixels. The helpers work on MemoryImage
 * objects: a test builds one filled with a colour, draws on it, then reads it back by pixel, as a
 * row-ordered copy or as a hash. Coordinates are not checked, so callers must stay inside the
 * image.
 */
#pragma once

#include "engine/display/NativeDisplay.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/MemoryImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Kesto::GraphicsTesting {

// A host that records registrations and can offer a display format.
class FakeImageHost : public ImageHost
{
public:
    // The set holds an image once however often it is added, and removing an unknown one does
    // nothing. The pointers are not owned.
    void AddMemoryImage(MemoryImage* image) override { images.insert(image); }
    void RemoveMemoryImage(MemoryImage* image) override { images.erase(image); }
    // Null until a test sets hasDisplay, so the case without a display is the default.
    const NativeDisplay* GetNativeDisplay() const override { return hasDisplay ? &display : nullptr; }
    bool Is3DAccelerated() const override { return accelerated; }

    std::set<MemoryImage*> images;
    NativeDisplay display;
    bool hasDisplay = false;
    bool accelerated = false;
};

// Every character is `advance` pixels wide; DrawString calls are recorded with the colour.
class FixedWidthFont : public Font
{
public:
    struct Call
    {
        std::u16string text;
        int x;
        int y;
        uint32_t color;
    };

    explicit FixedWidthFont(int advance = 10) : mAdvance(advance)
    {
        mAscent = 8;
        mHeight = 12;
        mLineSpacingOffset = 2;
    }
    // Counts UTF-16 code units: three units at the default advance give 30, and a surrogate pair
    // counts as two.
    int StringWidth(const std::u16string& text) override { return int(text.size()) * mAdvance; }
    void DrawString(Graphics*, int x, int y, const std::u16string& text, const ColorRgba& color,
                    const IntRect&) override
    {
        // Empty text is left out, so the size of calls counts the draws that had something in
        // them. The clip rectangle and the graphics context are dropped.
        if (!text.empty()) {
            calls.push_back({text, x, y, color.ToArgb()});
        }
    }
    // The copy takes over the advance and the calls recorded so far; from then on the two record
    // separately. The object comes from new, so its receiver must delete it.
    Font* Duplicate() override { return new FixedWidthFont(*this); }

    std::vector<Call> calls;
    int mAdvance;
};

// An image that records what the graphics context hands it.
class RecordingImage : public Image
{
public:
    // Sets the size alone. The overrides below drop colour and mode, so a test can check geometry
    // but not blending.
    RecordingImage(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
    struct BlitCall
    {
        int x, y;
        IntRect source;
    };
    struct StretchCall
    {
        IntRect dest, source, clip;
    };
    void FillRect(const IntRect& rect, const ColorRgba&, int) override { fills.push_back(rect); }
    void DrawRect(const IntRect& rect, const ColorRgba&, int) override { rects.push_back(rect); }
    void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba&, int) override
    {
        lines.push_back({x1, y1, x2, y2});
    }
    void Blit(Image*, int x, int y, const IntRect& source, const ColorRgba&, int) override
    {
        blits.push_back({x, y, source});
    }
    void BlitStretched(Image*, const IntRect& dest, const IntRect& source, const IntRect& clip,
                       const ColorRgba&, int, bool) override
    {
        stretches.push_back({dest, source, clip});
    }

    std::vector<IntRect> fills;
    std::vector<IntRect> rects;
    std::vector<std::vector<double>> lines;
    std::vector<BlitCall> blits;
    std::vector<StretchCall> stretches;
};

inline MemoryImage MakeImage(int width, int height, uint32_t fill, ImageHost* host = nullptr)
{
    MemoryImage image(host);
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), fill);
    image.SetPixels(pixels.data(), width, height, true);
    return image;
}

inline uint32_t PixelAt(MemoryImage& image, int x, int y)
{
    // Rows follow one another without padding: in an image 6 wide, (2, 1) is index 1 * 6 + 2 = 8.
    return image.GetPixels()[size_t(y) * size_t(image.mWidth) + size_t(x)];
}

// A drawing clipped to `clip` against the same drawing whole, each read as rows of `width`
// pixels: inside the clip it must hold the whole drawing's pixels, outside those of `untouched`
// (what the image held before the drawing). Names the first pixel that differs.
inline ::testing::AssertionResult ClippedPartOfWhole(const std::vector<uint32_t>& part,
                                                     const std::vector<uint32_t>& whole,
                                                     const std::vector<uint32_t>& untouched, const IntRect& clip,
                                                     int width)
{
    // The loop runs over part's size, so whole and untouched must hold at least as many pixels.
    for (size_t i = 0; i < part.size(); ++i) {
        const int x = int(i % size_t(width));
        const int y = int(i / size_t(width));
        // The right and bottom edges lie outside the clip: one at column 4 with width 3 covers 4,
        // 5 and 6.
        const bool in = x >= clip.mX && x < clip.mX + clip.mWidth && y >= clip.mY && y < clip.mY + clip.mHeight;
        const uint32_t expected = in ? whole[i] : untouched[i];
        if (part[i] != expected) {
            // The coordinates are streamed before std::hex and print in decimal; the pixel values
            // after it print in hexadecimal.
            return ::testing::AssertionFailure()
                   << "clip " << clip.mX << "," << clip.mY << " " << clip.mWidth << "x" << clip.mHeight << ", pixel "
                   << x << "," << y << " is " << std::hex << part[i] << ", whole " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

// The pixels of an image, row by row.
inline std::vector<uint32_t> PixelsOf(MemoryImage& image)
{
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(image.mWidth) * size_t(image.mHeight));
    for (int y = 0; y < image.mHeight; ++y) {
        for (int x = 0; x < image.mWidth; ++x) {
            pixels.push_back(PixelAt(image, x, y));
        }
    }
    return pixels;
}

// FNV-1a over the pixels: a compact fingerprint for pinned results.
inline uint64_t Checksum(MemoryImage& image)
{
    uint64_t hash = 1469598103934665603ull;
    const uint32_t* pixels = image.GetPixels();
    for (size_t i = 0; i < image.PixelCount(); ++i) {
        // The bytes are taken by shifting, lowest first, so the hash does not depend on the
        // machine's byte order.
        for (int b = 0; b < 4; ++b) {
            hash ^= (pixels[i] >> (8 * b)) & 0xFF;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

} // namespace Kesto::GraphicsTesting
