/*
 * Emulates the DirectDraw calls on surfaces in memory, with a test host layered on top. State
 * builds up in order: the DirectDraw object, the cooperative level, a display mode (exclusive
 * only), then the primary surface, whose format the later surfaces copy. The test host first
 * checks the result set for a step and otherwise passes the call on to the emulation; its Present
 * draws nothing and only keeps a record.
 */
#include "platform/display/DisplayHost.h"

namespace Kesto::Platform {

SurfacePixelFormat SoftDisplayHost::FormatForDepth(int bitsPerPixel)
{
    if (bitsPerPixel == 16) {
        return SurfacePixelFormat::Rgb565();
    }
    if (bitsPerPixel == 32) {
        return SurfacePixelFormat::Xrgb8888();
    }
    // Other depths are not refused here but in CreateSurface, when a primary is asked for.
    return SurfacePixelFormat{bitsPerPixel, 0xFF0000, 0x00FF00, 0x0000FF};
}

DDResult SoftDisplayHost::CreateDirectDraw()
{
    mHaveDirectDraw = true;
    return kDD_OK;
}

// The host lets go of the back buffer, but the exclusive state, the mode's depth and the primary's
// format outlive the release.
void SoftDisplayHost::ReleaseDirectDraw()
{
    mHaveDirectDraw = false;
    mBackBuffer.reset();
    mAttached.reset();
}

DDResult SoftDisplayHost::SetCooperativeLevel(WindowHandle window, bool exclusiveFullScreen)
{
    if (!mHaveDirectDraw) {
        return kDDERR_NOTINITIALIZED;
    }
    // Asking again for the current state does nothing, even with another window. The flag is set
    // before the hook runs, so IsFullScreen already gives the new state inside it.
    if (mExclusive != exclusiveFullScreen) {
        mExclusive = exclusiveFullScreen;
        ApplyFullScreen(window, exclusiveFullScreen);
    }
    return kDD_OK;
}

DDResult SoftDisplayHost::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    if (!mExclusive) {
        return kDDERR_NOEXCLUSIVEMODE;
    }
    // Width and height are checked but not kept: after 640x480 at 16 bits on a 1920x1080 desktop,
    // the primary is 1920x1080 at 16 bits.
    if (width < 1 || height < 1 || (bitsPerPixel != 16 && bitsPerPixel != 32)) {
        return kDDERR_INVALIDMODE;
    }
    // The monitor keeps the desktop mode; only the surfaces take the depth.
    mModeDepth = bitsPerPixel;
    return kDD_OK;
}

void SoftDisplayHost::RestoreDisplayMode()
{
    // 0 stands for no mode set, so the next primary takes the desktop's depth even while
    // exclusive.
    mModeDepth = 0;
}

DDResult SoftDisplayHost::CreateSurface(const SurfaceRequest& request, std::shared_ptr<Surface>* surface)
{
    if (surface == nullptr) {
        return kDDERR_INVALIDPARAMS;
    }
    // Cleared before the other checks, so the caller holds no stale surface after a failure.
    surface->reset();
    if (!mHaveDirectDraw) {
        return kDDERR_NOTINITIALIZED;
    }
    SurfacePixelFormat format = mPrimaryFormat;
    int width = request.width;
    int height = request.height;
    if ((request.caps & kCapsPrimarySurface) != 0) {
        DisplayMode desktop;
        if (!GetDesktopMode(&desktop)) {
            return kDDERR_GENERIC;
        }
        // The mode's depth counts only while exclusive; one left over from full screen is ignored
        // in a window.
        format = FormatFor(mExclusive && mModeDepth != 0 ? mModeDepth : desktop.bitsPerPixel);
        if (format.bitCount != 16 && format.bitCount != 32) {
            return kDDERR_INVALIDPIXELFORMAT;
        }
        // The primary is as large as the screen it stands for.
        width = desktop.width;
        height = desktop.height;
        // Remembered for the surfaces made after it; they keep their requested size and take only
        // the format.
        mPrimaryFormat = format;
    } else if (format.bitCount == 0) {
        // A bit count of 0 means no primary has set the format yet, so the primary has to be made
        // first.
        return kDDERR_NOTINITIALIZED;
    }
    auto made = std::make_shared<Surface>(width, height, format, request.caps);
    if (!made->IsValid()) {
        return kDDERR_INVALIDPARAMS;
    }
    // Any count above 0 gives a single back buffer, of the primary's size and format.
    if ((request.caps & kCapsPrimarySurface) != 0 && request.backBufferCount > 0) {
        auto back = std::make_shared<Surface>(width, height, format, kCapsBackBuffer);
        mBackBuffer = back;
        // The primary keeps its back buffer alive through the host's attachment list.
        mAttached = back;
    }
    *surface = std::move(made);
    return kDD_OK;
}

// The primary is only tested for null; the answer is the host's one back buffer, whichever primary
// is passed.
DDResult SoftDisplayHost::GetAttachedSurface(const std::shared_ptr<Surface>& primary,
                                             std::shared_ptr<Surface>* backBuffer)
{
    if (backBuffer == nullptr || !primary) {
        return kDDERR_INVALIDPARAMS;
    }
    *backBuffer = mBackBuffer.lock();
    return *backBuffer ? kDD_OK : MakeDDResult(255); // DDERR_NOTFOUND
}

// No clipper object is made; the call only reports whether DirectDraw has been created.
DDResult SoftDisplayHost::CreateClipper(WindowHandle window)
{
    (void)window;
    return mHaveDirectDraw ? kDD_OK : kDDERR_NOTINITIALIZED;
}

// ---- FakeDisplayHost ---------------------------------------------------------------------

DDResult FakeDisplayHost::CreateDirectDraw()
{
    if (Failed(directDrawResult)) {
        return directDrawResult;
    }
    ++liveDirectDraw;
    // Restarts the count, so failSurfaceCall is relative to the latest successful creation.
    surfaceCalls = 0;
    return SoftDisplayHost::CreateDirectDraw();
}

void FakeDisplayHost::ReleaseDirectDraw()
{
    // Tested before the base class clears the flag; a release with nothing held leaves the count
    // alone.
    if (mHaveDirectDraw) {
        --liveDirectDraw;
    }
    SoftDisplayHost::ReleaseDirectDraw();
}

bool FakeDisplayHost::GetDesktopMode(DisplayMode* mode)
{
    if (!desktopReadable) {
        return false;
    }
    *mode = desktop;
    return true;
}

bool FakeDisplayHost::GetMonitorFrequency(int* hertz)
{
    if (!frequencyReadable) {
        return false;
    }
    *hertz = frequency;
    return true;
}

DDResult FakeDisplayHost::SetCooperativeLevel(WindowHandle window, bool exclusiveFullScreen)
{
    // Only entering full screen can be made to fail; going back to a window ignores
    // exclusiveResult.
    if (exclusiveFullScreen && Failed(exclusiveResult)) {
        return exclusiveResult;
    }
    return SoftDisplayHost::SetCooperativeLevel(window, exclusiveFullScreen);
}

DDResult FakeDisplayHost::SetDisplayMode(int width, int height, int bitsPerPixel)
{
    if (Failed(displayModeResult)) {
        return displayModeResult;
    }
    // Noted before the base class checks it, so modes it refuses are listed too, unlike those
    // stopped by displayModeResult.
    modesSet.push_back({width, height, bitsPerPixel, 0});
    return SoftDisplayHost::SetDisplayMode(width, height, bitsPerPixel);
}

DDResult FakeDisplayHost::CreateSurface(const SurfaceRequest& request, std::shared_ptr<Surface>* surface)
{
    surfaceRequests.push_back(request);
    // Compares the count from before this call: with failSurfaceCall at 1 the first call passes,
    // the second fails and the third passes again. The default of -1 never matches.
    if (surfaceCalls++ == failSurfaceCall) {
        if (surface) {
            surface->reset();
        }
        return surfaceResult;
    }
    return SoftDisplayHost::CreateSurface(request, surface);
}

DDResult FakeDisplayHost::GetAttachedSurface(const std::shared_ptr<Surface>& primary,
                                             std::shared_ptr<Surface>* backBuffer)
{
    if (Failed(attachResult)) {
        return attachResult;
    }
    return SoftDisplayHost::GetAttachedSurface(primary, backBuffer);
}

DDResult FakeDisplayHost::CreateClipper(WindowHandle window)
{
    if (Failed(clipperResult)) {
        return clipperResult;
    }
    return SoftDisplayHost::CreateClipper(window);
}

DDResult FakeDisplayHost::Present(WindowHandle window, const Surface& frame, const SurfaceRect& source,
                                  const SurfaceRect& dest, const CursorLayer* cursor,
                                  const std::vector<SurfaceRect>* changed)
{
    (void)window;
    PresentRecord record;
    record.source = source;
    record.dest = dest;
    // A cursor layer without pixels is recorded as no cursor.
    record.hasCursor = cursor != nullptr && cursor->pixels != nullptr;
    if (record.hasCursor) {
        record.cursor = *cursor;
    }
    record.firstPixel = frame.GetPixel(source.left, source.top);
    // Tells a null list (anything may have changed) from an empty one (nothing did), which would
    // look the same in the record's own list.
    record.changedTold = changed != nullptr;
    if (changed != nullptr) {
        record.changed = *changed;
    }
    // Recorded even when presentResult is a failure, so tests can count failed attempts as well.
    presents.push_back(record);
    return presentResult;
}

} // namespace Kesto::Platform
