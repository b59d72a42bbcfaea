// The presenter on a real X server (Xvfb of the test's own, SDL's X11 driver): a window that was
// covered and is uncovered again has lost its picture, as the server keeps none for it, and the
// next present must draw and show it whole again even though the frame did not change.
// (Compiled on its own: Xlib's macros would leak into the other files of the batch.)
#include "platform/display/DisplayHost.h"
#include "platform/display/Presenter.h"
#include "tests/engine/app/base/XServer.h"

#include <cstdlib>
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

// Leak checking in sanitizer builds: the D-Bus connection SDL's X11 driver opens keeps a block
// of its own past SDL_Quit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace Kesto::Platform {
namespace {

// SDL's X11 driver on the given server for one test; the environment as it was afterwards.
class X11Environment
{
public:
    explicit X11Environment(const std::string& display)
    {
        Set("DISPLAY", display);
        Set("SDL_VIDEODRIVER", "x11");
    }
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
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        mSaved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name, value.c_str(), 1);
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

} // namespace
} // namespace Kesto::Platform
