#pragma once
// The process's real platform services on SDL2. Call them on the main thread only.
#include "platform/Clipboard.h"
#include "platform/MessageBox.h"
#include "platform/Url.h"
#include "platform/VideoSystem.h"

namespace Kesto::Platform {

// SDL's video subsystem (reference counted by SDL itself).
VideoSystem& SystemVideo();
// An SDL message box when a real display can show one; otherwise a line on stderr and the
// default answer (headless runs, SDL_VIDEODRIVER=dummy or offscreen).
MessageBoxService& SystemMessageBox();
// SDL's clipboard; it needs the video subsystem started.
Clipboard& SystemClipboard();
// SDL_OpenURL: the desktop's handler, never a shell.
UrlOpener& SystemUrlOpener();

// Whether a real screen is there to show windows and boxes on.
bool HasRealDisplay();

} // namespace Kesto::Platform
