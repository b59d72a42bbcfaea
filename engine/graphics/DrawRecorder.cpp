/*
 * Folds the drawing calls overridden here into a running 64-bit hash and one bounding rectangle,
 * and paints no pixels. An override first mixes in the code of its call, then its arguments in a
 * fixed order, and last gives Cover the area the drawing may touch. The hash and the rectangle are
 * the shared state that Begin resets together, so a caller runs Begin, draws one piece, then reads
 * Hash and Reach. The hash depends on the order of calls and arguments: the same calls in another
 * order normally give another sum.
 */
#include "engine/graphics/DrawRecorder.h"

#include "engine/core/Matrix3.h"
#include "engine/graphics/MemoryImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kesto {

// Each kind of call adds its own code first, so two kinds with equal arguments differ.
enum class RecordedCall : uint8_t
{
    // The value itself is hashed as one byte, so sums can be compared only while the numbering
    // stays the same.
    FillPolygon = 1,
    FillRect,
    DrawRect,
    ClearRect,
    DrawLine,
    DrawLineAntiAliased,
    FillScanLines,
    FillScanLinesWithCoverage,
    Blit,
    BlitAtFloat,
    BlitRotated,
    BlitStretched,
    BlitUnscaled,
    BlitTransformed,
    BlitTriangles,
    BlitMirrored,
    BlitStretchedMirrored
};

namespace {

// Start value and multiplier of the 64-bit FNV-1a hash.
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

// A real coordinate as an int, saturated (not a number gives 0).
int SaturateToInt(double value)
{
    // Only a NaN differs from itself. It has to be caught first, because clamp would let it
    // through and converting it to int is undefined.
    if (!(value == value)) {
        return 0;
    }
    // Half the int range leaves room for the margin of 2 that Around adds to an edge after the
    // conversion.
    return int(std::clamp(value, double(std::numeric_limits<int>::min() / 2),
                          double(std::numeric_limits<int>::max() / 2)));
}

} // namespace

// Sets the size fields directly and asks for no pixel memory here; the size serves Cover as the
// screen to cut to. The call to Begin makes a new recorder usable at once.
DrawRecorder::DrawRecorder(int width, int height)
{
    mWidth = width;
    mHeight = height;
    Begin();
}

// Must run between two pieces, or the second sum would also contain the calls and the area of the
// first.
void DrawRecorder::Begin()
{
    mHash = kHashStart;
    mReach = IntRect();
}

// XOR comes before the multiplication, as FNV-1a demands, and the product wraps modulo 2^64. The
// bytes are taken as they lie in memory, so a sum is meant for comparison within one run of the
// program. A size of 0 leaves the hash as it was.
void DrawRecorder::AddBytes(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        mHash ^= bytes[i];
        mHash *= kHashPrime;
    }
}

// As a non-template overload this wins over the generic Add, so the four fields are hashed one by
// one and nothing else the object may hold gets in.
void DrawRecorder::Add(const IntRect& rect)
{
    Add(rect.mX);
    Add(rect.mY);
    Add(rect.mWidth);
    Add(rect.mHeight);
}

// Hashes the packed value, so two colours that pack alike count as equal.
void DrawRecorder::Add(const ColorRgba& color)
{
    Add(color.ToArgb());
}

// The nine floats are gathered in a plain array, which has no padding. Their bits are compared,
// not their values: 0.0f and -0.0f give different sums.
void DrawRecorder::Add(const Matrix3& m)
{
    const float values[] = {m.m00, m.m01, m.m02, m.m10, m.m11, m.m12, m.m20, m.m21, m.m22};
    AddBytes(values, sizeof(values));
}

void DrawRecorder::AddSource(Image* source)
{
    // Hashes the pointer's own value, not the picture behind it. For a null source this is all
    // that is added, since the cast below then gives null too.
    Add(source);
    if (auto* memory = dynamic_cast<MemoryImage*>(source)) {
        Add(memory->mContentStamp);
    } else if (source != nullptr) {
        Add(source->GetWidth());
        Add(source->GetHeight());
    }
}

// Grows the reach to the smallest rectangle holding the old one and the visible part of the new
// one. On a 100 x 50 screen, a rectangle of 20 x 20 at (90, 40) adds only 10 x 10 pixels.
void DrawRecorder::Cover(const IntRect& rect)
{
    mReach = mReach.Union(rect.Intersection(IntRect(0, 0, mWidth, mHeight)));
}

IntRect DrawRecorder::Around(double left, double top, double right, double bottom)
{
    const int x0 = SaturateToInt(std::floor(left)) - 2;
    const int y0 = SaturateToInt(std::floor(top)) - 2;
    const int x1 = SaturateToInt(std::ceil(right)) + 2;
    const int y1 = SaturateToInt(std::ceil(bottom)) + 2;
    return IntRect(x0, y0, x1 - x0, y1 - y0);
}

bool DrawRecorder::FillPolygon(const PolygonPoint* points, int pointCount, const IntRect& clip,
                               const ColorRgba& color, int drawMode, int offsetX, int offsetY)
{
    Add(RecordedCall::FillPolygon);
    Add(clip);
    Add(color);
    Add(drawMode);
    Add(offsetX);
    Add(offsetY);
    Add(pointCount);
    // The call is already in the hash here, so even a polygon without points changes the sum,
    // though it covers nothing. The bounds below start from points[0] and need at least one point.
    if (points == nullptr || pointCount <= 0) {
        return false;
    }
    double left = points[0].x, right = points[0].x, top = points[0].y, bottom = points[0].y;
    for (int i = 0; i < pointCount; ++i) {
        Add(points[i].x);
        Add(points[i].y);
        left = std::min<double>(left, points[i].x);
        right = std::max<double>(right, points[i].x);
        top = std::min<double>(top, points[i].y);
        bottom = std::max<double>(bottom, points[i].y);
    }
    // The points were hashed without the offset, which went in as its own argument, so it is added
    // only now, for the covered area.
    Cover(Around(left + offsetX, top + offsetY, right + offsetX, bottom + offsetY).Intersection(clip));
    return true;
}

void DrawRecorder::FillRect(const IntRect& rect, const ColorRgba& color, int drawMode)
{
    Add(RecordedCall::FillRect);
    Add(rect);
    Add(color);
    Add(drawMode);
    Cover(rect);
}

void DrawRecorder::DrawRect(const IntRect& rect, const ColorRgba& color, int drawMode)
{
    Add(RecordedCall::DrawRect);
    Add(rect);
    Add(color);
    Add(drawMode);
    // The outline includes the column at x + width and the row at y + height. With x = 5 and width
    // = 10 it touches columns 5 to 15, which is 11 pixels.
    Cover(IntRect(rect.mX, rect.mY, rect.mWidth + 1, rect.mHeight + 1));
}

void DrawRecorder::ClearRect(const IntRect& rect)
{
    Add(RecordedCall::ClearRect);
    Add(rect);
    Cover(rect);
}

// The ends are hashed in the order given, so a line drawn from its other end gives another sum
// although the covered rectangle is the same.
void DrawRecorder::RecordLine(RecordedCall call, double x1, double y1, double x2, double y2, const ColorRgba& color,
                              int drawMode)
{
    Add(call);
    Add(x1);
    Add(y1);
    Add(x2);
    Add(y2);
    Add(color);
    Add(drawMode);
    Cover(Around(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)));
}

void DrawRecorder::DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode)
{
    RecordLine(RecordedCall::DrawLine, x1, y1, x2, y2, color, drawMode);
}

void DrawRecorder::DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                                       int drawMode)
{
    RecordLine(RecordedCall::DrawLineAntiAliased, x1, y1, x2, y2, color, drawMode);
}

void DrawRecorder::FillScanLines(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode)
{
    Add(RecordedCall::FillScanLines);
    Add(color);
    Add(drawMode);
    Add(spanCount);
    // With a null array only the count has been hashed and nothing is covered. Each span is one
    // row high.
    for (int i = 0; spans != nullptr && i < spanCount; ++i) {
        Add(spans[i].x);
        Add(spans[i].y);
        Add(spans[i].width);
        Cover(IntRect(spans[i].x, spans[i].y, spans[i].width, 1));
    }
}

void DrawRecorder::FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color,
                                             int drawMode, const uint8_t* coverage, int mapX, int mapY,
                                             int mapPitch, int extra)
{
    Add(RecordedCall::FillScanLinesWithCoverage);
    Add(color);
    Add(drawMode);
    Add(spanCount);
    Add(extra);
    for (int i = 0; spans != nullptr && i < spanCount; ++i) {
        const ScanSpan& span = spans[i];
        Add(span.x);
        Add(span.y);
        Add(span.width);
        // Hashes only the coverage bytes under the span, so changes elsewhere in the map do not
        // count. With mapX 10, mapY 20 and a pitch of 16, a span at (12, 21) starts at 16 - 10 +
        // 12 = 18: row 1, column 2. The spans must lie inside the map. A width of 0 or less must
        // not get here, as a negative one would become a huge size_t.
        if (coverage != nullptr && span.width > 0) {
            AddBytes(coverage + (ptrdiff_t(span.y - mapY) * mapPitch - mapX + span.x), size_t(span.width));
        }
        Cover(IntRect(span.x, span.y, span.width, 1));
    }
}

void DrawRecorder::Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                        int drawMode)
{
    Record(RecordedCall::Blit, source, x, y, sourceRect, color, drawMode);
    Cover(IntRect(x, y, sourceRect.mWidth, sourceRect.mHeight));
}

void DrawRecorder::BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect,
                               const IntRect& clip, const ColorRgba& color, int drawMode)
{
    Record(RecordedCall::BlitAtFloat, source, x, y, sourceRect, clip, color, drawMode);
    // The far edges are added in double, so a large float position does not round the width away.
    Cover(Around(x, y, double(x) + sourceRect.mWidth, double(y) + sourceRect.mHeight).Intersection(clip));
}

void DrawRecorder::BlitRotated(Image* source, float x, float y, const IntRect& sourceRect,
                               const IntRect& clip, const ColorRgba& color, int drawMode, double angle,
                               float centerX, float centerY)
{
    Record(RecordedCall::BlitRotated, source, x, y, sourceRect, clip, color, drawMode, angle, centerX,
           centerY);
    RealRect area;
    // When no bounds are found, the call is still in the hash but covers nothing.
    if (MemoryImage::RotatedBounds(x, y, sourceRect, clip, angle, area, centerX, centerY)) {
        Cover(Around(area.mX, area.mY, area.mX + area.mWidth, area.mY + area.mHeight).Intersection(clip));
    }
}

void DrawRecorder::BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                 const IntRect& clip, const ColorRgba& color, int drawMode, bool fastStretch)
{
    Record(RecordedCall::BlitStretched, source, destRect, sourceRect, clip, color, drawMode, fastStretch);
    Cover(destRect.Intersection(clip));
}

void DrawRecorder::BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                const IntRect& clip, const ColorRgba& color, int drawMode)
{
    Record(RecordedCall::BlitUnscaled, source, destRect, sourceRect, clip, color, drawMode);
    Cover(destRect.Intersection(clip));
}

void DrawRecorder::BlitTransformed(Image* source, float x, float y, const Matrix3& matrix,
                                   const IntRect& clip, const ColorRgba& color, int drawMode,
                                   const IntRect& sourceRect, bool linearFilter, Image* secondTexture,
                                   const IntRect& secondRect1, const IntRect& secondRect2,
                                   const Matrix3& secondMatrix)
{
    Record(RecordedCall::BlitTransformed, source, x, y, matrix, clip, color, drawMode, sourceRect,
           linearFilter);
    // Record takes a single source, so the second texture and its arguments follow by hand. They
    // are hashed even when that texture is null.
    AddSource(secondTexture);
    Add(secondRect1);
    Add(secondRect2);
    Add(secondMatrix);
    // The corners of the source rectangle where the matrix puts them.
    double left = std::numeric_limits<double>::max(), top = left;
    // lowest() is the most negative double, whereas min() would be the smallest positive one and
    // would spoil the maximum for negative corners.
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    const double w = sourceRect.mWidth, h = sourceRect.mHeight;
    const double corners[4][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
    for (const auto& corner : corners) {
        // Only the size of the source rectangle matters here, not its position. With a scale of 2,
        // no matrix shift, w = 10 and x = 5, the corners land at 5 and 25.
        const double cx = matrix.m00 * corner[0] + matrix.m01 * corner[1] + matrix.m02 + x;
        const double cy = matrix.m10 * corner[0] + matrix.m11 * corner[1] + matrix.m12 + y;
        left = std::min(left, cx);
        right = std::max(right, cx);
        top = std::min(top, cy);
        bottom = std::max(bottom, cy);
    }
    // A projective matrix bends the corners: all of the clip then counts.
    const bool affine = matrix.m20 == 0.0f && matrix.m21 == 0.0f && matrix.m22 == 1.0f;
    // The bottom row is compared exactly, so a matrix that is only nearly affine gets the larger
    // answer.
    Cover(affine ? Around(left, top, right, bottom).Intersection(clip) : clip);
}

void DrawRecorder::BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount,
                                 const IntRect& clip, const ColorRgba& color, int drawMode, float offsetX,
                                 float offsetY, bool blend)
{
    Record(RecordedCall::BlitTriangles, source, clip, color, drawMode, offsetX, offsetY, blend,
           triangleCount);
    if (vertices == nullptr || triangleCount <= 0) {
        return;
    }
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    // Three vertices in a row make one triangle, so the array must hold triangleCount * 3 of them.
    // Texture coordinates and colours are hashed as well: a texture sliding over triangles that
    // stand still changes the sum.
    for (int i = 0; i < triangleCount * 3; ++i) {
        const TriVertex& v = vertices[i];
        Add(v.x);
        Add(v.y);
        Add(v.u);
        Add(v.v);
        Add(v.color);
        left = std::min<double>(left, v.x);
        right = std::max<double>(right, v.x);
        top = std::min<double>(top, v.y);
        bottom = std::max<double>(bottom, v.y);
    }
    Cover(Around(left + offsetX, top + offsetY, right + offsetX, bottom + offsetY).Intersection(clip));
}

void DrawRecorder::BlitMirrored(Image* source, int x, int y, const IntRect& sourceRect,
                                const ColorRgba& color, int drawMode)
{
    Record(RecordedCall::BlitMirrored, source, x, y, sourceRect, color, drawMode);
    // Mirroring swaps pixels inside the same rectangle, so the area equals that of Blit; the call
    // code keeps the two apart in the hash.
    Cover(IntRect(x, y, sourceRect.mWidth, sourceRect.mHeight));
}

void DrawRecorder::BlitStretchedMirrored(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                                         const IntRect& clip, const ColorRgba& color, int drawMode,
                                         bool fastStretch)
{
    Record(RecordedCall::BlitStretchedMirrored, source, destRect, sourceRect, clip, color, drawMode,
           fastStretch);
    Cover(destRect.Intersection(clip));
}

} // namespace Kesto
