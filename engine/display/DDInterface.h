#pragma once
// The engine's display: the surfaces of the main window, windowed or full screen, the pixel
// format the software drawing packs with, presenting the finished frame, the software cursor,
// the display lock and the 3D flag. Surfaces are emulated in memory and frames are shown by
// the platform's display host; full screen keeps the desktop mode and scales the picture.
#include "engine/app/AppDisplay.h"
#include "engine/core/Ratio.h"
#include "engine/core/Rect.h"
#include "engine/display/D3DInterface.h"
#include "engine/display/D3DTester.h"
#include "engine/display/NativeDisplay.h"
#include "platform/display/DisplayHost.h"
#include "platform/display/RenderDevice.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace Kesto {

class DDImage;
class Image;
class KestoAppBase;

// Results of DDInterface::Init.
enum DisplayResult : int
{
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
};

// Set when the primary surface's masks run blue < green < red; the 16-bit blits take their
// 5-6-5 and 5-5-5 fast paths only then.
bool PrimaryChannelOrder();
void SetPrimaryChannelOrder(bool ordered);

class DDInterface : public NativeDisplay, public AppDisplay
{
public:
    // What the display takes from the application at each Init. Without an application the
    // display uses these values as they are (tests set them).
    struct Request
    {
        int width = 1024;
        int height = 768;
        int colorDepth = 32;
        bool waitForVSync = false;
        bool vsyncWaitSuppressed = true;
        bool vsyncUnusable = false;
        // Whether the first Init runs the 3D test, and whether its verdict sets the 3D flag.
        bool test3D = false;
        bool auto3D = false;
    };

    // The host is not owned; null uses the process's SDL display host.
    explicit DDInterface(KestoAppBase* app, Platform::DisplayHost* host = nullptr);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Builds the whole display; a DisplayResult. Always starts with Cleanup.
    int Init(Platform::WindowHandle window, bool windowed);
    void Cleanup();

    // ---- AppDisplay ---------------------------------------------------------------------
    bool Redraw(const IntRect* rect) override;
    bool RedrawChanged(const std::vector<IntRect>& changed) override;
    int GetRefreshRate() const override { return mRefreshRate; }
    uint32_t GetFrameTime() const override { return uint32_t(mFrameTime); }
    bool PresentWaitsForRefresh() const override { return mHost->PresentWaitsForRefresh(); }
    bool GetShownRect(IntRect* rect) const override
    {
        *rect = mPresentationRect;
        return mInitialised;
    }
    // The draw size fitted into a window of the given size, aspect kept, centred (bars on the
    // other axis).
    static IntRect FitIntoWindow(int drawWidth, int drawHeight, int windowWidth, int windowHeight);
    bool Is3D() const override { return mIs3D; }
    // Takes effect at the next Init.
    void SetIs3D(bool on) override { mIs3D = on; }
    bool Is3DSupported() const override { return mTester && mTester->IsSupported(); }
    bool Is3DRecommended() const override { return mTester && mTester->IsRecommended(); }
    bool RenderTargetFailed() const override { return mD3D.RenderTargetFailed(); }
    void ClearRenderTargetFailure() override { mD3D.ClearRenderTargetFailure(); }
    void RestoreDisplayMode() override;
    const NativeDisplay* GetNativeDisplay() const override { return mInitialised ? this : nullptr; }
    void ReleaseImage3DData(MemoryImage* image) override;
    bool ReadBackTexture(MemoryImage* image, uint32_t* pixels) override;

    // ---- 3D renderer ---------------------------------------------------------------------
    // The device the renderer draws with from the next Init on (tests pass a recording one);
    // without one, Init makes the SDL device on the draw size.
    void SetRenderDevice(std::unique_ptr<Platform::RenderDevice> device);
    // Runs the 3D test once per display (minimum 6 MB, recommended 14 MB of video memory) when
    // the request asks for the test or for automatic 3D. With automatic 3D a clean verdict sets
    // the 3D flag; a failure reason clears it, and so does a warning when the tester raised its
    // notice. False when the test did not run.
    bool Run3DTest();
    // What the test is told about the machine and how it makes its private device (the SDL
    // software device unless tests set another).
    void SetTestMachine(const D3DTestMachine& machine) { mTestMachine = machine; }
    void SetTestDeviceFactory(D3DTester::DeviceFactory factory) { mTestDeviceFactory = std::move(factory); }
    // Makes the tester the test runs (a plain D3DTester unless tests set another).
    using TesterFactory = std::function<std::unique_ptr<D3DTester>()>;
    void SetTesterFactory(TesterFactory factory) { mTesterFactory = std::move(factory); }
    // The last test's tester (its verdict texts); null before the first test.
    const D3DTester* GetTester() const { return mTester.get(); }
    D3DInterface& GetD3D() { return mD3D; }
    Platform::RenderDevice* GetRenderDevice() const { return mRenderDevice.get(); }

    // ---- Surfaces and images ------------------------------------------------------------
    // Under the display lock. Refuses (DDERR_INVALIDPIXELFORMAT) when the primary is neither 16
    // nor 32 bits per pixel.
    Platform::DDResult CreateSurface(const Platform::SurfaceRequest& request,
                                     std::shared_ptr<Platform::Surface>* surface);
    // Zero bytes in every row.
    static void ClearSurface(Platform::Surface* surface);
    DDImage* GetScreenImage() const { return mScreenImage.get(); }
    void RebuildScreenImage(bool useSeparateSurface);
    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    size_t GetImageCount() const;

    // ---- Software cursor ----------------------------------------------------------------
    // False when image is already the cursor image.
    bool SetCursorImage(Image* image);
    Image* GetCursorImage() const { return mCursorImage; }
    // From the cursor thread: stores the position; the next present draws it there.
    void SetCursorPos(int x, int y);
    // Where the cursor picture's top-left pixel goes for a cursor at (x, y): the 64 x 64 area
    // centred on the position, the picture centred in it.
    static void CursorPicturePosition(int x, int y, int imageWidth, int imageHeight, int* left, int* top);
    // True once after SetCursorPos stored a position that no present has shown yet.
    bool TakeCursorMoved() { return mCursorMoved.exchange(false); }

    // ---- Results and texts --------------------------------------------------------------
    // True for a failure, and the error text becomes "what: NAME".
    bool CheckResult(Platform::DDResult result, const char* what);
    static bool IsAspectDifferent(const Ratio& a, const Ratio& b);
    static std::string DisplayResultName(int code);
    const std::string& GetErrorText() const { return mErrorText; }

    CritSection& GetLock() { return mLock; }
    Platform::DisplayHost& GetHost() { return *mHost; }
    bool IsInitialised() const { return mInitialised; }
    bool IsWindowed() const { return mWindowed; }
    bool IsDrawSurface(const Platform::Surface* surface) const
    {
        return surface != nullptr && surface == mDrawSurface.get();
    }
    bool IsCursorAreaImage(const DDImage* image) const
    {
        return image != nullptr && (image == mOldAreaImage.get() || image == mNewAreaImage.get());
    }
    const IntRect& GetPresentationRect() const { return mPresentationRect; }
    Platform::Surface* GetPrimarySurface() const { return mPrimary.get(); }
    Platform::Surface* GetDrawSurface() const { return mDrawSurface.get(); }
    Platform::Surface* GetSecondSurface() const { return mSecondSurface.get(); }

    Request mRequest;
    int mDrawWidth = 0;
    int mDrawHeight = 0;
    Ratio mDrawAspect{1, 1};
    int mDesktopWidth = 0;
    int mDesktopHeight = 0;
    Ratio mDesktopAspect{1, 1};
    bool mAspectFitted = false;
    int mDisplayWidth = 0;
    int mDisplayHeight = 0;
    Ratio mDisplayAspect{1, 1};
    int mRefreshRate = 60;
    int mFrameTime = 16;
    int mCursorAreaWidth = 64;
    int mCursorAreaHeight = 64;

private:
    // Redraw's work; `changed` as RedrawChanged's (null: anything can have changed).
    bool Present(const IntRect* rect, const std::vector<IntRect>* changed);
    int InitWindowed();
    int InitFullScreen();
    // Where the picture goes in the window now, in window pixels: the presentation rectangle.
    IntRect PresentationRectNow() const;
    bool MakeCursorLayer(Platform::CursorLayer* layer);
    void CopyRenderTarget();

    KestoAppBase* mApp;
    std::unique_ptr<Platform::DisplayHost> mOwnedHost;
    Platform::DisplayHost* mHost;
    bool mIs3D = false;
    D3DTestMachine mTestMachine;
    D3DTester::DeviceFactory mTestDeviceFactory;
    TesterFactory mTesterFactory;
    std::unique_ptr<D3DTester> mTester;
    // The device outlives the renderer that draws with it.
    std::unique_ptr<Platform::RenderDevice> mRenderDevice;
    D3DInterface mD3D;
    CritSection mLock;
    // Read by the cursor thread without the lock.
    std::atomic<bool> mPresenting{false};
    std::atomic<int> mRequestedCursorX{0};
    std::atomic<int> mRequestedCursorY{0};
    std::atomic<bool> mCursorMoved{false};
    int mDrawnCursorX = 0;
    int mDrawnCursorY = 0;
    Image* mCursorImage = nullptr;

    bool mHaveDirectDraw = false;
    std::shared_ptr<Platform::Surface> mPrimary;
    std::shared_ptr<Platform::Surface> mSecondSurface;
    std::shared_ptr<Platform::Surface> mDrawSurface;
    std::shared_ptr<Platform::Surface> mOldCursorArea;
    std::shared_ptr<Platform::Surface> mNewCursorArea;
    std::unique_ptr<DDImage> mOldAreaImage;
    std::unique_ptr<DDImage> mNewAreaImage;
    std::unique_ptr<DDImage> mScreenImage;
    std::set<DDImage*> mImages;

    IntRect mPresentationRect;
    bool mInitialised = false;
    bool mWindowed = false;
    bool mSeparateSurface = false;
    Platform::WindowHandle mWindow = nullptr;
    std::string mErrorText;
};

} // namespace Kesto
