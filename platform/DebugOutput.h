#pragma once
// The debugger-output channel: diagnostic lines the engine writes for a developer watching the
// process. They go to stderr only when the environment variable KESTO_DEBUG_OUTPUT is "1", so a
// normal run stays quiet. Tests may route the lines to a sink of their own.
#include <functional>
#include <string>

namespace Kesto::Platform {

// Writes text as it stands (callers bring their own line ends).
void OutputDebugText(const std::string& text);

// Replaces where debugger output goes; an empty sink restores the stderr channel. Returns the
// sink that was set before. Tests only: not meant to change while other threads write.
using DebugOutputSink = std::function<void(const std::string&)>;
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

} // namespace Kesto::Platform
