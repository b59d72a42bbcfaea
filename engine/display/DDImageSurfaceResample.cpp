// Stretched and rotated software drawing into a locked surface. Every loop is chosen once per
// call (mode, colour, palette, pixel size), so the inner loops carry no such tests. Positions
// and steps are 16.16 fixed point.
#include "engine/display/DDImageSurfaceResample.h"

#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/display/NativeDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace Kesto {

// Draws one image into a surface through two families of loops: a nearest-pixel stretch and a
// bilinear rotation. The functions at the end cut the drawing to the surface, check the source
// rectangle, lock the destination and bundle its pixel layout into a ResampleTarget.
// StretchOnSurface and RotateOnSurface then turn pixel size, palette use, draw mode and tint into
// a template instance and a blend lambda, which the loop calls per pixel. The clip limits what is
// written and never shifts the walk through the source. A target holds pointers into the locked
// bits and the display's tables, so it is valid only while both stay put.
ResampleTarget ResampleTarget::From(uint8_t* bits, int pitch, int bitCount, uint32_t redMask,
                                    uint32_t greenMask, uint32_t blueMask, const NativeDisplay& display)
{
    ResampleTarget t;
    t.bits = bits;
    t.pitch = pitch;
    t.bitCount = bitCount;
    t.mask[0] = redMask;
    t.mask[1] = greenMask;
    t.mask[2] = blueMask;
    t.shift[0] = display.mRedShift;
    t.shift[1] = display.mGreenShift;
    t.shift[2] = display.mBlueShift;
    t.n[0] = display.mRedBits;
    t.n[1] = display.mGreenBits;
    t.n[2] = display.mBlueBits;
    t.table[0] = display.mRedTable.data();
    t.table[1] = display.mGreenTable.data();
    t.table[2] = display.mBlueTable.data();
    t.primaryOrder = display.mBlueMask < display.mGreenMask && display.mGreenMask < display.mRedMask;
    return t;
}

namespace {

// Index 0 is red, 1 is green and anything else blue, the same order as the mask, shift, n and
// table arrays of the target.
inline uint32_t ResampleChannel(const ColorRgba& c, int i)
{
    return uint32_t(i == 0 ? c.mRed : i == 1 ? c.mGreen : c.mBlue);
}

// ---- stretch -------------------------------------------------------------------------------

// Runs the 16.16 walk of the whole stretch (part onto dest) and hands each source word and
// destination pixel inside written to blend, which returns false to leave the pixel as it is.
// Every pixel's source is that of the whole walk, so a clip only picks the pixels written.
template <typename Pixel, bool Palette, typename Blend>
void StretchLoop(const ResampleTarget& t, const NativeSource& s, const RealRect& part, const IntRect& dest,
                 const IntRect& written, bool mirrored, Blend blend)
{
    const int fx0 = int(part.mX * 65536.0);
    const int fy0 = int(part.mY * 65536.0);
    // Fixed-point source advance per destination column. A part 50 wide on 100 columns gives
    // 32768, half a pixel, so column 99 reads source column 49. Rounding down keeps the last step
    // from running past the part.
    const int stepX = int(part.mWidth * 65536.0 / dest.mWidth);
    const int stepY = int(part.mHeight * 65536.0 / dest.mHeight);
    // The walk's steps i whose pixels lie inside written: mirrored, step i lands on column
    // dest.mWidth - 1 - i.
    const int left = written.mX - dest.mX;
    const int right = left + written.mWidth; // one past
    // Worked example: dest is 10 wide and columns 2 to 5 are written, so left is 2 and right is 6.
    // Mirrored, the steps run from 4 to 7; step 4 lands on column 5 and step 7 on column 2.
    const int firstStep = mirrored ? dest.mWidth - right : left;
    const int endStep = mirrored ? dest.mWidth - left : right;
    const int firstRow = written.mY - dest.mY;
    // The row offset is worked out in a pointer-sized signed type, so it does not depend on the
    // product fitting an int.
    uint8_t* rowBytes = t.bits + std::ptrdiff_t(written.mY) * t.pitch;
    for (int y = firstRow; y < firstRow + written.mHeight; ++y) {
        Pixel* out = reinterpret_cast<Pixel*>(rowBytes) + dest.mX;
        // Computed from the row number counted from the top of dest, not from the first written
        // row; this is what keeps a clipped draw identical to the same part of a whole one.
        const int fy = fy0 + y * stepY;
        const size_t rowAt = size_t(fy >> 16) * size_t(s.width);
        int fx = fx0 + firstStep * stepX;
        for (int i = firstStep; i < endStep; ++i) {
            const size_t at = rowAt + size_t(fx >> 16);
            // Palette is a template constant, so this choice costs nothing per pixel. With a
            // palette, native is the table of converted colours and the indices select from it.
            const uint32_t v = Palette ? s.native[s.indices[at]] : s.native[at];
            Pixel& d = out[mirrored ? dest.mWidth - 1 - i : i];
            uint32_t result;
            // A blend that returns false leaves result unset, so result may be read only after
            // true.
            if (blend(uint32_t(d), v, result)) {
                d = Pixel(result);
            }
            fx += stepX;
        }
        rowBytes += t.pitch;
    }
}

// Picks one of four blends from draw mode and tint. The source words carry alpha in the top byte
// and colour already laid out for the destination's masks. In mode 0 that colour must already be
// multiplied by its alpha, because the white path adds it whole.
template <typename Pixel, bool Palette>
void StretchFormat(const ResampleTarget& t, const NativeSource& s, const RealRect& part, const IntRect& dest,
                   const IntRect& written, const ColorRgba& color, int drawMode, bool mirrored)
{
    const uint32_t m0 = t.mask[0], m1 = t.mask[1], m2 = t.mask[2];
    const bool white = color == ColorRgba::White;
    uint32_t m[3];
    for (int c = 0; c < 3; ++c) {
        // Folds the tint's alpha into its channels once, ahead of the loop. A channel of 128 at
        // alpha 128 becomes 128 * 128 / 255 = 64.
        m[c] = ResampleChannel(color, c) * uint32_t(color.mAlpha) / 255;
    }
    const uint32_t a = uint32_t(color.mAlpha);
    if (drawMode == 0 && white) {
        StretchLoop<Pixel, Palette>(t, s, part, dest, written, mirrored, [=](uint32_t d, uint32_t v, uint32_t& r) {
            const uint32_t A = v >> 24;
            if (A == 0) {
                return false;
            }
            // Using 256 rather than 255 lets the division be a shift by 8. At alpha 255 the factor
            // is 1, and the shift and mask then reduce the destination's share to nothing.
            const uint32_t k = 256 - A;
            // The channels are scaled in place, so each product leaves fraction bits below its own
            // mask; masking again keeps them out of the next channel down. The alpha byte of v is
            // added too and falls away when a 16-bit Pixel is stored.
            r = ((((d & m0) * k) >> 8) & m0) + ((((d & m1) * k) >> 8) & m1) + ((((d & m2) * k) >> 8) & m2) +
                v;
            return true;
        });
    } else if (drawMode == 0) {
        StretchLoop<Pixel, Palette>(t, s, part, dest, written, mirrored, [=](uint32_t d, uint32_t v, uint32_t& r) {
            // Effective coverage is source alpha times tint alpha: 128 and 128 give 64, so the
            // destination keeps 192/256. A product that rounds to 0 skips the pixel.
            const uint32_t W = (v >> 24) * a / 255;
            if (W == 0) {
                return false;
            }
            const uint32_t k = 256 - W;
            // Source and destination products are added before the shift, so a channel is rounded
            // once and not twice.
            r = ((((d & m0) * k + (v & m0) * m[0]) >> 8) & m0) +
                ((((d & m1) * k + (v & m1) * m[1]) >> 8) & m1) +
                ((((d & m2) * k + (v & m2) * m[2]) >> 8) & m2);
            return true;
        });
    } else if (white) {
        // Additive drawing. Capturing the target by reference is fine because the lambda does not
        // outlive this call.
        StretchLoop<Pixel, Palette>(t, s, part, dest, written, mirrored, [&t](uint32_t d, uint32_t v, uint32_t& r) {
            if (v == 0) {
                return false;
            }
            r = 0;
            for (int c = 0; c < 3; ++c) {
                // Both operands are added while still in channel position, then shifted down to
                // index the table. Two 5-bit channels can sum to 62, so a table must reach past
                // the channel's own maximum, and its entries must fit the channel because they are
                // OR-ed in unmasked.
                r |= uint32_t(t.table[c][((d & t.mask[c]) + (v & t.mask[c])) >> t.shift[c]]) << t.shift[c];
            }
            return true;
        });
    } else {
        StretchLoop<Pixel, Palette>(t, s, part, dest, written, mirrored, [&t, m](uint32_t d, uint32_t v, uint32_t& r) {
            if (v == 0) {
                return false;
            }
            r = 0;
            for (int c = 0; c < 3; ++c) {
                // The source channel is brought down to its own range before tinting, so the
                // product stays small: 31 with a factor of 64 gives 31 * 64 >> 8 = 7.
                const uint32_t add = (((v & t.mask[c]) >> t.shift[c]) * m[c]) >> 8;
                r |= uint32_t(t.table[c][add + ((d & t.mask[c]) >> t.shift[c])]) << t.shift[c];
            }
            return true;
        });
    }
}

// Turns the run-time question of whether there are indices into a template argument, so the loop
// is compiled separately for both cases.
template <typename Pixel>
void StretchPixel(const ResampleTarget& t, const NativeSource& s, const RealRect& part, const IntRect& dest,
                  const IntRect& written, const ColorRgba& color, int drawMode, bool mirrored)
{
    if (s.indices != nullptr) {
        StretchFormat<Pixel, true>(t, s, part, dest, written, color, drawMode, mirrored);
    } else {
        StretchFormat<Pixel, false>(t, s, part, dest, written, color, drawMode, mirrored);
    }
}

// ---- rotate --------------------------------------------------------------------------------

// The four premultiplied bilinear weights of one position and their sums.
struct Sample
{
    uint32_t sum = 0;   // coverage, 0 to 255
    uint32_t s[3] = {}; // weighted channel sums
};

// The stride is that of the full image while x and y count from the corner of the source
// rectangle, to which pixels or, with a palette, indices already points.
template <bool Palette> inline uint32_t ArgbAt(const ArgbSource& s, int x, int y)
{
    const size_t at = size_t(y) * size_t(s.stride) + size_t(x);
    return Palette ? s.pixels[s.indices[at]] : s.pixels[at];
}

// Blends the pixel at the position with its right, lower and lower-right neighbours. It tests no
// bounds: the whole part of srcX must lie in 0 to width - 2, likewise srcY with height, which
// RotateLoop's limits provide. An alphaScale of 256 means unscaled.
template <bool Palette> inline Sample Bilinear(const ArgbSource& s, int srcX, int srcY, uint32_t alphaScale)
{
    const int x0 = srcX >> 16;
    const int y0 = srcY >> 16;
    // Forcing the fraction odd keeps it in 1 to 65535, and its complement too. The largest area
    // product is then 65535 * 65535, which fits 32 bits; a fraction of 0 would give 65536 * 65536
    // and wrap to 0.
    const uint32_t fx = (uint32_t(srcX) & 0xFFFE) + 1;
    const uint32_t fy = (uint32_t(srcY) & 0xFFFE) + 1;
    const uint32_t p[4] = {ArgbAt<Palette>(s, x0, y0), ArgbAt<Palette>(s, x0 + 1, y0),
                           ArgbAt<Palette>(s, x0, y0 + 1), ArgbAt<Palette>(s, x0 + 1, y0 + 1)};
    const uint32_t area[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                              ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
    Sample out;
    for (int i = 0; i < 4; ++i) {
        // The weight is area times alpha, so transparent neighbours add neither colour nor
        // coverage. Midway between four opaque pixels each weight rounds down to 63 and sum
        // becomes 252.
        uint32_t w = (area[i] * (p[i] >> 24)) >> 16;
        if (alphaScale != 256) {
            w = (w * alphaScale) >> 8;
        }
        out.sum += w;
        // A channel sum is at most 255 * 255, below 65536, so it acts as a 16-bit fraction: the
        // blends get an n-bit channel by shifting right by 16 - n.
        out.s[0] += ((p[i] >> 16) & 0xFF) * w;
        out.s[1] += ((p[i] >> 8) & 0xFF) * w;
        out.s[2] += (p[i] & 0xFF) * w;
    }
    return out;
}

// Walks the bounding box row by row between each row's column limits, which keep the four
// neighbours inside the source, and hands each pixel's sample to blend.
template <typename Pixel, bool Palette, typename Blend>
void RotateLoop(const ResampleTarget& t, const ArgbSource& s, float x, float y, const RealRect& box,
                const IntRect& clip, double angle, float cx, float cy, uint32_t alphaScale, Blend blend)
{
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    // One column to the right in the destination moves the source position by (dcos, dsin).
    // Truncation makes a tiny cosine or sine 0, which the limits below treat separately so as not
    // to divide by it.
    const int dcos = int(cosA * 65536.0);
    const int dsin = int(sinA * 65536.0);
    const int sw = s.width;
    const int sh = s.height;
    const int px0 = int(box.mX);
    const int lastOfBox = int(box.mWidth - 1);
    // Comparing as double counts a partial last row: a height of 4.5 gives rows 0 to 4.
    for (int k = 0; double(k) < box.mHeight; ++k) {
        const int py = int(box.mY) + k;
        if (py < clip.mY || py >= clip.mY + clip.mHeight) {
            continue;
        }
        // Takes the pixel relative to the rotation centre on the surface, turns it, and adds the
        // centre back in source terms. At angle 0 with x = 10, column 12 maps to source column 2.
        const float u = float(px0) - cx - x;
        const float v = float(py) - cy - y;
        int srcX = int(65536.0 * (double(u) * cosA - double(v) * sinA + double(cx)));
        int srcY = int(65536.0 * (double(u) * sinA + double(v) * cosA + double(cy)));
        // From here first and last are inclusive column offsets from px0. The clip narrows them
        // first, then the source's width and height.
        int first = std::max(0, clip.mX - px0);
        int last = std::min(lastOfBox, clip.mX + clip.mWidth - 1 - px0);
        // The source column falls along the row. A row starting left of the source can never enter
        // it. Otherwise first skips to where the right-hand neighbour exists, and last stops
        // before the position goes negative. Both limits rely on a step being at most one pixel.
        if (dcos <= -1) {
            if ((srcX >> 16) < 0) {
                continue;
            }
            first = std::max(first, ((sw << 16) - srcX - 0x27FFF) / dcos);
            last = std::min(last, (0x7FFF - srcX) / dcos);
        } else if (dcos >= 1) {
            if ((srcX >> 16) >= sw - 1) {
                continue;
            }
            // Example at angle 0 with a source 10 wide and a start at -3.0: first is 262144 /
            // 65536 = 4, which is position 1.0, and last is 753665 / 65536 = 11, which is position
            // 8.0. Column 8 is the last that still has a right neighbour.
            first = std::max(first, (0x10000 - srcX) / dcos);
            last = std::min(last, ((sw << 16) - srcX - 0x17FFF) / dcos);
        } else if (srcX < 0 || srcX >= (sw << 16) - 0x10000) {
            continue;
        }
        // The same narrowing for the source row, which must leave a neighbour below. A column
        // offset survives only if both axes accept it.
        if (dsin <= -1) {
            if ((srcY >> 16) < 0) {
                continue;
            }
            first = std::max(first, ((sh << 16) - srcY - 0x27FFF) / dsin);
            last = std::min(last, -(srcY / dsin));
        } else if (dsin >= 1) {
            if ((srcY >> 16) >= sh - 1) {
                continue;
            }
            first = std::max(first, (0x10000 - srcY) / dsin);
            last = std::min(last, ((sh << 16) - srcY - 0x17FFF) / dsin);
        } else if (srcY < 0 || srcY >= (sh << 16) - 0x10000) {
            continue;
        }
        if (first > last) {
            continue;
        }
        // Jumps to the first usable column in one step, reaching the same position that walking
        // there from px0 would give.
        srcX += first * dcos;
        srcY += first * dsin;
        Pixel* out = reinterpret_cast<Pixel*>(t.bits + std::ptrdiff_t(py) * t.pitch) + px0;
        for (int i = first; i <= last; ++i) {
            const Sample sample = Bilinear<Palette>(s, srcX, srcY, alphaScale);
            out[i] = Pixel(blend(uint32_t(out[i]), sample));
            srcX += dcos;
            srcY += dsin;
        }
    }
}

// Chooses the blend for the rotation. Unlike the stretch, samples arrive as 8-bit weighted sums,
// so the lambdas convert them to the destination's channel widths themselves.
template <typename Pixel, bool Palette>
void RotateFormat(const ResampleTarget& t, const ArgbSource& s, float x, float y, const RealRect& box,
                  const IntRect& clip, double angle, float cx, float cy, const ColorRgba& color, int drawMode)
{
    const int* n = t.n;
    const int* shift = t.shift;
    const uint32_t* mask = t.mask;
    auto run = [&](uint32_t alphaScale, auto blend) {
        RotateLoop<Pixel, Palette>(t, s, x, y, box, clip, angle, cx, cy, alphaScale, blend);
    };
    if (drawMode == 0 && color == ColorRgba::White) {
        // For 16-bit pixels in red, green, blue order all three channels can be scaled by one
        // multiplication. The pixel is doubled into 32 bits, and the mask keeps green in the upper
        // half and red and blue in the lower, leaving gaps wide enough for a 5-bit factor. Zero
        // selects the per-channel path.
        uint32_t spread = 0;
        if (sizeof(Pixel) == 2 && t.primaryOrder) {
            spread = mask[1] == 0x7E0 ? 0x07E0F81Fu : mask[1] == 0x3E0 ? 0x03E07C1Fu : 0;
        }
        if (spread != 0) {
            run(256, [=](uint32_t d, const Sample& p) {
                // Coverage is reduced to 32 steps to fit those gaps: a sum of 0 gives 32, which
                // leaves the destination unchanged, and 252 gives 0, which replaces it.
                const uint32_t k = (256 - p.sum) >> 3;
                const uint32_t dest = ((((d | (d << 16)) & spread) * k) >> 5) & spread;
                uint32_t src = 0;
                for (int c = 0; c < 3; ++c) {
                    src |= (p.s[c] >> (16 - n[c])) << shift[c];
                }
                const uint32_t sum = dest + ((src | (src << 16)) & spread);
                // Folds the green from the upper half back between red and blue.
                return uint32_t(uint16_t(sum | (sum >> 16)));
            });
        } else {
            run(256, [=](uint32_t d, const Sample& p) {
                uint32_t r = 0;
                for (int c = 0; c < 3; ++c) {
                    // General path, one channel at a time. With a sum of 0 the factor is 256 and
                    // the shift by 8 returns the destination channel exactly.
                    const uint32_t dc = (d & mask[c]) >> shift[c];
                    r += ((p.s[c] >> (16 - n[c])) + ((dc * (256 - p.sum)) >> 8)) << shift[c];
                }
                return r;
            });
        }
    } else if (drawMode == 0) {
        // Adding 1 makes a full channel of 255 multiply by 256, so the shift cancels it exactly
        // and the tint leaves that channel alone. The tint's alpha is not included here; it goes
        // in as alphaScale and so also lowers the coverage.
        const uint32_t col[3] = {ResampleChannel(color, 0) + 1, ResampleChannel(color, 1) + 1, ResampleChannel(color, 2) + 1};
        run(uint32_t(color.mAlpha), [=](uint32_t d, const Sample& p) {
            uint32_t r = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t dc = (d & mask[c]) >> shift[c];
                const uint32_t src =
                    c < 2 ? (p.s[c] * col[c]) >> (24 - n[c]) : ((p.s[c] >> 8) * col[c]) >> (16 - n[c]);
                r += (src + ((dc * (256 - p.sum)) >> 8)) << shift[c];
            }
            return r;
        });
    } else if (drawMode == 1) {
        uint32_t m[3];
        for (int c = 0; c < 3; ++c) {
            // Here alpha is folded into the factors, which is why the loop runs with alphaScale
            // 256; scaling the weights as well would apply it twice.
            m[c] = ResampleChannel(color, c) * uint32_t(color.mAlpha) / 255;
        }
        const int* const* table = t.table;
        run(256, [=](uint32_t d, const Sample& p) {
            uint32_t r = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t dc = (d & mask[c]) >> shift[c];
                // The destination is added undimmed and coverage is not consulted. As in the
                // additive stretch, src + dc can exceed the channel's maximum and the table has to
                // bring it back into range.
                const uint32_t src =
                    c == 0 ? ((p.s[0] >> (16 - n[0])) * m[0]) >> 8 : (p.s[c] * m[c]) >> (24 - n[c]);
                r |= uint32_t(table[c][src + dc]) << shift[c];
            }
            return r;
        });
    }
}

template <typename Pixel>
void RotatePixel(const ResampleTarget& t, const ArgbSource& s, float x, float y, const RealRect& box,
                 const IntRect& clip, double angle, float cx, float cy, const ColorRgba& color, int drawMode)
{
    if (s.indices != nullptr) {
        RotateFormat<Pixel, true>(t, s, x, y, box, clip, angle, cx, cy, color, drawMode);
    } else {
        RotateFormat<Pixel, false>(t, s, x, y, box, clip, angle, cx, cy, color, drawMode);
    }
}

} // namespace

// A null clip means all of dest. Nothing here knows the surface's size, so the caller must see
// that the written area lies on the surface and that the part lies within the source. Pixel sizes
// other than 16 and 32 bits draw nothing.
void StretchOnSurface(const ResampleTarget& target, const NativeSource& source, const RealRect& sourcePart,
                      const IntRect& dest, const ColorRgba& color, int drawMode, bool mirrored,
                      const IntRect* clip)
{
    const IntRect written = clip != nullptr ? dest.Intersection(*clip) : dest;
    // An empty dest has to leave here because the steps are divided by its width and height.
    if ((drawMode != 0 && drawMode != 1) || dest.mWidth <= 0 || dest.mHeight <= 0 || written.mWidth <= 0 ||
        written.mHeight <= 0 || source.native == nullptr) {
        return;
    }
    if (target.bitCount == 16) {
        StretchPixel<uint16_t>(target, source, sourcePart, dest, written, color, drawMode, mirrored);
    } else if (target.bitCount == 32) {
        StretchPixel<uint32_t>(target, source, sourcePart, dest, written, color, drawMode, mirrored);
    }
}

// Angle is in radians, and cx and cy give the rotation centre relative to x and y. The bounds
// drive the walk; a given clip must lie on the surface, since the loop checks rows and columns
// against nothing else.
void RotateOnSurface(const ResampleTarget& target, const ArgbSource& source, float x, float y,
                     const RealRect& bounds, double angle, float cx, float cy, const ColorRgba& color,
                     int drawMode, const IntRect* clip)
{
    // Bilinear sampling needs two columns and two rows, so anything thinner cannot be drawn.
    if ((drawMode != 0 && drawMode != 1) || source.pixels == nullptr || source.width < 2 ||
        source.height < 2) {
        return;
    }
    // Without a clip every pixel of the box may be written.
    const IntRect all(int(bounds.mX), int(bounds.mY), int(std::ceil(bounds.mX + bounds.mWidth)) - int(bounds.mX),
                      int(std::ceil(bounds.mY + bounds.mHeight)) - int(bounds.mY));
    const IntRect written = clip != nullptr ? *clip : all;
    if (target.bitCount == 16) {
        RotatePixel<uint16_t>(target, source, x, y, bounds, written, angle, cx, cy, color, drawMode);
    } else if (target.bitCount == 32) {
        RotatePixel<uint32_t>(target, source, x, y, bounds, written, angle, cx, cy, color, drawMode);
    }
}

namespace {

// Call this while the image is locked: the bits and pitch are copied from mLocked and go stale on
// unlocking.
ResampleTarget TargetOf(const DDImage& image)
{
    const Platform::LockedSurface& l = image.mLocked;
    return ResampleTarget::From(l.bits, l.pitch, l.format.bitCount, l.format.redMask, l.format.greenMask,
                                l.format.blueMask, *image.mDisplay);
}

// Locks, draws the nearest-pixel stretch of a memory-image source and frees the memory copies.
// The loops read the source without bounds tests, so a source rectangle reaching outside the
// source draws nothing.
void SoftwareStretch(DDImage& dest, MemoryImage* source, const IntRect& sourceRect, const RealRect& part,
                     const IntRect& whole, const IntRect& area, const ColorRgba& color, int drawMode,
                     bool mirrored)
{
    // Cutting a rectangle that sticks out changes it, so inequality means out of bounds. In a
    // source 64 wide, a rectangle at 60 with width 10 is cut to 4 and refused.
    if (sourceRect.Intersection(IntRect(0, 0, source->GetWidth(), source->GetHeight())) != sourceRect) {
        return;
    }
    source->UpdateTransparencyFlags();
    const uint32_t* native = source->GetNativeData(*dest.mDisplay);
    // The converted pixels are fetched before locking, so a failure here leaves no lock to undo.
    if (native == nullptr || !dest.LockSurface()) {
        return;
    }
    const NativeSource from{native, source->HasPalette() ? source->mIndices.get() : nullptr,
                            source->GetWidth()};
    if (dest.mLocked.bits != nullptr) {
        StretchOnSurface(TargetOf(dest), from, part, whole, color, drawMode, mirrored, &area);
    }
    dest.UnlockSurface();
    // The surface now has new pixels, so memory copies of the former ones must not be used again.
    dest.FreeMemoryCopies();
}

// The surfaces' own nearest-pixel stretch of sourceRect onto destRect (16.16 steps from the
// top-left corner of destRect, colour-keyed pixels skipped), written only inside area: a
// surface stretch cut by a clip then writes exactly what the whole one writes there.
template <typename Pixel>
void CopyStretchedPart(const Platform::LockedSurface& to, const Platform::LockedSurface& from,
                       const IntRect& destRect, const IntRect& sourceRect, const IntRect& area, bool keyed,
                       uint32_t keyLow, uint32_t keyHigh)
{
    // The shift is done in 64 bits because a width of 32768 or more would overflow an int.
    // Stretching 64 columns to 128 gives a step of 32768, so offset 5 reads source column 2.
    const int64_t stepX = (int64_t(sourceRect.mWidth) << 16) / destRect.mWidth;
    const int64_t stepY = (int64_t(sourceRect.mHeight) << 16) / destRect.mHeight;
    for (int y = area.mY; y < area.mY + area.mHeight; ++y) {
        const int sy = sourceRect.mY + int((int64_t(y - destRect.mY) * stepY) >> 16);
        const auto* sourceRow = reinterpret_cast<const Pixel*>(from.bits + std::ptrdiff_t(sy) * from.pitch);
        auto* destRow = reinterpret_cast<Pixel*>(to.bits + std::ptrdiff_t(y) * to.pitch);
        for (int x = area.mX; x < area.mX + area.mWidth; ++x) {
            const Pixel value = sourceRow[sourceRect.mX + int((int64_t(x - destRect.mX) * stepX) >> 16)];
            // The key is a range with both ends included, compared against the raw pixel value.
            if (keyed && value >= keyLow && value <= keyHigh) {
                continue;
            }
            destRow[x] = value;
        }
    }
}

// A scaled surface-to-surface stretch cut by the clip. Draws nothing where the surfaces' own
// stretch would refuse (different formats, a source rectangle outside the source).
void StretchSurfacePart(DDImage& dest, DDImage& source, const IntRect& destRect, const IntRect& sourceRect,
                        const IntRect& area)
{
    Platform::Surface* to = dest.GetSurface();
    Platform::Surface* from = source.GetSurface();
    const IntRect inSource(0, 0, source.GetWidth(), source.GetHeight());
    const IntRect inDest(0, 0, dest.GetWidth(), dest.GetHeight());
    // The copy loop has no bounds tests, so both rectangles must lie fully inside their surfaces.
    // A surface stretched onto itself is refused as well.
    if (to == nullptr || from == nullptr || to == from || sourceRect.IsEmpty() ||
        sourceRect.Intersection(inSource) != sourceRect || area.Intersection(inDest) != area) {
        return;
    }
    const bool keyed = source.mHasTrans;
    if (keyed && !from->HasColorKey()) {
        return;
    }
    Platform::LockedSurface sourceBits;
    if (from->Lock(&sourceBits) != 0) {
        return;
    }
    // If the destination is already locked, its current bits are used and the lock is left to its
    // holder. Otherwise a lock is taken here and released below.
    const bool wasLocked = dest.mLockCount > 0;
    Platform::LockedSurface destBits = dest.mLocked;
    if (wasLocked || to->Lock(&destBits) == 0) {
        // Pixels are copied without conversion, so both surfaces must share one format.
        if (destBits.bits != nullptr && sourceBits.bits != nullptr && destBits.format == sourceBits.format) {
            if (destBits.format.bitCount == 16) {
                CopyStretchedPart<uint16_t>(destBits, sourceBits, destRect, sourceRect, area, keyed,
                                            from->GetColorKeyLow(), from->GetColorKeyHigh());
            } else if (destBits.format.bitCount == 32) {
                CopyStretchedPart<uint32_t>(destBits, sourceBits, destRect, sourceRect, area, keyed,
                                            from->GetColorKeyLow(), from->GetColorKeyHigh());
            }
        }
        if (!wasLocked) {
            to->Unlock();
        }
    }
    from->Unlock();
    dest.FreeMemoryCopies();
}

} // namespace

// False means the stretch was not handled, which happens when fastStretch is off. True means it
// was dealt with, even where nothing was drawn.
bool StretchOntoSurfaceImage(DDImage& dest, Image* source, const IntRect& destRect, const IntRect& sourceRect,
                             const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch)
{
    if (!fastStretch) {
        return false;
    }
    // The stretch is worked out cut to the surface alone; the clip (which may reach outside
    // the surface) only picks the pixels written. So every pixel's source is the same whatever
    // the clip, and a stretch painted in parts (a partial repaint) equals it painted at once.
    const IntRect surface(0, 0, dest.GetWidth(), dest.GetHeight());
    RealRect part;
    IntRect whole;
    if (!MemoryImage::ClipStretch(sourceRect, surface, destRect, part, whole)) {
        return true;
    }
    const IntRect area = whole.Intersection(clip);
    if (area.IsEmpty()) {
        return true;
    }
    auto* surfaceSource = dynamic_cast<DDImage*>(source);
    if (surfaceSource != nullptr && color == ColorRgba::White && drawMode == 0 && !surfaceSource->mHasAlpha &&
        dest.GetSurface() != nullptr && surfaceSource->GetSurface() != nullptr) {
        // The surfaces' own stretch: no blending or colouring is needed.
        const Platform::SurfaceRect to{whole.mX, whole.mY, whole.mX + whole.mWidth, whole.mY + whole.mHeight};
        // A surface copy takes whole pixels, so the fractional part is truncated at both edges:
        // 2.5 with width 4 becomes 2 to 6.
        const Platform::SurfaceRect from{int(part.mX), int(part.mY), int(part.mX + part.mWidth),
                                         int(part.mY + part.mHeight)};
        if (area != whole) {
            // Cut by the clip: the same steps, written inside the clip only.
            const IntRect fromRect(from.left, from.top, from.right - from.left, from.bottom - from.top);
            StretchSurfacePart(dest, *surfaceSource, whole, fromRect, area);
            return true;
        }
        const uint32_t flags = Platform::kBltWait | (surfaceSource->mHasTrans ? Platform::kBltKeySrc : 0u);
        // A lock held on the destination is released around the copy and taken again into mLocked.
        // Bits read from mLocked before this call must not be used after it.
        const bool locked = dest.mLockCount > 0;
        if (locked) {
            dest.mSurface->Unlock();
        }
        dest.mSurface->Blt(&to, surfaceSource->GetSurface(), &from, flags);
        if (locked && dest.mSurface->Lock(&dest.mLocked) != 0) {
            return true;
        }
        dest.FreeMemoryCopies();
        return true;
    }
    // Reached when a plain copy will not do, for example with a tint, additive mode or source
    // alpha. A source that is no MemoryImage draws nothing.
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    if (memorySource != nullptr) {
        SoftwareStretch(dest, memorySource, sourceRect, part, whole, area, color, drawMode, false);
    }
    return true;
}

void StretchMirroredOntoSurfaceImage(DDImage& dest, Image* source, const IntRect& destRect,
                                     const IntRect& sourceRect, const IntRect& clip, const ColorRgba& color,
                                     int drawMode)
{
    // As above: worked out cut to the surface, written inside the clip.
    const IntRect surface(0, 0, dest.GetWidth(), dest.GetHeight());
    RealRect part;
    IntRect whole;
    if (!DDImage::StretchBltMirrorClip(sourceRect, surface, destRect, part, whole)) {
        return;
    }
    const IntRect area = whole.Intersection(clip);
    if (area.IsEmpty()) {
        return;
    }
    // There is no surface-copy shortcut for mirroring; the software loop does it by reversing the
    // destination columns.
    if (auto* memorySource = dynamic_cast<MemoryImage*>(source)) {
        SoftwareStretch(dest, memorySource, sourceRect, part, whole, area, color, drawMode, true);
    }
}

void RotateOntoSurfaceImage(DDImage& dest, Image* source, float x, float y, const IntRect& sourceRect,
                            const IntRect& clip, const ColorRgba& color, int drawMode, double angle,
                            float centerX, float centerY)
{
    // The walk is that of the blit cut to the surface alone, whatever the clip, which only
    // picks the pixels written: a blit painted in parts equals the blit painted at once.
    RealRect box;
    RealRect clipped;
    const IntRect surface(0, 0, dest.GetWidth(), dest.GetHeight());
    const IntRect inside = clip.Intersection(surface);
    // The first call gives the box that drives the walk, from the surface alone. The second only
    // answers whether anything falls inside the clip, so its rectangle is not passed on.
    if (!MemoryImage::RotatedBounds(x, y, sourceRect, surface, angle, box, centerX, centerY) ||
        !MemoryImage::RotatedBounds(x, y, sourceRect, inside, angle, clipped, centerX, centerY)) {
        return;
    }
    auto* memorySource = dynamic_cast<MemoryImage*>(source);
    // The loops read the source rectangle without bounds tests: it must lie in the source.
    const IntRect whole(0, 0, source->GetWidth(), source->GetHeight());
    if (memorySource == nullptr || sourceRect.Intersection(whole) != sourceRect) {
        return;
    }
    memorySource->UpdateTransparencyFlags();
    ArgbSource from;
    // Offset of the rectangle's top-left pixel: in a source 100 wide, corner (5, 2) is 205. With a
    // palette it moves the indices, never the palette itself.
    const size_t corner = size_t(sourceRect.mY) * size_t(source->GetWidth()) + size_t(sourceRect.mX);
    if (memorySource->HasPalette()) {
        from.pixels = memorySource->mPalette.get();
        from.indices = memorySource->mIndices.get() + corner;
    } else {
        const uint32_t* pixels = memorySource->GetPixels();
        if (pixels == nullptr) {
            return;
        }
        from.pixels = pixels + corner;
    }
    // The stride stays the full image width while width and height are the rectangle's, so the
    // limits stop sampling at the rectangle's edges and neighbouring image content does not bleed
    // in.
    from.stride = source->GetWidth();
    from.width = sourceRect.mWidth;
    from.height = sourceRect.mHeight;
    if (!dest.LockSurface()) {
        return;
    }
    if (dest.mLocked.bits != nullptr) {
        RotateOnSurface(TargetOf(dest), from, x, y, box, angle, centerX, centerY, color, drawMode, &inside);
    }
    dest.UnlockSurface();
    dest.FreeMemoryCopies();
}

} // namespace Kesto
