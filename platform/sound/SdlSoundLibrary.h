#pragma once
// The sound library over SDL2_mixer. Samples are decoded whole (WAV, Ogg Vorbis) from files
// read through the game's file callbacks; channels are mixer channels chosen by the library,
// named by handles that carry a generation (see ChannelHandle.h). A channel is silent while
// it is paused by itself, by its sample or by the global pause. All calls may come from the
// main and the loading thread; one lock guards the library's tables.

#include "platform/sound/SoundLibrary.h"

#include <memory>

namespace Kesto::Platform {

std::unique_ptr<SoundLibrary> CreateSdlSoundLibrary();

} // namespace Kesto::Platform
