#pragma once

#include "engine/core/ColorRgba.h"
#include "engine/core/Rect.h"
#include "engine/raster/TriangleRaster.h"

namespace Kesto {

// A picture drawn neither turned nor scaled with its texels on whole pixels: `source` of the
// texture with its top-left texel on pixel (x, y), the quad a strip of two triangles whose
// corners lie half a pixel up and left of the pixels' own corners (x - 0.5, y - 0.5 ..) and
// whose texel coordinates span `source`. Draws, row by row with the texels read in a line,
// exactly the pixels DrawTriangleStrip draws for that strip with the same arguments: the
// columns x .. x + width - 1 and rows likewise, less the clip's last column (row) when the quad
// reaches past it, as the fill rule leaves an edge clipped onto it outside. Takes only quads
// that lie within the clip or reach past it by half a pixel (their clipped corners then land
// on the clip's bounds exactly), point sampled, with `source` inside the texture; returns false
// (nothing drawn) for any other, which the caller draws as triangles.
bool DrawUnturnedPicture(const RasterTexture& texture, const IntRect& source, int x, int y,
                         const ColorRgba& color, const IntRect& clip, void* bits, int pitch, int formatCode,
                         bool linearFilter, const IntRect* written = nullptr);

} // namespace Kesto
