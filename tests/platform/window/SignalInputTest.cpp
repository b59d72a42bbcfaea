// The signal-input test switch: counted signals become key presses and close requests of the
// main window, delivered through its own message pump.
#include "platform/window/SignalInput.h"

#include "platform/window/SdlWindow.h"

#include <SDL.h>
#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <vector>

namespace Kesto::Platform {
namespace {

// The whole value counts, not its first character: "11" stays off though it starts with 1, and a
// null pointer stands for a variable that is not set.
TEST(SignalInput, OnlyExactlyOneTurnsItOn)
{
    struct Case
    {
        const char* value;
        bool on;
    };
    const Case cases[] = {{"1", true},  {nullptr, false}, {"", false},
                          {"0", false}, {"11", false},    {"yes", false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsSignalInputWanted(c.value), c.on) << (c.value ? c.value : "(unset)");
}

TEST(SignalInput, SignalsBecomeKeyPressesAndCloseRequestsOfTheWindow)
{
    // SDL picks its video driver when the subsystem starts, so the hint has to come first; the
    // dummy driver needs no display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    {
        std::unique_ptr<SdlWindow> window = SdlWindow::Create(u"signals", 0, 0, 64, 48, false);
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(EnableSignalInput());
        ASSERT_TRUE(EnableSignalInput()) << "a second call keeps the handlers";

        // Each call empties the window's queue and drops what was not asked for, so a kind must be
        // asked for before another call discards it. Asking for WM_KEYDOWN brings the releases
        // too, in their order.
        auto messagesOf = [&window](uint32_t kind) {
            std::vector<WindowMessageRecord> out;
            window->PollMessages(out);
            std::vector<WindowMessageRecord> picked;
            for (const WindowMessageRecord& m : out)
                if (m.message == kind || (kind == WM_KEYDOWN && m.message == WM_KEYUP))
                    picked.push_back(m);
            return picked;
        };
        EXPECT_TRUE(messagesOf(WM_KEYDOWN).empty());
        EXPECT_TRUE(messagesOf(WM_CLOSE).empty());

        // raise returns only after the handler has run, so both signals are in before the one
        // poll: two presses must give four messages, not merge into one.
        std::raise(SIGUSR1);
        std::raise(SIGUSR1);
        const std::vector<WindowMessageRecord> keys = messagesOf(WM_KEYDOWN);
        ASSERT_EQ(keys.size(), 4u) << "two presses, each down and up";
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(keys[i].message, i % 2 == 0 ? WM_KEYDOWN : WM_KEYUP);
            EXPECT_EQ(keys[i].wParam, 0x20u) << "Space";
        }

        std::raise(SIGUSR2);
        EXPECT_EQ(messagesOf(WM_CLOSE).size(), 1u);
        EXPECT_TRUE(messagesOf(WM_CLOSE).empty()) << "each request is delivered once";

        // A request sent while the signals are blocked (a starter keeps them so until the program
        // can count them) waits, and turning the switch on takes it in.
        sigset_t both;
        sigset_t previous;
        sigemptyset(&both);
        sigaddset(&both, SIGUSR1);
        sigaddset(&both, SIGUSR2);
        // A blocked signal raised here stays pending on this thread, and no handler runs.
        ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &both, &previous), 0);
        std::raise(SIGUSR2);
        EXPECT_TRUE(messagesOf(WM_CLOSE).empty());
        // The mask is still in place here, so only this call can let the pending request through.
        ASSERT_TRUE(EnableSignalInput());
        EXPECT_EQ(messagesOf(WM_CLOSE).size(), 1u);
        // Later tests in this process get the thread's earlier mask back.
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

} // namespace
} // namespace Kesto::Platform
