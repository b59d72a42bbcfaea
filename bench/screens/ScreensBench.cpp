// The book's screens on the sample data, without a window or a sound device.
//
// ShowScreen/career_map/ours shows the career map as the main menu's career button does: it
// re-reads the player's progress (a player in cafe 2, day 12, with scores, marks and medals on
// the days before), fills both pages and starts the page turn; the pictures are already loaded.
// The budget: 10 % of the 10 ms step. ShowScreen/career_map/texts makes the same localised text
// lookups and text-variable writes on their own, the part of the fill no screen can avoid.
#include "bench/common/HeadlessServices.h"
#include "game/board/KtBoard_CareerMap.h"
#include "game/board/KtBoard_MainMenu.h"
#include "game/board/KtBoard_Splash.h"
#include "game/board/KtEngine3.h"
#include "game/shell/LocTable.h"
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>

namespace {

using Services = BenchCommon::HeadlessServices;

class BenchEngine final : public KtEngine3
{
public:
    BenchEngine(Services& services, ProfileStore& profiles) : KtEngine3(MakeSetup(services, profiles))
    {
        mSingleInstanceEnforced = false;
    }
    void CreateMainWindow() override {}
    std::unique_ptr<Kesto::MusicInterface> CreateMusicInterface() override
    {
        return std::make_unique<Kesto::MusicInterface>();
    }
    bool KeepCurrentDirectory(const std::string&) override { return true; }

private:
    static KtEngineSetup MakeSetup(Services& services, ProfileStore& profiles)
    {
        KtEngineSetup setup;
        setup.services = services.Get();
        setup.soundLibrary = std::make_unique<NullSoundLibrary>();
        setup.profiles = &profiles;
        return setup;
    }
};

constexpr int kProgress = 27;

// The application started on the sample data with one player well into cafe 2; settings go to
// a folder of their own.
class Session
{
public:
    Session()
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("kt-bench-screens-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
        setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        std::filesystem::current_path(KESTO_DATA_FOLDER);
        engine = std::make_unique<BenchEngine>(services, profiles);
        engine->Init();
        engine->StartLoadingThread();
        engine->WaitForLoadingThread();
        engine->DoUpdateFrames();
        while (engine->GetSplash() && engine->GetSplash()->mVisible)
            engine->GetSplash()->NextPicture();
        profiles.CreateProfile(u"Bench", [](PlayerProfile& profile) {
            profile.progress = kProgress;
            for (int level = 1; level < kProgress; ++level) {
                profile.bestScores[size_t(level)] = 1000 + level;
                profile.expert[size_t(level)] = level % 2;
                profile.tasks[size_t(level)] = {1, 0, uint8_t(level % 2), 1, 0};
            }
        });
        map = engine->GetCareerMap();
        ok = map != nullptr && engine->GetMainMenu() != nullptr;
    }
    ~Session()
    {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    Services services;
    ProfileStore profiles{std::make_unique<MemoryProfileStorage>()};
    std::unique_ptr<BenchEngine> engine;
    KtBoard_Career* map = nullptr;
    bool ok = false;

private:
    std::filesystem::path mFolder;
};

Session& Once()
{
    static Session session;
    return session;
}

bool Ready(benchmark::State& state)
{
    if (!Once().ok) {
        state.SkipWithError("the sample data builds no career map");
        return false;
    }
    return true;
}

void ShowCareerMapOurs(benchmark::State& state)
{
    if (!Ready(state))
        return;
    KtBoard_Career& map = *Once().map;
    // The first showing loads the pictures; it is not measured.
    map.ForgetDay();
    map.Show();
    for (auto _ : state) {
        state.PauseTiming();
        map.SetVisible(false);
        map.ForgetDay();
        state.ResumeTiming();
        map.Show();
        benchmark::DoNotOptimize(map.GetDay());
    }
}

void ShowCareerMapTexts(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const LocTable& loc = *Once().engine->GetLoc();
    TextVarTable& vars = *Once().engine->GetTextVars();
    for (auto _ : state) {
        vars.SetInt("cafe", 2);
        vars.SetInt("day", kProgress - 15);
        vars.SetText("brief_debrief", loc.GetString("breif_qq"));
        vars.SetInt("level_score", 0);
        benchmark::DoNotOptimize(vars.Get("brief_debrief").data());
    }
}

} // namespace

BENCHMARK(ShowCareerMapOurs)->Name("ShowScreen/career_map/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowCareerMapTexts)->Name("ShowScreen/career_map/texts")->Unit(benchmark::kMicrosecond);
