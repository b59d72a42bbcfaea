#pragma once

// Shared by the families that draw with cairo: a cairo surface as a straight-alpha picture, and
// the labelled contact sheet written for review.

#include "tools/mkdata/PngWriter.h"

#include <cairo.h>
#include <string>
#include <vector>

namespace Mkdata {

struct Made
{
    std::string path;
    Picture picture;
};

Picture FromSurface(cairo_surface_t* surface);

// A grid of the pictures, each scaled into a 160 x 160 box and labelled with its file name.
Picture ContactSheet(const std::vector<Made>& made);

} // namespace Mkdata
