#pragma once

#include "engine/raster/FixedPoint.h"
#include "engine/raster/NearTexelRun.h"
#include "engine/raster/TexelRuns.h"
#include "engine/raster/TexelSampling.h"
#include "engine/raster/TriRasterTypes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// The scan conversion template. One instantiation per destination format and feature set
// fills a triangle: every feature test below is `if constexpr`, so a member's pixel loop
// carries only its own stages.
namespace Kesto {

namespace TriScan {

// Where each interpolated attribute lives in a member's attribute array: texel coordinates
// first (textured members), then the four vertex channels (vertex-colour members).
template <unsigned kFeatures> struct AttributeLayout
{
    static constexpr bool kTextured = (kFeatures & kTriTextured) != 0;
    static constexpr bool kVertexColors = (kFeatures & kTriVertexColors) != 0;
    static constexpr int kU = 0;
    static constexpr int kV = 1;
    static constexpr int kAlpha = kTextured ? 2 : 0;
    static constexpr int kRed = kAlpha + 1;
    static constexpr int kGreen = kAlpha + 2;
    static constexpr int kBlue = kAlpha + 3;
    static constexpr int kCount = (kTextured ? 2 : 0) + (kVertexColors ? 4 : 0);

    static std::array<int64_t, kCount> Load(const TriVertexFixed& vertex)
    {
        std::array<int64_t, kCount> q{};
        if constexpr (kTextured) {
            q[kU] = vertex.u;
            q[kV] = vertex.v;
        }
        if constexpr (kVertexColors) {
            q[kAlpha] = vertex.alpha;
            q[kRed] = vertex.red;
            q[kGreen] = vertex.green;
            q[kBlue] = vertex.blue;
        }
        return q;
    }
};

// An interpolated vertex channel, 16.16, held to 0.0..255.99: thin triangles can step a
// channel a little past the vertices' range, and a value just below zero would otherwise
// read as a channel of 65535.
inline uint32_t ClampChannel(uint32_t q)
{
    return uint32_t(std::clamp(int32_t(q), 0, 0xFFFFFF));
}

// The pixel stages of a textured member: sample, modulate by the tint and/or vertex
// colours, then skip, write opaque or blend.
template <class Dest, unsigned kFeatures> class TexturedShader
{
public:
    using Layout = AttributeLayout<kFeatures>;
    static constexpr bool kBilinear = (kFeatures & kTriBilinear) != 0;
    static constexpr bool kTint = (kFeatures & kTriTint) != 0;
    static constexpr bool kVertexColors = (kFeatures & kTriVertexColors) != 0;
    static constexpr bool kBlend = (kFeatures & kTriBlend) != 0;
    static constexpr bool kModulated = kTint || kVertexColors;
    // Members without any of these write every pixel opaque.
    static constexpr bool kHasSourceAlpha = kBlend || kModulated;

    TexturedShader(const TriTextureInfo* texture, const TriConstColor* color, bool runs)
        : mTexels(texture->texels), mWidth(uint32_t(texture->width)), mCount(texture->texelCount), mRuns(runs)
    {
        if constexpr (kTint) {
            mKa = uint32_t(color->alpha);
            mKr = uint32_t(color->red);
            mKg = uint32_t(color->green);
            mKb = uint32_t(color->blue);
        }
    }

    void operator()(typename Dest::Pixel* pixel, const uint32_t* q) const
    {
        const Modulators m = ModulatorsAt(q);
        const uint32_t u = q[Layout::kU];
        const uint32_t v = q[Layout::kV];
        if constexpr (kBilinear) {
            // The filtered colour is premultiplied; modulated, it takes the modulating alpha too.
            const TexelSampling::Filtered f =
                kModulated
                    ? TexelSampling::BilinearModulated(mTexels, mWidth, mCount, u, v, m.r, m.g, m.b, m.a)
                    : TexelSampling::Bilinear(mTexels, mWidth, mCount, u, v);
            ShadeFiltered(pixel, f, m);
        } else {
            ShadeTexel(pixel, TexelSampling::Point(mTexels, mWidth, mCount, u, v), m);
        }
    }

    // A span of `count` pixels whose samples all land on consecutive texels of one row, near
    // enough to their centres that each reads its texel alone (see TexelRuns.h): the texels
    // are read in a row, and the commonest members hand the span to a vector routine. A span
    // whose samples drift slowly off the centres (a translation whose steps are a little off
    // a whole texel) is cut where its samples cross into another texel, each piece drawn as
    // such a run and the pixels at the cuts one by one. False (nothing drawn) when the span's
    // samples do not fall so or the shortcut is off.
    bool Run(typename Dest::Pixel* pixel, const uint32_t* q, const uint32_t* gq, int64_t count) const
    {
        if constexpr (kVertexColors) {
            return false;
        } else {
            if (!mRuns) {
                return false;
            }
            const uint32_t u = q[Layout::kU];
            const uint32_t v = q[Layout::kV];
            const uint32_t du = gq[Layout::kU];
            const uint32_t dv = gq[Layout::kV];
            uint32_t first = 0;
            if (TexelRuns::FindRun<kBilinear>(u, v, du, dv, count, mWidth, mCount, first)) {
                CentreRun(pixel, q, first, count);
                return true;
            }
            if constexpr (kFilterRuns && std::is_same_v<Dest, RasterDest::Rgb888>) {
                // A little off the centres, each pixel reads its nearest texel and two
                // neighbours.
                if (TexelRuns::NearRun888(pixel, mTexels, mWidth, mCount, u, v, du, dv, count)) {
                    return true;
                }
            }
            if constexpr (kFilterRuns) {
                // Off the centres, a translation still keeps each pixel's taps in a row.
                TexelRuns::FilterRun run;
                if (TexelRuns::FindFilterRun(u, v, du, dv, count, mWidth, mCount, run) &&
                    TexelRuns::FilterRunFor<Dest>(pixel, mTexels, mWidth, mCount, run, count)) {
                    return true;
                }
            }
            // Pieces only pay where they are long: the samples must move less than a
            // sixty-fourth of a texel per pixel off a step of one texel across.
            const int64_t driftU = int64_t(int32_t(du)) - 0x10000;
            const int64_t driftV = int32_t(dv);
            if (driftU < -kSlowDrift || driftU > kSlowDrift || driftV < -kSlowDrift || driftV > kSlowDrift) {
                return false;
            }
            uint32_t at[Layout::kCount];
            for (int64_t done = 0; done < count;) {
                at[Layout::kU] = u + uint32_t(done) * du;
                at[Layout::kV] = v + uint32_t(done) * dv;
                const int64_t left = count - done;
                int64_t n = TexelRuns::RunLength<kBilinear>(at[Layout::kU], at[Layout::kV], du, dv, left,
                                                            mWidth, mCount, first);
                if (n > 0) {
                    CentreRun(pixel + done, at, first, n);
                    done += n;
                    continue;
                }
                if constexpr (kFilterRuns) {
                    TexelRuns::FilterRun run;
                    n = TexelRuns::FilterRunLength(at[Layout::kU], at[Layout::kV], du, dv, left, mWidth,
                                                   mCount, run);
                    if (n > 0 &&
                        TexelRuns::FilterRunFor<Dest>(pixel + done, mTexels, mWidth, mCount, run, n)) {
                        done += n;
                        continue;
                    }
                }
                (*this)(pixel + done, at);
                ++done;
            }
            return true;
        }
    }

private:
    // Members that draw spans of drifting filtered samples by TexelRuns::FilterRun.
    static constexpr bool kFilterRuns = kBilinear && kBlend && !kModulated;
    // The most a span's samples may move per pixel (in 1/65536 texel) off a step of one
    // texel across and none down for the span to be cut into runs.
    static constexpr int64_t kSlowDrift = 0x400;

    // `count` pixels whose samples read texels first, first + 1, ... alone; q is the first
    // pixel's attributes.
    void CentreRun(typename Dest::Pixel* pixel, const uint32_t* q, uint32_t first, int64_t count) const
    {
        if constexpr (!kVertexColors) {
            const uint32_t* texels = mTexels + first;
            if constexpr (!kModulated) {
                if constexpr (kBlend) {
                    TexelRuns::BlendRun<Dest, kBilinear>(pixel, texels, count);
                } else {
                    TexelRuns::OpaqueRun<Dest, kBilinear>(pixel, texels, count);
                }
            } else {
                const Modulators m = ModulatorsAt(q);
                if constexpr (!kBilinear && (std::is_same_v<Dest, RasterDest::Argb8888> ||
                                             std::is_same_v<Dest, RasterDest::Rgb888>)) {
                    const TexelRuns::Tint tint{m.r, m.g, m.b, m.a};
                    if constexpr (std::is_same_v<Dest, RasterDest::Argb8888>) {
                        TexelRuns::TintRun8888(pixel, texels, count, tint, kBlend);
                    } else {
                        TexelRuns::TintRun888(pixel, texels, count, tint, kBlend);
                    }
                    return;
                }
                for (int64_t i = 0; i < count; ++i) {
                    if constexpr (kBilinear) {
                        const TexelSampling::Filtered f = TexelSampling::AtCentre(texels[i]);
                        ShadeFiltered(
                            pixel + i,
                            {TexelSampling::ModulateFiltered(f.color, m.r, m.g, m.b, m.a), f.coverage}, m);
                    } else {
                        ShadeTexel(pixel + i, texels[i], m);
                    }
                }
            }
        }
    }

    // The modulators: the constant colour, the vertex channels, or both multiplied.
    struct Modulators
    {
        uint32_t a = 0;
        uint32_t r = 0;
        uint32_t g = 0;
        uint32_t b = 0;
    };

    Modulators ModulatorsAt([[maybe_unused]] const uint32_t* q) const
    {
        Modulators m;
        if constexpr (kVertexColors) {
            const uint32_t va = ClampChannel(q[Layout::kAlpha]);
            const uint32_t vr = ClampChannel(q[Layout::kRed]);
            const uint32_t vg = ClampChannel(q[Layout::kGreen]);
            const uint32_t vb = ClampChannel(q[Layout::kBlue]);
            if constexpr (kTint) {
                m.a = (mKa * va) >> 24;
                m.r = (mKr * vr) >> 24;
                m.g = (mKg * vg) >> 24;
                m.b = (mKb * vb) >> 24;
            } else {
                m.a = va >> 16;
                m.r = vr >> 16;
                m.g = vg >> 16;
                m.b = vb >> 16;
            }
        } else if constexpr (kTint) {
            m.a = mKa;
            m.r = mKr;
            m.g = mKg;
            m.b = mKb;
        }
        return m;
    }

    // The stages after a filtered sample (already modulated where the member modulates).
    static void ShadeFiltered(typename Dest::Pixel* pixel, const TexelSampling::Filtered& f,
                              const Modulators& m)
    {
        if constexpr (kBlend) {
            if (f.coverage <= 8) {
                return;
            }
        }
        const uint32_t alpha = kBlend ? f.coverage : 255;
        const uint32_t sourceAlpha = kModulated ? (m.a * alpha) >> 8 : alpha;
        Write<true>(pixel, f.color, sourceAlpha);
    }

    // The stages after a point sample.
    static void ShadeTexel(typename Dest::Pixel* pixel, uint32_t texel, const Modulators& m)
    {
        const uint32_t texelAlpha = texel >> 24;
        if constexpr (kBlend) {
            if (texelAlpha <= 8) {
                return;
            }
        }
        const uint32_t alpha = kBlend ? texelAlpha : 255;
        if constexpr (kModulated) {
            Write<false>(pixel, TexelSampling::Modulate(texel, m.r, m.g, m.b), (m.a * alpha) >> 8);
        } else {
            Write<false>(pixel, texel & 0x00FFFFFFu, alpha);
        }
    }

    template <bool kPremultiplied>
    static void Write(typename Dest::Pixel* pixel, uint32_t source, uint32_t sourceAlpha)
    {
        if constexpr (!kHasSourceAlpha) {
            Dest::WriteOpaque(pixel, source);
        } else if (sourceAlpha >= 240) {
            Dest::WriteOpaque(pixel, source);
        } else if constexpr (kPremultiplied) {
            Dest::BlendPremultiplied(pixel, source, sourceAlpha);
        } else {
            Dest::BlendStraight(pixel, source, sourceAlpha);
        }
    }

private:
    const uint32_t* mTexels;
    uint32_t mWidth;
    uint32_t mCount;
    bool mRuns;
    uint32_t mKa = 0;
    uint32_t mKr = 0;
    uint32_t mKg = 0;
    uint32_t mKb = 0;
};

// The pixel stage of an untextured member: the interpolated vertex colour, skipped, written
// opaque or blended by its own alpha. Both comparisons take the whole 16.16 alpha, so 8.0
// exactly is skipped and 240.0 exactly still blends (with As 240).
template <class Dest> class VertexColorShader
{
public:
    using Layout = AttributeLayout<kTriVertexColors>;

    void operator()(typename Dest::Pixel* pixel, const uint32_t* q) const
    {
        const uint32_t a = ClampChannel(q[Layout::kAlpha]);
        if (a <= 0x80000u) {
            return;
        }
        const uint32_t r = ClampChannel(q[Layout::kRed]);
        const uint32_t g = ClampChannel(q[Layout::kGreen]);
        const uint32_t b = ClampChannel(q[Layout::kBlue]);
        if (a > 0xF00000u) {
            Dest::WriteOpaque(pixel, (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | (b >> 16));
        } else if constexpr (requires(typename Dest::Pixel * p, uint32_t c) {
                                 Dest::BlendInterpolated(p, c, c, c, c);
                             }) {
            // A destination with alpha of its own weighs the channels' fractions in too.
            Dest::BlendInterpolated(pixel, r, g, b, a >> 16);
        } else {
            Dest::BlendStraight(pixel, (r & 0xFF0000u) | ((g >> 8) & 0xFF00u) | (b >> 16), a >> 16);
        }
    }
};

// A tinted untextured member scales the vertices' channels by the constant colour once, on
// its own copies, before the set-up: every triangle of a fan then sees the same tinted
// corners, and the caller's records stay as they were.
inline void TintVertices(const TriVertexFixed* in, TriVertexFixed* out, const TriConstColor& k)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = in[i];
        out[i].alpha = int32_t((uint32_t(in[i].alpha) * uint32_t(k.alpha)) >> 8);
        out[i].red = int32_t((uint32_t(in[i].red) * uint32_t(k.red)) >> 8);
        out[i].green = int32_t((uint32_t(in[i].green) * uint32_t(k.green)) >> 8);
        out[i].blue = int32_t((uint32_t(in[i].blue) * uint32_t(k.blue)) >> 8);
    }
}

} // namespace TriScan

// Fills one triangle: rows ceil(top.y) .. ceil(bottom.y) - 1 and, in each, columns
// ceil(left) .. ceil(right) - 1, so top and left edges are inside and bottom and right edges
// outside. Attributes are followed down the long edge (top to bottom vertex) and stepped
// across each span by gradients measured at the middle vertex's height.
template <class Dest, unsigned kFeatures, class Shader>
void ScanConvertWith(const TriVertexFixed* vertices, void* bits, uint32_t pitch, const Shader& shade,
                     const TriConstColor& limits)
{
    using Pixel = typename Dest::Pixel;
    using Layout = TriScan::AttributeLayout<kFeatures>;
    constexpr int kCount = Layout::kCount;
    using Fixed::Ceil;
    using Fixed::Mul16;
    using Fixed::Slope;

    // Stable sort by y: vertices of equal height keep their order.
    const TriVertexFixed* top = &vertices[0];
    const TriVertexFixed* mid = &vertices[1];
    const TriVertexFixed* bot = &vertices[2];
    if (mid->y < top->y) {
        std::swap(top, mid);
    }
    if (bot->y < mid->y) {
        std::swap(mid, bot);
        if (mid->y < top->y) {
            std::swap(top, mid);
        }
    }

    const int64_t firstRow = Ceil(top->y);
    const int64_t midRow = Ceil(mid->y);
    const int64_t endRow = Ceil(bot->y);
    if (firstRow == endRow) {
        return;
    }

    const std::array<int64_t, kCount> qTop = Layout::Load(*top);
    const std::array<int64_t, kCount> qMid = Layout::Load(*mid);
    const std::array<int64_t, kCount> qBot = Layout::Load(*bot);

    // The long edge, top to bottom, and each attribute's step down it per row.
    const int64_t longDy = int64_t(bot->y) - top->y;
    const int64_t sx = Slope(int64_t(bot->x) - top->x, longDy);
    std::array<int64_t, kCount> sq{};
    for (int i = 0; i < kCount; ++i) {
        sq[i] = Slope(qBot[i] - qTop[i], longDy);
    }

    // The long edge at the middle vertex's height; a middle vertex on it leaves no area.
    const int64_t midDy = int64_t(mid->y) - top->y;
    const int64_t xc = top->x + Mul16(sx, midDy);
    if (xc == mid->x) {
        return;
    }
    std::array<uint32_t, kCount> gq{};
    for (int i = 0; i < kCount; ++i) {
        gq[i] = uint32_t(Slope(qMid[i] - Mul16(sq[i], midDy) - qTop[i], mid->x - xc));
    }

    // Prestep to the first row's centre line.
    const int64_t prestep = (firstRow << 16) - top->y;
    int64_t xLong = top->x + Mul16(sx, prestep);
    std::array<int64_t, kCount> qLong{};
    for (int i = 0; i < kCount; ++i) {
        qLong[i] = qTop[i] + Mul16(sq[i], prestep);
    }

    // Spans are held to the triangle's own columns (half a pixel of slack either way, far
    // more than rounding ever moves an edge): an edge too flat for its slope to be stepped
    // exactly must still not reach past the clip rectangle the vertices lie in.
    const int64_t minX = std::min({top->x, mid->x, bot->x});
    const int64_t maxX = std::max({top->x, mid->x, bot->x});
    const int64_t columnBegin = Ceil(minX - 0x8000);
    const int64_t columnEnd = Ceil(maxX + 0x8000);

    const size_t rowBytes = size_t(pitch / sizeof(Pixel)) * sizeof(Pixel);
    uint8_t* row = static_cast<uint8_t*>(bits) + ptrdiff_t(rowBytes) * firstRow;

    auto walkRows = [&](auto longEdgeLeft, int64_t rowBegin, int64_t rowEnd, int64_t xShort,
                        int64_t stepShort) {
        constexpr bool kLongEdgeLeft = decltype(longEdgeLeft)::value;
        for (int64_t r = rowBegin; r < rowEnd; ++r) {
            const int64_t left = kLongEdgeLeft ? xLong : xShort;
            const int64_t right = kLongEdgeLeft ? xShort : xLong;
            // The span, then cut to the columns that may be written (the samples of each
            // pixel come from its own column, so the cut changes none of them).
            const int64_t first = std::max({Ceil(left), columnBegin, int64_t(limits.writeLeft)});
            const int64_t end = std::min({Ceil(right), columnEnd, int64_t(limits.writeRight)});
            if (end > first && r >= limits.writeTop && r < limits.writeBottom) {
                const int64_t e = (first << 16) - xLong;
                std::array<uint32_t, kCount> q;
                for (int i = 0; i < kCount; ++i) {
                    q[i] = uint32_t(qLong[i] + Mul16(int32_t(gq[i]), e));
                }
                Pixel* pixel = reinterpret_cast<Pixel*>(row) + first;
                bool done = false;
                if constexpr (requires { shade.Run(pixel, q.data(), gq.data(), end - first); }) {
                    done = shade.Run(pixel, q.data(), gq.data(), end - first);
                }
                for (int64_t n = done ? 0 : end - first; n > 0; --n, ++pixel) {
                    shade(pixel, q.data());
                    for (int i = 0; i < kCount; ++i) {
                        q[i] += gq[i];
                    }
                }
            }
            xLong += sx;
            xShort += stepShort;
            for (int i = 0; i < kCount; ++i) {
                qLong[i] += sq[i];
            }
            row += rowBytes;
        }
    };

    auto walkHalves = [&](auto longEdgeLeft) {
        if (midRow > firstRow) {
            const int64_t ss = Slope(int64_t(mid->x) - top->x, int64_t(mid->y) - top->y);
            walkRows(longEdgeLeft, firstRow, midRow, top->x + Mul16(ss, prestep), ss);
        }
        if (endRow > midRow) {
            const int64_t sb = Slope(int64_t(bot->x) - mid->x, int64_t(bot->y) - mid->y);
            walkRows(longEdgeLeft, midRow, endRow, mid->x + Mul16(sb, (midRow << 16) - mid->y), sb);
        }
    };
    if (xc < mid->x) {
        walkHalves(std::true_type{});
    } else {
        walkHalves(std::false_type{});
    }
}

// One member of the converter table. Untextured members interpolate the vertex colours and
// have no use for blend or filtering; their tinted form tints its copies of the vertices.
template <class Dest, unsigned kFeatures>
void ScanConvertTriangle(const TriVertexFixed* vertices, void* bits, uint32_t pitch,
                         const TriTextureInfo* texture, const TriConstColor* color)
{
    if constexpr ((kFeatures & kTriTextured) != 0) {
        ScanConvertWith<Dest, kFeatures>(
            vertices, bits, pitch,
            TriScan::TexturedShader<Dest, kFeatures>(texture, color, TexelRuns::Enabled()), *color);
    } else {
        static_assert((kFeatures & kTriVertexColors) != 0,
                      "an untextured member without vertex colours draws nothing");
        static_assert((kFeatures & (kTriBlend | kTriBilinear)) == 0,
                      "untextured members are not built per blend or filter");
        (void)texture;
        constexpr unsigned kShaded = kTriVertexColors;
        if constexpr ((kFeatures & kTriTint) != 0) {
            TriVertexFixed tinted[3];
            TriScan::TintVertices(vertices, tinted, *color);
            ScanConvertWith<Dest, kShaded>(tinted, bits, pitch, TriScan::VertexColorShader<Dest>(), *color);
        } else {
            ScanConvertWith<Dest, kShaded>(vertices, bits, pitch, TriScan::VertexColorShader<Dest>(), *color);
        }
    }
}

} // namespace Kesto
