/*
 * Owns the display surfaces and brings finished frames to the window through a display host. Init
 * copies the application's settings, may run the 3D test, sets up windowed or full-screen
 * surfaces, wraps them in images and starts 3D last; Cleanup undoes this in reverse dependency
 * order. Drawing goes to a screen image over the draw surface or a second surface, and Present
 * passes the frame, its placement and the cursor to the host. With 3D on, the device's target is
 * first copied into the draw surface. Nearly all shared state is guarded by mLock, while cursor
 * positions travel through atomics. Present refuses to work until Init has succeeded.
 */
#include "engine/display/DDInterface.h"

#include "engine/app/KestoAppBase.h"
#include "engine/display/DDImage.h"
#include "engine/display/DirectXErrors.h"
#include "platform/DebugOutput.h"
#include "platform/display/SdlRenderDevice.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace Kesto {

namespace {

// Process-wide rather than per display: CreateSurface rewrites it whenever it can check a surface
// against a primary, so the last such call decides the value.
std::atomic<bool> gPrimaryChannelOrder{false};

// Each format must take the width, the height and then the two aspect terms, in that order. Text
// beyond 95 characters is cut off by the buffer size.
void DebugLine(const char* format, int width, int height, const Ratio& aspect)
{
    char line[96];
    std::snprintf(line, sizeof line, format, unsigned(width), unsigned(height), aspect.mNumerator,
                  aspect.mDenominator);
    Platform::OutputDebugText(line);
}

} // namespace

bool PrimaryChannelOrder()
{
    // Relaxed order is enough because the flag stands alone: no other data is published through
    // it.
    return gPrimaryChannelOrder.load(std::memory_order_relaxed);
}

void SetPrimaryChannelOrder(bool ordered)
{
    gPrimaryChannelOrder.store(ordered, std::memory_order_relaxed);
}

// A null host makes the object create and own an SDL one. A host passed in is only borrowed and
// must outlive this object, since the destructor still calls it through Cleanup.
DDInterface::DDInterface(KestoAppBase* app, Platform::DisplayHost* host) : mApp(app), mHost(host), mD3D(app)
{
    if (mHost == nullptr) {
        mOwnedHost = std::make_unique<Platform::SdlDisplayHost>();
        mHost = mOwnedHost.get();
    }
}

DDInterface::~DDInterface()
{
    Cleanup();
}

void DDInterface::SetRenderDevice(std::unique_ptr<Platform::RenderDevice> device)
{
    std::lock_guard<CritSection> guard(mLock);
    // mD3D was handed the raw device pointer in Init, so it has to let go before the assignment
    // below destroys the old device. The new device reaches mD3D only with the next Init.
    mD3D.Cleanup();
    mRenderDevice = std::move(device);
}

void DDInterface::ReleaseImage3DData(MemoryImage* image)
{
    std::lock_guard<CritSection> guard(mLock);
    mD3D.ReleaseImage3DData(image);
}

bool DDInterface::ReadBackTexture(MemoryImage* image, uint32_t* pixels)
{
    std::lock_guard<CritSection> guard(mLock);
    return mD3D.ReadBackTexture(image, pixels);
}

// Returns true only when this call ran the test. The tester is kept afterwards, so later Init
// calls skip the test and mIs3D keeps its value; 3D switched off by a failed Present therefore
// stays off through a new Init.
bool DDInterface::Run3DTest()
{
    if (mTester || (!mRequest.test3D && !mRequest.auto3D)) {
        return false;
    }
    D3DTester::DeviceFactory factory = mTestDeviceFactory;
    // Without a factory set from outside, the test runs on SDL software devices. The result code
    // is written only on failure and only if the caller gave a place for it.
    if (!factory) {
        factory = [](int width, int height,
                     Platform::DDResult* result) -> std::unique_ptr<Platform::RenderDevice> {
            auto device = Platform::SdlRenderDevice::CreateSoftware(width, height);
            if (!device && result != nullptr) {
                *result = Platform::kDDERR_GENERIC;
            }
            return device;
        };
    }
    D3DTestMachine machine = mTestMachine;
    Platform::DisplayMode desktop;
    // A desktop width already set in mTestMachine wins; the host is asked only when there is none.
    // If the host cannot answer either, the machine description goes in as it is.
    if (machine.desktopWidth <= 0 && mHost->GetDesktopMode(&desktop)) {
        machine.desktopWidth = desktop.width;
        machine.desktopHeight = desktop.height;
        machine.desktopBitsPerPixel = desktop.bitsPerPixel;
    }
    mTester = mTesterFactory ? mTesterFactory() : std::make_unique<D3DTester>();
    mTester->SetVidMemoryConstraints(6, 14);
    mTester->RunTest(machine, factory);
    const bool failed = !mTester->mFailureReason.empty();
    const bool warned = !mTester->mWarning.empty();
    // Automatic 3D needs a run with neither failure nor warning. A failure always ends with 3D
    // off, but a warning does so only when the results are new: with old results and a warning
    // neither branch runs, and mIs3D keeps the value it had before.
    if (mRequest.auto3D && !failed && !warned) {
        mIs3D = true;
    }
    if (failed || (mTester->mNewResultsNotice && warned)) {
        mIs3D = false;
    }
    return true;
}

// Returns true on failure, so callers read it as "if this went wrong". A success leaves the
// previous mErrorText in place, so the text is meaningful only after a failure has been reported.
bool DDInterface::CheckResult(Platform::DDResult result, const char* what)
{
    if (!Platform::Failed(result)) {
        return false;
    }
    mErrorText = std::string(what) + ": " + DirectXErrorName(result);
    return true;
}

bool DDInterface::IsAspectDifferent(const Ratio& a, const Ratio& b)
{
    // The divisions below need both denominators to be non-zero, so ratios with a zero denominator
    // are compared term by term instead.
    if (a.mDenominator == 0 || b.mDenominator == 0) {
        return a.mNumerator != b.mNumerator || a.mDenominator != b.mDenominator;
    }
    return b.mDenominator * a.mNumerator / a.mDenominator < b.mNumerator ||
           a.mNumerator < b.mNumerator * a.mDenominator / b.mDenominator;
}

std::string DDInterface::DisplayResultName(int code)
{
    switch (code) {
    case RESULT_OK:
        return "RESULT_OK";
    case RESULT_FAIL:
        return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL:
        return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL:
        return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL:
        return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL:
        return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH:
        return "RESULT_INVALID_COLORDEPTH";
    default:
        return "RESULT_UNKNOWN";
    }
}

// Every early return leaves mInitialised false, so Present refuses to run, while whatever was
// created up to then stays until the next Cleanup or Init. The order matters: the 3D test settles
// mIs3D, which the surface setup reads, and the primary's format has to be known before the other
// surfaces are checked.
int DDInterface::Init(Platform::WindowHandle window, bool windowed)
{
    // Cleanup, CreateSurface and RebuildScreenImage take the same lock again while it is held
    // here, so mLock has to be re-entrant.
    std::lock_guard<CritSection> guard(mLock);
    mInitialised = false;
    Cleanup();

    // Without an application the values already stored in mRequest are used.
    if (mApp != nullptr) {
        mRequest.width = mApp->mWidth;
        mRequest.height = mApp->mHeight;
        mRequest.colorDepth = mApp->mColorDepth;
        mRequest.waitForVSync = mApp->mWaitForVSync;
        mRequest.vsyncWaitSuppressed = mApp->mVSyncWaitSuppressed;
        mRequest.test3D = mApp->mTest3D;
        mRequest.auto3D = mApp->mAuto3D;
    }

    // Stands for DirectDrawCreateEx and the query for the older interface.
    if (CheckResult(mHost->CreateDirectDraw(), "DirectDrawCreateEx")) {
        return RESULT_DD_CREATE_FAIL;
    }
    mHaveDirectDraw = true;
    // The test call comes first in the condition because it creates mTester; when it returns true
    // the pointer is set.
    if (Run3DTest() && mTester->mNewResultsNotice && mApp != nullptr) {
        mApp->OnDisplayTestNotice();
    }

    Platform::DisplayMode desktop;
    if (!mHost->GetDesktopMode(&desktop)) {
        // With no desktop mode available the desktop counts as having the requested size, so both
        // aspects are equal and full screen does no aspect fitting.
        desktop = {mRequest.width, mRequest.height, mRequest.colorDepth, 60};
    }
    mWindow = window;
    mDrawWidth = mRequest.width;
    mDrawHeight = mRequest.height;
    mDrawAspect = Ratio(mDrawWidth, mDrawHeight);
    mDesktopWidth = desktop.width;
    mDesktopHeight = desktop.height;
    mDesktopAspect = Ratio(desktop.width, desktop.height);
    // The display starts out equal to the drawing size; InitFullScreen replaces it with the
    // desktop size when it fits the aspect.
    mDisplayWidth = mDrawWidth;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = mDrawAspect;
    mPresentationRect = IntRect(0, 0, mDrawWidth, mDrawHeight);
    mWindowed = windowed;
    mAspectFitted = false;

    DebugLine("Application requests %4lu x %4lu [%2d:%2d]\n", mDrawWidth, mDrawHeight, mDrawAspect);

    const int setup = windowed ? InitWindowed() : InitFullScreen();
    if (setup != RESULT_OK) {
        return setup;
    }
    // The monitor stays in the desktop mode whatever the display mode asked: full screen shows
    // the picture scaled into the whole screen, and a window into its client area.
    mPresentationRect = PresentationRectNow();
    DebugLine("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", mDrawWidth, mDrawHeight, mDrawAspect);

    int rate = 0;
    bool unusable = false;
    // The rate is held within 60 to 100: 50 becomes 60 and 144 becomes 100, and both mark vertical
    // sync as unusable. A rate inside the range does not clear a mark left by an earlier Init.
    if (!mHost->GetMonitorFrequency(&rate) || rate < 60) {
        unusable = true;
        rate = 60;
    }
    if (rate > 100) {
        unusable = true;
        rate = 100;
    }
    if (unusable) {
        mRequest.vsyncUnusable = true;
        if (mApp != nullptr) {
            mApp->mVSyncUnusable = true;
        }
    }
    mRefreshRate = rate;
    // Whole milliseconds, rounded down: 60 gives 16, 75 gives 13 and 100 gives 10. The lower limit
    // on the rate also rules out a division by zero.
    mFrameTime = 1000 / rate;

    const Platform::SurfaceRequest area{mCursorAreaWidth, mCursorAreaHeight,
                                        Platform::kCapsOffscreenPlain | Platform::kCapsSystemMemory, 0};
    if (CheckResult(CreateSurface(area, &mOldCursorArea), "CreateSurface OldCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(CreateSurface(area, &mNewCursorArea), "CreateSurface NewCursorArea")) {
        return RESULT_SURFACE_FAIL;
    }
    mOldAreaImage = std::make_unique<DDImage>(this);
    mOldAreaImage->AttachSurface(mOldCursorArea);
    mOldAreaImage->ForceTransparencyFlags(false, false);
    mNewAreaImage = std::make_unique<DDImage>(this);
    mNewAreaImage->AttachSurface(mNewCursorArea);
    mNewAreaImage->ForceTransparencyFlags(false, false);

    if (mPrimary) {
        const Platform::SurfacePixelFormat& format = mPrimary->GetFormat();
        if (format.bitCount != 16 && format.bitCount != 32) {
            return RESULT_INVALID_COLORDEPTH;
        }
        SetPixelFormat(format.bitCount, format.redMask, format.greenMask, format.blueMask);
    }

    // Needs the draw surface made by the setup above. The stored choice is passed back in, and it
    // may come back cleared if the second surface cannot be created.
    RebuildScreenImage(mSeparateSurface);

    if (mIs3D) {
        // Cleanup does not drop the render device, so one set through SetRenderDevice or made by
        // an earlier Init is used again; a software device of the drawing size is made only when
        // there is none.
        if (!mRenderDevice) {
            mRenderDevice = Platform::SdlRenderDevice::CreateSoftware(mDrawWidth, mDrawHeight);
        }
        if (!mRenderDevice || !mD3D.Init(mRenderDevice.get(), &mLock)) {
            mErrorText = "3D init error: " +
                         (mRenderDevice ? mD3D.GetRuntimeError() : std::string("no render device"));
            return RESULT_3D_FAIL;
        }
    }
    // Set last, once everything Present relies on exists.
    mInitialised = true;
    return RESULT_OK;
}

int DDInterface::InitWindowed()
{
    DebugLine("Hack aspect is                   [%2d:%2d]\n", 0, 0, Ratio(4, 3));
    DebugLine("Window is            %4lu x %4lu [%2d:%2d]\n", mDisplayWidth, mDisplayHeight, mDisplayAspect);
    // The result is not checked here, unlike in full screen, where a refused exclusive level ends
    // the setup.
    mHost->SetCooperativeLevel(mWindow, false);

    Platform::DDResult result = CreateSurface(
        {0, 0, Platform::kCapsPrimarySurface | (mIs3D ? Platform::kCaps3DDevice : 0u), 0}, &mPrimary);
    // CreateSurface reports this code itself when the primary is neither 16 nor 32 bits deep. It
    // is split off so that the caller gets the colour depth result; CheckResult is called here
    // only to record the error text.
    if (result == Platform::kDDERR_INVALIDPIXELFORMAT) {
        CheckResult(result, "CreateSurface Windowed Primary");
        return RESULT_INVALID_COLORDEPTH;
    }
    if (CheckResult(result, "CreateSurface Windowed Primary")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(CreateSurface({mDrawWidth, mDrawHeight,
                                   Platform::kCapsOffscreenPlain | Platform::kCapsSystemMemory, 0},
                                  &mDrawSurface),
                    "CreateSurface Windowed DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(mHost->CreateClipper(mWindow), "CreateClipper Windowed")) {
        return RESULT_FAIL;
    }
    return RESULT_OK;
}

int DDInterface::InitFullScreen()
{
    DebugLine("Desktop is           %4lu x %4lu [%2d:%2d]\n", mDesktopWidth, mDesktopHeight, mDesktopAspect);
    // Aspect fitting of the display mode belongs to the 3D path; without 3D the display mode
    // is the application's size. Where the picture is shown does not depend on it: the host
    // keeps the desktop mode, and Init places the picture scaled into it.
    if (mIs3D && IsAspectDifferent(mDrawAspect, mDesktopAspect)) {
        // For a 4:3 picture on a 16:9 desktop the test gives 9 * 4 / 3 = 12, which is below 16, so
        // the display takes the desktop size. The flag also makes Present ignore partial
        // rectangles and show the whole picture.
        mAspectFitted = true;
        mDisplayWidth = mDesktopWidth;
        mDisplayHeight = mDesktopHeight;
        mDisplayAspect = mDesktopAspect;
    }
    DebugLine("Display is           %4lu x %4lu [%2d:%2d]\n", mDisplayWidth, mDisplayHeight, mDisplayAspect);

    // Exclusive access comes before the mode change, and both come before the primary is created.
    if (CheckResult(mHost->SetCooperativeLevel(mWindow, true), "SetCooperativeLevel FullScreen")) {
        return RESULT_EXCLUSIVE_FAIL;
    }
    if (CheckResult(mHost->SetDisplayMode(mDisplayWidth, mDisplayHeight, mRequest.colorDepth),
                    "SetDisplayMode FullScreen")) {
        return RESULT_DISPCHANGE_FAIL;
    }
    const uint32_t primaryCaps = Platform::kCapsPrimarySurface | Platform::kCapsFlip |
                                 Platform::kCapsComplex | (mIs3D ? Platform::kCaps3DDevice : 0u);
    if (CheckResult(CreateSurface({0, 0, primaryCaps, 1}, &mPrimary), "CreateSurface FullScreen Primary")) {
        return RESULT_SURFACE_FAIL;
    }
    // The surface attached to the primary becomes mSecondSurface, so RebuildScreenImage finds one
    // in place and creates none in full screen.
    if (CheckResult(mHost->GetAttachedSurface(mPrimary, &mSecondSurface), "GetAttachedSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    if (mAspectFitted) {
        ClearSurface(mPrimary.get());
        ClearSurface(mSecondSurface.get());
    }
    if (CheckResult(CreateSurface({mDrawWidth, mDrawHeight,
                                   Platform::kCapsOffscreenPlain | Platform::kCapsSystemMemory, 0},
                                  &mDrawSurface),
                    "CreateSurface FullScreen DrawSurface")) {
        return RESULT_SURFACE_FAIL;
    }
    if (CheckResult(mHost->CreateClipper(mWindow), "CreateClipper FullScreen")) {
        return RESULT_FAIL;
    }
    return RESULT_OK;
}

// Can be called repeatedly and after a failed Init: the resets do nothing on empty pointers, and
// mHaveDirectDraw keeps the host from being released twice. 3D goes first, then the images before
// the surfaces they are attached to, and the host last. The render device and the tester survive.
void DDInterface::Cleanup()
{
    std::lock_guard<CritSection> guard(mLock);
    mInitialised = false;
    mD3D.Cleanup();
    mOldAreaImage.reset();
    mNewAreaImage.reset();
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    mScreenImage.reset();
    mDrawSurface.reset();
    mSecondSurface.reset();
    mPrimary.reset();
    if (mHaveDirectDraw) {
        mHost->SetCooperativeLevel(mWindow, false);
        mHost->ReleaseDirectDraw();
        mHaveDirectDraw = false;
    }
}

void DDInterface::RestoreDisplayMode()
{
    std::lock_guard<CritSection> guard(mLock);
    mHost->RestoreDisplayMode();
}

// Creates the surface through the host and then checks the primary's depth, not the new surface's
// own. While no primary exists yet, a surface is handed out unchecked.
Platform::DDResult DDInterface::CreateSurface(const Platform::SurfaceRequest& request,
                                              std::shared_ptr<Platform::Surface>* surface)
{
    std::lock_guard<CritSection> guard(mLock);
    const Platform::DDResult result = mHost->CreateSurface(request, surface);
    if (Platform::Failed(result)) {
        return result;
    }
    // When the primary itself is being created mPrimary may not be set yet, so the new surface is
    // examined directly.
    const Platform::Surface* primary =
        (request.caps & Platform::kCapsPrimarySurface) != 0 ? surface->get() : mPrimary.get();
    if (primary == nullptr) {
        return result;
    }
    const Platform::SurfacePixelFormat& format = primary->GetFormat();
    // For example, 16-bit masks 0x001F, 0x07E0 and 0xF800 for blue, green and red give true; with
    // red and blue exchanged the result is false.
    SetPrimaryChannelOrder(format.blueMask < format.greenMask && format.greenMask < format.redMask);
    if (format.bitCount != 16 && format.bitCount != 32) {
        // The caller's pointer is emptied, so a failed call does not leave a surface of an
        // unsupported format behind.
        surface->reset();
        return Platform::kDDERR_INVALIDPIXELFORMAT;
    }
    return result;
}

// Fills the surface with zero bytes. A null surface or a refused lock is passed over silently and
// the contents stay as they were.
void DDInterface::ClearSurface(Platform::Surface* surface)
{
    if (surface == nullptr) {
        return;
    }
    Platform::LockedSurface locked;
    if (Platform::Failed(surface->Lock(&locked))) {
        return;
    }
    // Only the visible pixels are cleared, 2560 bytes a row for 640 pixels of 32 bits; rows are
    // stepped by the pitch, which may be larger.
    const size_t rowBytes = size_t(locked.format.bitCount / 8) * size_t(locked.width);
    for (int y = 0; y < locked.height; ++y) {
        std::fill_n(locked.bits + size_t(y) * locked.pitch, rowBytes, uint8_t(0));
    }
    surface->Unlock();
}

void DDInterface::RebuildScreenImage(bool useSeparateSurface)
{
    std::lock_guard<CritSection> guard(mLock);
    mSeparateSurface = useSeparateSurface;
    // The second surface copies the draw surface's size, so the draw surface must exist first. If
    // creation fails, the flag is cleared and the screen image falls back to the draw surface.
    if (mSeparateSurface && !mSecondSurface && mDrawSurface) {
        if (Platform::Failed(CreateSurface(
                {mDrawSurface->GetWidth(), mDrawSurface->GetHeight(), Platform::kCapsVideoMemory, 0},
                &mSecondSurface))) {
            mSeparateSurface = false;
        }
    }
    // The old image is destroyed before the new one is constructed, so pointers to the earlier
    // screen image are invalid after this call.
    mScreenImage.reset();
    mScreenImage = std::make_unique<DDImage>(this);
    mScreenImage->AttachSurface(mSeparateSurface ? mSecondSurface : mDrawSurface);
    mScreenImage->mVideoMemory = mSeparateSurface;
    mScreenImage->mNoLock = mSeparateSurface;
    mScreenImage->ForceTransparencyFlags(false, false);
}

// The set stores plain pointers and owns nothing, so an image has to be removed before it is
// destroyed.
void DDInterface::AddDDImage(DDImage* image)
{
    std::lock_guard<CritSection> guard(mLock);
    mImages.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image)
{
    std::lock_guard<CritSection> guard(mLock);
    mImages.erase(image);
}

size_t DDInterface::GetImageCount() const
{
    // Locking changes the lock object, which a const method sees as const, hence the cast.
    std::lock_guard<CritSection> guard(const_cast<CritSection&>(mLock));
    return mImages.size();
}

// Returns true only when the image really changed, and shows nothing by itself; the next Present
// picks it up. The pointer is not owned, so the image must live as long as it is set. Null means
// no cursor is drawn.
bool DDInterface::SetCursorImage(Image* image)
{
    std::lock_guard<CritSection> guard(mLock);
    if (image == mCursorImage) {
        return false;
    }
    mCursorImage = image;
    return true;
}

// Takes no lock, so mouse movement does not wait for a Present that holds mLock for the whole
// frame.
void DDInterface::SetCursorPos(int x, int y)
{
    mRequestedCursorX.store(x);
    mRequestedCursorY.store(y);
    // The main thread draws the cursor with its next present; while one runs, that present
    // picks the position up or the next one does.
    if (!mPresenting.load()) {
        mCursorMoved.store(true);
    }
}

// Centres the picture in a 64 by 64 box that is itself centred on the pointer. For x = 100 and a
// width of 32 this gives 100 - 32 + 16 = 84; a picture 80 wide gets a negative inset of -8 and
// starts at 60.
void DDInterface::CursorPicturePosition(int x, int y, int imageWidth, int imageHeight, int* left, int* top)
{
    *left = x - 64 / 2 + (64 - imageWidth) / 2;
    *top = y - 64 / 2 + (64 - imageHeight) / 2;
}

// Fills the layer from the drawn cursor position, which Present must have updated first. Returns
// false, meaning no cursor, for a null image, one that is not a MemoryImage, an empty size or
// missing pixels.
bool DDInterface::MakeCursorLayer(Platform::CursorLayer* layer)
{
    auto* image = dynamic_cast<MemoryImage*>(mCursorImage);
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) {
        return false;
    }
    const uint32_t* pixels = image->GetPixels();
    if (pixels == nullptr) {
        return false;
    }
    // The layer borrows the image's pixels without copying them, so it is valid only while the
    // image stays unchanged; Present uses it at once, under the lock.
    layer->pixels = pixels;
    layer->width = image->GetWidth();
    layer->height = image->GetHeight();
    CursorPicturePosition(mDrawnCursorX, mDrawnCursorY, layer->width, layer->height, &layer->x, &layer->y);
    return true;
}

IntRect DDInterface::PresentationRectNow() const
{
    // A window shows the picture scaled into its client area as the player sized it; full
    // screen keeps the desktop mode and shows it scaled into the whole screen. Both keep the
    // aspect and centre it.
    int width = mDesktopWidth;
    int height = mDesktopHeight;
    // The window is asked only in windowed mode. If its size cannot be read, the picture keeps its
    // own size at the origin, which Present treats as unscaled.
    if (mWindowed && !mHost->GetWindowSize(mWindow, &width, &height))
        return IntRect(0, 0, mDrawWidth, mDrawHeight);
    return FitIntoWindow(mDrawWidth, mDrawHeight, width, height);
}

void DDInterface::CopyRenderTarget()
{
    // The renderer draws into the device's own target; the window is shown from the draw
    // surface, so the finished frame is copied there.
    Platform::RenderDevice* device = mRenderDevice.get();
    Platform::Surface* surface = mDrawSurface.get();
    // The copy writes 32-bit pixels, so with another depth, or without a device or draw surface,
    // the draw surface keeps its contents.
    if (device == nullptr || surface == nullptr || surface->GetFormat().bitCount != 32) {
        return;
    }
    const int width = device->GetTargetWidth();
    const int height = device->GetTargetHeight();
    if (width <= 0 || height <= 0) {
        return;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    if (Platform::Failed(device->ReadTarget(pixels.data()))) {
        return;
    }
    // The target and the draw surface may differ in size; only their common top-left part is
    // copied, while the source index still steps by the target's full width.
    const int rows = std::min(height, surface->GetHeight());
    const int columns = std::min(width, surface->GetWidth());
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            // The top byte is cleared, so the target's alpha does not reach the draw surface.
            surface->SetPixel(x, y, pixels[size_t(y) * size_t(width) + size_t(x)] & 0x00FFFFFFu);
        }
    }
}

// Finds the largest centred rectangle with the picture's aspect. A 640 by 480 picture in 1920 by
// 1080 is limited by the height: 1080 * 640 / 480 = 1440 wide, starting at (1920 - 1440) / 2 =
// 240. In an 800 by 800 window the width limits it, giving a height of 600 and a top of 100. Any
// size of zero or less returns the picture's own rectangle.
IntRect DDInterface::FitIntoWindow(int drawWidth, int drawHeight, int windowWidth, int windowHeight)
{
    if (drawWidth <= 0 || drawHeight <= 0 || windowWidth <= 0 || windowHeight <= 0)
        return IntRect(0, 0, drawWidth, drawHeight);
    int width = windowWidth;
    int height = windowHeight;
    // Cross-multiplying compares the aspects without rounding, and 64 bits keep the products from
    // overflowing.
    if (int64_t(windowWidth) * drawHeight > int64_t(windowHeight) * drawWidth)
        width = int(int64_t(windowHeight) * drawWidth / drawHeight);
    else
        height = int(int64_t(windowWidth) * drawHeight / drawWidth);
    return IntRect((windowWidth - width) / 2, (windowHeight - height) / 2, width, height);
}

// A null rectangle presents the whole picture; a given one is honoured only when the picture is
// shown unscaled and unfitted.
bool DDInterface::Redraw(const IntRect* rect)
{
    return Present(rect, nullptr);
}

// The list is only a hint about what changed; the source and target rectangles still cover the
// whole picture.
bool DDInterface::RedrawChanged(const std::vector<IntRect>& changed)
{
    return Present(nullptr, &changed);
}

// Builds one frame under the lock: finish 3D, place the picture, fix the cursor, hand everything
// to the host. Returns false before Init has succeeded, when 3D fails or when the host refuses the
// frame.
bool DDInterface::Present(const IntRect* rect, const std::vector<IntRect>* changed)
{
    std::lock_guard<CritSection> guard(mLock);
    if (!mInitialised) {
        return false;
    }
    // SetCursorPos reads this flag from outside the lock, so every return after this point has to
    // clear it again.
    mPresenting.store(true);

    if (mIs3D && !mD3D.PresentFrame()) {
        // A device call failed during the frame, so the frame is incomplete: nothing is
        // presented, 3D stays off, and the application re-initialises the display in 2D and
        // draws everything again.
        mIs3D = false;
        mErrorText = mD3D.GetLastFailure();
        Platform::OutputDebugText(("3D switched off: " + mErrorText + "\n").c_str());
        mPresenting.store(false);
        return false;
    }
    if (mIs3D) {
        CopyRenderTarget();
    }

    // The one place the picture is shown in the window: the present puts it there and the
    // mouse maps through it (GetShownRect), so a pointer over a drawn button is over it.
    mPresentationRect = PresentationRectNow();
    const bool scaled = mPresentationRect != IntRect(0, 0, mDrawWidth, mDrawHeight);
    IntRect dest = mPresentationRect;
    IntRect source(0, 0, mDrawWidth, mDrawHeight);
    // The same rectangle serves as picture and window coordinates, which holds only when the
    // picture sits at the origin in its own size. Otherwise the whole picture is shown.
    if (rect != nullptr && !mAspectFitted && !scaled) {
        dest = *rect;
        source = *rect;
    }
    const Platform::Surface* frame =
        mSeparateSurface && mWindowed ? mSecondSurface.get() : mDrawSurface.get();

    // The position is fixed once for the frame, before MakeCursorLayer reads it, so a mouse move
    // during the present does not shift the layer.
    mDrawnCursorX = mRequestedCursorX.load();
    mDrawnCursorY = mRequestedCursorY.load();
    mCursorMoved.store(false);
    Platform::CursorLayer cursor;
    const bool hasCursor = MakeCursorLayer(&cursor);

    // What changed is known of the 2D screen image only: the 3D path copies its render target
    // whole.
    std::vector<Platform::SurfaceRect> changedAreas;
    const bool changedKnown = changed != nullptr && !mIs3D;
    if (changedKnown) {
        changedAreas.reserve(changed->size());
        for (const IntRect& area : *changed) {
            // The host takes edges, not sizes: an area at x = 10 with a width of 20 becomes 10 to
            // 30.
            changedAreas.push_back({area.mX, area.mY, area.mX + area.mWidth, area.mY + area.mHeight});
        }
    }
    // Starts as a failure, so a missing frame surface is reported as an error instead of passing
    // for a successful present.
    Platform::DDResult result = Platform::kDDERR_SURFACELOST;
    if (frame != nullptr) {
        const Platform::SurfaceRect from{source.mX, source.mY, source.mX + source.mWidth,
                                         source.mY + source.mHeight};
        const Platform::SurfaceRect to{dest.mX, dest.mY, dest.mX + dest.mWidth, dest.mY + dest.mHeight};
        // A null list means the changes are unknown, whereas an empty list says that nothing in
        // the picture changed; the two must not be merged.
        result = mHost->Present(mWindow, *frame, from, to, hasCursor ? &cursor : nullptr,
                                changedKnown ? &changedAreas : nullptr);
    }
    mPresenting.store(false);
    return !CheckResult(result, mWindowed ? "Redraw Windowed" : "Redraw FullScreen Flip");
}

} // namespace Kesto
