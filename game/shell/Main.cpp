// Entry point of Zavette Cafe: Gloamtide.
//
// Until the game's own application class exists, the program runs the engine's application
// base under the game's names: it starts (a second copy brings the running one to the front
// and ends), loads and writes its settings, opens its window (Alt+Enter switches between
// windowed and full screen; under SDL_VIDEODRIVER=dummy nothing is shown) and runs its main
// loop until the window is closed, or the program is interrupted (SIGINT) or terminated
// (SIGTERM). ZAVETTE_EXIT_AFTER_MS=<n> makes it also stop by itself after n ms, for
// demonstration runs.
#include "engine/app/KestoAppBase.h"
#include "engine/diag/AppCrashHooks.h"
#include "platform/Signals.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Receives SIGINT/SIGTERM until the application object exists.
std::atomic<bool> gEarlyTermination{false};

class KtStartupApp final : public Kesto::KestoAppBase
{
public:
    explicit KtStartupApp(uint32_t exitAfterMs) : mExitAfterMs(exitAfterMs)
    {
        mProductName = "Zavette Cafe.Gloamtide";
        mRegistryKey = "Ostrel Games\\Zavette Cafe Gloamtide";
        mProductVersion = "1.0";
        mTitle = u"Zavette Cafe: Gloamtide";
    }

    void OnInitDone() override { mStartTime = GetClock().NowMs(); }

    void UpdateApp() override
    {
        KestoAppBase::UpdateApp();
        if (mExitAfterMs > 0 && GetClock().NowMs() - mStartTime >= mExitAfterMs)
            Shutdown();
    }

private:
    uint32_t mExitAfterMs;
    uint32_t mStartTime = 0;
};

uint32_t ExitAfterMs()
{
    const char* text = std::getenv("ZAVETTE_EXIT_AFTER_MS");
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    unsigned long ms = std::strtoul(text, &end, 10);
    if (*end != '\0' || ms > 0xFFFFFFFFul) {
        std::fprintf(
            stderr, "WARNING: ZAVETTE_EXIT_AFTER_MS=\"%s\" is not a number of milliseconds; ignored\n", text);
        return 0;
    }
    return static_cast<uint32_t>(ms);
}

} // namespace

int main(int argc, char** argv)
{
    Kesto::InstallAppCrashHandler(argc, argv);
    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);

    auto app = std::make_unique<KtStartupApp>(ExitAfterMs());
    // From here on the signals ask the application itself; one that came before is passed on.
    Kesto::Platform::SetTerminationFlag(&app->ShutdownRequestFlag());
    if (gEarlyTermination.load())
        app->Shutdown();

    std::puts("Zavette Cafe: Gloamtide - close its window or press Ctrl+C to stop it.");
    std::fflush(stdout);
    app->Init();
    app->Run();

    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    app.reset();
    return 0;
}
