// The mouse pointer: the thirteen cursor numbers, custom cursor images shown as colour pointers
// of the window system (or, where it cannot make them, drawn by the display as a software
// cursor), and the cursor thread that hands the pointer position to the display between presents.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/CrashReporter.h"
#include "engine/display/DDInterface.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/window/ColorCursor.h"
#include "platform/window/SdlWindow.h"

#include <chrono>
#include <cstdio>
#include <system_error>

namespace Kesto {

using Platform::SystemCursor;

namespace {

// The pointer each number shows when no custom image applies.
SystemCursor CursorForNumber(int number)
{
    static constexpr SystemCursor kCursors[] = {
        SystemCursor::Arrow,    SystemCursor::PointingHand, SystemCursor::OpenHand, SystemCursor::IBeam,
        SystemCursor::No,       SystemCursor::SizeAll,      SystemCursor::SizeNESW, SystemCursor::SizeNS,
        SystemCursor::SizeNWSE, SystemCursor::SizeWE,       SystemCursor::Wait,     SystemCursor::None,
        SystemCursor::None,
    };
    if (number < 0 || number > 12)
        return SystemCursor::Arrow;
    return kCursors[number];
}

} // namespace

void KestoAppBase::SetCursorImage(uint32_t number, Image* image)
{
    if (number > 12)
        return;
    if (mCustomCursors[number] != image) {
        mColorCursors[number].reset();
        mColorCursorRefused[number] = false;
    }
    mCustomCursors[number] = image;
    ApplyCursor();
}

void KestoAppBase::EnableCustomCursors(bool on)
{
    mCustomCursorsEnabled = on;
    ApplyCursor();
}

std::unique_ptr<Platform::ColorCursor> KestoAppBase::CreateColorCursor(const uint32_t* argb, int width,
                                                                       int height, int hotX, int hotY)
{
    return Platform::ColorCursor::Create(argb, width, height, hotX, hotY);
}

Platform::ColorCursor* KestoAppBase::ColorCursorFor(int n)
{
    if (!mColorCursors[n] && !mColorCursorRefused[n]) {
        auto* image = dynamic_cast<MemoryImage*>(mCustomCursors[n]);
        const uint32_t* pixels = image ? image->GetPixels() : nullptr;
        if (pixels) {
            // The display draws a custom image centred on the pointer: the hot spot is where the
            // pointer lies in it.
            const int hotX = 32 - (64 - image->GetWidth()) / 2;
            const int hotY = 32 - (64 - image->GetHeight()) / 2;
            mColorCursors[n] = CreateColorCursor(pixels, image->GetWidth(), image->GetHeight(), hotX, hotY);
        }
        mColorCursorRefused[n] = !mColorCursors[n];
    }
    return mColorCursors[n].get();
}

void KestoAppBase::ApplyCursor()
{
    if (!mDD)
        return;
    bool system = true;
    bool software = false;
    bool cleared = false;
    if (mCrashed || (!mMouseInWindow && !mDemo->playing)) {
        Platform::ShowSystemCursor(SystemCursor::Arrow);
        cleared = mDD->SetCursorImage(nullptr);
    } else {
        const int n = mCursorNumber;
        Image* custom = n >= 0 && n <= 12 ? mCustomCursors[n] : nullptr;
        if (mDemo->playing) {
            // The recording's pointer is drawn by the display where the recording had it. The
            // real pointer is the player's own: the four-way arrow while it is over the window,
            // the arrow outside, whatever the recording says of its pointer.
            if (custom && mDD->SetCursorImage(custom))
                mCursorChanged = true;
            else if (!custom)
                cleared = mDD->SetCursorImage(nullptr);
            Platform::ShowSystemCursor(mPointerOverClient ? SystemCursor::SizeAll : SystemCursor::Arrow);
            software = custom != nullptr;
        } else if (custom && (mCustomCursorsEnabled || n == 12)) {
            // The window system moves a colour pointer by itself; the display's software cursor,
            // which only moves with the program's presents, is the fallback.
            if (Platform::ColorCursor* cursor = ColorCursorFor(n)) {
                cursor->Show();
                cleared = mDD->SetCursorImage(nullptr);
            } else {
                if (mDD->SetCursorImage(custom))
                    mCursorChanged = true;
                Platform::ShowSystemCursor(SystemCursor::None);
                software = true;
            }
            system = false;
        } else {
            Platform::ShowSystemCursor(CursorForNumber(n));
            cleared = mDD->SetCursorImage(nullptr);
        }
    }
    if (cleared)
        mCursorChanged = true;
    mSystemCursorShown = system;
    mSoftwareCursorShown = software;
}

void KestoAppBase::StartCursorThread()
{
    if (mCursorThreadRunning.load())
        return;
    mCursorThreadRunning.store(true);
    try {
        mCursorThread = std::thread([this] { CursorThreadMain(); });
    } catch (const std::system_error& error) {
        // Shutdown waits for the thread: a thread that never ran must not be waited for.
        std::fprintf(stderr, "ERROR: the cursor thread cannot be started: %s\n", error.what());
        mCursorThreadRunning.store(false);
    }
}

void KestoAppBase::PublishMousePosition(int32_t x, int32_t y)
{
    if (mMouseX.load() == x && mMouseY.load() == y)
        return;
    {
        // Stored under the lock the cursor thread checks them under, so a move made between
        // its check and its sleep still wakes it.
        std::lock_guard<std::mutex> lock(mCursorWakeMutex);
        mMouseX.store(x);
        mMouseY.store(y);
    }
    mCursorWake.notify_one();
}

void KestoAppBase::WakeCursorThread()
{
    {
        std::lock_guard<std::mutex> lock(mCursorWakeMutex);
    }
    mCursorWake.notify_one();
}

void KestoAppBase::CursorThreadMain()
{
    CrashReporter::PrepareThread();
    // Only the main thread talks to the window system: it publishes the pointer position as it
    // reads its events, and this thread hands every new position to the display, which draws
    // the software cursor there at the next present (the main loop presents at once when it
    // sees the move). It sleeps until the position changes: a still pointer costs nothing.
    int32_t lastX = 0;
    int32_t lastY = 0;
    std::unique_lock<std::mutex> lock(mCursorWakeMutex);
    while (!mShutdown.load()) {
        const int32_t x = mMouseX.load();
        const int32_t y = mMouseY.load();
        if ((x != lastX || y != lastY) && mDD) {
            lock.unlock();
            mDD->SetCursorPos(x, y);
            lock.lock();
            lastX = x;
            lastY = y;
            continue;
        }
        // Without a display yet the move is handed over once there is one: look again now and
        // then until then.
        if (mDD) {
            mCursorWake.wait(lock, [&] {
                return mShutdown.load() || mMouseX.load() != lastX || mMouseY.load() != lastY;
            });
        } else {
            mCursorWake.wait_for(lock, std::chrono::milliseconds(10));
        }
    }
    lock.unlock();
    mCursorThreadRunning.store(false);
}

} // namespace Kesto
