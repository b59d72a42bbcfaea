#pragma once
// The developer overlays of the draw step: a small black box in the bottom right corner of the
// screen with the frame rate or the mouse position, and above it the time left in a demo that
// plays back. Each overlay draws its text into a little image of its own, which the draw step
// then puts on the screen image before the frame is presented.
#include "engine/diag/DebugOverlayTexts.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Kesto {

class Font;
class Image;
class KestoAppBase;
class MemoryImage;

class AppDebugOverlays
{
public:
    // counter null: the machine's performance counter.
    explicit AppDebugOverlays(KestoAppBase* app, PerfCounterSource* counter = nullptr);
    ~AppDebugOverlays();
    AppDebugOverlays(const AppDebugOverlays&) = delete;
    AppDebugOverlays& operator=(const AppDebugOverlays&) = delete;

    // The overlay was switched on: the frame rate shows 0 at once.
    void RestartFrameRate() { mMeter.Restart(); }

    void DrawFpsOverlay();
    void DrawMouseOverlay(int x, int y);
    // remainingMs: the demo's time left; speed: its playback speed; now: the tick count.
    void DrawDemoTimeOverlay(int remainingMs, double speed, uint32_t now);

    // Puts the overlay image (and the demo-time image when demoPlaying) in the corner of the
    // screen image of the given size.
    void Paint(Image* screen, int screenWidth, int screenHeight, bool demoPlaying);

    MemoryImage* GetOverlayImage() const { return mOverlayImage.get(); }
    MemoryImage* GetDemoTimeImage() const { return mDemoImage.get(); }
    const FrameRateMeter& GetMeter() const { return mMeter; }

private:
    // Makes the font and the image when missing: an opaque 50 x (font height + 4) image.
    void Ensure(std::unique_ptr<Font>& font, std::unique_ptr<MemoryImage>& image);
    void Redraw(Font* font, MemoryImage* image, const std::u16string& text);

    KestoAppBase* mApp;
    FrameRateMeter mMeter;
    std::unique_ptr<Font> mFpsFont;
    std::unique_ptr<Font> mMouseFont;
    std::unique_ptr<Font> mDemoFont;
    std::unique_ptr<MemoryImage> mOverlayImage;
    std::unique_ptr<MemoryImage> mDemoImage;
    uint32_t mLastDemoRedraw = 0;
};

} // namespace Kesto
