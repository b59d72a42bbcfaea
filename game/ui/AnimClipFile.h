#pragma once

// ".anm" clip files, parsed into owned structures. The file is a header (magic "ANM!", the
// address the blob had when written, the blob size) and a blob whose pointers are addresses
// relative to that saved base; every size, count, pointer and name is checked against the blob.

#include "engine/graphics/SharedImage.h"
#include "game/effects/AnimTrack.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct KtAnimClip
{
    // The picture the frames are cut from, loaded on the clip's first play.
    std::string imageFile;
    Kesto::SharedImageHandle image;
    bool imageLoaded = false;
    std::string name;
    // The width of the picture area the frames are placed in.
    int canvasWidth = 0;
    KtAnimTrack track;
};

struct KtAnimClipFile
{
    std::vector<KtAnimClip> clips;
};

// The highest frame rate a clip plays at (frames per second); a higher one is taken as this.
// The game updates 100 times a second, so faster frames are never seen anyway.
inline constexpr int32_t kMaxAnimClipRate = 1000;

// Parses the file's bytes. False with a one-line reason on anything malformed; a track of one
// frame or a rate of 0 or less is a still (rate 0); a rate above kMaxAnimClipRate is that.
bool ParseAnimClipFile(const uint8_t* data, size_t size, KtAnimClipFile& file, std::string& error);
