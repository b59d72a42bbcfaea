#include "platform/sound/SdlSoundLibrary.h"
#include "platform/sound/SoundLibrary.h"
#include "tests/data/DataDocuments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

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
