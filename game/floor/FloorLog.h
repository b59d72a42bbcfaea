#pragma once

// The floor objects' developer-log lines. Each line goes to the developer log (silent outside
// developer mode) and, when a capture sink is set, to that sink as well, so tests can check the
// exact "WARNING: " and "ERROR: " lines a loader or a search writes.

#include "engine/core/StringUtils.h"

#include <functional>
#include <string>

// Formats the line and writes it as Log does; also hands it to the capture sink.
void FloorLog(const char* format, ...) KESTO_PRINTF_FORMAT(1, 2);

using FloorLogSink = std::function<void(const std::string& line)>;

// Sets the capture sink (an empty function removes it); returns the previous one.
FloorLogSink SetFloorLogSink(FloorLogSink sink);
