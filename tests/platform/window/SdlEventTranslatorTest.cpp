// The buttons a button's message says are held, on an X server of the test's own (Xvfb, no window
// manager). They are the X server's, not SDL's record: a window takes a right press, is hidden
// while the button is down (its release then goes to the root window, and SDL never hears of it),
// and is shown again; the next left press is said with the left button held alone. SDL's record
// still holds the right button there, and the engine, told so, would wait for a release that
// never comes. And they are the server's as each event left them, not as the server has them once
// the events are read: a right press and a left release read together (a rolling chord) say the
// left button is held at the press, or the engine takes its release, still in the queue, for a
// lost one. (Xlib and its test extension directly: the test is the person at the server.)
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

// A shown window on an X server of the test's own, and a person's hand on that server.
class SdlEventTranslatorOnX : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (mServer.Display().empty())
            GTEST_SKIP() << "no Xvfb to start";
        mVideo.emplace(mServer.Display());
        ASSERT_TRUE(mVideo->Started()) << SDL_GetError();
        window = SdlWindow::Create(u"Buttons", 0, 0, 200, 150, false);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        window->Show(true);
        person = XOpenDisplay(mServer.Display().c_str());
        ASSERT_NE(person, nullptr);
    }

    void TearDown() override
    {
        if (person)
            XCloseDisplay(person);
        window.reset();
        mVideo.reset();
    }

    std::unique_ptr<SdlWindow> window;
    Display* person = nullptr;

private:
    KestoTest::XServer mServer{"640x480x24"};
    std::optional<VideoOnX> mVideo;
};

TEST_F(SdlEventTranslatorOnX, APressSaysTheButtonsTheServerHoldsNotAReleaseSdlMissed)
{
    auto button = [this](unsigned number, bool down) {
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
}

// A rolling chord: the left button held, the right pressed and the left let go so that the
// window reads both events at once, the right let go later. Each message says the buttons held
// as its event left them.
TEST_F(SdlEventTranslatorOnX, AButtonMessageSaysTheButtonsHeldAsItsEventLeftThem)
{
    XTestFakeMotionEvent(person, DefaultScreen(person), 100, 75, CurrentTime);
    XTestFakeButtonEvent(person, 1, True, CurrentTime);
    XSync(person, False);
    const std::optional<WindowMessageRecord> leftDown = NextMessage(*window, WM_LBUTTONDOWN);
    ASSERT_TRUE(leftDown.has_value()) << "the left press did not reach the window";

    // Sent in one go: the server has handled both before the window reads either.
    XTestFakeButtonEvent(person, 3, True, CurrentTime);
    XTestFakeButtonEvent(person, 1, False, CurrentTime);
    XSync(person, False);
    std::optional<WindowMessageRecord> rightDown;
    std::optional<WindowMessageRecord> leftUp;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!(rightDown && leftUp) && std::chrono::steady_clock::now() < end) {
        std::vector<WindowMessageRecord> messages;
        window->PollMessages(messages);
        for (const WindowMessageRecord& record : messages) {
            if (record.message == WM_RBUTTONDOWN)
                rightDown = record;
            if (record.message == WM_LBUTTONUP)
                leftUp = record;
        }
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(rightDown.has_value()) << "the right press did not reach the window";
    ASSERT_TRUE(leftUp.has_value()) << "the left release did not reach the window";
    constexpr uint32_t kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;
    EXPECT_EQ(rightDown->wParam & kButtons, MK_LBUTTON | MK_RBUTTON)
        << "the right press says the left button, whose release came after it, is up";
    EXPECT_EQ(leftUp->wParam & kButtons, MK_RBUTTON);

    XTestFakeButtonEvent(person, 3, False, CurrentTime);
    XSync(person, False);
    const std::optional<WindowMessageRecord> rightUp = NextMessage(*window, WM_RBUTTONUP);
    ASSERT_TRUE(rightUp.has_value()) << "the right release did not reach the window";
    EXPECT_EQ(rightUp->wParam & kButtons, 0u);
}

} // namespace
} // namespace Kesto::Platform
