// The book's screens on the sample data, without a window or a sound device.
//
// ShowScreen/<screen>/ours: Show with the fill it runs, the screen's pictures already loaded by
// an earlier showing. The career map re-reads the player's progress (a player in cafe 2, day 12,
// with scores, marks and medals on the days before), fills both pages and starts the page turn;
// the hi-scores fill both tables of 14 rows and start their page turn; the main menu reads the
// profile names and refreshes its page. The budget: 10 % of the 10 ms step each.
// ShowScreen/career_map/texts makes the career map's localised text lookups and text-variable
// writes on their own, the part of the fill no screen can avoid.
//
// PageTurnFrame/ours: one update of the application and one software draw of the whole
// 1024x768 screen while the career map changes cafe (the menu background, the new spread over
// the copy of the old one, the turning sheet and the cover), frame after frame through the
// turns, the pictures already loaded. The budget: 40 % of the step. PageTurnFrame/memcpy copies
// the frame's bytes.
#include "bench/common/HeadlessServices.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtEngine3.h"
#include "game/screens/KtBoard_CareerMap.h"
#include "game/screens/KtBoard_HiScores.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/shell/LocTable.h"
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

using Services = BenchCommon::HeadlessServices;

// The game's application with no window: pictures are decoded into memory images, and the
// decodes are counted.
class BenchEngine final : public KtEngine3
{
public:
    BenchEngine(Services& services, ProfileStore& profiles) : KtEngine3(MakeSetup(services, profiles))
    {
        mSingleInstanceEnforced = false;
        GetTextures()->SetLoader([this](const std::string& path) {
            ++decodes;
            return Kesto::SharedImageLoader().LoadImageFile(path);
        });
    }
    void CreateMainWindow() override {}
    std::unique_ptr<Kesto::MusicInterface> CreateMusicInterface() override
    {
        return std::make_unique<Kesto::MusicInterface>();
    }
    bool KeepCurrentDirectory(const std::string&) override { return true; }

    int decodes = 0;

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

// The application on the sample data past its splash, with three players and full hi-score
// tables, and a current player well into cafe 2; settings go to a folder of their own.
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
        profiles.Load();
        for (const char16_t* name : {u"Ann", u"Bob", u"Cid"})
            profiles.CreateProfile(name);
        for (int row = 0; row < 14; ++row) {
            profiles.InsertHiScore(false, row % 2 ? u"Ann" : u"Bob", 1000 + 37 * row);
            profiles.InsertHiScore(true, row % 3 ? u"Cid" : u"Ann", 500 + 11 * row);
        }
        profiles.Save();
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
        ok = map != nullptr && engine->GetMainMenu() != nullptr && engine->GetHiScores() != nullptr &&
             Kesto::WidgetManager::OfApp(engine.get()) != nullptr;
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
        state.SkipWithError("the sample data's screens do not load");
        return false;
    }
    return true;
}

// ---- Showing a screen --------------------------------------------------------------------------

// Shows the screen again and again; between showings (untimed) the page turn it started runs to
// its end and the screen is hidden.
void ShowScreen(benchmark::State& state, KtCandyWidget* (*screen)(KtEngine3&))
{
    if (!Ready(state))
        return;
    KtEngine3& engine = *Once().engine;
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
    map.SetVisible(false);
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

// ---- A frame of a page turn --------------------------------------------------------------------

// The career map shown over the menu background, drawing into a memory screen; cafe changes
// between cafes 1 and 2 follow each other.
class PageTurnScene
{
public:
    explicit PageTurnScene(Session& session)
        : engine(*session.engine), manager(*Kesto::WidgetManager::OfApp(&engine)), map(*session.map),
          menu(*engine.GetMainMenu())
    {
        screen.Create(kWidth, kHeight);
        manager.mScreenImage = &screen;
        map.ForgetDay();
        map.Show();
        Finish();
        // Both spreads once: every picture of the turns is loaded.
        for (int i = 0; i < 2; ++i) {
            NextCafeChange();
            Finish();
        }
    }
    ~PageTurnScene()
    {
        Finish();
        manager.mScreenImage = nullptr;
        map.SetVisible(false);
    }
    PageTurnScene(const PageTurnScene&) = delete;
    PageTurnScene& operator=(const PageTurnScene&) = delete;

    bool IsTurning() const { return menu.IsTurning(); }
    void NextCafeChange()
    {
        map.SelectCafe(mNextCafe);
        mNextCafe = 3 - mNextCafe;
    }
    // One update of the application and one draw of the whole screen.
    void Frame()
    {
        engine.DoUpdateFrames();
        manager.MarkAllDirty();
        manager.DrawScreen();
    }

    BenchEngine& engine;
    Kesto::WidgetManager& manager;
    KtBoard_Career& map;
    KtBoard_MainMenu& menu;
    Kesto::MemoryImage screen;

private:
    void Finish()
    {
        for (int i = 0; i < 1000 && menu.IsTurning(); ++i)
            Frame();
        Frame();
    }

    int mNextCafe = 1;
};

void PageTurnFrameOurs(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PageTurnScene scene(Once());
    const int decodes = scene.engine.decodes;
    int64_t frames = 0;
    for (auto _ : state) {
        if (!scene.IsTurning()) {
            state.PauseTiming();
            scene.NextCafeChange();
            state.ResumeTiming();
        }
        scene.Frame();
        ++frames;
    }
    benchmark::DoNotOptimize(scene.screen.GetPixels());
    // Pictures decoded during the measured frames (0: all were loaded before).
    state.counters["decodes"] = double(scene.engine.decodes - decodes);
    state.counters["frames"] = double(frames);
}

void PageTurnFrameMemcpy(benchmark::State& state)
{
    std::vector<uint32_t> source(size_t(kWidth) * kHeight, 0xFF204060u);
    std::vector<uint32_t> frame(source.size());
    for (auto _ : state) {
        std::memcpy(frame.data(), source.data(), frame.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(frame.data());
}

} // namespace

BENCHMARK(ShowCareerMapOurs)->Name("ShowScreen/career_map/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ShowCareerMapTexts)->Name("ShowScreen/career_map/texts")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ShowScreen, hiscores, HiScores)
    ->Name("ShowScreen/hiscores/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ShowScreen, main_menu, MainMenu)
    ->Name("ShowScreen/main_menu/ours")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(PageTurnFrameOurs)->Name("PageTurnFrame/1024x768/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(PageTurnFrameMemcpy)->Name("PageTurnFrame/1024x768/memcpy")->Unit(benchmark::kMicrosecond);
