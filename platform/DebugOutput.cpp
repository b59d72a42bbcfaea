/*
 * Sends diagnostic text to the installed sink or, without one, to stderr if the environment asks
 * for it.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace Kesto::Platform {

namespace {

DebugOutputSink& Sink()
{
    // Built on first use, so output during static initialization finds a constructed sink.
    static DebugOutputSink sink;
    return sink;
}

bool StderrOutputWanted()
{
    const char* value = std::getenv("KESTO_DEBUG_OUTPUT");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

} // namespace

void OutputDebugText(const std::string& text)
{
    if (const DebugOutputSink& sink = Sink()) {
        sink(text);
        return;
    }
    if (StderrOutputWanted()) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    }
}

DebugOutputSink SetDebugOutputSink(DebugOutputSink sink)
{
    // A moved-from std::function has an unspecified state, so the assignment below must follow.
    DebugOutputSink previous = std::move(Sink());
    Sink() = std::move(sink);
    return previous;
}

} // namespace Kesto::Platform
