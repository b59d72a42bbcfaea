/*
 * Formats a line once, writes it to the game log and then passes it to the sink, if one is set.
 */
#include "game/floor/FloorLog.h"

#include "game/shell/GameLog.h"

#include <cstdarg>
#include <utility>

namespace {

FloorLogSink& CaptureSink()
{
    static FloorLogSink sink;
    return sink;
}

} // namespace

void FloorLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string line = Kesto::FormatStringV(format, args);
    va_end(args);
    // Passed through "%s" so percent signs in the line are not formatted again.
    Log("%s", line.c_str());
    if (CaptureSink()) {
        CaptureSink()(line);
    }
}

FloorLogSink SetFloorLogSink(FloorLogSink sink)
{
    return std::exchange(CaptureSink(), std::move(sink));
}
