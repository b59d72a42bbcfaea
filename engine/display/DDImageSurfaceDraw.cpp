// Software drawing straight into a surface image's locked surface, in the surface's own pixel
// format: 16 bits (fast arithmetic for 5-6-5 and 5-5-5, per-channel for other masks) and 32
// bits, normal and additive. Sums of channel terms are added, not ORed, exactly as the blends
// were tuned; additive drawing clamps through the display's saturation tables.
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/BlendRows.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kesto {

namespace {

// The masks keep the three channels of a 16-bit pixel apart inside one 32-bit word. With 5-6-5,
// blue stays at bits 0-4, the top channel at 11-15, and green moves up to 21-26. At least five
// zero bits stand above each channel, so one multiplication by a weight of 0 to 32 scales all
// three without a carry between them.
constexpr uint32_t kSpread565 = 0x07E0F81F;
// The same layout for 5-5-5: the outer channels at bits 0-4 and 10-14, green at 21-25.
constexpr uint32_t kSpread555 = 0x03E07C1F;

// Copies the pixel into the upper half as well, then masks, so green survives only in the upper
// copy and the other two only in the lower. v must have nothing above bit 15, or those bits would
// mix into the green copy; callers holding a word with alpha cut it to 16 bits first.
inline uint32_t Spread(uint32_t v, uint32_t k)
{
    return (v | (v << 16)) & k;
}

// Undoes Spread: the upper half with green folds back onto the lower half. The caller masks with
// the spread constant first, since leftover fraction bits in the gaps would land in other
// channels.
inline uint32_t Pack(uint32_t t)
{
    return uint16_t(t | (t >> 16));
}

// The locked surface and the display values every member reads.
struct Target
{
    uint8_t* bits = nullptr;
    // Counted in bytes, not pixels, and it may be larger than the width needs; rows are addressed
    // through it.
    int pitch = 0;
    int bitCount = 0;
    int width = 0;
    int height = 0;
    // This array and the next three are indexed 0 red, 1 green, 2 blue, the same order Channel
    // uses. n is the channel's width in bits and shift is the position of its lowest bit.
    uint32_t mask[3] = {};
    int shift[3] = {};
    int n[3] = {};
    const int* table[3] = {};
    // 0 for the per-channel arithmetic, else the spread constant of 5-6-5 or 5-5-5.
    uint32_t spread = 0;

    // Does no bounds check, as Put does none, so the coordinates must already lie within the
    // surface. Any depth other than 16 is read as 32 bits, which is why DrawOnLockedTarget refuses
    // other depths before drawing.
    uint32_t Get(int x, int y) const
    {
        const uint8_t* row = bits + size_t(y) * pitch;
        return bitCount == 16 ? reinterpret_cast<const uint16_t*>(row)[x]
                              : reinterpret_cast<const uint32_t*>(row)[x];
    }
    void Put(int x, int y, uint32_t v) const
    {
        uint8_t* row = bits + size_t(y) * pitch;
        if (bitCount == 16) {
            reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
        } else {
            reinterpret_cast<uint32_t*>(row)[x] = v;
        }
    }
};

// The masks come from the locked surface but the shifts, widths and tables come from the display,
// so the two must describe the same pixel format. The table pointers borrow the display's storage;
// the target is meant to live for one drawing only.
Target MakeTarget(const Platform::LockedSurface& locked, const NativeDisplay& display)
{
    Target t;
    t.bits = locked.bits;
    t.pitch = locked.pitch;
    t.bitCount = locked.format.bitCount;
    t.width = locked.width;
    t.height = locked.height;
    t.mask[0] = locked.format.redMask;
    t.mask[1] = locked.format.greenMask;
    t.mask[2] = locked.format.blueMask;
    t.shift[0] = display.mRedShift;
    t.shift[1] = display.mGreenShift;
    t.shift[2] = display.mBlueShift;
    t.n[0] = display.mRedBits;
    t.n[1] = display.mGreenBits;
    t.n[2] = display.mBlueBits;
    t.table[0] = display.mRedTable.data();
    t.table[1] = display.mGreenTable.data();
    t.table[2] = display.mBlueTable.data();
    if (t.bitCount == 16) {
        // Green's mask alone decides: the spread constants treat the two outer channels alike, so
        // the same constant serves whether red or blue is on top. Other 16-bit masks leave 0 and
        // take the per-channel loops.
        t.spread = t.mask[1] == 0x7E0 ? kSpread565 : t.mask[1] == 0x3E0 ? kSpread555 : 0;
    }
    return t;
}

inline uint32_t Channel(const ColorRgba& c, int i)
{
    return uint32_t(i == 0 ? c.mRed : i == 1 ? c.mGreen : c.mBlue);
}

// The additive write of one pixel: each channel plus its addend, clamped by the table.
inline uint32_t AddPixel(const Target& t, uint32_t d, const uint32_t addend[3])
{
    // The addend is in the channel's own units, not in 0-255. The sum can reach twice the
    // channel's maximum, such as 31 + 31 = 62 for five bits, so the table must have entries that
    // far. Bits outside the three masks come out 0.
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        out |= uint32_t(t.table[c][((d & t.mask[c]) >> t.shift[c]) + addend[c]]) << t.shift[c];
    }
    return out;
}

// Walks the stepped line and hands each pixel to write.
template <typename Write> void StepLine(double x1, double y1, double x2, double y2, Write write)
{
    // The bounds of the line itself, not of the surface. Nothing here clips to the surface, so the
    // end points must already be inside it.
    const double minX = std::min(x1, x2);
    const double maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2);
    const double maxY = std::max(y1, y2);
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    if (std::fabs(dx) > std::fabs(dy)) {
        // The walk runs from the smaller x to the larger whatever order the points came in, so a
        // line covers the same pixels when its ends are exchanged.
        const bool firstStarts = x1 <= x2;
        const double sx = firstStarts ? x1 : x2;
        const double sy = firstStarts ? y1 : y2;
        const double ex = firstStarts ? x2 : x1;
        const double ey = firstStarts ? y2 : y1;
        const int step = ey >= sy ? 1 : -1;
        const double DY = std::fabs(ey - sy);
        const double DX = ex - sx;
        int row = int(sy);
        write(int(sx), row);
        // An integer error term decides when to change rows. From (0,0) to (4,2): e starts at 0,
        // e1 is 4 and e2 is -4, so columns 0 to 4 get rows 0, 0, 1, 1, 2. The first product shifts
        // the start by the fraction of sy.
        int e = int((sy - int(sy)) * int(2 * DY) + int(2 * DY - DX));
        const int e1 = int(2 * DY);
        const int e2 = int((DY - DX) * 2);
        for (int col = int(sx + 1); col <= ex; ++col) {
            if (e < 1) {
                e += e1;
            } else {
                row += step;
                // With fractional end points a row step can leave the line's own box. The walk
                // then ends for good, before the pixel is written.
                if (row < minY || row > maxY || col < minX || col > maxX) {
                    return;
                }
                e += e2;
            }
            write(col, row);
        }
    } else {
        // The steep case mirrors the branch above with rows and columns exchanged. Exact diagonals
        // and single points also come here; for a point the loop below does not run and just the
        // first write happens.
        const bool firstStarts = y1 <= y2;
        const double sx = firstStarts ? x1 : x2;
        const double sy = firstStarts ? y1 : y2;
        const double ex = firstStarts ? x2 : x1;
        const double ey = firstStarts ? y2 : y1;
        const int step = ex >= sx ? 1 : -1;
        const double DX = std::fabs(ex - sx);
        const double DY = ey - sy;
        int col = int(sx);
        write(col, int(sy));
        int e = int((sx - int(sx)) * int(2 * DX) + int(2 * DX - DY));
        const int e1 = int(2 * DX);
        const int e2 = int((DX - DY) * 2);
        for (int row = int(sy + 1); row <= ey; ++row) {
            if (e < 1) {
                e += e1;
            } else {
                col += step;
                if (col < minX || col > maxX || row < minY || row > maxY) {
                    return;
                }
                e += e2;
            }
            write(col, row);
        }
    }
}

// The run-length route's pixel for a blended or opaque native word N over d.
struct NativeBlend
{
    // Borrowed from the caller, so the target must outlive the blend.
    const Target* t;
    bool white;
    bool grey;
    // Tint channel times tint alpha, 0 to 255. Blend needs the alpha again by itself to weigh the
    // destination, hence colorAlpha.
    uint32_t factor[3];
    uint32_t colorAlpha;

    uint32_t Opaque(uint32_t d, uint32_t N) const
    {
        (void)d;
        if (white) {
            // The mask drops the alpha byte, which shares the word with the 16-bit colour.
            return t->bitCount == 16 ? (N & 0xFFFF) : N;
        }
        // Equal factors allow one multiplication for all channels. The factor is cut to five bits
        // to fit the gaps: 128 becomes 16, and a channel of 31 gives (31 * 16) >> 5 = 15.
        if (grey && t->spread != 0) {
            return Pack(((Spread(N & 0xFFFF, t->spread) * (factor[0] >> 3)) >> 5) & t->spread);
        }
        if (grey && t->bitCount == 32) {
            // Red and blue share one multiplication since eight free bits lie above each; green
            // goes separately because it would fill the gap between them.
            return (((N & 0xFF00FF) * factor[0] >> 8) & 0xFF00FF) |
                   (((N & 0xFF00) * factor[0] >> 8) & 0xFF00);
        }
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            out += (((N & t->mask[c]) * factor[c]) >> 8) & t->mask[c];
        }
        return out;
    }

    uint32_t Blend(uint32_t d, uint32_t N) const
    {
        // The alpha sits in the top byte of a native word at either depth.
        const uint32_t A = N >> 24;
        if (white) {
            if (t->spread != 0) {
                // N is added unscaled, so its colour must already be multiplied by its alpha. Only
                // the destination is weighted: A 128 gives 128 >> 3 = 16, half of 32. The cast to
                // 16 bits removes the alpha that came along with N.
                return uint16_t(Pack(((((256 - A) >> 3) * Spread(d, t->spread)) >> 5) & t->spread) + N);
            }
            if (t->bitCount == 16) {
                uint32_t out = N;
                for (int c = 0; c < 3; ++c) {
                    out += (((d & t->mask[c]) * (256 - A)) >> 8) & t->mask[c];
                }
                return uint16_t(out);
            }
            return N + ((((d & 0xFF00FF) * (256 - A)) >> 8) & 0xFF00FF) +
                   ((((d & 0xFF00) * (256 - A)) >> 8) & 0xFF00);
        }
        // The destination's weight falls with both alphas together. With A 128 and a tint alpha of
        // 128, 16384 / 255 is 64, so q is 192 and three quarters of the destination stay.
        const uint32_t q = 256 - (A * colorAlpha) / 255;
        if (grey && t->spread != 0) {
            return Pack(
                (((Spread(N & 0xFFFF, t->spread) * (factor[0] >> 3)) + (Spread(d, t->spread) * (q >> 3))) >>
                 5) &
                t->spread);
        }
        if (grey && t->bitCount == 32) {
            // Source and destination are summed before the shift, so their fractions add up
            // instead of being cut off twice. The sum fits its 16 bits as long as the source
            // colour is no larger than its alpha, which premultiplied words ensure.
            return ((((d & 0xFF00FF) * q + (N & 0xFF00FF) * factor[0]) >> 8) & 0xFF00FF) |
                   ((((d & 0xFF00) * q + (N & 0xFF00) * factor[0]) >> 8) & 0xFF00);
        }
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
            out += ((((N & t->mask[c]) * factor[c]) + ((d & t->mask[c]) * q)) >> 8) & t->mask[c];
        }
        return out;
    }
};

NativeBlend MakeNativeBlend(const Target& t, const ColorRgba& color)
{
    NativeBlend b{};
    b.t = &t;
    b.white = color == ColorRgba::White;
    b.colorAlpha = uint32_t(color.mAlpha);
    for (int c = 0; c < 3; ++c) {
        // The alpha is folded in once here: a channel of 200 with alpha 128 gives 25600 / 255 =
        // 100.
        b.factor[c] = Channel(color, c) * uint32_t(color.mAlpha) / 255;
    }
    // Compares the finished factors, not the colour's channels, so a tint whose channels become
    // equal after the alpha is applied also takes the single-multiplication forms.
    b.grey = b.factor[0] == b.factor[1] && b.factor[1] == b.factor[2];
    return b;
}

// Stores one value count times, with the widest stores the processor has.
void FillRow(uint32_t* out, int count, uint32_t value)
{
    BlendRows::SolidRect(out, 0, count, 1, value);
}

void FillRow(uint16_t* out, int count, uint16_t value)
{
    BlendRows::SolidRect16(out, 0, count, 1, value);
}

// Copies a row of native words (their low 16 bits into 16-bit surfaces), skipping words of
// alpha 0 when keyed.
template <typename Pixel>
void CopyNativeRow(Pixel* out, const uint32_t* native, const uint8_t* indices, size_t at, int count,
                   bool keyed)
{
    // With a palette, native holds one word for each palette entry and at selects an index byte;
    // without one, at selects the native word directly.
    if (indices != nullptr) {
        for (int i = 0; i < count; ++i) {
            const uint32_t N = native[indices[at + i]];
            if (!keyed || (N >> 24) != 0) {
                out[i] = Pixel(N);
            }
        }
        return;
    }
    const uint32_t* in = native + at;
    if (!keyed) {
        if constexpr (sizeof(Pixel) == 4) {
            std::memcpy(out, in, size_t(count) * 4);
        } else {
            int i = 0;
#if defined(__SSE2__)
            // The low halves of eight words at a time: shifted up and back down with the sign,
            // each half packs into its 16 bits exactly.
            for (; i + 8 <= count; i += 8) {
                const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4));
                // The pack clamps to signed 16 bits, so the halves must arrive sign-extended.
                // 0xF800 becomes -2048 and packs back to 0xF800; left as 63488 it would clamp to
                // 0x7FFF.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(low, 16), 16),
                                                 _mm_srai_epi32(_mm_slli_epi32(high, 16), 16)));
            }
#endif
            for (; i < count; ++i) {
                out[i] = Pixel(in[i]);
            }
        }
        return;
    }
    for (int i = 0; i < count; ++i) {
        if ((in[i] >> 24) != 0) {
            out[i] = Pixel(in[i]);
        }
    }
}

// The plain white blend of one native word over d, per surface kind: 0 per channel (16 bits),
// 1 spread 16 bits, 2 the 32-bit halves.
template <int Kind> inline uint32_t WhiteBlend(const Target& t, uint32_t d, uint32_t N)
{
    // This is the arithmetic of NativeBlend::Blend for white, with the surface kind fixed at
    // compile time. The mirrored blit draws white through Blend, so the two must stay equal or an
    // image would change shade when mirrored.
    const uint32_t A = N >> 24;
    if constexpr (Kind == 2) {
        return N + ((((d & 0xFF00FF) * (256 - A)) >> 8) & 0xFF00FF) +
               ((((d & 0xFF00) * (256 - A)) >> 8) & 0xFF00);
    } else if constexpr (Kind == 1) {
        return uint16_t(Pack(((((256 - A) >> 3) * Spread(d, t.spread)) >> 5) & t.spread) + N);
    } else {
        uint32_t out = N;
        for (int c = 0; c < 3; ++c) {
            out += (((d & t.mask[c]) * (256 - A)) >> 8) & t.mask[c];
        }
        return uint16_t(out);
    }
}

// The white run-length walk of the plain blit, with whole opaque runs copied and the blend
// chosen once per call.
template <typename Pixel, int Kind>
void WhiteRunLengthRows(const Target& t, const uint32_t* native, const uint8_t* indices, const uint8_t* runs,
                        int sourceWidth, int x, int y, const IntRect& sourceRect)
{
    for (int j = 0; j < sourceRect.mHeight; ++j) {
        const size_t rowStart = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX;
        Pixel* row = reinterpret_cast<Pixel*>(t.bits + size_t(y + j) * t.pitch) + x;
        int i = 0;
        while (i < sourceRect.mWidth) {
            const size_t at = rowStart + i;
            int run = runs[at];
            // A stored run may reach beyond the source rectangle, so it is cut to the columns
            // left: a run of 8 with 3 columns left becomes 3. An entry of 0 counts as 1, otherwise
            // the walk would never advance.
            run = run < 1 ? 1 : std::min(run, sourceRect.mWidth - i);
            const uint32_t A = native[indices ? indices[at] : at] >> 24;
            // The first pixel speaks for the run: alpha 255 copies the run whole and alpha 0 skips
            // it. The run map must therefore never join opaque or clear pixels with others. In
            // blended runs each pixel still uses its own alpha.
            if (A == 255) {
                CopyNativeRow(row + i, native, indices, at, run, false);
            } else if (A != 0) {
                for (int k = 0; k < run; ++k) {
                    const size_t p = at + k;
                    row[i + k] = Pixel(WhiteBlend<Kind>(t, row[i + k], native[indices ? indices[p] : p]));
                }
            }
            i += run;
        }
    }
}

// The run-length walk shared by the plain and the mirrored blit: every source row is taken in
// runs classed by their first pixel; destination columns come from column(i).
template <typename Pixel, typename Column>
void RunLengthRows(const Target& t, MemoryImage& source, const uint32_t* native, const uint8_t* runs, int x,
                   int y, const IntRect& sourceRect, const NativeBlend& blend, const ColorRgba& color,
                   Column column)
{
    const uint8_t* indices = source.HasPalette() ? source.mIndices.get() : nullptr;
    const int sourceWidth = source.GetWidth();
    const bool white = color == ColorRgba::White;
    const uint32_t colorAlpha = uint32_t(color.mAlpha);
    for (int j = 0; j < sourceRect.mHeight; ++j) {
        const size_t rowStart = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX;
        // x is not added here, unlike in WhiteRunLengthRows, because column already returns
        // absolute surface columns.
        Pixel* row = reinterpret_cast<Pixel*>(t.bits + size_t(y + j) * t.pitch);
        int i = 0;
        while (i < sourceRect.mWidth) {
            const size_t at = rowStart + i;
            const int left = sourceRect.mWidth - i;
            int run = runs[at];
            run = run < 1 ? 1 : std::min(run, left);
            const uint32_t first = native[indices ? indices[at] : at];
            const uint32_t A = first >> 24;
            // Clear runs are skipped without touching the destination.
            if (A == 0) {
                i += run;
                continue;
            }
            // A tint with alpha below 255 makes even opaque pixels translucent, so they must go
            // through Blend. Opaque ignores the destination and would lose the tint's
            // transparency.
            const bool opaque = A == 255 && (white || A == colorAlpha);
            for (int k = 0; k < run; ++k) {
                const size_t p = at + k;
                const uint32_t N = native[indices ? indices[p] : p];
                Pixel& d = row[column(i + k)];
                d = Pixel(opaque ? blend.Opaque(d, N) : blend.Blend(d, N));
            }
            i += run;
        }
    }
    (void)x;
}

// Adds the source to the surface in runs, with column choosing plain or mirrored order as in
// RunLengthRows. Source alpha plays no part: only the low 24 bits decide whether a run is skipped
// and only the masked channels are added.
template <typename Pixel, typename Column>
void AdditiveRows(const Target& t, MemoryImage& source, const uint32_t* native, const uint8_t* runs, int y,
                  const IntRect& sourceRect, const ColorRgba& color, Column column)
{
    const uint8_t* indices = source.HasPalette() ? source.mIndices.get() : nullptr;
    const int sourceWidth = source.GetWidth();
    const bool white = color == ColorRgba::White;
    int factor[3];
    for (int c = 0; c < 3; ++c) {
        factor[c] = int(Channel(color, c)) * color.mAlpha / 255;
    }
    for (int j = 0; j < sourceRect.mHeight; ++j) {
        const size_t rowStart = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX;
        Pixel* row = reinterpret_cast<Pixel*>(t.bits + size_t(y + j) * t.pitch);
        int i = 0;
        while (i < sourceRect.mWidth) {
            const size_t at = rowStart + i;
            int run = runs[at];
            run = run < 1 ? 1 : std::min(run, sourceRect.mWidth - i);
            // Black adds nothing, so a run that starts black is skipped whole. This relies on the
            // additive run map keeping black pixels apart from coloured ones.
            if ((native[indices ? indices[at] : at] & 0xFFFFFF) == 0) {
                i += run;
                continue;
            }
            for (int k = 0; k < run; ++k) {
                const size_t p = at + k;
                const uint32_t N = native[indices ? indices[p] : p];
                Pixel& d = row[column(i + k)];
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t m = t.mask[c];
                    const int s = t.shift[c];
                    // White adds the channels unscaled: 20 + 20 in a five-bit channel gives index
                    // 40, above the 31 it can hold, and the table settles the result. A tint
                    // scales the source first, so a factor of 128 turns 20 into 10 and the index
                    // is 30.
                    const uint32_t index = white
                                               ? ((d & m) + (N & m)) >> s
                                               : ((d & m) >> s) + uint32_t(factor[c]) * ((N & m) >> s) / 256;
                    out |= uint32_t(t.table[c][index]) << s;
                }
                d = Pixel(out);
            }
            i += run;
        }
    }
}

// The preamble and closing every surface drawing shares: makes sure the surface exists, locks
// it, hands draw the locked target when it is 16 or 32 bits deep, and unlocks. draw returns
// whether it drew; so does this (false too when the lock fails or the depth is another).
template <typename Draw> bool DrawOnLockedTarget(DDImage& image, Draw draw)
{
    // Comes before the lock because LockSurface fails when there is no surface. The result is not
    // looked at; a missing surface shows up as a failed lock.
    image.GetSurface();
    if (!image.LockSurface()) {
        return false;
    }
    // A snapshot of the lock. If draw unlocks and locks the surface again, as the surface copy in
    // BlitOnSurface does, bits may be out of date and draw must return without using the target.
    const Target t = MakeTarget(image.mLocked, *image.mDisplay);
    const bool drawn = t.bits != nullptr && (t.bitCount == 16 || t.bitCount == 32) && draw(t);
    // Runs whether or not draw succeeded, to balance the lock above. Since locks nest, the surface
    // stays locked if a caller held it already.
    image.UnlockSurface();
    return drawn;
}

} // namespace

// ---- Fills -----------------------------------------------------------------------------

void DDImage::FillRectOnSurface(const IntRect& rect, const ColorRgba& color)
{
    if (mNoLock) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        const uint32_t a = uint32_t(color.mAlpha);
        const bool is16 = t.bitCount == 16;
        if (a == 255) {
            uint32_t v = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t ch = Channel(color, c);
                // The + 1 lets a full channel reach the full mask in 16 bits: 256 * 0xF800 >> 8 is
                // 0xF800, while 255 would end at 0xF000 after masking.
                v |= (((is16 ? ch + 1 : ch) * t.mask[c]) >> 8) & t.mask[c];
            }
            uint8_t* first = t.bits + size_t(rect.mY) * t.pitch;
            const size_t pixelBytes = is16 ? 2 : 4;
            // The block fill takes its pitch in pixels, so it can serve only when the byte pitch
            // divides evenly. Otherwise the rows are filled one at a time from their byte
            // addresses.
            if (rect.mHeight > 0 && t.pitch % pixelBytes == 0) {
                // One call for the rectangle.
                if (is16) {
                    BlendRows::SolidRect16(reinterpret_cast<uint16_t*>(first) + rect.mX, t.pitch / 2,
                                           rect.mWidth, rect.mHeight, uint16_t(v));
                } else {
                    BlendRows::SolidRect(reinterpret_cast<uint32_t*>(first) + rect.mX, t.pitch / 4,
                                         rect.mWidth, rect.mHeight, v);
                }
                return true;
            }
            for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
                uint8_t* row = t.bits + size_t(y) * t.pitch;
                if (is16) {
                    FillRow(reinterpret_cast<uint16_t*>(row) + rect.mX, rect.mWidth, uint16_t(v));
                } else {
                    FillRow(reinterpret_cast<uint32_t*>(row) + rect.mX, rect.mWidth, v);
                }
            }
        } else {
            // The colour's share is the same for every pixel, so it is worked out once and only
            // the destination's share is computed in the loop.
            uint32_t S = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t premultiplied = (Channel(color, c) * a + (is16 ? 128 : 127)) >> 8;
                S += (((premultiplied + 1) * t.mask[c]) >> 8) & t.mask[c];
            }
            if (is16) {
                S &= 0xFFFF;
            }
            for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
                for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                    const uint32_t d = t.Get(x, y);
                    uint32_t out = S;
                    for (int c = 0; c < 3; ++c) {
                        // For white at alpha 128 over a full five-bit channel, the colour's share
                        // is (129 * 31) >> 8 = 15 and the destination's is (31 * 128 + 31) >> 8 =
                        // 15, so the sum of 30 stays inside the channel and cannot carry into the
                        // next.
                        out += ((((d & t.mask[c]) * (256 - a)) + (is16 ? t.mask[c] : 0)) >> 8) & t.mask[c];
                    }
                    t.Put(x, y, out);
                }
            }
        }
        return true;
    });
    // Set only after pixels were really written. The flag allows the memory copies to be freed,
    // and doing that after a failed lock would throw away a picture the surface does not show.
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

void DDImage::FillRectOnSurfaceAdditive(const IntRect& rect, const ColorRgba& color)
{
    if (mNoLock) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        uint32_t addend[3];
        for (int c = 0; c < 3; ++c) {
            // Brings the 0-255 product down to the channel's width, as AddPixel expects: 200 at
            // alpha 128 gives 100, and 100 >> 3 is 12 in a five-bit channel. The shift requires
            // channels of at most 8 bits.
            addend[c] = uint32_t((int(Channel(color, c)) * color.mAlpha / 255) >> (8 - t.n[c]));
        }
        for (int y = rect.mY; y < rect.mY + rect.mHeight; ++y) {
            for (int x = rect.mX; x < rect.mX + rect.mWidth; ++x) {
                t.Put(x, y, AddPixel(t, t.Get(x, y), addend));
            }
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

// ---- Lines -----------------------------------------------------------------------------

void DDImage::DrawLineOnSurface(double x1, double y1, double x2, double y2, const ColorRgba& color)
{
    if (mNoLock) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        const uint32_t a = uint32_t(color.mAlpha);
        if (a == 255) {
            uint32_t v = 0;
            for (int c = 0; c < 3; ++c) {
                // Rounds by half the mask rather than by the rectangle fill's ch + 1: a channel of
                // 100 in five bits gives (3100 + 15) >> 8 = 12.
                v |= ((Channel(color, c) * t.mask[c] + (t.mask[c] >> 1)) >> 8) & t.mask[c];
            }
            StepLine(x1, y1, x2, y2, [&](int x, int y) { t.Put(x, y, v); });
        } else {
            uint32_t S = 0;
            for (int c = 0; c < 3; ++c) {
                const uint32_t premultiplied = (Channel(color, c) * a + 128) >> 8;
                S += ((premultiplied * t.mask[c] + (t.mask[c] >> 1)) >> 8) & t.mask[c];
            }
            if (t.bitCount == 16) {
                S &= 0xFFFF;
            }
            // Blending reads back what is on the surface, so a pixel visited twice would come out
            // too strong. StepLine advances its main axis with each write, which keeps the visits
            // single for coordinates of 0 and above.
            StepLine(x1, y1, x2, y2, [&](int x, int y) {
                const uint32_t d = t.Get(x, y);
                uint32_t out = S;
                for (int c = 0; c < 3; ++c) {
                    out += ((((d & t.mask[c]) * (256 - a)) + (t.mask[c] >> 1)) >> 8) & t.mask[c];
                }
                t.Put(x, y, out);
            });
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

// Uses the same walk as DrawLineOnSurface and the same addends as the additive rectangle fill, so
// a line and a fill of one colour brighten a pixel equally.
void DDImage::DrawLineOnSurfaceAdditive(double x1, double y1, double x2, double y2, const ColorRgba& color)
{
    if (mNoLock) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        uint32_t addend[3];
        for (int c = 0; c < 3; ++c) {
            addend[c] = uint32_t((int(Channel(color, c)) * color.mAlpha / 255) >> (8 - t.n[c]));
        }
        StepLine(x1, y1, x2, y2, [&](int x, int y) { t.Put(x, y, AddPixel(t, t.Get(x, y), addend)); });
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

// Walks the longer axis one pixel at a time and shares each step between two neighbouring pixels
// according to how far the line lies between them. Both the opaque and the translucent case go
// through plot, which scales the weight by the colour's alpha.
void DDImage::DrawLineAntiAliasedOnSurface(double x1, double y1, double x2, double y2, const ColorRgba& color)
{
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        uint32_t P = 0;
        for (int c = 0; c < 3; ++c) {
            P |= ((Channel(color, c) * t.mask[c]) >> 8) & t.mask[c];
        }
        const uint32_t alpha = uint32_t(color.mAlpha);
        auto plot = [&](int x, int y, int weight) {
            uint32_t w = uint32_t(weight);
            if (alpha < 255) {
                // alpha + 1 keeps the scale close to a division by 255: weight 255 at alpha 127
                // gives (255 * 128) >> 8 = 127.
                w = (w * (alpha + 1)) >> 8;
            }
            const uint32_t d = t.Get(x, y);
            if (t.bitCount == 32) {
                uint32_t out = 0;
                for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu}) {
                    out |= ((((P & m) * w) + ((d & m) * (256 - w))) >> 8) & m;
                }
                t.Put(x, y, out & 0xFFFFFF);
            } else if (t.spread != 0) {
                const uint32_t k = t.spread;
                // The two five-bit weights never add up to more than 32, for example 16 + 16 at w
                // 128, so adding the separately packed halves cannot overflow a channel.
                t.Put(x, y,
                      uint16_t(Pack(((Spread(P, k) * (w >> 3)) >> 5) & k) +
                               Pack(((Spread(d, k) * ((256 - w) >> 3)) >> 5) & k)));
            } else {
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    out |= ((((P & t.mask[c]) * w) + ((d & t.mask[c]) * (256 - w))) >> 8) & t.mask[c];
                }
                t.Put(x, y, out);
            }
        };

        int X1 = int(x1), Y1 = int(y1), X2 = int(x2), Y2 = int(y2);
        // Orders the ends by whole row so the walk goes downwards and only x needs a direction.
        // The exact coordinates are swapped with the whole ones because the slope and the starting
        // error are taken from them.
        if (Y2 < Y1) {
            std::swap(X1, X2);
            std::swap(Y1, Y2);
            std::swap(x1, x2);
            std::swap(y1, y2);
        }
        const int DY = Y2 - Y1;
        const int DXi = X2 - X1;
        const int sx = DXi >= 0 ? 1 : -1;
        const int N = std::abs(DXi);
        // The error is a fraction in 65536ths, and its top eight bits are the weight of the second
        // pixel. A start on whole coordinates gives 0 and so full weight; a start at (0.5, 0.5)
        // gives 16384 and a first weight of 255 - 64 = 191.
        int err = int(std::fabs(y1 - Y1) * std::fabs(x1 - X1) * 65536);
        const int rowPixels = t.pitch / (t.bitCount / 8);
        int x = X1;
        int y = Y1;
        plot(x, y, 255 - (err >> 8));
        if (N < DY) {
            // Y2 is greater than Y1 in this branch, so the division is never by zero. A slope of a
            // quarter column per row gives 16384: the first step plots weights 191 and 64, and the
            // fourth moves x on.
            const int inc = int(std::fabs(x2 - x1) / (y2 - y1) * 65536);
            // Stops one row short because the end pixel is plotted after both branches.
            for (int i = 0; i < DY - 1; ++i) {
                err += inc;
                if (err >= 65536) {
                    x += sx;
                    err &= 0xFFFF;
                }
                ++y;
                const int e = err >> 8;
                plot(x, y, 255 - e);
                // The second pixel may fall beside the row even when the line itself does not, so
                // it is tested on its own. The limit is the pitch in pixels, which keeps the write
                // within the row's memory.
                if (x + sx >= 0 && x + sx <= rowPixels - 1) {
                    plot(x + sx, y, e);
                }
            }
        } else {
            // N is 0 here only when both ends fall on the same pixel. x1 and x2 may then be equal,
            // so the division is avoided.
            const int inc = N == 0 ? 0 : int((y2 - y1) / std::abs(x2 - x1) * 65536);
            for (int i = 0; i < N - 1; ++i) {
                err += inc;
                if (err >= 65536) {
                    ++y;
                    err &= 0xFFFF;
                }
                x += sx;
                const int e = err >> 8;
                plot(x, y, 255 - e);
                // On the last row there is no pixel below to take the other share, and writing it
                // would run past the image.
                if (y < mHeight - 1) {
                    plot(x, y + 1, e);
                }
            }
        }
        // Uses the error left by the last step and has no partner pixel.
        plot(X2, Y2, 255 - (err >> 8));
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

void DDImage::DrawLineAntiAliasedOnSurfaceAdditive(double x1, double y1, double x2, double y2,
                                                   const ColorRgba& color)
{
    (void)x1;
    (void)y1;
    (void)x2;
    (void)y2;
    (void)color;
}

// ---- Blits -----------------------------------------------------------------------------

void DDImage::BlitOnSurface(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color)
{
    // Marked before the checks below, so the source counts as drawn even if this call ends up
    // writing nothing.
    source->mDrawn = true;
    auto* memory = dynamic_cast<MemoryImage*>(source);
    if (mNoLock || memory == nullptr) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        // Must run before the routes are chosen, since mHasAlpha and mHasTrans decide among them.
        memory->UpdateTransparencyFlags();
        auto* surfaceSource = dynamic_cast<DDImage*>(source);
        const bool sourceHasSurface = surfaceSource != nullptr && surfaceSource->HasSurface();
        const bool white = color == ColorRgba::White;
        const bool order = PrimaryChannelOrder();

        // Reads the 0xAARRGGBB pixels directly and converts each one while drawing, so no native
        // copy is built for such an image. The colour here is not premultiplied, which is why
        // these formulas scale it by A.
        if (memory->mIsVolatile && !sourceHasSurface && white) {
            const uint32_t* pixels = memory->HasPalette() ? memory->mPalette.get() : memory->GetPixels();
            const uint8_t* indices = memory->HasPalette() ? memory->mIndices.get() : nullptr;
            if (pixels != nullptr) {
                const int sourceWidth = memory->GetWidth();
                for (int j = 0; j < sourceRect.mHeight; ++j) {
                    for (int i = 0; i < sourceRect.mWidth; ++i) {
                        const size_t at = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX + i;
                        const uint32_t p = pixels[indices ? indices[at] : at];
                        const uint32_t A = p >> 24;
                        const uint32_t d = t.Get(x + i, y + j);
                        uint32_t out = 0;
                        if (t.bitCount == 16 && order && (t.mask[1] == 0x7E0 || t.mask[1] == 0x3E0)) {
                            const bool is565 = t.mask[1] == 0x7E0;
                            const uint32_t k = is565 ? kSpread565 : kSpread555;
                            // Moves the 8-bit channels straight to their spread positions, with
                            // red above blue. That placement is fixed in these shifts, so this
                            // form is used only when order holds; other layouts take the channel
                            // loop below.
                            const uint32_t s =
                                is565 ? ((p & 0xFC00) << 11) + ((p >> 3) & 0x1F) + ((p >> 8) & 0xF800)
                                      : ((p >> 3) & 0x1F) + ((p >> 9) & 0x7C00) + ((p & 0xF800) << 10);
                            const uint32_t dd = Spread(d, k);
                            // s - dd may go below zero and borrow across channels. Adding dd back
                            // and masking cancels the borrows, so the unsigned wraparound does no
                            // harm: going from 31 to 0 at A 128 still lands halfway.
                            out = Pack((dd + (((s - dd) * (A >> 3)) >> 5)) & k);
                        } else if (t.bitCount == 32 && order) {
                            const uint32_t rb =
                                ((d & 0xFF00FF) + ((((p & 0xFF00FF) - (d & 0xFF00FF)) * A) >> 8)) & 0xFF00FF;
                            const uint32_t g =
                                ((d & 0xFF00) + ((((p & 0xFF00) - (d & 0xFF00)) * A) >> 8)) & 0xFF00;
                            out = rb | g;
                        } else {
                            for (int c = 0; c < 3; ++c) {
                                const uint32_t m = t.mask[c];
                                const uint32_t c8 = (p >> (16 - 8 * c)) & 0xFF;
                                // In 16 bits the product 255 * 255 * 0xF800 still fits 32 bits, so
                                // it is divided last. With a mask of 0xFF0000 it would overflow,
                                // so the 32-bit form divides by 256 before multiplying by the
                                // mask.
                                const uint32_t sourceTerm =
                                    t.bitCount == 16 ? (c8 * A * m) >> 8 : ((c8 * A) >> 8) * m;
                                out += ((((d & m) * (256 - A)) + sourceTerm + (m >> 1)) >> 8) & m;
                            }
                        }
                        t.Put(x + i, y + j, out);
                    }
                }
            }
            return pixels != nullptr;
        }

        // From here on white sources without alpha can be copied, keyed or whole; anything
        // translucent or tinted has to be blended here.
        if (memory->mHasAlpha || !white) {
            const uint32_t* native = memory->GetNativeData(*mDisplay);
            const uint8_t* runs = memory->GetRunLengthAlpha();
            if (native != nullptr && runs != nullptr) {
                const NativeBlend blend = MakeNativeBlend(t, color);
                auto column = [x](int i) { return x + i; };
                const uint8_t* indices = memory->HasPalette() ? memory->mIndices.get() : nullptr;
                const int sourceWidth = memory->GetWidth();
                // Picks the blend by depth and format once, so the pixel loops do not test them
                // again. Tinted drawing goes through RunLengthRows, which asks NativeBlend for
                // each pixel.
                if (white && t.bitCount == 32) {
                    WhiteRunLengthRows<uint32_t, 2>(t, native, indices, runs, sourceWidth, x, y, sourceRect);
                } else if (white && t.spread != 0) {
                    WhiteRunLengthRows<uint16_t, 1>(t, native, indices, runs, sourceWidth, x, y, sourceRect);
                } else if (white) {
                    WhiteRunLengthRows<uint16_t, 0>(t, native, indices, runs, sourceWidth, x, y, sourceRect);
                } else if (t.bitCount == 16) {
                    RunLengthRows<uint16_t>(t, *memory, native, runs, x, y, sourceRect, blend, color, column);
                } else {
                    RunLengthRows<uint32_t>(t, *memory, native, runs, x, y, sourceRect, blend, color, column);
                }
            }
            return native != nullptr && runs != nullptr;
        }

        // Excluded is the case of a source in video memory and a target outside it, which falls
        // through to the copies from the source's memory data.
        if (sourceHasSurface && !(!mVideoMemory && surfaceSource->mVideoMemory)) {
            // A plain copy between surfaces: the surface must be unlocked for the copy.
            if (mLockCount > 0) {
                mSurface->Unlock();
            }
            const Platform::SurfaceRect to{x, y, x + sourceRect.mWidth, y + sourceRect.mHeight};
            const Platform::SurfaceRect from{sourceRect.mX, sourceRect.mY, sourceRect.mX + sourceRect.mWidth,
                                             sourceRect.mY + sourceRect.mHeight};
            const uint32_t flags = Platform::kBltWait | (memory->mHasTrans ? Platform::kBltKeySrc : 0u);
            // Transparent sources are copied with the source colour key, so the surface skips
            // their keyed pixels just as the keyed row copy does.
            mSurface->Blt(&to, surfaceSource->mSurface.get(), &from, flags);
            // Locking again refreshes mLocked, as the surface may have moved. Code that holds an
            // outer lock must read mLocked anew after this call, and the target t is not used
            // again.
            if (mLockCount > 0 && Platform::Failed(mSurface->Lock(&mLocked))) {
                // The surface could not be locked again: forget this lock so nothing unlocks it twice
                // (the closing unlock does nothing without a lock).
                mLockCount = 0;
            }
            return true;
        }

        // The 16-bit words have no room for the alpha byte that a keyed copy tests, and they are
        // addressed by pixel rather than by palette index, so both kinds of source are left to the
        // general copy below.
        if (t.bitCount == 16 && !memory->mHasTrans && !memory->HasPalette()) {
            // A plain copy into 16 bits: rows of the image's own 16-bit words.
            const uint16_t* native16 = memory->GetNativeData16(*mDisplay);
            if (native16 != nullptr) {
                const int sourceWidth = memory->GetWidth();
                for (int j = 0; j < sourceRect.mHeight; ++j) {
                    const size_t rowStart = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX;
                    uint8_t* row = t.bits + size_t(y + j) * t.pitch;
                    std::memcpy(reinterpret_cast<uint16_t*>(row) + x, native16 + rowStart,
                                size_t(sourceRect.mWidth) * 2);
                }
            }
            return native16 != nullptr;
        }
        const uint32_t* native = memory->GetNativeData(*mDisplay);
        if (native != nullptr) {
            const uint8_t* indices = memory->HasPalette() ? memory->mIndices.get() : nullptr;
            // Without alpha but with transparency, pixels are either shown or absent, so testing
            // for alpha 0 is enough and no blending is needed.
            const bool keyed = memory->mHasTrans;
            const int sourceWidth = memory->GetWidth();
            for (int j = 0; j < sourceRect.mHeight; ++j) {
                const size_t rowStart = size_t(sourceRect.mY + j) * sourceWidth + sourceRect.mX;
                uint8_t* row = t.bits + size_t(y + j) * t.pitch;
                if (t.bitCount == 16) {
                    CopyNativeRow(reinterpret_cast<uint16_t*>(row) + x, native, indices, rowStart,
                                  sourceRect.mWidth, keyed);
                } else {
                    CopyNativeRow(reinterpret_cast<uint32_t*>(row) + x, native, indices, rowStart,
                                  sourceRect.mWidth, keyed);
                }
            }
        }
        return native != nullptr;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

void DDImage::BlitOnSurfaceAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                    const ColorRgba& color)
{
    source->mDrawn = true;
    auto* memory = dynamic_cast<MemoryImage*>(source);
    if (mNoLock || memory == nullptr) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        const uint32_t* native = memory->GetNativeData(*mDisplay);
        // Uses the additive run map, not the alpha one: AdditiveRows classes runs by black,
        // whereas the alpha map classes them by transparency.
        const uint8_t* runs = memory->GetRunLengthAdditive(*mDisplay);
        if (native == nullptr || runs == nullptr) {
            // Returning false keeps mSurfaceDrawn as it was, because nothing reached the surface.
            return false;
        }
        auto column = [x](int i) { return x + i; };
        if (t.bitCount == 16) {
            AdditiveRows<uint16_t>(t, *memory, native, runs, y, sourceRect, color, column);
        } else {
            AdditiveRows<uint32_t>(t, *memory, native, runs, y, sourceRect, color, column);
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

void DDImage::BlitMirroredOnSurface(Image* source, int x, int y, const IntRect& sourceRect,
                                    const ColorRgba& color)
{
    source->mDrawn = true;
    auto* memory = dynamic_cast<MemoryImage*>(source);
    if (mNoLock || memory == nullptr) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        memory->UpdateTransparencyFlags();
        const uint32_t* native = memory->GetNativeData(*mDisplay);
        const uint8_t* runs = memory->GetRunLengthAlpha();
        if (native == nullptr || runs == nullptr) {
            return false;
        }
        const NativeBlend blend = MakeNativeBlend(t, color);
        // Source column i lands on last - i: with x 10 and a width of 4, columns 0 to 3 go to 13,
        // 12, 11, 10. The source is still read left to right, since run lengths count in that
        // direction.
        const int last = x + sourceRect.mWidth - 1;
        auto column = [last](int i) { return last - i; };
        if (t.bitCount == 16) {
            // White and tinted sources share this walk; the copying of whole opaque runs in
            // WhiteRunLengthRows works only in forward order.
            RunLengthRows<uint16_t>(t, *memory, native, runs, x, y, sourceRect, blend, color, column);
        } else {
            RunLengthRows<uint32_t>(t, *memory, native, runs, x, y, sourceRect, blend, color, column);
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

// Differs from BlitOnSurfaceAdditive only in the column order, so a change to one usually belongs
// in the other too.
void DDImage::BlitMirroredOnSurfaceAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                            const ColorRgba& color)
{
    source->mDrawn = true;
    auto* memory = dynamic_cast<MemoryImage*>(source);
    if (mNoLock || memory == nullptr) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        const uint32_t* native = memory->GetNativeData(*mDisplay);
        const uint8_t* runs = memory->GetRunLengthAdditive(*mDisplay);
        if (native == nullptr || runs == nullptr) {
            return false;
        }
        const int last = x + sourceRect.mWidth - 1;
        auto column = [last](int i) { return last - i; };
        if (t.bitCount == 16) {
            AdditiveRows<uint16_t>(t, *memory, native, runs, y, sourceRect, color, column);
        } else {
            AdditiveRows<uint32_t>(t, *memory, native, runs, y, sourceRect, color, column);
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

// ---- Coverage spans --------------------------------------------------------------------

void DDImage::FillSpansWithCoverageOnSurface(const ScanSpan* spans, int spanCount, const ColorRgba& color,
                                             const uint8_t* coverage, int mapX, int mapY, int mapPitch)
{
    if (mNoLock) {
        return;
    }
    const bool drawn = DrawOnLockedTarget(*this, [&](const Target& t) {
        uint32_t P = 0;
        for (int c = 0; c < 3; ++c) {
            // The colour converted to the surface's format without its alpha; the alpha enters
            // through the weight of each pixel.
            P |= ((Channel(color, c) * t.mask[c]) >> 8) & t.mask[c];
        }
        for (int s = 0; s < spanCount; ++s) {
            const ScanSpan& span = spans[s];
            for (int k = 0; k < span.width; ++k) {
                const int px = span.x + k;
                // (mapX, mapY) is the surface position of the map's first byte. The spans must lie
                // inside both the map and the surface, as neither is checked here.
                const int v = coverage[ptrdiff_t(span.y - mapY) * mapPitch + px - mapX];
                // v + 1 lets full coverage pass the alpha through unchanged: 256 * 255 >> 8 is
                // 255. Coverage 0 still gives 0, since an alpha of at most 255 shifts away, and
                // coverage 128 at alpha 128 gives 64.
                const uint32_t w = uint32_t(((v + 1) * color.mAlpha) >> 8);
                const uint32_t d = t.Get(px, span.y);
                uint32_t out = 0;
                for (int c = 0; c < 3; ++c) {
                    // The weights sum to exactly 256 and are applied before the shift, so a
                    // channel cannot exceed its mask and adding the channels is the same as
                    // joining them. At weight 0 the destination's channels keep their values.
                    out += ((((d & t.mask[c]) * (256 - w)) + ((P & t.mask[c]) * w)) >> 8) & t.mask[c];
                }
                t.Put(px, span.y, out);
            }
        }
        return true;
    });
    if (drawn) {
        mSurfaceDrawn = true;
    }
}

} // namespace Kesto
