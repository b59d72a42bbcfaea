#pragma once
// What the application base asks of the display it presents to. The display back end
// implements it; tests use a fake that records presents.
#include "engine/core/Rect.h"

#include <cstdint>
#include <vector>

namespace Kesto {

class MemoryImage;
class NativeDisplay;

class AppDisplay
{
public:
    virtual ~AppDisplay() = default;

    // Presents the screen image (the whole screen when rect is null). False when the present
    // failed: the display is then treated as lost and recovered.
    virtual bool Redraw(const IntRect* rect) = 0;
    // Presents the whole screen image, told that only the changed areas can differ from what
    // the last present showed (a display may then look at those alone).
    virtual bool RedrawChanged(const std::vector<IntRect>& changed)
    {
        (void)changed;
        return Redraw(nullptr);
    }
    // The display's refresh rate in Hz, taken by the application after each initialisation.
    virtual int GetRefreshRate() const = 0;
    // One refresh period in ms (the windowed soft frame limit waits for it).
    virtual uint32_t GetFrameTime() const = 0;
    // Whether presenting waits for the vertical blank; when it does not, the main loop spaces
    // the presents by the refresh period itself.
    virtual bool PresentWaitsForRefresh() const { return true; }
    // Where the last present put the picture in the window (it follows a resized window);
    // false when the display does not say.
    virtual bool GetShownRect(IntRect* rect) const
    {
        (void)rect;
        return false;
    }

    // The 3D flag: images are drawn through the hardware renderer.
    virtual bool Is3D() const = 0;
    virtual void SetIs3D(bool on) = 0;
    // The 3D tester's verdicts: supported (no failure reason), recommended (no failure reason
    // and no warning). False when there is no tester.
    virtual bool Is3DSupported() const = 0;
    virtual bool Is3DRecommended() const = 0;
    // The renderer's render-target failure flag (drawing through 3D may have gone wrong).
    virtual bool RenderTargetFailed() const = 0;
    virtual void ClearRenderTargetFailure() = 0;

    // Full screen only: puts the desktop's display mode back before the program ends.
    virtual void RestoreDisplayMode() = 0;

    // The screen's pixel format that software drawing packs with; null while there is none.
    virtual const NativeDisplay* GetNativeDisplay() const { return nullptr; }

    // The renderer's texture services for memory images: forget an image's textures, and read
    // them back into width * height pixels (false when the image has none).
    virtual void ReleaseImage3DData(MemoryImage* image) { (void)image; }
    virtual bool ReadBackTexture(MemoryImage* image, uint32_t* pixels)
    {
        (void)image;
        (void)pixels;
        return false;
    }
};

} // namespace Kesto
