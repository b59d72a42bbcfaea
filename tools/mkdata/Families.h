#pragma once

// The generator's families. Each reads its own sources below SOURCES and writes its outputs
// into the output tree; each throws SourceError for a bad source.
//   documents  documents/<archive>/...  XML documents (with <repeat>) and plain files, copied
//   fonts      fonts/fonts.txt          image fonts: glyph pictures and descriptors
//   pictures   pictures/*.txt           pictures drawn with cairo, contact sheets for review
//   sounds     sounds/sounds.txt        sound effects synthesised to 16-bit WAV
//   music      music/*.txt              music loops from a small score notation, Ogg Vorbis
//   levels     levels/*                 the cafes' scene documents and the level documents
//   sprites    sprites/*.txt            the floor's clip files and their pictures

#include "tools/mkdata/OutputTree.h"

#include <string>
#include <vector>

namespace Mkdata {

struct Context
{
    std::string sources; // the SOURCES folder
    OutputTree& out;
};

void MakeDocuments(Context& context);
void MakeFonts(Context& context);
void MakePictures(Context& context);
void MakeSounds(Context& context);
void MakeMusic(Context& context);
void MakeLevels(Context& context);
void MakeSprites(Context& context);

// The family names in the order a whole run makes them.
const std::vector<std::string>& FamilyNames();

// Runs the named families; prints "ERROR: file:line: reason" and returns 1 on a bad source,
// 2 on a usage error, 0 when everything was written.
int RunMkdata(const std::vector<std::string>& arguments);

} // namespace Mkdata
