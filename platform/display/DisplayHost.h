#pragma once
// The display services the display back end stands on, shaped like the DirectDraw calls it
// makes: the desktop mode, the monitor's refresh rate, the cooperative level and full-screen
// state, surface and clipper creation, and presenting a frame. Surfaces live in memory; the
// monitor is never re-moded: full screen is the desktop mode with the picture scaled into it.
#include "platform/display/Presenter.h"
#include "platform/display/Surface.h"

#include <memory>
#include <string>
#include <vector>

namespace Kesto::Platform {

struct DisplayMode
{
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

struct SurfaceRequest
{
    int width = 0;
    int height = 0;
    uint32_t caps = 0;
    // Primary surfaces of a full-screen flip chain get one attached back buffer.
    int backBufferCount = 0;
};

class DisplayHost
{
public:
    virtual ~DisplayHost() = default;

    // The DirectDraw object; a failure means no display at all.
    virtual DDResult CreateDirectDraw() = 0;
    virtual void ReleaseDirectDraw() = 0;
    virtual bool GetDesktopMode(DisplayMode* mode) = 0;
    // False when the rate cannot be read.
    virtual bool GetMonitorFrequency(int* hertz) = 0;
    virtual DDResult SetCooperativeLevel(WindowHandle window, bool exclusiveFullScreen) = 0;
    // The mode full-screen surfaces are made in (16 or 32 bits).
    virtual DDResult SetDisplayMode(int width, int height, int bitsPerPixel) = 0;
    virtual void RestoreDisplayMode() = 0;
    // Surfaces without kCapsPrimarySurface take the primary's format; the primary takes the
    // desktop's (windowed) or the display mode's (full screen).
    virtual DDResult CreateSurface(const SurfaceRequest& request, std::shared_ptr<Surface>* surface) = 0;
    virtual DDResult GetAttachedSurface(const std::shared_ptr<Surface>& primary,
                                        std::shared_ptr<Surface>* backBuffer) = 0;
    virtual DDResult CreateClipper(WindowHandle window) = 0;
    virtual bool IsFullScreen() const = 0;
    // Shows the source part of frame in dest (window pixels) with the cursor as the last layer.
    // `changed`, when given, holds every part of the frame that can differ from the frame
    // presented last (null: any part can).
    virtual DDResult Present(WindowHandle window, const Surface& frame, const SurfaceRect& source,
                             const SurfaceRect& dest, const CursorLayer* cursor,
                             const std::vector<SurfaceRect>* changed = nullptr) = 0;
    // Whether a present waits for the display's vertical blank, which paces the main loop.
    virtual bool PresentWaitsForRefresh() const { return true; }
    // The size of the window's client area now (the player may have resized it); false when
    // it cannot be told.
    virtual bool GetWindowSize(WindowHandle window, int* width, int* height) const
    {
        (void)window;
        (void)width;
        (void)height;
        return false;
    }
};

// The DirectDraw calls emulated in memory; the desktop, the refresh rate and presenting are
// left to the concrete hosts.
class SoftDisplayHost : public DisplayHost
{
public:
    DDResult CreateDirectDraw() override;
    void ReleaseDirectDraw() override;
    DDResult SetCooperativeLevel(WindowHandle window, bool exclusiveFullScreen) override;
    DDResult SetDisplayMode(int width, int height, int bitsPerPixel) override;
    void RestoreDisplayMode() override;
    DDResult CreateSurface(const SurfaceRequest& request, std::shared_ptr<Surface>* surface) override;
    DDResult GetAttachedSurface(const std::shared_ptr<Surface>& primary,
                                std::shared_ptr<Surface>* backBuffer) override;
    DDResult CreateClipper(WindowHandle window) override;
    bool IsFullScreen() const override { return mExclusive; }

    // The format a depth maps to: 16 bits 5-6-5, 24 and 32 bits 8-8-8 in 32-bit words (a 24-bit
    // desktop keeps its depth, which the display refuses), anything else as it is.
    static SurfacePixelFormat FormatForDepth(int bitsPerPixel);

protected:
    // The format surfaces of a depth are made in.
    virtual SurfacePixelFormat FormatFor(int bitsPerPixel) const { return FormatForDepth(bitsPerPixel); }
    // Called when the exclusive state changes.
    virtual void ApplyFullScreen(WindowHandle window, bool fullScreen)
    {
        (void)window;
        (void)fullScreen;
    }

    bool mHaveDirectDraw = false;
    bool mExclusive = false;
    int mModeDepth = 0;
    SurfacePixelFormat mPrimaryFormat;
    std::weak_ptr<Surface> mBackBuffer;
    std::shared_ptr<Surface> mAttached;
};

// For tests: a desktop and refresh rate as told, each DirectDraw step failing on demand, and a
// record of every present.
class FakeDisplayHost final : public SoftDisplayHost
{
public:
    DDResult CreateDirectDraw() override;
    void ReleaseDirectDraw() override;
    bool GetDesktopMode(DisplayMode* mode) override;
    bool GetMonitorFrequency(int* hertz) override;
    DDResult SetCooperativeLevel(WindowHandle window, bool exclusiveFullScreen) override;
    DDResult SetDisplayMode(int width, int height, int bitsPerPixel) override;
    DDResult CreateSurface(const SurfaceRequest& request, std::shared_ptr<Surface>* surface) override;
    DDResult GetAttachedSurface(const std::shared_ptr<Surface>& primary,
                                std::shared_ptr<Surface>* backBuffer) override;
    DDResult CreateClipper(WindowHandle window) override;
    DDResult Present(WindowHandle window, const Surface& frame, const SurfaceRect& source,
                     const SurfaceRect& dest, const CursorLayer* cursor,
                     const std::vector<SurfaceRect>* changed = nullptr) override;
    bool GetWindowSize(WindowHandle, int* width, int* height) const override
    {
        *width = windowWidth;
        *height = windowHeight;
        return windowWidth > 0 && windowHeight > 0;
    }

    // The window's size as the player left it (0: not told).
    int windowWidth = 0;
    int windowHeight = 0;

    struct PresentRecord
    {
        SurfaceRect source;
        SurfaceRect dest;
        bool hasCursor = false;
        CursorLayer cursor;
        // The frame's pixel at the source rectangle's top-left.
        uint32_t firstPixel = 0;
        // Whether the caller told what changed, and what.
        bool changedTold = false;
        std::vector<SurfaceRect> changed;
    };

    DisplayMode desktop{1920, 1080, 32, 60};
    bool desktopReadable = true;
    bool frequencyReadable = true;
    int frequency = 60;

    DDResult directDrawResult = kDD_OK;
    DDResult exclusiveResult = kDD_OK;
    DDResult displayModeResult = kDD_OK;
    DDResult attachResult = kDD_OK;
    DDResult clipperResult = kDD_OK;
    DDResult presentResult = kDD_OK;
    // The CreateSurface call (counted from 0 since the last reset) that fails, or -1.
    int failSurfaceCall = -1;
    DDResult surfaceResult = kDDERR_OUTOFMEMORY;

    int surfaceCalls = 0;
    int liveDirectDraw = 0;
    std::vector<SurfaceRequest> surfaceRequests;
    std::vector<PresentRecord> presents;
    std::vector<DisplayMode> modesSet;
    // 16-bit surfaces are 5-6-5 unless told otherwise.
    SurfacePixelFormat sixteenBitFormat = SurfacePixelFormat::Rgb565();

protected:
    SurfacePixelFormat FormatFor(int bitsPerPixel) const override
    {
        return bitsPerPixel == 16 ? sixteenBitFormat : FormatForDepth(bitsPerPixel);
    }
};

// The real host on SDL: the desktop mode of the window's display, desktop full screen, and a
// Presenter per window.
class SdlDisplayHost final : public SoftDisplayHost
{
public:
    explicit SdlDisplayHost(bool softwareRenderer = false) : mSoftware(softwareRenderer) {}
    ~SdlDisplayHost() override;

    bool GetDesktopMode(DisplayMode* mode) override;
    bool GetMonitorFrequency(int* hertz) override;
    void ReleaseDirectDraw() override;
    DDResult Present(WindowHandle window, const Surface& frame, const SurfaceRect& source,
                     const SurfaceRect& dest, const CursorLayer* cursor,
                     const std::vector<SurfaceRect>* changed = nullptr) override;
    bool PresentWaitsForRefresh() const override { return mPresenter && mPresenter->WaitsForRefresh(); }
    bool GetWindowSize(WindowHandle window, int* width, int* height) const override;
    // Also makes the window's presenter.
    DDResult CreateClipper(WindowHandle window) override;

protected:
    void ApplyFullScreen(WindowHandle window, bool fullScreen) override;

private:
    // The presenter of this window, made when there is none for it; false when it cannot be made.
    bool EnsurePresenter(WindowHandle window);

    bool mSoftware;
    WindowHandle mWindow = nullptr;
    std::unique_ptr<Presenter> mPresenter;
};

// A plain window for tools and tests that present without the application's main window
// (hidden unless asked otherwise). Null when video is not available.
class ScratchWindow
{
public:
    static std::unique_ptr<ScratchWindow> Create(int width, int height, bool shown = false);
    ~ScratchWindow();
    ScratchWindow(const ScratchWindow&) = delete;
    ScratchWindow& operator=(const ScratchWindow&) = delete;
    WindowHandle GetHandle() const { return mWindow; }

private:
    ScratchWindow() = default;
    WindowHandle mWindow = nullptr;
    bool mStartedVideo = false;
};

} // namespace Kesto::Platform
