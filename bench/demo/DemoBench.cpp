// Every recorded end-to-end session: played back from its demo file at fast-forward with its
// checks (the digest's lines and the pictures at its markers, the only frames drawn), against
// the same session run live from its script, as a player's updates and draws would run it.
#include "engine/widgets/PartialRepaints.h"
#include "engine/widgets/WidgetManager.h"
#include "game/app/KtEngine3.h"
#include "game/board/KtBoard_Game3.h"
#include "game/screens/KtBoard_MainMenu.h"
#include "game/screens/KtBoard_PauseMenu.h"
#include "platform/window/WindowMessages.h"
#include "tests/e2e/E2ESession.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <utility>

namespace {

using PlayTest::InputScript;

std::optional<InputScript> ReadScript(const std::string& name)
{
    std::ifstream in(std::filesystem::path(E2E_SESSIONS_DIR) / (name + ".script"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    std::optional<InputScript> script = InputScript::Parse(text.str(), &error);
    if (!script)
        std::fprintf(stderr, "%s.script: %s\n", name.c_str(), error.c_str());
    return script;
}

void PlayBack(benchmark::State& state, const std::string& name)
{
    const std::optional<InputScript> script = ReadScript(name);
    if (!script) {
        state.SkipWithError("the script does not read");
        return;
    }
    const E2E::SessionFiles golden{E2E_GOLDEN_DIR, name};
    int updates = 0;
    for (auto _ : state) {
        const E2E::PlaybackResult result = E2E::PlaySession(*script, golden, E2E_ACTUAL_DIR);
        if (!result.failures.empty()) {
            state.SkipWithError(("the playback differs: " + result.failures.front()).c_str());
            return;
        }
        updates = result.updates;
    }
    state.counters["updates"] = updates;
}

void RunLive(benchmark::State& state, const std::string& name)
{
    const std::optional<InputScript> script = ReadScript(name);
    if (!script) {
        state.SkipWithError("the script does not read");
        return;
    }
    int updates = 0;
    for (auto _ : state)
        updates = E2E::RunLive(*script, true);
    state.counters["updates"] = updates;
}

// One family per session script found.
const bool kRegistered = [] {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(E2E_SESSIONS_DIR, ignored))
        if (entry.path().extension() == ".script")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("DemoPlayback/" + name + "/ours").c_str(), PlayBack, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DemoPlayback/" + name + "/live").c_str(), RunLive, name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace

namespace {

// The real program on the play harness, headless: 500 updates (5 s of game time) in the idle
// main menu, in the first level with its guests coming in, and in that level paused under the
// pause menu (Escape pressed, the menu open and still), drawing into a memory screen whenever the
// main loop draws (/ours, painting only the changed areas) against the same run with drawing off
// (/nodraw) and with the whole screen painted at every draw, everything marked changed before it
// (/whole). The time per iteration over 5 is the CPU time per second of game time.
constexpr int kProgramUpdates = 500;

enum class Drawing
{
    Partial,
    Off,
    Whole,
};

enum class Place
{
    Menu,
    Level,
    Pause,
};

// Steps the fresh program from its splash to the state measured, the player's way; false when
// it does not get there.
bool ReachPlace(PlayTest::PlayHarness& play, Place place)
{
    if (!play.SkipSplash() || !play.Steps(300))
        return false;
    if (place == Place::Menu)
        return true;
    // Into day 1 the player's way (career map, Play, the cutscene and briefing passed), so that
    // the menu book is closed as in the game.
    KtBoard_Game3* board = play.Board();
    if (board == nullptr || !play.PressButton("main_menu", "career") || !play.Steps(300))
        return false;
    board->SetSynchronousLoading(true);
    if (!play.PressButton("career_map", "play_button") ||
        !play.StepUntil([board] { return !board->IsLoading() && board->IsPlaying(); }, 3000) ||
        !play.EnterLevel() || !play.Steps(1000))
        return false;
    if (place == Place::Level)
        return true;
    // Escape opens the pause menu over the level; the steps after it let the menu finish
    // appearing, so what is measured is the paused level under a still menu.
    KtBoard_EscapeMenu* menu = play.Engine().GetPauseMenu();
    play.PressKey(Kesto::Platform::VK_ESCAPE);
    return menu != nullptr && play.StepUntil([menu] { return menu->mVisible; }, 100) &&
           play.StepUntil([&play] { return !play.Engine().GetMainMenu()->IsTurning(); }, 300) &&
           play.Steps(300) && menu->mVisible && !board->CanPlay();
}

void RunProgram(benchmark::State& state, Place place, Drawing drawing)
{
    const bool draw = drawing != Drawing::Off;
    const bool previous = Kesto::PartialRepaintsOn();
    Kesto::SetPartialRepaints(drawing != Drawing::Whole);
    for (auto _ : state) {
        state.PauseTiming();
        PlayTest::PlayOptions options;
        options.drawScreen = draw;
        options.traceScreens = false;
        auto play = std::make_unique<PlayTest::PlayHarness>(options);
        play->Profiles().Load();
        play->Profiles().CreateProfile(u"Bench");
        play->Start();
        if (!ReachPlace(*play, place)) {
            state.SkipWithError("the program did not reach the state to measure");
            return;
        }
        if (drawing == Drawing::Whole) {
            // Every top-level widget dirty after each update: the main loop's next draw paints
            // the whole screen, whatever changed.
            Kesto::WidgetManager* manager = Kesto::WidgetManager::OfApp(&play->Engine());
            play->AddUpdateHook([manager] { manager->MarkAllDirty(); });
        }
        state.ResumeTiming();
        play->Steps(kProgramUpdates);
        state.PauseTiming();
        play.reset();
        state.ResumeTiming();
    }
    state.counters["game_s"] = kProgramUpdates / 100.0;
    Kesto::SetPartialRepaints(previous);
}

const bool kProgramRegistered = [] {
    for (const auto& [place, label] :
         {std::pair{Place::Menu, "menu"}, std::pair{Place::Level, "level"}, std::pair{Place::Pause, "pause"}}) {
        const std::string name = std::string("Program/") + label;
        benchmark::RegisterBenchmark((name + "/ours").c_str(), RunProgram, place, Drawing::Partial)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/nodraw").c_str(), RunProgram, place, Drawing::Off)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "/whole").c_str(), RunProgram, place, Drawing::Whole)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
