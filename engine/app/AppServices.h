#pragma once
// The platform services the application base works with. The program uses the real ones;
// tests hand in a manual clock, a scripted message box and so on.
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Url.h"
#include "platform/VideoSystem.h"

namespace Kesto {

struct AppServices
{
    Platform::Clock* clock = nullptr;
    Platform::MessageBoxService* messageBox = nullptr;
    Platform::Clipboard* clipboard = nullptr;
    Platform::UrlOpener* urlOpener = nullptr;
    Platform::VideoSystem* video = nullptr;

    // The process's real services (SDL, the monotonic clock).
    static AppServices System();
};

} // namespace Kesto
