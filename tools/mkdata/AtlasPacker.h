#pragma once

// Atlas packs for the cutscenes: pictures trimmed of their transparent border and packed onto
// pages, with an index document that says where each lies and how it was trimmed.

#include "tools/mkdata/OutputTree.h"
#include "tools/mkdata/PngWriter.h"

#include <string>
#include <vector>

namespace Mkdata {

struct NamedPicture
{
    std::string name; // as the game looks it up: '/' separators, lower case
    Picture picture;
};

// Writes BASE_00.png, BASE_01.png... and BASE_atlaspack.xml (BASE relative to the output tree,
// such as "data/comix/intro"). Pages are at most pageSize square. Throws std::runtime_error when
// a picture does not fit on a page.
void WriteAtlasPack(const std::string& base, const std::vector<NamedPicture>& pictures, OutputTree& out,
                    int pageSize = 1024);

} // namespace Mkdata
