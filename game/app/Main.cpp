// Entry point of Zavette Cafe: Gloamtide.
//
// Makes the program's folder the working folder (the archives lie there), creates the game's
// application object, starts it and runs its main loop until the player quits. SIGINT and
// SIGTERM end the game at any stage without the quit question (the profile file is saved once
// it has been read); ZAVETTE_EXIT_AFTER_MS=<n> makes it end the same way by itself after n ms,
// for demonstration runs. The exit code is 0, or 1 when the game could not start or a recording
// (developer mode) could not be written.
#include "engine/diag/AppCrashHooks.h"
#include "engine/diag/DebugSettings.h"
#include "engine/widgets/DebugSettingsView.h"
#include "game/app/KtEngine3.h"
#include "game/shell/ShellUtils.h"
#include "game/shell/UserSettingsFile.h"
#include "platform/Signals.h"
#include "platform/window/SignalInput.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Receives SIGINT/SIGTERM until the application object exists.
std::atomic<bool> gEarlyTermination{false};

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

// Leak checking in sanitizer builds: fontconfig keeps a few blocks of its own past FcFini in some
// runs (its cache set-up for a fresh home folder), and SDL's video on an X server leaves one of
// the D-Bus library's; they are not the program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

// Once the X server is lost, the calls on it that were under way are left where they were (or end
// on Xlib's empty answers), with what they had made half made and never freed: such a run's
// leaks are not the program's, and the check would only turn its exit code into a failure.
extern "C" int __lsan_is_turned_off()
{
    return Kesto::Platform::WindowSystemLost() ? 1 : 0;
}

int main(int argc, char** argv)
{
    Kesto::InstallAppCrashHandler(argc, argv);
    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    // The test switch's input signals are counted from here on, so a key sent while the program
    // starts waits for the window instead of ending the program by the signal's default action.
    if (Kesto::Platform::IsSignalInputWanted(std::getenv("KESTO_TEST_SIGNAL_INPUT")))
        Kesto::Platform::EnableSignalInput();
    SetWorkingFolderToProgram();
    // Before the application exists: its constructor mounts the archives unless IgnorePaks.
    DebugSettings::LoadUserSettings([] { return OpenUserSettingsFile(); });

    KtEngineSetup setup;
    setup.exitAfterMs = ExitAfterMs();
    auto app = std::make_unique<KtEngine3>(std::move(setup));
    // From here on the signals ask the application itself; one that came before is passed on.
    Kesto::Platform::SetTerminationFlag(&app->ShutdownRequestFlag());
    if (gEarlyTermination.load())
        app->ShutdownRequestFlag().store(true);
    // The application reads its options from one text (developer mode only).
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        const bool quote = word.empty() || word.find(' ') != std::string::npos;
        app->mCommandLine += (i > 0 ? " " : "") + (quote ? "\"" + word + "\"" : word);
    }

    app->Init();
    // Said once the start is through: a second copy, which ends inside Init, says only that the
    // game already runs.
    std::puts("Zavette Cafe: Gloamtide - close its window or press Ctrl+C to stop it.");
    std::fflush(stdout);
    DebugSettingsView::CreateFonts(app.get());
    app->Run();

    Kesto::Platform::SetTerminationFlag(&gEarlyTermination);
    int exitCode = app->GetExitCode();
    // A developer's recording that could not be written (a full disk) fails the run.
    if (!app->FinishDemoRecording() && exitCode == 0)
        exitCode = 1;
    app.reset();
    return exitCode;
}
