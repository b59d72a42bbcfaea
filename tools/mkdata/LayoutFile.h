#pragma once

// The layout of one cafe, a plain-text source in the recipe format (RecipeFile.h):
//
//   scene PATH                     the scene document written below data/ ('\' in the game's form)
//   param KEY=VALUE...             attributes of the scene's "param" element
//   object CLASS NAME [KEY=VALUE...]
//                                  an object; keys starting with '@' are the generator's own
//                                  (@skin=S its skin in the levels, @opt=1 present only in the
//                                  levels that use it, @with=NAME present exactly with NAME),
//                                  the others become attributes
//   part NAME X Y [z=X,Y,X,Y,X,Y] [KEY=VALUE...]
//                                  a part of the last object at offs_x/offs_y X Y, with its
//                                  z-line (order0_x ... order2_y)
//   exchange FROM TO               a skin exchange of the last part
//   rgn X Y X Y ...                the hit polygon of the last object (board pixels)
//   access OWNER X Y DIRECTION     an access point of the last object (board pixels)
//   pair NAME / pick NAME          a linked item / a child pick item of the last object
//   point NAME X Y [DIRECTION]     a point of the heroine's walk graph
//   edge A B [C...]                edges A-B, B-C, ... of the walk graph
//   template NAME PARAM...         the lines up to "endtemplate" are a template, expanded by
//   use NAME VALUE...              "use" with ${PARAM} bound to the values
//
// Objects are placed at 0, 0: parts, polygons, access points and z-lines are all in board
// pixels.

#include "tools/mkdata/RecipeFile.h"

#include <string>
#include <utility>
#include <vector>

namespace Mkdata {

using Attributes = std::vector<std::pair<std::string, std::string>>;

struct LayoutPart
{
    std::string name;
    int x = 0;
    int y = 0;
    bool hasZLine = false;
    int zLine[6] = {};
    Attributes attributes;
    std::vector<std::pair<std::string, std::string>> exchanges;
};

struct LayoutAccess
{
    std::string owner;
    int x = 0;
    int y = 0;
    std::string direction;
};

struct LayoutObject
{
    std::string file;
    int line = 0;
    std::string cls;
    std::string name;
    Attributes attributes;
    std::string skin;
    bool optional = false;
    std::string with;
    std::vector<LayoutPart> parts;
    std::vector<int> region;
    std::vector<LayoutAccess> access;
    std::vector<std::string> pairs;
    std::vector<std::string> picks;
};

struct LayoutPoint
{
    std::string name;
    int x = 0;
    int y = 0;
    std::string direction;
};

struct Layout
{
    std::string file;
    std::string scenePath; // as the game names it, with '\'
    Attributes param;
    std::vector<LayoutObject> objects;
    std::vector<LayoutPoint> points;
    std::vector<std::pair<std::string, std::string>> edges;

    const LayoutObject* Find(const std::string& name) const;
};

// Reads and checks a layout file, after the templates of templatesPath when that is not empty.
// Throws SourceError.
Layout ReadLayout(const std::string& path, const std::string& shownName,
                  const std::string& templatesPath = "", const std::string& templatesShown = "");

// The scene document of a layout.
std::string SceneDocument(const Layout& layout);

// "key=value" words from index on into attributes; refuses a word without '='.
Attributes ReadAttributes(const RecipeLine& line, size_t from);

} // namespace Mkdata
