// The presenter on a real X server (Xvfb of the test's own, SDL's X11 driver): a window that was
// covered and is uncovered again has lost its picture, as the server keeps none for it, and the
// next present must draw and show it whole again even though the frame did not change. And the
// display host makes its presenter before the window is shown, so that the first present does
// not make a shown window anew and lose what was sent to it.
// (Compiled on its own: Xlib's macros would leak into the other files of the batch.)
#include "platform/display/DisplayHost.h"
#include "platform/display/Presenter.h"
#include "tests/engine/app/base/XServer.h"

#include <algorithm>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>
// Xlib last: its macros (None, Bool, Status) would rename parts of the headers above.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// Leak checking in sanitizer builds: the D-Bus connection SDL's X11 driver opens keeps a block
// of its own past SDL_Quit, and Mesa's DRI driver, which SDL loads for an OpenGL renderer, keeps
// blocks it makes once in its set-up (the driver is kept loaded for the run: see
// KeepDriDriverLoaded).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

namespace Kesto::Platform {
namespace {

// Mesa's DRI driver for an X server without direct rendering such as Xvfb (its software one),
// opened where Mesa looks for it: the folders of LIBGL_DRIVERS_PATH, then the dri folder of the
// system's libraries. SDL unloads it with the OpenGL library at SDL_Quit, and the stack of a
// block made by a module no longer loaded names no module, so no suppression could name it.
// Opened here once, never to be unloaded, the driver stays mapped until the leak check at the
// end of the run, which tells its blocks by its name; whatever else the renderer's set-up makes,
// ours included, stays checked. Mesa's own opening of the driver finds it loaded already.
void KeepDriDriverLoaded()
{
    static const bool kept = [] {
        std::vector<std::string> folders;
        if (const char* path = std::getenv("LIBGL_DRIVERS_PATH")) {
            std::string list = path;
            for (size_t from = 0; from <= list.size();) {
                const size_t end = std::min(list.find(':', from), list.size());
                if (end > from)
                    folders.push_back(list.substr(from, end - from));
                from = end + 1;
            }
        }
#ifdef KESTO_SYSTEM_LIB_DIR
        folders.emplace_back(KESTO_SYSTEM_LIB_DIR "/dri");
#endif
        for (const std::string& folder : folders) {
            for (const char* name : {"swrast_dri.so", "kms_swrast_dri.so"}) {
                const std::string file = folder + "/" + name;
                if (dlopen(file.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE) != nullptr)
                    return true;
            }
        }
        return false;
    }();
    static_cast<void>(kept);
}

// SDL's X11 driver on the given server for one test; the environment as it was afterwards.
class X11Environment
{
public:
    explicit X11Environment(const std::string& display)
    {
        Set("DISPLAY", display);
        Set("SDL_VIDEODRIVER", "x11");
    }
    // The presenter as the player's program chooses it (it tries OpenGL first).
    void ChosenPresenter() { Set("KESTO_PRESENTER", std::nullopt); }
    ~X11Environment()
    {
        for (const auto& [name, value] : mSaved) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
    }
    X11Environment(const X11Environment&) = delete;
    X11Environment& operator=(const X11Environment&) = delete;

private:
    void Set(const char* name, const std::optional<std::string>& value)
    {
        const char* old = std::getenv(name);
        mSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};

// Tries until `done` holds, for at most half a minute (however loaded the machine).
bool WaitUntil(const std::function<bool()>& done)
{
    const Uint64 deadline = SDL_GetTicks64() + 30000;
    while (!done()) {
        if (SDL_GetTicks64() > deadline) {
            return false;
        }
        SDL_Delay(10);
    }
    return true;
}

// What the screen shows at a point (0xRRGGBB).
uint32_t ScreenPixel(Display* display, int x, int y)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return 0xFFFFFFFFu;
    }
    const auto pixel = uint32_t(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

int SDLCALL CountExposures(void* data, SDL_Event* event)
{
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_EXPOSED) {
        ++*static_cast<int*>(data);
    }
    return 0;
}

TEST(PresenterOnX, AnUncoveredWindowIsShownWholeAgain)
{
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    X11Environment environment(server.Display());
    auto window = ScratchWindow::Create(96, 72, true);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    auto* sdlWindow = static_cast<SDL_Window*>(window->GetHandle());
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdlWindow, &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    int left = 0;
    int top = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    int exposures = 0;
    SDL_AddEventWatch(&CountExposures, &exposures);

    // The 64 x 48 frame scaled to the 96 x 72 window, all one green.
    auto presenter = Presenter::Create(window->GetHandle(), false, true);
    ASSERT_NE(presenter, nullptr) << SDL_GetError();
    Surface frame(64, 48, SurfacePixelFormat::Xrgb8888(), kCapsSystemMemory);
    frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0x00C000);
    const SurfaceRect source{0, 0, 64, 48};
    const SurfaceRect dest{0, 0, 96, 72};
    auto present = [&] {
        SDL_PumpEvents();
        EXPECT_TRUE(presenter->Compose(frame, source, dest, nullptr));
        return presenter->Show();
    };
    const int middleX = left + 48;
    const int middleY = top + 36;
    ASSERT_TRUE(WaitUntil([&] {
        present();
        return ScreenPixel(display, middleX, middleY) == 0x00C000;
    })) << "the window never showed the frame";

    // A red window over it, then gone: the window shows what was over it until it is drawn again.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const ::Window cover =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1280, 1024, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    ASSERT_TRUE(WaitUntil([&] { return ScreenPixel(display, middleX, middleY) == 0xFF0000; }));
    const int exposedBefore = exposures;
    XUnmapWindow(display, cover);
    XSync(display, False);
    ASSERT_NE(ScreenPixel(display, middleX, middleY), 0x00C000u) << "the server kept the picture: nothing to test";
    ASSERT_TRUE(WaitUntil([&] {
        SDL_PumpEvents();
        return exposures > exposedBefore;
    })) << "the window was never told it was uncovered";

    EXPECT_TRUE(present()) << "the unchanged frame is shown again";
    EXPECT_EQ(ScreenPixel(display, middleX, middleY), 0x00C000u);
    EXPECT_EQ(ScreenPixel(display, left, top), 0x00C000u);
    EXPECT_EQ(ScreenPixel(display, left + 95, top + 71), 0x00C000u);

    SDL_DelEventWatch(&CountExposures, &exposures);
    presenter.reset();
    XDestroyWindow(display, cover);
    XCloseDisplay(display);
}

// The X window SDL shows for a window now.
::Window XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}

// A button pressed on the shown window and released while the program makes its first frame: the
// release reaches the window. The display was set up on the hidden window (as the application
// does before it shows its window), so the first present makes no renderer: one made then, for
// OpenGL, would make the shown window anew, and the release, sent to the old one, would be lost,
// SDL keeping the button held for ever.
TEST(SdlDisplayHostOnX, AReleaseSentAsTheFirstFrameIsMadeReachesTheShownWindow)
{
    KestoTest::XServer server;
    ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
    X11Environment environment(server.Display());
    environment.ChosenPresenter();
    // As on the program's window, a press that comes with the focus counts.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    KeepDriDriverLoaded();
    auto window = ScratchWindow::Create(96, 72, false);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    auto* sdlWindow = static_cast<SDL_Window*>(window->GetHandle());
    SdlDisplayHost host;
    ASSERT_EQ(host.CreateDirectDraw(), kDD_OK);
    ASSERT_EQ(host.SetCooperativeLevel(window->GetHandle(), false), kDD_OK);
    ASSERT_EQ(host.CreateClipper(window->GetHandle()), kDD_OK);
    SDL_ShowWindow(sdlWindow);
    const ::Window shown = XWindowOf(sdlWindow);
    Display* display = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(display, nullptr);
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    ASSERT_TRUE(XTestQueryExtension(display, &event, &error, &major, &minor));
    int left = 0;
    int top = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, shown, DefaultRootWindow(display), 0, 0, &left, &top, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), left + 48, top + 36, CurrentTime);
    XTestFakeButtonEvent(display, 3, True, CurrentTime);
    XSync(display, False);
    ASSERT_TRUE(WaitUntil([&] {
        SDL_PumpEvents();
        return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
    })) << "the press never reached the window";
    // The release waits for the program while it makes its first frame.
    XTestFakeButtonEvent(display, 3, False, CurrentTime);
    XSync(display, False);
    Surface frame(64, 48, SurfacePixelFormat::Xrgb8888(), kCapsSystemMemory);
    frame.Blt(nullptr, nullptr, nullptr, kBltColorFill, 0x00C000);
    EXPECT_EQ(host.Present(window->GetHandle(), frame, SurfaceRect{0, 0, 64, 48}, SurfaceRect{0, 0, 96, 72},
                           nullptr),
              kDD_OK);
    EXPECT_EQ(XWindowOf(sdlWindow), shown) << "the first present made the shown window anew";
    EXPECT_TRUE(WaitUntil([&] {
        SDL_PumpEvents();
        return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) == 0;
    })) << "the release never reached the window: SDL keeps the button held";

    host.ReleaseDirectDraw();
    XCloseDisplay(display);
}

} // namespace
} // namespace Kesto::Platform
