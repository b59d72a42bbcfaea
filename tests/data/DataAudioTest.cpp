#include "platform/sound/SdlSoundLibrary.h"
#include "platform/sound/SoundLibrary.h"
#include "tests/data/DataDocuments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

namespace DataTest {
namespace {

// Reads the game's paths from the generated tree, as the archives would hand them over.
SoundFileCallbacks GeneratedFiles()
{
    SoundFileCallbacks callbacks;
    callbacks.open = [](const std::string& path) -> void* {
        return std::fopen(GeneratedFile(path).c_str(), "rb");
    };
    callbacks.read = [](void* file, void* buffer, std::size_t bytes) {
        return std::fread(buffer, 1, bytes, static_cast<std::FILE*>(file));
    };
    callbacks.seek = [](void* file, std::int64_t offset, int origin) -> std::int64_t {
        const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
        if (std::fseek(static_cast<std::FILE*>(file), static_cast<long>(offset), whence) != 0)
            return -1;
        return std::ftell(static_cast<std::FILE*>(file));
    };
    callbacks.close = [](void* file) { std::fclose(static_cast<std::FILE*>(file)); };
    return callbacks;
}

// Every sound and every music track of cfg.xml decodes through the game's sound library.
TEST(DataAudio, EverySoundAndTrackDecodes)
{
    const Documents docs;
    auto library = Kesto::Platform::CreateSdlSoundLibrary();
    ASSERT_GT(library->GetNumDevice(), 0) << "run with SDL_AUDIODRIVER=dummy";
    SoundDeviceSettings settings;
    ASSERT_GE(library->Init(settings), 0);
    library->SetFileCallbacks(GeneratedFiles());
    std::vector<std::string> paths;
    const pugi::xml_node root = docs.cfg.child("root");
    for (pugi::xml_node sound : root.child("sounds").children("sound"))
        paths.push_back(sound.attribute("path").value());
    for (pugi::xml_node stream : root.child("music").children("stream"))
        for (pugi::xml_node track : stream.children("track"))
            paths.push_back(track.attribute("path").value());
    ASSERT_FALSE(paths.empty());
    std::vector<std::string> failed;
    for (const std::string& path : paths)
        if (library->SampleLoadFile(path, 0, nullptr) <= 0)
            failed.push_back(path);
    library->Free();
    EXPECT_TRUE(failed.empty()) << ::testing::PrintToString(failed);
}

// The music: every track of cfg.xml is a stereo Ogg Vorbis stream of at least 90 seconds (read
// from its identification header and its last page's sample position), so a level's music does
// not repeat every half minute.
TEST(DataAudio, MusicTracksAreStereoAndAtLeast90Seconds)
{
    const Documents docs;
    std::set<std::string> paths;
    for (pugi::xml_node stream : docs.cfg.child("root").child("music").children("stream"))
        for (pugi::xml_node track : stream.children("track"))
            paths.insert(track.attribute("path").value());
    EXPECT_GE(paths.size(), 2u);
    std::vector<std::string> bad;
    for (const std::string& path : paths) {
        const std::string bytes = ReadFile(GeneratedFile(path));
        auto byte = [&](size_t at) { return uint64_t(uint8_t(bytes[at])); };
        // The first page holds the identification header: "\x01vorbis", version, channels, rate.
        const size_t header = bytes.find("\x01vorbis");
        if (bytes.compare(0, 4, "OggS") != 0 || header == std::string::npos || header + 16 > bytes.size()) {
            bad.push_back(path + ": not Ogg Vorbis");
            continue;
        }
        const uint64_t channels = byte(header + 11);
        const uint64_t rate =
            byte(header + 12) | byte(header + 13) << 8 | byte(header + 14) << 16 | byte(header + 15) << 24;
        // The last page's granule position counts the samples of one channel.
        const size_t last = bytes.rfind("OggS");
        uint64_t samples = 0;
        for (int i = 7; i >= 0; --i)
            samples = samples << 8 | byte(last + 6 + size_t(i));
        const double seconds = rate ? double(samples) / double(rate) : 0;
        if (channels != 2)
            bad.push_back(path + ": " + std::to_string(channels) + " channels");
        if (seconds < 90)
            bad.push_back(path + ": lasts " + std::to_string(seconds) + " s");
    }
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

// Sound effects are 16-bit mono PCM, short, below full scale, and start and end at rest (no
// click at either end).
TEST(DataAudio, EffectsAreShortQuietAtTheEndsAndBelowFullScale)
{
    const Documents docs;
    std::vector<std::string> bad;
    for (pugi::xml_node sound : docs.cfg.child("root").child("sounds").children("sound")) {
        const std::string path = sound.attribute("path").value();
        const std::string bytes = ReadFile(GeneratedFile(path));
        auto u16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)); };
        auto u32 = [&](size_t at) { return uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16); };
        if (bytes.size() < 46 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0 ||
            u16(20) != 1 || u16(22) != 1 || u16(34) != 16 || bytes.compare(36, 4, "data") != 0 ||
            u32(40) + 44 != bytes.size()) {
            bad.push_back(path + ": not 16-bit mono PCM");
            continue;
        }
        const size_t count = u32(40) / 2;
        const double seconds = double(count) / u32(24);
        int peak = 0;
        for (size_t i = 0; i < count; ++i)
            peak = std::max(peak, std::abs(int(int16_t(u16(44 + 2 * i)))));
        const int first = std::abs(int(int16_t(u16(44))));
        const int last = std::abs(int(int16_t(u16(44 + 2 * (count - 1)))));
        if (seconds < 0.02 || seconds > 1.0)
            bad.push_back(path + ": lasts " + std::to_string(seconds) + " s");
        if (peak > 32767 * 0.95 || peak < 1000)
            bad.push_back(path + ": peak " + std::to_string(peak));
        if (first > 2000 || last > 2000)
            bad.push_back(path + ": clicks at an end");
    }
    EXPECT_TRUE(bad.empty()) << ::testing::PrintToString(bad);
}

} // namespace
} // namespace DataTest
