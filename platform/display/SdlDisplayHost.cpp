#include "platform/display/DisplayHost.h"
#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>

namespace Kesto::Platform {

namespace {

int DisplayOf(WindowHandle window)
{
    int index = window ? SDL_GetWindowDisplayIndex(static_cast<SDL_Window*>(window)) : 0;
    return index < 0 ? 0 : index;
}

} // namespace

SdlDisplayHost::~SdlDisplayHost() = default;

bool SdlDisplayHost::GetDesktopMode(DisplayMode* mode)
{
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(DisplayOf(mWindow), &desktop) != 0) {
        return false;
    }
    mode->width = desktop.w;
    mode->height = desktop.h;
    // Desktops of 24 bits keep 32-bit pixels: that is what the surfaces are made of.
    const int bits = SDL_BITSPERPIXEL(desktop.format);
    mode->bitsPerPixel = bits == 24 ? 32 : bits;
    mode->refreshRate = desktop.refresh_rate;
    return true;
}

bool SdlDisplayHost::GetMonitorFrequency(int* hertz)
{
    DisplayMode mode;
    if (!GetDesktopMode(&mode) || mode.refreshRate <= 0) {
        return false;
    }
    *hertz = mode.refreshRate;
    return true;
}

bool SdlDisplayHost::GetWindowSize(WindowHandle window, int* width, int* height) const
{
    if (window == nullptr) {
        return false;
    }
    SDL_GetWindowSize(static_cast<SDL_Window*>(window), width, height);
    return *width > 0 && *height > 0;
}

void SdlDisplayHost::ReleaseDirectDraw()
{
    mPresenter.reset();
    mWindow = nullptr;
    SoftDisplayHost::ReleaseDirectDraw();
}

void SdlDisplayHost::ApplyFullScreen(WindowHandle window, bool fullScreen)
{
    if (window == nullptr) {
        return;
    }
    // Full screen keeps the desktop mode: the presenter scales the picture into it. (SDL waits
    // for the server's answer.)
    auto apply = [window, fullScreen] {
        SDL_SetWindowFullscreen(static_cast<SDL_Window*>(window),
                                fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    };
    RunAnsweredWindowCall(apply);
    // Vsync is asked for in full screen only, so the renderer is made again for the new state.
    mPresenter.reset();
}

DDResult SdlDisplayHost::CreateClipper(WindowHandle window)
{
    const DDResult result = SoftDisplayHost::CreateClipper(window);
    // The display is set up for a window before the window is shown: its renderer is made now.
    // On X11 an OpenGL renderer makes the window system's window anew, where SDL last saw the
    // window's client area; a window manager puts the new window's frame there, so a window
    // already framed would move by its frame's size (and the next start, at the place stored,
    // again). A shown window made anew also loses what was sent to the old one, such as the
    // release of a button pressed on it as it appeared (the game would count that button held for
    // ever). Not yet shown, the window is made anew where it was asked for. A renderer that cannot
    // be made now is tried again at the first present.
    if (!Failed(result) && window != nullptr) {
        MakePresenter(window);
    }
    return result;
}

bool SdlDisplayHost::MakePresenter(WindowHandle window)
{
    if (mPresenter && mWindow == window) {
        return true;
    }
    mPresenter.reset();
    mWindow = window;
    mPresenter = Presenter::Create(window, IsFullScreen(), mSoftware);
    if (!mPresenter) {
        return false;
    }
    // Making a renderer may remake the window system's window under the same SDL window
    // (an OpenGL renderer asks for a window of its own kind), and the new one starts with the
    // system's pointer. SDL puts its current pointer on its windows only when the pointer's
    // shape, visibility or window changes, and none of these did: put it there again, so a
    // pointer hidden while the game draws its own stays hidden after a window mode switch.
    SDL_SetCursor(nullptr);
    return true;
}

DDResult SdlDisplayHost::Present(WindowHandle window, const Surface& frame, const SurfaceRect& source,
                                 const SurfaceRect& dest, const CursorLayer* cursor,
                                 const std::vector<SurfaceRect>* changed)
{
    if (window == nullptr) {
        return kDDERR_INVALIDPARAMS;
    }
    if (!MakePresenter(window)) {
        return kDDERR_GENERIC;
    }
    if (!mPresenter->Compose(frame, source, dest, cursor, changed)) {
        return kDDERR_GENERIC;
    }
    mPresenter->Show();
    return kDD_OK;
}

std::unique_ptr<ScratchWindow> ScratchWindow::Create(int width, int height, bool shown)
{
    std::unique_ptr<ScratchWindow> made(new ScratchWindow());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return nullptr;
    }
    made->mStartedVideo = true;
    made->mWindow = SDL_CreateWindow("Kesto", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                     shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (made->mWindow == nullptr) {
        return nullptr;
    }
    return made;
}

ScratchWindow::~ScratchWindow()
{
    if (mWindow != nullptr) {
        SDL_DestroyWindow(static_cast<SDL_Window*>(mWindow));
    }
    if (mStartedVideo) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

} // namespace Kesto::Platform
