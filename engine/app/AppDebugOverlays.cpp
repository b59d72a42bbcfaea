/*
 * Draws short white texts on black into small cached images and later copies those images to the
 * screen image. Each Draw method has Ensure create its font and image, then calls Redraw when the
 * text is due; Paint only copies what exists, so it shows nothing before that. The frame rate and
 * the mouse position share one image, so the one drawn last is shown.
 */
#include "engine/app/AppDebugOverlays.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/ColorRgba.h"
#include "engine/fonts/SysFont.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"

namespace Kesto {

AppDebugOverlays::AppDebugOverlays(KestoAppBase* app, PerfCounterSource* counter) : mApp(app), mMeter(counter)
{}

// Defined here because the header only forward-declares Font and MemoryImage, and unique_ptr needs
// the complete types to delete them.
AppDebugOverlays::~AppDebugOverlays() = default;

void AppDebugOverlays::Ensure(std::unique_ptr<Font>& font, std::unique_ptr<MemoryImage>& image)
{
    if (!font)
        font = std::make_unique<SysFont>(mApp, "Tahoma", 8, 0, false, false, false);
    if (!image) {
        image = std::make_unique<MemoryImage>(mApp);
        image->Create(50, font->GetHeight() + 4);
        image->ForceTransparencyFlags(false, false);
        image->SetVolatile(true);
    }
}

void AppDebugOverlays::Redraw(Font* font, MemoryImage* image, const std::u16string& text)
{
    Graphics g(image);
    g.SetFont(font);
    g.SetColor(ColorRgba(0, 0, 0, 255));
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetColor(ColorRgba(255, 255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
    image->MarkBitsChanged();
}

void AppDebugOverlays::DrawFpsOverlay()
{
    Ensure(mFpsFont, mOverlayImage);
    if (mMeter.OnDrawPass())
        Redraw(mFpsFont.get(), mOverlayImage.get(), mMeter.Text());
}

void AppDebugOverlays::DrawMouseOverlay(int x, int y)
{
    Ensure(mMouseFont, mOverlayImage);
    Redraw(mMouseFont.get(), mOverlayImage.get(), MouseOverlayText(x, y));
}

void AppDebugOverlays::DrawDemoTimeOverlay(int remainingMs, double speed, uint32_t now)
{
    Ensure(mDemoFont, mDemoImage);
    if (!DemoTimeDue(now, mLastDemoRedraw, speed))
        return;
    mLastDemoRedraw = now;
    Redraw(mDemoFont.get(), mDemoImage.get(), DemoTimeText(remainingMs));
}

void AppDebugOverlays::Paint(Image* screen, int screenWidth, int screenHeight, bool demoPlaying)
{
    if (screen == nullptr || !mOverlayImage)
        return;
    // With an 800 x 600 screen and 50 x 17 images, the overlay lands at (740, 573) and the demo
    // time at (740, 551), which leaves 5 pixels between them.
    Graphics g(screen);
    const int overlayHeight = mOverlayImage->GetHeight();
    g.DrawImage(mOverlayImage.get(), screenWidth - mOverlayImage->GetWidth() - 10,
                screenHeight - overlayHeight - 10);
    if (demoPlaying && mDemoImage) {
        g.DrawImage(mDemoImage.get(), screenWidth - mDemoImage->GetWidth() - 10,
                    screenHeight - overlayHeight - mDemoImage->GetHeight() - 15);
    }
}

} // namespace Kesto
