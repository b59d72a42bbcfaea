#include "engine/raster/TriClip.h"
#include "engine/raster/TriRasterTable.h"
#include "engine/raster/TriangleRaster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Kesto {

namespace {

// Beyond this distance from the origin a float no longer holds whole pixels, and clipping
// such a triangle would only produce noise: it draws nothing.
constexpr float kLargestCoordinate = 16777216.0f;

// How far a clipped vertex may stray past a clip bound by rounding. The converters keep a
// span within the triangle's columns plus half a pixel; with a quarter pixel here that never
// reaches a column or row outside the clip rectangle.
constexpr float kClipSlack = 0.25f;

bool IsDrawable(const TriVertex& vertex, bool textured)
{
    const bool placed = std::fabs(vertex.x) < kLargestCoordinate && std::fabs(vertex.y) < kLargestCoordinate;
    return placed && (!textured || (std::isfinite(vertex.u) && std::isfinite(vertex.v)));
}

// A value times `scale` truncated toward zero, when it fits a signed 32-bit integer.
bool ToFixed(double value, double scale, int32_t& fixed)
{
    const double scaled = value * scale;
    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) {
        return false;
    }
    fixed = int32_t(scaled);
    return true;
}

int ClampChannel(int channel)
{
    return std::clamp(channel, 0, 255);
}

struct ClipBounds
{
    float left;
    float right;
    float top;
    float bottom;
};

// Converts a clipped vertex to 16.16; false when rounding has carried it off the clip
// rectangle (only non-finite or huge input does that) or a texel coordinate does not fit.
bool ConvertVertex(const TriVertex& in, const ClipBounds& clip, const RasterTexture* texture,
                   bool vertexColors, TriVertexFixed& out)
{
    if (!(in.x >= clip.left - kClipSlack && in.x <= clip.right + kClipSlack &&
          in.y >= clip.top - kClipSlack && in.y <= clip.bottom + kClipSlack)) {
        return false;
    }
    if (!ToFixed(in.x, 65536.0, out.x) || !ToFixed(in.y, 65536.0, out.y)) {
        return false;
    }
    if (texture != nullptr) {
        if (!ToFixed(double(in.u) * double(texture->width), 65536.0, out.u) ||
            !ToFixed(double(in.v) * double(texture->height), 65536.0, out.v)) {
            return false;
        }
    }
    if (vertexColors) {
        const uint32_t c = in.color;
        out.alpha = int32_t((c >> 8) & 0xFF0000u);
        out.red = int32_t(c & 0xFF0000u);
        out.green = int32_t((c & 0xFF00u) << 8);
        out.blue = int32_t((c & 0xFFu) << 16);
    }
    return true;
}

} // namespace

TriTextureInfo MakeTriTextureInfo(const RasterTexture& texture)
{
    TriTextureInfo info;
    const int width = std::max(texture.width, 0);
    const int height = std::max(texture.height, 0);
    int halvings = 0;
    for (int w = width; w > 1; w /= 2) {
        ++halvings;
    }
    info.texels = texture.pixels;
    info.widthShift = 16 - halvings;
    info.lastColumn = int32_t(uint32_t(width - 1) << 16);
    info.lastRow = int32_t(uint32_t(height - 1) << 16);
    info.width = width;
    info.texelCount = texture.pixels != nullptr ? uint32_t(width) * uint32_t(height) : 0;
    info.height = height;
    return info;
}

void DrawTriangleStrip(const TriVertex* vertices, int vertexCount, const RasterTexture* texture,
                       const ColorRgba& color, int drawMode, const IntRect& clip, void* bits, int pitch,
                       int formatCode, bool linearFilter, bool vertexColors, const IntRect* written)
{
    // The software path has no additive mode: every draw mode draws as the normal one.
    (void)drawMode;

    // The right and bottom bounds are the last column and row themselves, so an edge lying
    // on them is outside by the fill rule.
    const ClipBounds bounds{float(clip.mX), float(int64_t(clip.mX) + clip.mWidth - 1), float(clip.mY),
                            float(int64_t(clip.mY) + clip.mHeight - 1)};

    // Channels beyond 0..255 would carry into their neighbours in the packed pixel maths.
    TriConstColor constColor{ClampChannel(color.mAlpha), ClampChannel(color.mRed), ClampChannel(color.mGreen),
                             ClampChannel(color.mBlue)};
    if (written != nullptr) {
        if (written->IsEmpty()) {
            return;
        }
        constColor.writeLeft = written->mX;
        constColor.writeTop = written->mY;
        constColor.writeRight = int32_t(std::min<int64_t>(int64_t(written->mX) + written->mWidth, INT32_MAX));
        constColor.writeBottom = int32_t(std::min<int64_t>(int64_t(written->mY) + written->mHeight, INT32_MAX));
    }
    const bool tint = color != ColorRgba::White;
    const bool textured = texture != nullptr;
    const bool blend = textured && (texture->hasTransparency || texture->hasAlpha || linearFilter);

    if (vertices == nullptr || vertexCount < 3) {
        return;
    }
    const TriTextureInfo textureInfo = textured ? MakeTriTextureInfo(*texture) : TriTextureInfo{};

    TriClipPool pool;
    TriClipList polygon;
    TriVertexFixed fixed[kTriClipCapacity];
    for (int j = 0; j + 2 < vertexCount; ++j) {
        // Odd triangles swap their last two vertices, so the strip keeps one winding; no
        // triangle is culled, whatever its winding or area.
        const TriVertex& a = vertices[j];
        const TriVertex& b = vertices[(j & 1) == 0 ? j + 1 : j + 2];
        const TriVertex& c = vertices[(j & 1) == 0 ? j + 2 : j + 1];
        if (!IsDrawable(a, textured) || !IsDrawable(b, textured) || !IsDrawable(c, textured)) {
            continue;
        }
        const int count = ClipTriangleToRect(&a, &b, &c, polygon, bounds.left, bounds.right, bounds.top,
                                             bounds.bottom, pool);
        if (count < 3) {
            continue;
        }
        bool converted = true;
        for (int k = 0; k < count && converted; ++k) {
            converted = ConvertVertex(*polygon[size_t(k)], bounds, texture, vertexColors, fixed[k]);
        }
        if (!converted) {
            continue;
        }
        // The clipped polygon goes out as a fan around its vertex 0; each triangle's three
        // records lie one after the other.
        DispatchTriangle(textured, blend, vertexColors, tint, fixed, bits, uint32_t(pitch), textureInfo,
                         constColor, formatCode, linearFilter);
        TriVertexFixed fan[3] = {fixed[0], {}, {}};
        for (int k = 3; k < count; ++k) {
            fan[1] = fixed[k - 1];
            fan[2] = fixed[k];
            DispatchTriangle(textured, blend, vertexColors, tint, fan, bits, uint32_t(pitch), textureInfo,
                             constColor, formatCode, linearFilter);
        }
    }
}

} // namespace Kesto
