#pragma once
// An image whose picture can also live in a display surface. Each drawing call goes to the
// surface (software drawing straight into the locked surface, in its own pixel format) or to
// the memory image's pixels, depending on the image's state; the surface is made from the
// pixels when it is needed and read back when the pixels are.
#include "engine/graphics/MemoryImage.h"
#include "platform/display/Surface.h"

#include <memory>

namespace Kesto {

class D3DInterface;
class DDInterface;

class DDImage : public MemoryImage
{
public:
    // Registers with the display for the image's whole life.
    explicit DDImage(DDInterface* display);
    ~DDImage() override;
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;

    // ---- Drawing, routed to the surface or to the pixels --------------------------------
    bool FillPolygon(const PolygonPoint* points, int pointCount, const IntRect& clip, const ColorRgba& color,
                     int drawMode, int offsetX, int offsetY) override;
    void FillRect(const IntRect& rect, const ColorRgba& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const ColorRgba& color, int drawMode) override;
    void DrawLineAntiAliased(double x1, double y1, double x2, double y2, const ColorRgba& color,
                             int drawMode) override;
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
    // The surface routes of BlitStretched (with the fast flag), not the memory image's rows.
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

    // ---- Storage ------------------------------------------------------------------------
    void PurgeBits() override;
    void DropAllCaches() override;
    void ReapplyStorageOptions() override;
    void MarkBitsChanged() override;
    void UpdateTransparencyFlags() override;
    void DropNativeData() override;
    void Create(int width, int height) override;
    // The pixels; when the surface holds the only copy they are read back from it (opaque,
    // low bits of narrow channels 0). Null when that surface cannot be read.
    uint32_t* GetPixels() override;
    bool Palettize() override;

    virtual void SetVideoMemory(bool videoMemory);
    virtual bool ApplyColorKey();

    // ---- Software drawing into the locked surface ----------------------------------------
    virtual void FillRectOnSurface(const IntRect& rect, const ColorRgba& color);
    virtual void FillRectOnSurfaceAdditive(const IntRect& rect, const ColorRgba& color);
    virtual void BlitOnSurface(Image* source, int x, int y, const IntRect& sourceRect,
                               const ColorRgba& color);
    virtual void BlitOnSurfaceAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                       const ColorRgba& color);
    virtual void DrawLineOnSurface(double x1, double y1, double x2, double y2, const ColorRgba& color);
    virtual void DrawLineOnSurfaceAdditive(double x1, double y1, double x2, double y2,
                                           const ColorRgba& color);
    virtual void DrawLineAntiAliasedOnSurface(double x1, double y1, double x2, double y2,
                                              const ColorRgba& color);
    virtual void DrawLineAntiAliasedOnSurfaceAdditive(double x1, double y1, double x2, double y2,
                                                      const ColorRgba& color);
    virtual void BlitMirroredOnSurface(Image* source, int x, int y, const IntRect& sourceRect,
                                       const ColorRgba& color);
    virtual void BlitMirroredOnSurfaceAdditive(Image* source, int x, int y, const IntRect& sourceRect,
                                               const ColorRgba& color);
    // Nests: only the first lock locks the surface, only the last unlock unlocks it. False on
    // the 3D render target, without a surface, or when the surface refuses.
    virtual bool LockSurface();
    virtual bool UnlockSurface();
    // Adopts a surface another owner made (the display's screen and cursor areas).
    virtual void AttachSurface(std::shared_ptr<Platform::Surface> surface);

    // The coverage span fill into the locked surface (FillScanLinesWithCoverage's surface path).
    void FillSpansWithCoverageOnSurface(const ScanSpan* spans, int spanCount, const ColorRgba& color,
                                        const uint8_t* coverage, int mapX, int mapY, int mapPitch);
    // The clipped part of a mirrored stretch: the part cut off on the right of the destination
    // comes off the left of the source. False when nothing is left.
    static bool StretchBltMirrorClip(const IntRect& sourceRect, const IntRect& clip, const IntRect& destRect,
                                     RealRect& sourceOut, IntRect& destOut);

    bool Is3DRenderTarget() const;
    // The renderer when this image is the 3D render target, else null.
    D3DInterface* RendererFor3D() const;
    static MemoryImage* AsMemoryImage(Image* image);
    bool GenerateSurface();
    Platform::Surface* GetSurface();
    bool HasSurface() const { return mSurface != nullptr; }
    void ReleaseSurface();
    void FreeMemoryCopies();
    const Platform::LockedSurface& GetLockedSurface() const { return mLocked; }
    int GetLockCount() const { return mLockCount; }
    DDInterface* GetDisplay() const { return mDisplay; }

    DDInterface* mDisplay;
    std::shared_ptr<Platform::Surface> mSurface;
    bool mAttached = false;
    bool mNoLock = false;
    bool mVideoMemory = false;
    bool mFirstPixelKey = false;
    bool mWantSurface = false;
    bool mDrawToMemory = false;
    int mLockCount = 0;
    Platform::LockedSurface mLocked;

private:
    // A surface-path drawing drew into the surface: the memory copies can go.
    bool mSurfaceDrawn = false;
    // Runs a memory-image drawing over the part of the surface it touches: that part is read
    // into a scratch image, drawn there and written back, so the surface stays the picture.
    template <typename Draw> void DrawRegionThroughMemory(const IntRect& region, Draw draw);
    // Converts one 0xAARRGGBB word to the locked surface's format.
    uint32_t PackForSurface(uint32_t argb) const;
    // After a surface-path drawing: frees the memory copies when the surface really holds
    // the picture now.
    void FinishSurfaceDrawing();
    // The drawing goes to the memory image's pixels, not the surface: the image draws to
    // memory, or its picture has alpha or transparency, or the display is in 3D.
    bool DrawsThroughMemory() const;
    // A horizontal or vertical line is drawn as a one-pixel-wide fill; false for any other line.
    bool FillAxisAlignedLine(double x1, double y1, double x2, double y2, const ColorRgba& color,
                             int drawMode);
};

} // namespace Kesto
