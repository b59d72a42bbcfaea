// Entry point of Zavette Cafe: Gloamtide.
//
// Until the game's own application class exists, the program runs the engine's application
// base under the game's names: it starts, loads and writes its settings, and runs its main
// loop (headless: there is no window yet) until it is closed, interrupted (SIGINT) or
// terminated (SIGTERM). ZAVETTE_EXIT_AFTER_MS=<n> makes it also stop by itself after n ms,
// for demonstration runs.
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

    std::puts("Zavette Cafe: Gloamtide - running the engine headless (no window yet); stop it with Ctrl+C.");
    std::fflush(stdout);
    app->Init();
    app->Run();

    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    app.reset();
    return 0;
}
