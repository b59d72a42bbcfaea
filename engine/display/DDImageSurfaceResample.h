#pragma once
// Stretched, mirrored-stretched and rotated drawing straight into a locked 16- or 32-bit
// surface, in the surface's own pixel format. The callers clip first; these loops trust the
// rectangles they are given.
#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"

#include <cstdint>

namespace Kesto {

class DDImage;
class Image;
class NativeDisplay;

// The locked surface and the display's channel layout.
struct ResampleTarget
{
    uint8_t* bits = nullptr;
    int pitch = 0;
    int bitCount = 0;
    uint32_t mask[3] = {}; // red, green, blue
    int shift[3] = {};
    int n[3] = {};             // bit count of each channel
    const int* table[3] = {};  // saturation tables, 2 * max + 1 entries
    bool primaryOrder = false; // blue mask < green mask < red mask

    static ResampleTarget From(uint8_t* bits, int pitch, int bitCount, uint32_t redMask, uint32_t greenMask,
                               uint32_t blueMask, const NativeDisplay& display);
};

// A source in the display's native words: premultiplied, packed with the display's masks,
// alpha in the top byte. With indices, native holds one word per palette entry.
struct NativeSource
{
    const uint32_t* native = nullptr;
    const uint8_t* indices = nullptr;
    int width = 0; // row length of the source in pixels
};

// A source in ARGB, addressed from the top-left corner of the drawn rectangle.
struct ArgbSource
{
    const uint32_t* pixels = nullptr; // ARGB pixels, or the 256-entry palette with indices
    const uint8_t* indices = nullptr;
    int stride = 0; // row length of the whole source in pixels
    int width = 0;  // size of the drawn rectangle
    int height = 0;
};

// Nearest-pixel 16.16 stretch of the source part onto dest. Mirrored draws the first source
// column at the rightmost pixel. Mode 0 blends, 1 adds; other modes and depths draw nothing.
// With a clip only the pixels of dest inside it are written, each exactly as the whole
// stretch writes it.
void StretchOnSurface(const ResampleTarget& target, const NativeSource& source, const RealRect& sourcePart,
                      const IntRect& dest, const ColorRgba& color, int drawMode, bool mirrored,
                      const IntRect* clip = nullptr);

// Bilinear rotated drawing over the bounding box (cut to the surface). The source point
// (cx, cy) lands on (x + cx, y + cy); a positive angle turns counter-clockwise on screen.
// With a clip only the pixels of the box inside it are written, each exactly as the whole
// blit writes it.
void RotateOnSurface(const ResampleTarget& target, const ArgbSource& source, float x, float y,
                     const RealRect& bounds, double angle, float cx, float cy, const ColorRgba& color,
                     int drawMode, const IntRect* clip = nullptr);

// The surface routes of a surface image's stretched, mirrored-stretched and rotated blits,
// taken after the 3D route and with the image's transparency flags up to date. They draw into
// the image's locked surface and free its memory copies afterwards; when nothing is drawn
// (no memory-image source, a lock refused, nothing visible) the memory copies stay.
//
// Stretch: with fast set, one surface Blt for a surface-image source drawn plain (white, mode
// 0, no alpha), else the nearest-pixel software stretch. With fast clear it returns false
// and draws nothing: the caller takes its filtered route.
bool StretchOntoSurfaceImage(DDImage& dest, Image* source, const IntRect& destRect, const IntRect& sourceRect,
                             const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch);
// The nearest-pixel stretch drawn right to left; runs whatever the fast flag.
void StretchMirroredOntoSurfaceImage(DDImage& dest, Image* source, const IntRect& destRect,
                                     const IntRect& sourceRect, const IntRect& clip, const ColorRgba& color,
                                     int drawMode);
// The bilinear rotated blit into the surface (the caller has ruled out the memory path).
void RotateOntoSurfaceImage(DDImage& dest, Image* source, float x, float y, const IntRect& sourceRect,
                            const IntRect& clip, const ColorRgba& color, int drawMode, double angle,
                            float centerX, float centerY);

} // namespace Kesto
