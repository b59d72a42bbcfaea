/*
 * Turns the bytes of a clip file into owned clips without trusting a count, pointer or name in
 * them. The header gives the base address and blob size; from the start of the blob the path leads
 * to the clip array, then from each clip record to its track and from the track to its frames.
 * Each of these steps goes through Blob::Resolve before anything is read at the new offset. The
 * first bad value ends the parse with a reason.
 */
#include "game/ui/AnimClipFile.h"

#include <algorithm>
#include <cstring>

namespace {

// The characters "ANM!" as Read32 assembles them, the first one in the lowest byte.
constexpr uint32_t kMagic = 0x214D4E41;
constexpr size_t kHeaderSize = 12;
constexpr size_t kClipSize = 140;
constexpr size_t kTrackSize = 24;
constexpr size_t kFrameSize = 24;
constexpr size_t kNameSize = 64;

uint32_t Read32(const uint8_t* p)
{
    // Built byte by byte, so neither the host's byte order nor the alignment of the pointer
    // matters.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

int32_t ReadInt(const uint8_t* p)
{
    return int32_t(Read32(p));
}

class Blob
{
public:
    Blob(const uint8_t* data, size_t size, uint32_t base) : mData(data), mSize(size), mBase(base) {}

    // The blob offset a stored pointer refers to, when count * elementSize bytes fit from there.
    bool Resolve(uint32_t pointer, size_t count, size_t elementSize, size_t& offset) const
    {
        // The subtraction wraps when the pointer lies below the base, hence the separate test of
        // the pointer itself. With base 0x1000 and size 1000, pointer 0x1064 gives offset 100 and
        // leaves 900 bytes: 6 clips of 140 bytes fit, 7 do not.
        const uint32_t relative = pointer - mBase;
        if (pointer < mBase || relative > mSize)
            return false;
        // Dividing the room left, rather than multiplying the count, cannot overflow.
        if (elementSize != 0 && count > (mSize - relative) / elementSize)
            return false;
        offset = relative;
        return true;
    }
    const uint8_t* At(size_t offset) const { return mData + offset; }

private:
    const uint8_t* mData;
    size_t mSize;
    uint32_t mBase;
};

bool ReadName(const uint8_t* field, std::string& name)
{
    // The search stays inside the field, so a name has at most 63 characters and a field without a
    // zero is refused.
    const void* end = std::memchr(field, 0, kNameSize);
    if (!end)
        return false;
    name.assign(reinterpret_cast<const char*>(field), size_t(static_cast<const uint8_t*>(end) - field));
    return true;
}

} // namespace

bool ParseAnimClipFile(const uint8_t* data, size_t size, KtAnimClipFile& file, std::string& error)
{
    file.clips.clear();
    if (size < kHeaderSize || Read32(data) != kMagic) {
        error = "not a clip file";
        return false;
    }
    const uint32_t base = Read32(data + 4);
    const uint32_t blobSize = Read32(data + 8);
    // The size test above keeps this subtraction from wrapping. The blob needs 8 bytes for the
    // clip count and array pointer read next; bytes after the blob are ignored.
    if (blobSize > size - kHeaderSize || blobSize < 8) {
        error = "blob size does not match the file";
        return false;
    }
    const Blob blob(data + kHeaderSize, blobSize, base);
    const int32_t clipCount = ReadInt(blob.At(0));
    size_t clipsAt = 0;
    // A negative count must be refused before the cast to size_t would make it huge. A count of 0
    // is accepted if its pointer lies in the blob.
    if (clipCount < 0 || !blob.Resolve(Read32(blob.At(4)), size_t(clipCount), kClipSize, clipsAt)) {
        error = "bad clip count or clip array";
        return false;
    }
    // Filled apart from the result, so a failure halfway leaves file.clips empty rather than
    // partly read.
    std::vector<KtAnimClip> clips;
    clips.resize(size_t(clipCount));
    for (int32_t i = 0; i < clipCount; ++i) {
        const uint8_t* record = blob.At(clipsAt + size_t(i) * kClipSize);
        KtAnimClip& clip = clips[size_t(i)];
        if (!ReadName(record, clip.imageFile) || !ReadName(record + 68, clip.name)) {
            error = "clip " + std::to_string(i) + ": name without end";
            return false;
        }
        clip.canvasWidth = ReadInt(record + 132);
        size_t trackAt = 0;
        // Clips may share one track in the file; each gets its own copy.
        if (!blob.Resolve(Read32(record + 136), 1, kTrackSize, trackAt)) {
            error = "clip '" + clip.name + "': bad track pointer";
            return false;
        }
        const uint8_t* track = blob.At(trackAt);
        clip.track.playMode = ReadInt(track + 8);
        clip.track.rate = ReadInt(track + 12);
        clip.track.frameCount = ReadInt(track + 16);
        if (clip.track.frameCount <= 0) {
            error = "clip '" + clip.name + "': frame count " + std::to_string(clip.track.frameCount);
            return false;
        }
        size_t framesAt = 0;
        // Checked before the resize below, so the blob's size bounds the allocation: 2400 bytes
        // hold at most 100 frames.
        if (!blob.Resolve(Read32(track + 20), size_t(clip.track.frameCount), kFrameSize, framesAt)) {
            error = "clip '" + clip.name + "': frames outside the file";
            return false;
        }
        clip.track.frames.resize(size_t(clip.track.frameCount));
        for (int32_t f = 0; f < clip.track.frameCount; ++f) {
            const uint8_t* p = blob.At(framesAt + size_t(f) * kFrameSize);
            KtAnimFrame& frame = clip.track.frames[size_t(f)];
            frame.srcX = ReadInt(p);
            frame.srcY = ReadInt(p + 4);
            frame.width = ReadInt(p + 8);
            frame.height = ReadInt(p + 12);
            frame.offsetX = ReadInt(p + 16);
            frame.offsetY = ReadInt(p + 20);
            // Only sizes are checked; source positions and offsets may be negative.
            if (frame.width < 0 || frame.height < 0) {
                error = "clip '" + clip.name + "': negative frame size";
                return false;
            }
        }
        // One frame at rate 25 becomes a still with rate 0, while 20 frames at rate 5000 end up at
        // kMaxAnimClipRate.
        if (clip.track.frameCount <= 1 || clip.track.rate <= 0)
            clip.track.rate = 0;
        // A clip's timeline is frames / rate seconds long: a rate far above any display's makes
        // it so short that every update runs through the timer's whole bound of periods.
        clip.track.rate = std::min(clip.track.rate, kMaxAnimClipRate);
    }
    file.clips = std::move(clips);
    return true;
}
