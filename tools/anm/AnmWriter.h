#pragma once

// Writes ".anm" clip files from a readable description, for test fixtures and the sample data.
//
// Description, one statement a line ('#' starts a comment):
//   base ADDRESS                          saved base address (default 0x00400000)
//   clip NAME IMAGE CANVAS MODE RATE      a clip: name, image file, canvas width, play mode
//                                         (0 loop, 1 once, 2 backwards or loop/once/back), rate
//   frame X Y WIDTH HEIGHT DX DY          a frame of the last clip
// Numbers may be decimal or 0x hexadecimal and negative (to make malformed fixtures).

#include <cstdint>
#include <string>
#include <vector>

namespace AnmWriter {

struct Frame
{
    int x = 0, y = 0, width = 0, height = 0, offsetX = 0, offsetY = 0;
};

struct Clip
{
    std::string name;
    std::string image;
    int canvasWidth = 0;
    int mode = 0;
    int rate = 0;
    std::vector<Frame> frames;
};

struct Description
{
    uint32_t base = 0x00400000;
    std::vector<Clip> clips;
};

// Parses the description; false with a message naming the line on a bad statement.
bool Parse(const std::string& text, Description& description, std::string& error);
// The file's bytes: header, then the blob (clip count and pointer, clip records, track records,
// frame arrays), every pointer relative to the base.
std::vector<uint8_t> Write(const Description& description);

} // namespace AnmWriter
