#pragma once

#include "tools/mkdata/RecipeFile.h"
#include "tools/mkdata/Synth.h"

namespace Mkdata {

// Reads the key=value options of a tone or noise layer from word index `from` on into voice.
void ReadVoiceOptions(const RecipeLine& line, size_t from, Voice& voice);

} // namespace Mkdata
