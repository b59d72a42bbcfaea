/*
 * Turns a line-based text description of animation clips into a binary file. Parse fills a
 * Description with a base address, clips and their frames, and Write lays that out as a 12-byte
 * header followed by one block: clip records, then track records, then all frames. References
 * inside the block are stored as the base plus the offset from the block's start, so the base must
 * be final before Write is called.
 */
#include "tools/anm/AnmWriter.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace AnmWriter {

namespace {

constexpr uint32_t kMagic = 0x214D4E41;
// Each size reaches just past the last field that Write stores: 136 + 4 for a clip and 20 + 4 for
// a track, while a frame is six 32-bit values.
constexpr size_t kClipSize = 140;
constexpr size_t kTrackSize = 24;
constexpr size_t kFrameSize = 24;

// Accepts a word only when all of it is a number, so "12px" is refused. Base 0 lets the prefix
// choose the notation: 0x10 is 16 and 010 is 8.
bool ParseNumber(const std::string& word, long long& value)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    value = std::strtoll(word.c_str(), &end, 0);
    return end && *end == '\0';
}

// Stores the lowest byte first whatever the machine's own order: 0x12345678 becomes 78 56 34 12.
// The caller makes sure that four bytes fit at the offset.
void Put32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
}

// Copies at most 63 bytes and writes no terminator. The closing zero comes from the buffer, which
// must still be zero-filled at this place, so longer names are cut silently.
void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::string& text)
{
    std::memcpy(&bytes[offset], text.data(), std::min<size_t>(text.size(), 63));
}

} // namespace

// Reads one command per line and stops at the first that it cannot read, with the line number in
// the error. Commands before that line stay in the description, so a caller should not use it
// after a false result.
bool Parse(const std::string& text, Description& description, std::string& error)
{
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        const size_t comment = line.find('#');
        if (comment != std::string::npos)
            line.resize(comment);
        std::istringstream words(line);
        std::string keyword;
        if (!(words >> keyword))
            continue;
        std::vector<std::string> args;
        for (std::string word; words >> word;)
            args.push_back(word);
        // Requires exactly the given number of arguments after the leading text ones, so extra
        // words on a line are an error too.
        const auto numbers = [&](size_t first, size_t count, std::vector<long long>& out) {
            if (args.size() != first + count)
                return false;
            for (size_t i = first; i < args.size(); ++i) {
                long long value = 0;
                if (!ParseNumber(args[i], value))
                    return false;
                out.push_back(value);
            }
            return true;
        };
        std::vector<long long> values;
        bool ok = false;
        if (keyword == "base") {
            ok = numbers(0, 1, values);
            if (ok)
                description.base = uint32_t(values[0]);
        } else if (keyword == "clip" && args.size() == 5) {
            // Rewrites the mode word as its number so that the common number check below handles
            // it; a mode given directly as a number passes as well.
            if (args[3] == "loop")
                args[3] = "0";
            else if (args[3] == "once")
                args[3] = "1";
            else if (args[3] == "back")
                args[3] = "2";
            ok = numbers(2, 3, values);
            if (ok) {
                Clip clip;
                clip.name = args[0];
                clip.image = args[1];
                clip.canvasWidth = int(values[0]);
                clip.mode = int(values[1]);
                clip.rate = int(values[2]);
                description.clips.push_back(clip);
            }
        } else if (keyword == "frame" && !description.clips.empty()) {
            ok = numbers(0, 6, values);
            if (ok)
                description.clips.back().frames.push_back({int(values[0]), int(values[1]), int(values[2]),
                                                           int(values[3]), int(values[4]), int(values[5])});
        }
        // Also reached by an unknown keyword, a clip with the wrong number of arguments or a frame
        // before the first clip, since none of these sets ok.
        if (!ok) {
            error = "line " + std::to_string(lineNumber) + ": cannot read '" + line + "'";
            return false;
        }
    }
    return true;
}

// Computes every position before writing. One clip with two frames puts the clip at 8, its track
// at 148 and its frames at 172, so the block is 220 bytes long and the file 232.
std::vector<uint8_t> Write(const Description& description)
{
    const size_t clipCount = description.clips.size();
    size_t frameBytes = 0;
    for (const Clip& clip : description.clips)
        frameBytes += clip.frames.size() * kFrameSize;
    const size_t clipsAt = 8;
    const size_t tracksAt = clipsAt + clipCount * kClipSize;
    const size_t framesAt = tracksAt + clipCount * kTrackSize;
    const size_t blobSize = framesAt + frameBytes;

    std::vector<uint8_t> bytes(12 + blobSize, 0);
    Put32(bytes, 0, kMagic);
    Put32(bytes, 4, description.base);
    Put32(bytes, 8, uint32_t(blobSize));
    const size_t blob = 12;
    // The offset counts from the block, not from the file, so with a base of 0x1000 the clip table
    // is at 0x1008.
    const auto pointer = [&](size_t offset) { return uint32_t(description.base + offset); };
    Put32(bytes, blob + 0, uint32_t(clipCount));
    Put32(bytes, blob + 4, pointer(clipsAt));
    size_t frameOffset = framesAt;
    for (size_t i = 0; i < clipCount; ++i) {
        const Clip& clip = description.clips[i];
        const size_t record = blob + clipsAt + i * kClipSize;
        PutText(bytes, record, clip.image);
        PutText(bytes, record + 68, clip.name);
        Put32(bytes, record + 132, uint32_t(clip.canvasWidth));
        const size_t trackOffset = tracksAt + i * kTrackSize;
        Put32(bytes, record + 136, pointer(trackOffset));
        const size_t track = blob + trackOffset;
        Put32(bytes, track + 8, uint32_t(clip.mode));
        Put32(bytes, track + 12, uint32_t(clip.rate));
        Put32(bytes, track + 16, uint32_t(clip.frames.size()));
        Put32(bytes, track + 20, pointer(frameOffset));
        for (const Frame& frame : clip.frames) {
            const size_t at = blob + frameOffset;
            const int values[6] = {frame.x, frame.y, frame.width, frame.height, frame.offsetX, frame.offsetY};
            for (int v = 0; v < 6; ++v)
                Put32(bytes, at + size_t(v) * 4, uint32_t(values[v]));
            // Runs on across clips, so the frames of all clips lie back to back in clip order and
            // each track points at its own first one.
            frameOffset += kFrameSize;
        }
    }
    return bytes;
}

} // namespace AnmWriter
