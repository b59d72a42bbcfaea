<<<<<<< HEAD
// Showing a screen of the menu book on the sample data, without a window or a sound device:
// Show with the fill it runs (the hi-scores fill both tables of 14 rows and start their page
// turn; the main menu reads the profile names and refreshes its page), the screen's pictures
// already loaded by an earlier showing. The budget: 10 % of the 10 ms step each.
#include "bench/common/HeadlessServices.h"
#include "game/board/KtBoard_HiScores.h"
#include "game/board/KtBoard_MainMenu.h"
#include "game/board/KtBoard_Splash.h"
#include "game/board/KtEngine3.h"
=======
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
>>>>>>> p5-career-screens
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
<<<<<<< HEAD
#include <string>
=======
>>>>>>> p5-career-screens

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

<<<<<<< HEAD
// The application on the sample data past its splash, with three players and full hi-score
// tables; settings go to a folder of their own.
=======
constexpr int kProgress = 27;

// The application started on the sample data with one player well into cafe 2; settings go to
// a folder of their own.
>>>>>>> p5-career-screens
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
<<<<<<< HEAD
        profiles.Load();
        for (const char16_t* name : {u"Ann", u"Bob", u"Cid"})
            profiles.CreateProfile(name);
        for (int row = 0; row < 14; ++row) {
            profiles.InsertHiScore(false, row % 2 ? u"Ann" : u"Bob", 1000 + 37 * row);
            profiles.InsertHiScore(true, row % 3 ? u"Cid" : u"Ann", 500 + 11 * row);
        }
        profiles.Save();
=======
>>>>>>> p5-career-screens
        engine = std::make_unique<BenchEngine>(services, profiles);
        engine->Init();
        engine->StartLoadingThread();
        engine->WaitForLoadingThread();
        engine->DoUpdateFrames();
        while (engine->GetSplash() && engine->GetSplash()->mVisible)
            engine->GetSplash()->NextPicture();
<<<<<<< HEAD
        ok = engine->GetMainMenu() != nullptr && engine->GetHiScores() != nullptr;
=======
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
>>>>>>> p5-career-screens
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
<<<<<<< HEAD
=======
    KtBoard_Career* map = nullptr;
>>>>>>> p5-career-screens
    bool ok = false;

private:
    std::filesystem::path mFolder;
};

Session& Once()
{
    static Session session;
    return session;
}

<<<<<<< HEAD
// Shows the screen again and again; between showings (untimed) the page turn it started runs to
// its end and the screen is hidden.
void ShowScreen(benchmark::State& state, KtCandyWidget* (*screen)(KtEngine3&))
{
    Session& session = Once();
    if (!session.ok) {
        state.SkipWithError("the sample data's screens do not load");
        return;
    }
    KtEngine3& engine = *session.engine;
    KtCandyWidget* widget = screen(engine);
    auto settle = [&] {
        KtBoard_MainMenu& menu = *engine.GetMainMenu();
        for (int i = 0; i < 1000 && menu.IsTurning(); ++i)
            menu.Update();
        widget->SetVisible(false);
    };
    // The first showing loads the pictures.
    widget->Show();
    settle();
    for (auto _ : state) {
        widget->Show();
        state.PauseTiming();
        settle();
        state.ResumeTiming();
    }
}

KtCandyWidget* HiScores(KtEngine3& engine)
{
    return engine.GetHiScores();
}

KtCandyWidget* MainMenu(KtEngine3& engine)
{
    return engine.GetMainMenu();
=======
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
>>>>>>> p5-career-screens
}

} // namespace

<<<<<<< HEAD
BENCHMARK_CAPTURE(ShowScreen, hiscores, HiScores)
    ->Name("ShowScreen/hiscores/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ShowScreen, main_menu, MainMenu)
    ->Name("ShowScreen/main_menu/ours")
    ->Unit(benchmark::kMicrosecond);
=======
BENCHMARK(ShowCareerMapOurs)->Name("ShowScreen/career_map/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowCareerMapTexts)->Name("ShowScreen/career_map/texts")->Unit(benchmark::kMicrosecond);
>>>>>>> p5-career-screens
