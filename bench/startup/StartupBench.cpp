// Start-up loading of the game on the sample data, without a window or a sound device: both
// loading steps of the application (effect declarations, music and sounds from "cfg\cfg.xml",
// textures, fonts, cursors, the boxes and the screens from "cfg\ui.xml") against parsing the
// same documents with pugixml and decoding the same pictures.
#include "bench/common/HeadlessServices.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakInterface.h"
#include "game/app/KtEngine3.h"
#include "game/effects/EffectDocument.h"
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <mutex>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

namespace {

using Services = BenchCommon::HeadlessServices;

std::unique_ptr<KtEngine3> MakeEngine(Services& services, ProfileStore& profiles)
{
    KtEngineSetup setup;
    setup.services = services.Get();
    setup.soundLibrary = std::make_unique<NullSoundLibrary>();
    setup.profiles = &profiles;
    return std::make_unique<KtEngine3>(std::move(setup));
}

// The pictures the game decodes while loading, found by one loading run.
std::mutex gDecodedMutex;
std::set<std::string> gDecoded;

std::vector<uint8_t> ReadThroughArchives(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (PakFile* file = PakOpen(path, "rb")) {
        PakSeek(file, 0, SEEK_END);
        bytes.resize(size_t(PakTell(file)));
        PakSeek(file, 0, SEEK_SET);
        bytes.resize(PakRead(bytes.data(), 1, bytes.size(), file));
        PakClose(file);
    }
    return bytes;
}

class Setup
{
public:
    Setup()
    {
        std::filesystem::current_path(KESTO_DATA_FOLDER);
        Services services;
        ProfileStore profiles(std::make_unique<MemoryProfileStorage>());
        std::unique_ptr<KtEngine3> engine = MakeEngine(services, profiles);
        TextureLibrary* textures = engine->GetTextures();
        textures->SetLoader([](const std::string& path) {
            {
                std::lock_guard<std::mutex> lock(gDecodedMutex);
                gDecoded.insert(path);
            }
            Kesto::SharedImageLoader loader;
            return loader.LoadImageFile(path);
        });
        LoadEffectFile();
        engine->LoadResources();
        ok = engine->GetStartupError().empty();
        // The image fonts decode their pictures (beside their descriptors) through the
        // application's image cache.
        pugi::xml_document ui;
        std::vector<uint8_t> bytes = ReadThroughArchives("cfg\\ui.xml");
        ui.load_buffer(bytes.data(), bytes.size());
        for (pugi::xpath_node font : ui.select_nodes("/root/font[@type='Image']")) {
            std::string picture = font.node().attribute("face").value();
            picture = picture.substr(0, picture.rfind('.')) + ".png";
            if (!ReadThroughArchives(picture).empty())
                gDecoded.insert(picture);
        }
    }
    bool ok = false;
};

Setup& Once()
{
    static Setup setup;
    return setup;
}

void StartupLoadOurs(benchmark::State& state)
{
    if (!Once().ok) {
        state.SkipWithError("the sample data does not load");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        Services services;
        ProfileStore profiles(std::make_unique<MemoryProfileStorage>());
        std::unique_ptr<KtEngine3> engine = MakeEngine(services, profiles);
        LoadEffectFile();
        state.ResumeTiming();
        engine->LoadResources();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

void StartupLoadDecode(benchmark::State& state)
{
    if (!Once().ok) {
        state.SkipWithError("the sample data does not load");
        return;
    }
    PakInterface pak;
    for (const char* archive : {"data.pak", "loc.pak", "mod.pak"})
        pak.AddPakFile(archive);
    std::vector<ImageLib::ImagePtr> pictures;
    for (auto _ : state) {
        size_t nodes = 0;
        for (const char* document : {"cfg\\effect.xml", "cfg\\cfg.xml", "cfg\\ui.xml"}) {
            std::vector<uint8_t> bytes = ReadThroughArchives(document);
            pugi::xml_document parsed;
            parsed.load_buffer(bytes.data(), bytes.size());
            nodes += parsed.select_nodes("//*").size();
        }
        for (const std::string& picture : gDecoded) {
            pictures.push_back(ImageLib::ImageLoader(picture, true));
            benchmark::DoNotOptimize(pictures.back());
        }
        benchmark::DoNotOptimize(nodes);
        // The game keeps its pictures; so does this side until the round is over.
        state.PauseTiming();
        pictures.clear();
        state.ResumeTiming();
    }
}

BENCHMARK(StartupLoadOurs)->Name("StartupLoad/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StartupLoadDecode)->Name("StartupLoad/decode")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
