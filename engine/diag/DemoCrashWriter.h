#pragma once
// The end of a recording when the program crashes: the stream is closed with a time filler at
// the update of the crash and the demo file is written, without allocating (the heap may be
// damaged), from the crash handler. The file is the one the normal writer makes.
#include "engine/diag/DemoFile.h"

#include <cstddef>
#include <cstdint>

namespace Kesto {

// What the recording holds at the crash; the pointers are the recorder's own storage.
struct DemoCrashEnd
{
    uint32_t seed = 0;
    const char* productVersion = "";
    size_t productVersionLength = 0;
    const DemoMarker* markers = nullptr;
    size_t markerCount = 0;
    // The update counter at the crash: the update the stream is closed at.
    int32_t updateCount = 0;
    // The command stream so far: its bytes and its length in bits.
    const uint8_t* stream = nullptr;
    int64_t streamBits = 0;
    // The update of the last command in the stream.
    int32_t lastCommandUpdate = 0;
};

// Writes the demo file at path (its folder made when missing): the recording's stream, then the
// timing to the crash update (15-update fillers as needed) and one filler command. False, and no
// file, when it cannot be written.
bool WriteDemoFileAtCrash(const char* path, const DemoCrashEnd& end);

} // namespace Kesto
