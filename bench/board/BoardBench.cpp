// The game board on the first career level of the sample data, without a window or a sound
// device: one update step with every item of the level active (BoardUpdate), drawing the floor
// into a 1024x768 memory image (DrawFloor) against pixman compositing the same frames at the same
// places, one mouse move over the floor (Hover), and the synchronous load of the level with a
// cold picture cache (LevelLoad). The budgets: an update 2 % of the 10 ms step, a floor 25 % of
// it (and at most 1.5 times pixman), a mouse move 0.5 %, a level load 200 ms. A busy update
// (BoardUpdate/l001_busy: the heroine walking between the wash stand and the trash bin, the three
// cooks working) stays within 3 % of the step; beside it the same level standing still.
#include "bench/common/HeadlessServices.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/board/KtBoard_Game3.h"
#include "game/board/KtBoard_Splash.h"
#include "game/board/KtEngine3.h"
#include "game/floor/ItemRegistry.h"
#include "game/floor/KtBoss.h"
#include "game/floor/KtItem.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtPickItem.h"
#include "game/floor/KtWorker.h"
#include "game/shell/NullSoundLibrary.h"
#include "game/shell/ProfileStore.h"
#include "game/ui/KtAnimController.h"
#include "game/ui/KtComix.h"

#include <benchmark/benchmark.h>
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

void BoardUpdateOurs(benchmark::State& state)
{
    if (!Ready(state))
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

// The first level freshly loaded; busy: the heroine walks to and fro and the three cooks work,
// kept so between updates (a cleaned breakdown, a product taken away, a cook started again).
void BoardUpdateBusy(benchmark::State& state, bool busy)
{
    if (!Ready(state))
        return;
    Session& session = Once();
    if (!session.Load(kFirstLevel) || !session.SkipCutscene()) {
        state.SkipWithError("the first level does not play");
        return;
    }
    KtBoard_Game3& board = *session.board;
    auto* heroine = dynamic_cast<KtBoss*>(GetHeroine());
    KtPickItem* targets[] = {FindPickItem("wash_stand"), FindPickItem("trash_bin")};
    std::vector<KtWorker*> workers;
    for (const char* name : {"worker01", "worker02", "worker03"})
        if (KtWorker* worker = FindWorker(name))
            workers.push_back(worker);
    if (!heroine || !targets[0] || !targets[1] || workers.size() != 3) {
        state.SkipWithError("the first level lacks the heroine, her targets or its cooks");
        return;
    }
    size_t next = 0;
    // How busy the floor was: walks begun, products finished, breakdowns cleaned.
    double walks = 0;
    double products = 0;
    double cleaned = 0;
    for (auto _ : state) {
        if (busy) {
            if (heroine->GetQueue().empty() && !heroine->IsBusy()) {
                heroine->QueueTarget(targets[next]);
                next = 1 - next;
                ++walks;
            }
            for (KtWorker* worker : workers) {
                if (worker->GetState() == KtWorker::kBroken) {
                    worker->Clean();
                    ++cleaned;
                } else if (worker->GetState() == KtWorker::kReady) {
                    // The product taken away; the cook stands idle until started again.
                    worker->HandleEvent(KtWorker::kIdle);
                    worker->SetProductCode("");
                    ++products;
                } else if (worker->GetState() == KtWorker::kIdle) {
                    worker->HandleEvent(KtWorker::kWorking);
                    worker->SetProductCode("0000");
                }
            }
        }
        board.Update();
    }
    state.counters["walks"] = walks;
    state.counters["products"] = products;
    state.counters["cleaned"] = cleaned;
}

void BoardUpdateBusyOurs(benchmark::State& state)
{
    BoardUpdateBusy(state, true);
}

void BoardUpdateStillOurs(benchmark::State& state)
{
    BoardUpdateBusy(state, false);
}

void DrawFloorOurs(benchmark::State& state)
{
    if (!Ready(state))
        return;
    KtBoard_Game3& board = *Once().board;
    Kesto::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    for (auto _ : state) {
        Kesto::Graphics g(&screen);
        board.Draw(&g);
        benchmark::DoNotOptimize(screen.GetPixels());
    }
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

void DrawFloorPixman(benchmark::State& state)
{
    if (!Ready(state))
        return;
    PixmanFloor floor(*Once().board);
    for (auto _ : state) {
        floor.Draw();
        benchmark::DoNotOptimize(floor.Pixels());
    }
    state.counters["frames"] = double(floor.Count());
}

void HoverOurs(benchmark::State& state)
{
    if (!Ready(state))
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

} // namespace

BENCHMARK(BoardUpdateOurs)->Name("BoardUpdate/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFloorOurs)->Name("DrawFloor/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(DrawFloorPixman)->Name("DrawFloor/l001/pixman")->Unit(benchmark::kMicrosecond);
BENCHMARK(HoverOurs)->Name("Hover/l001/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LevelLoadOurs)->Name("LevelLoad/l001/ours")->Unit(benchmark::kMillisecond);
// Last: they load the level afresh, which the benchmarks above do not expect.
BENCHMARK(BoardUpdateBusyOurs)->Name("BoardUpdate/l001_busy/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(BoardUpdateStillOurs)->Name("BoardUpdate/l001_busy/still")->Unit(benchmark::kMicrosecond);
