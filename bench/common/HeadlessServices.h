#pragma once
// The application's services for benchmarks that run the game without a window: a manual
// clock, console message boxes, an in-memory clipboard, a URL opener that only records and a
// fake video system. Header only: the benchmark that includes it links the platform layer.

#include "engine/app/AppServices.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Url.h"
#include "platform/VideoSystem.h"

namespace BenchCommon {

struct HeadlessServices
{
    Kesto::Platform::ManualClock clock;
    Kesto::Platform::ConsoleMessageBox boxes;
    Kesto::Platform::MemoryClipboard clipboard;
    Kesto::Platform::RecordingUrlOpener urls;
    Kesto::Platform::FakeVideoSystem video;

    Kesto::AppServices Get()
    {
        Kesto::AppServices services;
        services.clock = &clock;
        services.messageBox = &boxes;
        services.clipboard = &clipboard;
        services.urlOpener = &urls;
        services.video = &video;
        return services;
    }
};

} // namespace BenchCommon
