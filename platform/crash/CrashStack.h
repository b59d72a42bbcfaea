#pragma once
// The stack walk of a crash through libgcc's unwinder, which follows the call-frame
// information of every frame (also through the signal frame) and needs no frame pointers.
#include "platform/crash/CrashSignals.h"

#include <cstddef>
#include <cstdint>

namespace Kesto::Platform {

// Fills frames from the caller outwards. With startPc non-zero the frames before the one
// whose exact pc is startPc (the crash handler's own) are dropped; when no frame has it, the
// result is empty, so the caller falls back to the frame-pointer walk.
size_t CaptureStack(CrashFrame* frames, size_t capacity, uintptr_t startPc);

// Runs the unwinder once, so that whatever it sets up on first use is not set up inside a
// signal handler.
void PrepareStackCapture();

} // namespace Kesto::Platform
