// The game board on the first career level of the sample data, without a window or a sound
// device: one update step with every item of the level active (BoardUpdate), drawing the floor
// into a 1024x768 memory image (DrawFloor) against pixman compositing the same frames at the same
// places, one mouse move over the floor (Hover), the level rules' step with a full conveyor
// against the plain widget update of the same mini-game dialog (LevelRules), and the synchronous
// load of the level with a cold picture cache (LevelLoad). The budgets: an update 2 % of the
// 10 ms step, a floor 25 % of it (and at most 1.5 times pixman), a mouse move 0.5 %, the level
// rules 0.5 %, a level load 200 ms. The busy floor (BoardUpdate/busy, DrawFloor/busy): every
// customer place taken, their meters and bubbles showing, the heroine walking between the wash
// stand and the trash bin, the three cooks working, cash pop-ups running; its update stays within
// 5 % of the step (beside it the level freshly loaded, standing still), its floor within 30 % and
// at most 1.5 times pixman; the busy floor is reached by playing the day until its arrivals take
// every place. HeadlessLevel: the first 90 s of the first level (all seven of its arrivals, the
// last at 80 s) played by the harness's floor player, the whole game updating without drawing,
// within 3 s.
// One update and software draw of the HUD over the level (HudFrame) against plain alpha blits of
// the same pictures at the same places: 15 % of the step and at most 1.5 times the blits.
#include "bench/common/HeadlessServices.h"
#include "engine/diag/DebugSettings.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "game/app/KtEngine3.h"
#include "game/board/KBoard_Hud.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtMiniGame.h"
#include "game/board/TaskCounters.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtClient.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemBonus.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/screens/KtBoard_Briefing.h"
#include "game/screens/KtBoard_Debriefing.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/shell/GameClock.h"
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"
#include "game/shell/TextureLibrary.h"
#include "game/ui/KtAnimController.h"
#include "game/ui/KtComix.h"
#include "game/ui/KtTexture.h"
#include "tests/game/play/harness/FloorPolicy.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <pixman.h>
#include <random>
#include <vector>

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kFirstLevel = 1;
// A level number whose document does not exist: starting it clears the loaded level.
constexpr int kNoLevel = 999;

using Services = BenchCommon::HeadlessServices;

// The game's application with no window: pictures stay memory images.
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

// The application started on the sample data, the splash skipped, the first level loaded and
// playing; settings go to a folder of their own.
class Session
{
public:
    Session()
    {
        mFolder = std::filesystem::temp_directory_path() /
                  ("kt-bench-board-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(mFolder);
        setenv("XDG_CONFIG_HOME", (mFolder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (mFolder / "data").c_str(), 1);
        std::filesystem::current_path(KESTO_DATA_FOLDER);
        // The first level's lessons would hold the floor; the benchmarks play it without them.
        DebugSettings::Instance().GetValues().noTutorial = true;
        engine = std::make_unique<BenchEngine>(services, profiles);
        engine->Init();
        engine->StartLoadingThread();
        engine->WaitForLoadingThread();
        engine->DoUpdateFrames();
        while (engine->GetSplash() && engine->GetSplash()->mVisible)
            engine->GetSplash()->NextPicture();
        board = engine->GetBoard();
        if (board == nullptr)
            return;
        board->SetSynchronousLoading(true);
        ok = Load(kFirstLevel) && SkipCutscene() && !FindItemList().empty();
    }
    ~Session()
    {
        engine.reset();
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }

    // Starts a level and runs the update that hands it over; true when it plays.
    bool Load(int level)
    {
        // A level played to its end left its debriefing open, which holds the board.
        for (KtBoard_Debriefing* debriefing : {engine->GetDebriefing(false), engine->GetDebriefing(true)})
            if (debriefing && debriefing->mVisible)
                debriefing->Hide();
        board->StartLevel(level, false);
        engine->DoUpdateFrames();
        return board->IsPlaying();
    }
    // Closes the level's start cutscene and runs updates until the player has gone; true when
    // the board can play.
    bool SkipCutscene()
    {
        if (board->IsComixShown() && board->GetCutscenePlayer()) {
            board->GetCutscenePlayer()->Close();
            for (int i = 0; i < 1000 && board->IsComixShown(); ++i)
                engine->DoUpdateFrames();
        }
        // The briefing that opens the level holds play until it is closed.
        if (KtBoard_Briefing* briefing = engine->GetBriefing(); briefing && briefing->mVisible)
            briefing->Hide();
        return board->CanPlay();
    }
    static const std::vector<KtItem*>& FindItemList() { return GetItemList(); }

    Services services;
    ProfileStore profiles{std::make_unique<MemoryProfileStorage>()};
    std::unique_ptr<BenchEngine> engine;
    KtBoard_Game3* board = nullptr;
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
        state.SkipWithError("the first level of the sample data does not load");
        return false;
    }
    return true;
}

// Every run starts from the scene it measures, whatever ran before it: with repetitions and
// random interleaving the benchmarks run in any order, and one that finds the floor another left
// (items switched on, customers seated, a level loaded afresh, whose items replaced those an
// earlier run pointed at) would measure something else or use items that are gone. So the runs
// that measure the first level as it stands after its start load it again: the heroine and
// the floor's items are found anew and nothing is carried over from an earlier run.
bool FreshLevel(benchmark::State& state)
{
    if (!Ready(state))
        return false;
    if (!Once().Load(kFirstLevel) || !Once().SkipCutscene()) {
        state.SkipWithError("the first level does not play");
        return false;
    }
    return true;
}

void BoardUpdateOurs(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    KtBoard_Game3& board = *Once().board;
    // Every item of the level, the ones it leaves out included, is enabled and active.
    for (KtItem* item : GetItemList()) {
        item->SetEnabled(true);
        item->SetActive(true);
    }
    for (auto _ : state)
        board.Update();
    state.counters["items"] = double(GetItemList().size());
}

// The first level freshly loaded and made busy: the heroine walks to and fro, the three cooks
// work, every customer place is taken and stays so, and cash pop-ups run. KeepBusy keeps the
// floor so between updates (a cleaned breakdown, a product taken away, a cook started again,
// patience topped up before anyone walks out, the next pop-up).
class BusyFloor
{
public:
    // Three minutes of game time: twice the span of day 1's arrivals.
    static constexpr int kMostFillUpdates = 18000;

    // Loads the level and runs the game until every place is taken; false (with the reason in
    // `error`) when the level does not get there.
    bool Start(Session& session, const char** error)
    {
        if (!session.Load(kFirstLevel) || !session.SkipCutscene()) {
            *error = "the first level does not play";
            return false;
        }
        mHeroine = dynamic_cast<KtBoss*>(GetHeroine());
        mTargets[0] = FindPickItem("wash_stand");
        mTargets[1] = FindPickItem("trash_bin");
        mWorkers.clear();
        for (const char* name : {"worker01", "worker02", "worker03"})
            if (KtWorker* worker = FindWorker(name))
                mWorkers.push_back(worker);
        if (!mHeroine || !mTargets[0] || !mTargets[1] || mWorkers.size() != 3) {
            *error = "the first level lacks the heroine, her targets or its cooks";
            return false;
        }
        mPlaces = 0;
        for (const auto& [name, client] : GetClientMap())
            if (client->IsEnabled())
                ++mPlaces;
        // Day 1's arrivals come over its first 80 s and the last of them takes the last free
        // place; kept patient and unserved, nobody leaves, so the floor fills whatever the
        // schedule's pace: the wait is for that state, bounded at three game minutes. The board
        // steps alone, as in the measured loop: the application's own frame (its widgets'
        // update and change checks) would make the wait cost many times the game's work.
        for (int update = 0; update < kMostFillUpdates && GetPresentClients().size() < mPlaces &&
                            session.board->IsPlaying();
             ++update) {
            KeepBusy();
            session.board->Update();
        }
        if (GetPresentClients().size() < mPlaces) {
            static char why[160];
            std::snprintf(why, sizeof why, "the first level's customers took %zu of %zu places in %d s",
                          GetPresentClients().size(), mPlaces, kMostFillUpdates / 100);
            *error = why;
            return false;
        }
        return true;
    }

    void KeepBusy()
    {
        if (mHeroine->GetQueue().empty() && !mHeroine->IsBusy()) {
            mHeroine->QueueTarget(mTargets[mNext]);
            mNext = 1 - mNext;
            ++walks;
        }
        for (KtWorker* worker : mWorkers) {
            if (worker->GetState() == KtWorker::kBroken) {
                worker->Clean();
            } else if (worker->GetState() == KtWorker::kReady) {
                worker->HandleEvent(KtWorker::kIdle);
                worker->SetProductCode("");
                ++products;
            } else if (worker->GetState() == KtWorker::kIdle) {
                worker->HandleEvent(KtWorker::kWorking);
                worker->SetProductCode("0000");
            }
        }
        const std::vector<KtClient*>& present = GetPresentClients();
        for (KtClient* client : present)
            if (client->GetPatience() < 40.0f)
                client->AddPatience(55.0f);
        if (KtItemBonus* popups = GetCashPopups(); popups && !present.empty()) {
            popups->ShowCash(present[mNextPopup % present.size()], 10);
            ++mNextPopup;
        }
    }

    size_t Places() const { return mPlaces; }

    double walks = 0;
    double products = 0;

private:
    KtBoss* mHeroine = nullptr;
    KtPickItem* mTargets[2] = {};
    std::vector<KtWorker*> mWorkers;
    size_t mPlaces = 0;
    size_t mNext = 0;
    size_t mNextPopup = 0;
};

// The busy floor, made afresh for each run of the benchmarks that use it: its heroine, targets
// and cooks belong to the level load it starts, and any later load (another benchmark's run)
// replaces them.
std::unique_ptr<BusyFloor> BusyScene(benchmark::State& state)
{
    if (!Ready(state))
        return nullptr;
    auto busy = std::make_unique<BusyFloor>();
    const char* error = nullptr;
    if (!busy->Start(Once(), &error)) {
        state.SkipWithError(error);
        return nullptr;
    }
    // A second of busy play, so every clip, meter and pop-up is under way.
    for (int update = 0; update < 100; ++update) {
        busy->KeepBusy();
        Once().engine->DoUpdateFrames();
    }
    return busy;
}

void BoardUpdateBusyOurs(benchmark::State& state)
{
    const std::unique_ptr<BusyFloor> busy = BusyScene(state);
    if (!busy)
        return;
    KtBoard_Game3& board = *Once().board;
    for (auto _ : state) {
        busy->KeepBusy();
        board.Update();
    }
    state.counters["customers"] = double(GetPresentClients().size());
    state.counters["walks"] = busy->walks;
    state.counters["products"] = busy->products;
}

// The same level freshly loaded, nobody on the floor and nothing happening: the first 20 s of
// the day (left to run, the day would end and the board stop updating).
void BoardUpdateStill(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Session& session = Once();
    if (!session.Load(kFirstLevel) || !session.SkipCutscene()) {
        static char why[160];
        std::snprintf(why, sizeof why, "the first level does not play (playing %d, paused %d, comix %d)",
                      int(session.board->IsPlaying()), session.board->GetPauseCount(),
                      int(session.board->IsComixShown()));
        state.SkipWithError(why);
        return;
    }
    KtBoard_Game3& board = *session.board;
    for (auto _ : state)
        board.Update();
}

// The board drawn into a screen-sized memory image, frame after frame.
void DrawBoardFrames(benchmark::State& state, KtBoard_Game3& board)
{
    Kesto::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    // One frame first, untimed: the first draw of a level just loaded brings in what it shows.
    {
        Kesto::Graphics g(&screen);
        board.Draw(&g);
    }
    for (auto _ : state) {
        Kesto::Graphics g(&screen);
        board.Draw(&g);
        benchmark::DoNotOptimize(screen.GetPixels());
    }
}

void DrawFloorBusyOurs(benchmark::State& state)
{
    const std::unique_ptr<BusyFloor> busy = BusyScene(state);
    if (!busy)
        return;
    DrawBoardFrames(state, *Once().board);
    state.counters["customers"] = double(GetPresentClients().size());
}

void DrawFloorBusyPixman(benchmark::State& state);

// The first 90 s of the first level played by the floor player through the board's click queue:
// day 1's arrivals come from 2 s to 80 s, so the stretch holds all seven of them, as busy as the
// first minute of the day was before its arrivals were spread out. The whole game updates (board,
// HUD, mini-game), nothing is drawn. The load is not timed. A day that ends before (it cannot
// with its last arrival at 80 s) would measure less and fails.
constexpr int kStretchUpdates = 9000;

void HeadlessLevelOurs(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Session& session = Once();
    KtBoard_Game3& board = *session.board;
    double clicks = 0;
    double served = 0;
    double money = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool playing = session.Load(kFirstLevel) && session.SkipCutscene();
        auto* heroine = dynamic_cast<KtBoss*>(GetHeroine());
        state.ResumeTiming();
        if (!playing || !heroine) {
            state.SkipWithError("the first level does not play");
            break;
        }
        PlayTest::FloorPolicy policy(*heroine);
        int update = 0;
        for (; update < kStretchUpdates && board.IsPlaying(); ++update) {
            if (KtItem* target = policy.Tick(board.CanPlay())) {
                if (auto* item = dynamic_cast<KtPickItem*>(target))
                    board.QueueClick(item);
                else
                    policy.ClickFailed();
            }
            session.engine->DoUpdateFrames();
        }
        served = policy.Served();
        money = board.GetMoney();
        clicks = policy.Clicks();
        if (update < kStretchUpdates) {
            state.SkipWithError("the first level ended before 90 s");
            break;
        }
    }
    state.counters["clicks"] = clicks;
    state.counters["served"] = served;
    state.counters["money"] = money;
}

void DrawFloorOurs(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    DrawBoardFrames(state, *Once().board);
}

// The frames the board draws, as pixman images in premultiplied ARGB, with their places.
class PixmanFloor
{
public:
    explicit PixmanFloor(KtBoard_Game3& board)
    {
        mScreenBits.assign(size_t(kWidth) * kHeight, 0xFF000000u);
        mScreen = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, mScreenBits.data(), kWidth * 4);
        for (const ZOrderPart* entry : board.GetZOrderSolver().GetDrawList(false)) {
            KtItemPart* part = entry->part;
            if (!part->GetOwner()->IsVisible() || !part->IsVisible() || part->GetController() == nullptr)
                continue;
            const KtAnimClip* clip = part->GetController()->GetCurrentClip();
            const KtAnimFrame* frame = part->GetController()->GetCurrentFrameData();
            if (clip == nullptr || frame == nullptr || frame->width <= 0 || frame->height <= 0)
                continue;
            auto* image = dynamic_cast<Kesto::MemoryImage*>(clip->image.GetImage());
            if (image == nullptr)
                continue;
            const ItemPoint at = part->GetDrawPosition();
            mDraws.push_back(
                {Source(image), frame->srcX, frame->srcY, at.x, at.y, frame->width, frame->height});
        }
    }
    ~PixmanFloor()
    {
        pixman_image_unref(mScreen);
        for (auto& [image, source] : mSources)
            pixman_image_unref(source.image);
    }
    void Draw()
    {
        for (const Composite& d : mDraws)
            pixman_image_composite32(PIXMAN_OP_OVER, d.source, nullptr, mScreen, d.srcX, d.srcY, 0, 0, d.x,
                                     d.y, d.width, d.height);
    }
    size_t Count() const { return mDraws.size(); }
    const uint32_t* Pixels() const { return mScreenBits.data(); }

private:
    struct Composite
    {
        pixman_image_t* source;
        int srcX, srcY, x, y, width, height;
    };
    struct SourceImage
    {
        std::vector<uint32_t> bits;
        pixman_image_t* image = nullptr;
    };

    pixman_image_t* Source(Kesto::MemoryImage* image)
    {
        SourceImage& source = mSources[image];
        if (source.image != nullptr)
            return source.image;
        const int w = image->GetWidth();
        const int h = image->GetHeight();
        const uint32_t* pixels = image->GetPixels();
        source.bits.resize(size_t(w) * h);
        for (size_t i = 0; i < source.bits.size(); ++i) {
            const uint32_t p = pixels[i];
            const uint32_t a = p >> 24;
            auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
            source.bits[i] = a << 24 | mul(p >> 16 & 0xFF) << 16 | mul(p >> 8 & 0xFF) << 8 | mul(p & 0xFF);
        }
        source.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, source.bits.data(), w * 4);
        return source.image;
    }

    std::vector<uint32_t> mScreenBits;
    pixman_image_t* mScreen = nullptr;
    std::map<Kesto::MemoryImage*, SourceImage> mSources;
    std::vector<Composite> mDraws;
};

// The board's frames composited by pixman, frame after frame.
void DrawPixmanFrames(benchmark::State& state, KtBoard_Game3& board)
{
    PixmanFloor floor(board);
    for (auto _ : state) {
        floor.Draw();
        benchmark::DoNotOptimize(floor.Pixels());
    }
    state.counters["frames"] = double(floor.Count());
}

void DrawFloorPixman(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    DrawPixmanFrames(state, *Once().board);
}

void DrawFloorBusyPixman(benchmark::State& state)
{
    const std::unique_ptr<BusyFloor> busy = BusyScene(state);
    if (!busy)
        return;
    DrawPixmanFrames(state, *Once().board);
}

void HoverOurs(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    KtBoard_Game3& board = *Once().board;
    // Points on items and between them, visited in turn.
    std::vector<std::pair<int, int>> points;
    for (int y = 40; y < kHeight; y += 97)
        for (int x = 30; x < kWidth; x += 131)
            points.emplace_back(x, y);
    size_t i = 0;
    for (auto _ : state) {
        const auto [x, y] = points[i];
        board.MouseMove(x, y);
        i = (i + 1) % points.size();
    }
}

// The board's mini-game with a full conveyor of settled tokens that form no chain.
KtMiniGame* FullBelt(benchmark::State& state)
{
    KtMiniGame* game = Once().board->GetMiniGame();
    if (game == nullptr) {
        state.SkipWithError("the sample data has no mini-game");
        return nullptr;
    }
    frameTime = 0.01f;
    game->Clear();
    for (int i = 0; i < KtMiniGame::kMaxTokens; ++i)
        game->AddToken(i % 2 == 0 ? kMiniGameCoin : kMiniGameHappy, true, false);
    // At the level's 150 pixels a second the last token needs about a thousand steps to settle.
    for (int step = 0; step < 3000; ++step)
        game->Update();
    return game;
}

// The dialog and its children update as the widget tree runs them.
template <typename DialogUpdate> void UpdateTree(KtMiniGame& game, DialogUpdate update)
{
    update();
    for (const auto& [name, child] : game.GetNamedChildren())
        child->Update();
}

void LevelRulesOurs(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    KtMiniGame* game = FullBelt(state);
    if (game == nullptr)
        return;
    KtBoard_Game3& board = *Once().board;
    for (auto _ : state) {
        board.UpdateLevelRules();
        UpdateTree(*game, [game] { game->Update(); });
    }
    state.counters["tokens"] = double(game->GetConveyor().size());
}

// The same dialog's widget update without the conveyor's rules.
void LevelRulesDialog(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    KtMiniGame* game = FullBelt(state);
    if (game == nullptr)
        return;
    for (auto _ : state)
        UpdateTree(*game, [game] { game->KtDialog::Update(); });
    state.counters["tokens"] = double(game->GetConveyor().size());
}

void LevelLoadOurs(benchmark::State& state)
{
    if (!Ready(state))
        return;
    Session& session = Once();
    for (auto _ : state) {
        state.PauseTiming();
        // The loaded level goes, and with it every picture it held: the cache starts cold.
        session.Load(kNoLevel);
        session.engine->CleanSharedImages();
        state.ResumeTiming();
        if (!session.Load(kFirstLevel)) {
            state.SkipWithError("the first level does not play");
            break;
        }
        state.PauseTiming();
        session.SkipCutscene();
        state.ResumeTiming();
    }
}

// ---- The HUD ------------------------------------------------------------------------------------

// The HUD of the first level as it plays: the task panel with all five kinds, three hints, and
// the mini-game's belt with all 18 tokens on it (the sample "minigame" dialog as the HUD's child).
class HudScene
{
public:
    explicit HudScene(Session& session) : hud(*session.board->GetHudDialog())
    {
        // Without a display the application loads no picture: the HUD's come from the archives as
        // plain memory images, as the floor's do.
        hud.SetVisible(false);
        if (TextureLibrary* textures = hud.GetServices().textures)
            textures->SetLoader(
                [](const std::string& path) { return Kesto::SharedImageLoader().LoadImageFile(path); });
        XmlDocument level;
        level.load_string(R"(<level><achparams coin="3" happy="2" clean="4" speed="1" ice="2"/></level>)");
        counters.Load(level.child("level"));
        counters.CountDown(0);
        session.board->GetHudLink().taskCounters = &counters;
        if (!hud.GetMiniGame()) {
            const std::unique_ptr<XmlDocument> ui = XmlOpen("cfg\\ui.xml");
            auto* miniGame = new KtDialog(&hud);
            if (ui)
                miniGame->LoadByName(ui->child("root"), "minigame");
            hud.AddNamedChild("minigame", miniGame);
            hud.RaiseHints();
        }
        hud.Reset(false);
        hud.SetVisible(true);
        if (KtCandyWidget* miniGame = hud.GetMiniGame()) {
            miniGame->SetVisible(true);
            int x = 8;
            for (const auto& [name, child] : miniGame->GetNamedChildren())
                if (name.rfind("tray", 0) == 0) {
                    child->Move(x, child->mY);
                    child->SetVisible(true);
                    x += 54;
                }
        }
        for (const char* hint : {"tutorial1", "tutorial3", "tutorial5"})
            hud.ShowHint(hint, true);
        session.board->GetHudLink().taskCounters = nullptr;
        // One frame first: it brings in every picture the HUD shows.
        Kesto::MemoryImage scratch;
        scratch.Create(kWidth, kHeight);
        Kesto::Graphics g(&scratch);
        Frame(g);
        Collect(&hud);
    }
    ~HudScene() { hud.HideAllHints(); }

    // One update of every widget of the HUD and the software draw of the visible ones.
    void Frame(Kesto::Graphics& g)
    {
        UpdateTree(&hud);
        DrawTree(&hud, g);
    }
    // The same pictures as plain alpha blits at their places.
    void Blit(Kesto::Graphics& g)
    {
        for (const Sprite& sprite : sprites)
            g.DrawImage(sprite.image, sprite.x, sprite.y, sprite.source);
    }

    KBoard_Hud& hud;
    TaskCounters counters;
    struct Sprite
    {
        Kesto::MemoryImage* image;
        int x, y;
        Kesto::IntRect source;
    };
    std::vector<Sprite> sprites;

private:
    static void UpdateTree(Kesto::Widget* widget)
    {
        if (!widget->mVisible)
            return;
        widget->Update();
        for (Kesto::Widget* child : widget->GetChildren())
            UpdateTree(child);
    }
    static void DrawTree(Kesto::Widget* widget, Kesto::Graphics& g)
    {
        if (!widget->mVisible)
            return;
        widget->Draw(&g);
        for (Kesto::Widget* child : widget->GetChildren())
            DrawTree(child, g);
    }
    void Collect(Kesto::Widget* widget)
    {
        if (!widget->mVisible)
            return;
        if (auto* candy = dynamic_cast<KtCandyWidget*>(widget)) {
            candy->Update();
            for (const auto& [id, texture] : candy->GetTextures()) {
                const int index = texture->GetFrame();
                if (!texture->IsVisible() || index < 0 || size_t(index) >= texture->GetFrames().size())
                    continue;
                const KtImageDesc* desc = texture->GetFrames()[size_t(index)].GetDesc();
                auto* image = desc ? dynamic_cast<Kesto::MemoryImage*>(desc->image.get()) : nullptr;
                if (!image)
                    continue;
                const Kesto::Matrix3& m = texture->GetTransform();
                sprites.push_back({image, int(m.m02), int(m.m12), texture->GetSourceRect()});
            }
        }
        for (Kesto::Widget* child : widget->GetChildren())
            Collect(child);
    }
};

void HudFrameOurs(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    HudScene scene(Once());
    Kesto::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    for (auto _ : state) {
        Kesto::Graphics g(&screen);
        scene.Frame(g);
        benchmark::DoNotOptimize(screen.GetPixels());
    }
    state.counters["sprites"] = double(scene.sprites.size());
}

void HudFrameBlit(benchmark::State& state)
{
    if (!FreshLevel(state))
        return;
    HudScene scene(Once());
    Kesto::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    for (auto _ : state) {
        Kesto::Graphics g(&screen);
        scene.Blit(g);
        benchmark::DoNotOptimize(screen.GetPixels());
    }
    state.counters["sprites"] = double(scene.sprites.size());
}

} // namespace

BENCHMARK(BoardUpdateOurs)->Name("BoardUpdate/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFloorOurs)->Name("DrawFloor/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFloorPixman)->Name("DrawFloor/l001/pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(HoverOurs)->Name("Hover/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelRulesOurs)->Name("LevelRules/l001_full_belt/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelRulesDialog)->Name("LevelRules/l001_full_belt/dialog")->Unit(benchmark::kMicrosecond);
BENCHMARK(HudFrameOurs)->Name("HudFrame/1024x768/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(HudFrameBlit)->Name("HudFrame/1024x768/blit")->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelLoadOurs)->Name("LevelLoad/l001/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DrawFloorBusyOurs)->Name("DrawFloor/busy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFloorBusyPixman)->Name("DrawFloor/busy/pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardUpdateBusyOurs)->Name("BoardUpdate/busy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardUpdateStill)->Name("BoardUpdate/busy/still")->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(HeadlessLevelOurs)->Name("HeadlessLevel/l001/ours")->Unit(benchmark::kMillisecond)->Iterations(3);
