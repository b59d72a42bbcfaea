// The buttons a press's message says are held are the X server's, not SDL's record: on an X server
// of the test's own (Xvfb, no window manager), a window takes a right press, is hidden while the
// button is down (its release then goes to the root window, and SDL never hears of it), and is
// shown again; the next left press is said with the left button held alone. SDL's record still
// holds the right button there, and the engine, told so, would wait for a release that never
// comes. (Xlib and its test extension directly: the test is the person at the server.)
#include "platform/window/SdlEventTranslator.h"

#include "platform/window/SdlWindow.h"
#include "tests/engine/app/base/XServer.h"

// GoogleTest before Xlib, whose macro None would stand for one of its names.
// clang-format off
#include <gtest/gtest.h>
// clang-format on

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Leak checking in sanitizer builds: the D-Bus connection SDL's X11 driver opens keeps a block
// of its own past SDL_Quit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

namespace Kesto::Platform {
namespace {

using namespace std::chrono_literals;

// SDL's video on the test's server for the test's length; the driver and display the other tests
// of this process run with come back after it.
class VideoOnX
{
public:
    explicit VideoOnX(const std::string& display)
    {
        if (const char* old = std::getenv("DISPLAY"))
            mOldDisplay = old;
        setenv("DISPLAY", display.c_str(), 1);
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
        mStarted = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~VideoOnX()
    {
        if (mStarted)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (mOldDisplay)
            setenv("DISPLAY", mOldDisplay->c_str(), 1);
        else
            unsetenv("DISPLAY");
    }
    VideoOnX(const VideoOnX&) = delete;
    VideoOnX& operator=(const VideoOnX&) = delete;

    bool Started() const { return mStarted; }

private:
    std::optional<std::string> mOldDisplay;
    bool mStarted = false;
};

// Takes the window's messages until one of the kind comes (a generous bound for a loaded machine:
// the server answers at once).
std::optional<WindowMessageRecord> NextMessage(SdlWindow& window, uint32_t message)
{
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
        std::vector<WindowMessageRecord> messages;
        window.PollMessages(messages);
        for (const WindowMessageRecord& record : messages) {
            if (record.message == message)
                return record;
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

TEST(SdlEventTranslatorOnX, APressSaysTheButtonsTheServerHoldsNotAReleaseSdlMissed)
{
    KestoTest::XServer server("640x480x24");
    if (server.Display().empty())
        GTEST_SKIP() << "no Xvfb to start";
    VideoOnX video(server.Display());
    ASSERT_TRUE(video.Started()) << SDL_GetError();
    std::unique_ptr<SdlWindow> window = SdlWindow::Create(u"Buttons", 0, 0, 200, 150, false);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    window->Show(true);

    // The person's hand on the server.
    Display* person = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(person, nullptr);
    auto button = [person](unsigned number, bool down) {
        XTestFakeButtonEvent(person, number, down ? True : False, CurrentTime);
        XSync(person, False);
    };
    XTestFakeMotionEvent(person, DefaultScreen(person), 100, 75, CurrentTime);
    XSync(person, False);

    button(3, true);
    const std::optional<WindowMessageRecord> right = NextMessage(*window, WM_RBUTTONDOWN);
    ASSERT_TRUE(right.has_value()) << "the right press did not reach the window";
    EXPECT_EQ(right->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), MK_RBUTTON);
    // Hidden with the button down: the window's grab of the pointer ends, and the release goes to
    // the root window.
    window->Hide();
    button(3, false);
    std::vector<WindowMessageRecord> meanwhile;
    window->PollMessages(meanwhile);
    window->Show(true);

    button(1, true);
    const std::optional<WindowMessageRecord> left = NextMessage(*window, WM_LBUTTONDOWN);
    button(1, false);
    ASSERT_TRUE(left.has_value()) << "the left press did not reach the window";
    EXPECT_EQ(left->wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON), MK_LBUTTON)
        << "the press says the right button is still held";
    XCloseDisplay(person);
    window.reset();
}

} // namespace
} // namespace Kesto::Platform
