#pragma once

// Tightens a sprite sheet: every frame is cut down to the box of its visible pixels, frames
// with the same pixels share one copy, and the copies are packed in shelves into a new picture.
// A frame keeps its place on the clip's canvas through its draw offset, so the game draws it
// exactly where the full cell would have put it.

#include "tools/anm/AnmWriter.h"
#include "tools/mkdata/PngWriter.h"

#include <vector>

namespace Mkdata {

// frames point at cells of sheet (offsets 0, 0); several may name the same cell. Returns the
// packed picture and rewrites each frame's rectangle and draw offset for it. A frame with no
// visible pixel becomes one transparent pixel.
Picture PackFrames(const Picture& sheet, const std::vector<AnmWriter::Frame*>& frames);

} // namespace Mkdata
