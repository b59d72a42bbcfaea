// The pictures of the first career level: the clip pictures its objects load, found by loading
// the level through the floor's own loader from the built data.pak and asking every part of
// every object the level uses for its frame images (the skin and facing the level gives it).
// LevelPictures/ours decodes each of them through the archive layer as the game does;
// LevelPictures/read only reads the same bytes, so the difference is the decoding.
#include "engine/graphics/ImageLib.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakInterface.h"
#include "game/floor/ItemBoard.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/LevelObjects.h"
#include "game/shell/XmlHelpers.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

class LevelPictures
{
public:
    LevelPictures()
    {
        if (!mPak.AddPakFile(KESTO_DATA_PAK))
            Fail("cannot mount " KESTO_DATA_PAK);
        XmlDocument level;
        XmlDocument scene;
        if (!XmlLoadFile("cfg\\l001.xml", level))
            Fail("cannot read cfg\\l001.xml");
        const XmlNode levelNode = level.child("level");
        if (!XmlLoadFile(levelNode.attribute("doc").value(), scene))
            Fail("cannot read the scene of level 1");

        std::set<std::string> files;
        ItemServices services;
        services.images = [&files](const std::string& file) {
            files.insert(file);
            return Kesto::SharedImageHandle();
        };
        ItemServices old = SetItemServices(std::move(services));
        CreateLevelObjects(scene.child("root"));
        ApplyLevelObjectSettings(levelNode);
        for (KtItem* item : GetItemList())
            if (item->IsEnabled())
                for (KtItemPart* part : item->GetParts())
                    part->LoadFrameImages();
        DestroyAllItems();
        SetItemServices(std::move(old));
        mFiles.assign(files.begin(), files.end());
        if (mFiles.empty())
            Fail("level 1 loads no pictures");
        // The file each name stands for: a name without extension is the first of the reader's
        // extensions that exists.
        for (const std::string& name : mFiles) {
            std::string found;
            for (const char* extension : {"", ".tga", ".jpg", ".png", ".gif"})
                if (PakFile* file = PakOpen(name + extension, "rb")) {
                    PakClose(file);
                    found = name + extension;
                    break;
                }
            if (found.empty())
                Fail(("cannot find the picture " + name).c_str());
            mPaths.push_back(found);
        }
    }

    // The names the parts ask for, and the files they stand for.
    const std::vector<std::string>& Files() const { return mFiles; }
    const std::vector<std::string>& Paths() const { return mPaths; }

private:
    [[noreturn]] static void Fail(const char* reason)
    {
        std::fprintf(stderr, "ERROR: %s\n", reason);
        std::exit(1);
    }

    PakInterface mPak;
    std::vector<std::string> mFiles;
    std::vector<std::string> mPaths;
};

const LevelPictures& Pictures()
{
    static LevelPictures pictures;
    return pictures;
}

void LevelPictures_ours(benchmark::State& state)
{
    const std::vector<std::string>& files = Pictures().Files();
    for (auto _ : state) {
        for (const std::string& file : files) {
            ImageLib::ImagePtr image = ImageLib::ImageLoader(file, false);
            if (!image) {
                state.SkipWithError(("cannot decode " + file).c_str());
                return;
            }
            benchmark::DoNotOptimize(image.get());
        }
    }
    state.counters["pictures"] = double(files.size());
}

void LevelPictures_read(benchmark::State& state)
{
    const std::vector<std::string>& files = Pictures().Paths();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        for (const std::string& file : files) {
            PakFile* handle = PakOpen(file, "rb");
            if (!handle) {
                state.SkipWithError(("cannot read " + file).c_str());
                return;
            }
            PakSeek(handle, 0, 2);
            bytes.resize(size_t(PakTell(handle)));
            PakSeek(handle, 0, 0);
            benchmark::DoNotOptimize(PakRead(bytes.data(), 1, bytes.size(), handle));
            PakClose(handle);
        }
    }
    state.counters["pictures"] = double(files.size());
}

} // namespace

BENCHMARK(LevelPictures_ours)->Name("LevelPictures/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LevelPictures_read)->Name("LevelPictures/read")->Unit(benchmark::kMillisecond);
