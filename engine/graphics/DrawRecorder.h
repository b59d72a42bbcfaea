#pragma once
// An invisible destination that sums up the drawing handed to it instead of drawing: a hash of
// every call with all its arguments (a memory image source by its content stamp, so a picture
// drawn again or replaced counts as another one) and the rectangle the calls cover. A widget
// that draws many pieces records each piece into it before a repaint and compares with the
// last repaint: a piece whose sum changed must be painted again where it was and where it is.
#include "engine/graphics/Image.h"

#include <cstdint>

namespace Kesto {

// The kinds of drawing call a record tells apart.
enum class RecordedCall : uint8_t;

class DrawRecorder : public Image
{
public:
    // The size of the screen the recorded drawing is meant for; covered rectangles are cut to it.
    DrawRecorder(int width, int height);

    // Starts a new sum: the hash and the covered rectangle of the calls that follow.
    void Begin();
    uint64_t Hash() const { return mHash; }
    // Every pixel the calls since Begin may write lies inside it.
    const IntRect& Reach() const { return mReach; }

    bool FillPolygon(const PolygonPoint* points, int pointCount, const IntRect& clip, const ColorRgba& color,
                     int drawMode, int offsetX, int offsetY) override;
    void FillRect(const IntRect& rect, const ColorRgba& color, int drawMode) override;
    void DrawRect(const IntRect& rect, const ColorRgba& color, int drawMode) override;
    void ClearRect(const IntRect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode) override;
    void DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                             int drawMode) override;
    void FillScanLines(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode) override;
    void FillScanLinesWithCoverage(const ScanSpan* spans, int spanCount, const ColorRgba& color, int drawMode,
                                   const uint8_t* coverage, int mapX, int mapY, int mapPitch,
                                   int extra) override;
    void Blit(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
              int drawMode) override;
    void BlitAtFloat(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                     const ColorRgba& color, int drawMode) override;
    void BlitRotated(Image* source, float x, float y, const IntRect& sourceRect, const IntRect& clip,
                     const ColorRgba& color, int drawMode, double angle, float centerX,
                     float centerY) override;
    void BlitStretched(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                       const ColorRgba& color, int drawMode, bool fastStretch) override;
    void BlitUnscaled(Image* source, const IntRect& destRect, const IntRect& sourceRect, const IntRect& clip,
                      const ColorRgba& color, int drawMode) override;
    void BlitTransformed(Image* source, float x, float y, const Matrix3& matrix, const IntRect& clip,
                         const ColorRgba& color, int drawMode, const IntRect& sourceRect, bool linearFilter,
                         Image* secondTexture, const IntRect& secondRect1, const IntRect& secondRect2,
                         const Matrix3& secondMatrix) override;
    void BlitTriangles(Image* source, const TriVertex* vertices, int triangleCount, const IntRect& clip,
                       const ColorRgba& color, int drawMode, float offsetX, float offsetY,
                       bool blend) override;
    void BlitMirrored(Image* source, int x, int y, const IntRect& sourceRect, const ColorRgba& color,
                      int drawMode) override;
    void BlitStretchedMirrored(Image* source, const IntRect& destRect, const IntRect& sourceRect,
                               const IntRect& clip, const ColorRgba& color, int drawMode,
                               bool fastStretch) override;

private:
    void AddBytes(const void* data, size_t size);
    template <typename T> void Add(const T& value) { AddBytes(&value, sizeof(T)); }
    void Add(const IntRect& rect);
    void Add(const ColorRgba& color);
    void Add(const Matrix3& matrix);
    // The source by identity and, for a memory image, by the stamp of its present pixels.
    void AddSource(Image* source);
    // One drawing call: its kind, its source picture's identity and content, then its arguments.
    template <typename Call, typename... Values>
    void Record(Call call, Image* source, const Values&... values)
    {
        Add(call);
        AddSource(source);
        (Add(values), ...);
    }
    // Adds what a call covers, cut to the screen.
    void Cover(const IntRect& rect);
    // A line's call: its ends, colour and mode, and the rectangle around it.
    void RecordLine(RecordedCall call, double x1, double y1, double x2, double y2, const ColorRgba& color,
                    int drawMode);
    // A rectangle around real coordinates, two pixels wider on every side (filtered edges).
    static IntRect Around(double left, double top, double right, double bottom);

    uint64_t mHash = 0;
    IntRect mReach;
};

} // namespace Kesto
