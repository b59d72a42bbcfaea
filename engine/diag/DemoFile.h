#pragma once
// The demo file (".dmo"): a header that names the run (random seed, product version, markers,
// the update count when it was written) followed by the command stream's bytes. All numbers are
// little-endian.
#include <cstdint>
#include <string>
#include <vector>

namespace Kesto {

struct DemoMarker
{
    std::string name;
    int32_t update = 0;

    bool operator==(const DemoMarker&) const = default;
};

struct DemoFile
{
    static constexpr uint32_t kMagic = 0x42BEEF78;
    static constexpr uint32_t kVersion = 2;
    // The longest version text a reader takes.
    static constexpr size_t kMaxVersionText = 255;

    uint32_t version = kVersion;
    uint32_t seed = 0;
    std::string productVersion;
    // Kept from version 2 on.
    std::vector<DemoMarker> markers;
    int32_t updateCount = 0;
    std::vector<uint8_t> stream;

    // The file's bytes.
    std::vector<uint8_t> Serialize() const;
    // Reads a file's bytes. False with the reason in error ("Invalid demo file.", or the version
    // message when the product version differs from expectedVersion).
    static bool Parse(const uint8_t* data, size_t size, const std::string& expectedVersion, DemoFile* out,
                      std::string* error);

    // False, leaving any earlier file as it was and no new one, when the file cannot be created
    // or written completely.
    bool Write(const std::string& path) const;
    // False with "Demo file not found: " and the path when it does not open, else as Parse.
    static bool Read(const std::string& path, const std::string& expectedVersion, DemoFile* out,
                     std::string* error);
};

// The numbered recordings beside pathPrefix (a folder and a name start: "/data/kestoapp" looks
// for "/data/kestoapp<N>.dmo"): the largest number, or 0 when there is none. When count or
// more exist and deleteOldest is set, the file with the smallest number is deleted (its number
// may still be the answer).
int FindNumberedDemoFile(const std::string& pathPrefix, int count, bool deleteOldest);

// "h:m:s", "m:s" or "s" as seconds; each part read as a decimal number as far as it has digits.
int32_t ParseDemoJumpSeconds(const std::string& text);
// The update the Jump To Time dialog aims at for its text: the times count back from the end.
int32_t DemoJumpTargetForTime(const std::string& text, int32_t recordedUpdates, int32_t updateStep);
// The update a playback digit key ("4" to "9", "0") aims at; false for other characters.
bool DemoJumpTargetForKey(char16_t key, int32_t recordedUpdates, int32_t updateStep, int32_t* target);

} // namespace Kesto
