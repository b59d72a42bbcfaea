#include "game/ui/KtAnimController.h"

#include "engine/graphics/SharedImageRegistry.h"
#include "game/shell/GameClock.h"
#include "game/shell/GameLog.h"
#include "game/shell/GameRandom.h"
#include "tools/anm/AnmWriter.h"

#include <gtest/gtest.h>
#include <set>

namespace {

std::vector<uint8_t> Clips(const std::string& description)
{
    AnmWriter::Description parsed;
    std::string error;
    EXPECT_TRUE(AnmWriter::Parse(description, parsed, error)) << error;
    return AnmWriter::Write(parsed);
}

// clip NAME with COUNT frames at RATE frames per second in MODE; frame i's x is i.
std::string Clip(const std::string& name, int count, int rate, const std::string& mode = "loop")
{
    std::string text =
        "clip " + name + " pics/" + name + ".png 64 " + mode + " " + std::to_string(rate) + "\n";
    for (int i = 0; i < count; ++i)
        text += "frame " + std::to_string(i) + " 0 8 8 0 0\n";
    return text;
}

class Owner : public KtAnimControllerOwner
{
public:
    void OnAnimClipFinished(KtAnimController& controller) override
    {
        finished.push_back(controller.GetClipIndex());
    }
    std::vector<int> finished;
};

class KtAnimControllerTest : public ::testing::Test
{
protected:
    KtAnimControllerTest()
    {
        frameTime = 0.125f;
        SeedGameRandom(7);
        controller.SetImageSource(
            [this](const std::string& file) { return images.GetSharedImage(file, ""); });
    }
    ~KtAnimControllerTest() override { frameTime = 0.0f; }

    bool Load(const std::string& description)
    {
        const std::vector<uint8_t> bytes = Clips(description);
        return controller.LoadFromMemory(bytes.data(), bytes.size(), "test");
    }

    // Frame after each update, with '!' where the update reported an event.
    std::vector<std::string> Run(int updates)
    {
        std::vector<std::string> frames;
        for (int i = 0; i < updates; ++i) {
            bool event = false;
            controller.Update(event);
            frames.push_back(std::to_string(controller.GetFrame()) + (event ? "!" : ""));
        }
        return frames;
    }

    Kesto::SharedImageRegistry images;
    Owner owner;
    KtAnimController controller{&owner};
};

using Frames = std::vector<std::string>;

} // namespace

TEST_F(KtAnimControllerTest, PlayModes)
{
    struct Case
    {
        const char* mode;
        int count;
        Frames frames;
    };
    const Case cases[] = {
        // Four frames at 8 per second: 0.5 s, a frame index of trunc(3 t / 0.5).
        {"loop", 4, {"0", "1", "2", "3", "0", "1"}},
        {"once", 4, {"0", "1", "2", "3!", "3", "3"}},
        // Backwards starts at the end; its end point lies at the start of the run.
        {"back", 4, {"2!", "1", "0", "0", "0", "0"}},
        // One frame is a still: it never moves and never ends.
        {"once", 1, {"0", "0", "0", "0", "0", "0"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Load(Clip("a", c.count, 8, c.mode)));
        ASSERT_TRUE(controller.Play("a", false));
        EXPECT_EQ(Run(6), c.frames) << c.mode << " " << c.count;
    }
}

TEST_F(KtAnimControllerTest, VariantsArePickedAtRandomAndCached)
{
    ASSERT_TRUE(Load(Clip("walk01", 2, 8) + Clip("walk02", 2, 8) + Clip("walk03", 2, 8) +
                     Clip("walk05", 2, 8) + Clip("idle", 2, 8)));
    std::set<int> picked;
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(controller.Play("walk", false));
        picked.insert(controller.GetClipIndex());
    }
    // walk05 is beyond the gap after walk03.
    EXPECT_EQ(picked, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(controller.Play("idle", false));
    EXPECT_EQ(controller.GetClipIndex(), 4);
    EXPECT_FALSE(controller.Play("run", false));
    EXPECT_FALSE(controller.Play("", false));

    // The same seed picks the same sequence.
    std::vector<int> first;
    std::vector<int> second;
    for (std::vector<int>* run : {&first, &second}) {
        SeedGameRandom(99);
        for (int i = 0; i < 8; ++i) {
            controller.Play("walk", false);
            run->push_back(controller.GetClipIndex());
        }
    }
    EXPECT_EQ(first, second);
}

TEST_F(KtAnimControllerTest, KeepTimeSwitchCarriesTheTimelinesTime)
{
    ASSERT_TRUE(Load(Clip("short", 4, 8) + Clip("long", 8, 8) + Clip("tiny", 2, 8)));
    ASSERT_TRUE(controller.Play("short", false));
    Run(2);
    ASSERT_TRUE(controller.Play("long", true));
    EXPECT_EQ(controller.GetTimer()->mTime, 0.25);
    // trunc(7 * 0.375)
    EXPECT_EQ(Run(1), Frames{"2"});
    // A start time beyond the new clip's length (0.25) starts it from 0.
    ASSERT_TRUE(controller.Play("tiny", true));
    EXPECT_EQ(controller.GetTimer()->mTime, 0.0);
    EXPECT_TRUE(owner.finished.empty()) << "keep-time plays do not stop the clip";
}

TEST_F(KtAnimControllerTest, SeekHoldsAFrame)
{
    ASSERT_TRUE(Load(Clip("a", 8, 8) + Clip("ten", 10, 10)));
    ASSERT_TRUE(controller.Play("a", false));
    // A seek point on a step boundary fires after the range (control order): the target shows.
    controller.SeekFrame(4);
    EXPECT_EQ(Run(4), (Frames{"0", "1", "2", "4!"}));
    EXPECT_EQ(controller.GetState(), KtAnimController::kHeld);
    EXPECT_EQ(controller.GetTimer()->mTime, 0.625);
    EXPECT_EQ(Run(1), Frames{"4"}) << "held: no update";
    EXPECT_TRUE(controller.Resume());
    EXPECT_EQ(Run(1), Frames{"5"});

    // Out-of-range seeks are refused.
    for (int frame : {-1, 8, 100}) {
        controller.SeekFrame(frame);
        EXPECT_EQ(controller.GetSeekTarget(), -1) << frame;
    }

    // Ten frames at ten per second in steps of 0.01: the pass that crosses 0.5 fires the seek
    // point before the range's progress, so the held frame is the range's; the target follows
    // on the first step after the clip resumes.
    frameTime = 0.01f;
    ASSERT_TRUE(controller.Play("ten", false));
    controller.SeekFrame(5);
    bool event = false;
    int updates = 0;
    while (!event && updates < 200) {
        controller.Update(event);
        ++updates;
    }
    EXPECT_EQ(controller.GetState(), KtAnimController::kHeld);
    EXPECT_EQ(controller.GetFrame(), 4);
    EXPECT_EQ(controller.GetTimer()->mTime, 0.6);
    controller.Resume();
    controller.Update(event);
    EXPECT_EQ(controller.GetFrame(), 5);
}

TEST_F(KtAnimControllerTest, StageDisplayShowsAFractionOfTheClip)
{
    ASSERT_TRUE(Load(Clip("a", 8, 8)));
    ASSERT_TRUE(controller.Play("a", false));
    controller.SetStageDisplay(true);
    controller.SetStageValue(0.5f);
    EXPECT_EQ(Run(2), (Frames{"3", "3"}));
    // Behind the current point: forward through the wrap.
    controller.SetStageValue(0.25f);
    EXPECT_EQ(Run(1), Frames{"1"});
    EXPECT_EQ(controller.GetTimer()->mTime, 0.25);
}

TEST_F(KtAnimControllerTest, StopPauseResumeAndTheOwner)
{
    ASSERT_TRUE(Load(Clip("a", 4, 8, "once") + Clip("b", 4, 8)));
    EXPECT_FALSE(controller.Stop()) << "idle";
    EXPECT_FALSE(controller.Resume());
    ASSERT_TRUE(controller.Play("a", false));
    EXPECT_TRUE(controller.Pause());
    EXPECT_FALSE(controller.Pause());
    EXPECT_EQ(controller.GetCurrentClip(), &controller.GetFile().clips[0]);
    EXPECT_TRUE(controller.Resume());
    Run(1);
    EXPECT_TRUE(controller.Stop());
    EXPECT_EQ(owner.finished, std::vector<int>{0});
    EXPECT_EQ(controller.GetState(), KtAnimController::kStopped);
    EXPECT_EQ(controller.GetCurrentClip(), nullptr);
    EXPECT_EQ(controller.GetCurrentFrameData(), nullptr);
    EXPECT_FALSE(controller.Stop());
    // Play without keep time stops the running clip first.
    ASSERT_TRUE(controller.Play("b", false));
    ASSERT_TRUE(controller.Play("a", false));
    EXPECT_EQ(owner.finished, (std::vector<int>{0, 1}));
    EXPECT_EQ(controller.GetClipDuration(), 0.5f);
    ASSERT_NE(controller.GetCurrentFrameData(), nullptr);
    EXPECT_EQ(controller.GetCurrentFrameData()->width, 8);
}

TEST_F(KtAnimControllerTest, ReloadRestartsTheClipOnlyWhenItsIndexStillExists)
{
    ASSERT_TRUE(Load(Clip("a", 4, 8) + Clip("b", 4, 8)));
    ASSERT_TRUE(controller.Play("b", false));
    Run(2);
    ASSERT_TRUE(Load(Clip("x", 4, 8) + Clip("y", 8, 8)));
    EXPECT_EQ(controller.GetClipIndex(), 1);
    EXPECT_EQ(controller.GetTimer()->mTime, 0.0);
    EXPECT_EQ(controller.GetClipDuration(), 1.0f);
    ASSERT_TRUE(Load(Clip("x", 4, 8)));
    EXPECT_EQ(controller.GetClipIndex(), -1);
    EXPECT_EQ(controller.GetCurrentClip(), nullptr);
    bool event = false;
    controller.Update(event);
}

TEST_F(KtAnimControllerTest, ANameFindsItsFirstClipInTheFileLoadedLast)
{
    // A name is matched whole and case-sensitive; of two clips of one name the first plays.
    ASSERT_TRUE(Load(Clip("walk", 2, 8) + Clip("Run", 2, 8) + Clip("walk", 4, 8) + Clip("walkfast", 2, 8)));
    ASSERT_TRUE(controller.Play("walk", false));
    EXPECT_EQ(controller.GetClipIndex(), 0);
    EXPECT_FALSE(controller.Play("run", false));
    EXPECT_FALSE(controller.Play("wal", false));
    EXPECT_EQ(controller.ClipsNamedWith("walk"), (std::vector<int>{0, 2, 3}));
    // A file loaded again is searched anew, names and texts alike.
    ASSERT_TRUE(Load(Clip("idle", 2, 8) + Clip("run", 2, 8) + Clip("walk", 4, 8)));
    ASSERT_TRUE(controller.Play("run", false));
    EXPECT_EQ(controller.GetClipIndex(), 1);
    ASSERT_TRUE(controller.Play("walk", false));
    EXPECT_EQ(controller.GetClipIndex(), 2);
    EXPECT_EQ(controller.GetClipDuration(), 0.5f);
    EXPECT_EQ(controller.ClipsNamedWith("walk"), (std::vector<int>{2}));
    EXPECT_EQ(controller.ClipsNamedWith(""), (std::vector<int>{0, 1, 2}));
}

TEST_F(KtAnimControllerTest, ClipImagesAreHeldUntilTheControllerGoes)
{
    Kesto::SharedImageRecord* record = nullptr;
    {
        KtAnimController other(&owner);
        other.SetImageSource([this](const std::string& file) { return images.GetSharedImage(file, ""); });
        const std::vector<uint8_t> bytes = Clips(Clip("a", 2, 8));
        ASSERT_TRUE(other.LoadFromMemory(bytes.data(), bytes.size(), "test"));
        ASSERT_TRUE(other.Play("a", false));
        ASSERT_TRUE(other.Play("a", false));
        record = other.GetFile().clips[0].image.GetRecord();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->mRefCount.load(), 1) << "loaded once, on the first play";
    }
    EXPECT_EQ(record->mRefCount.load(), 0);
}

TEST_F(KtAnimControllerTest, MalformedFilesFailWithOneError)
{
    std::vector<uint8_t> good = Clips(Clip("a", 2, 8));
    const auto patched = [&good](size_t offset, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes[offset + size_t(i)] = uint8_t(value >> (8 * i));
        return bytes;
    };
    // Offsets: header 12, clip count 12, clip array 16, clip 20 (image name, slot 84, name 88,
    // canvas 152, track 156), track 160 (mode 168, rate 172, count 176, frames 180), frames 184.
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> unterminated = good;
    std::fill(unterminated.begin() + 88, unterminated.begin() + 152, uint8_t('x'));
    std::vector<uint8_t> truncated(good.begin(), good.end() - 4);
    const Case cases[] = {
        {"magic", patched(0, 0x214D4E42)},
        {"blob size", patched(8, uint32_t(good.size()))},
        {"clip count", patched(12, 0xFFFFFFFF)},
        {"many clips", patched(12, 1000)},
        {"clip array", patched(16, 0x00300000)},
        {"track", patched(156, 0x00400000 + 100000)},
        {"frame count 0", patched(176, 0)},
        {"frame count -3", patched(176, uint32_t(-3))},
        {"many frames", patched(176, 0x10000000)},
        {"frame array", patched(180, 0xFFFFFFF0)},
        {"negative width", patched(184 + 8, uint32_t(-1))},
        {"name", unterminated},
        {"truncated", truncated},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        SetLogCapture([&lines](const std::string& line) { lines.push_back(line); });
        KtAnimController fresh(&owner);
        EXPECT_FALSE(fresh.LoadFromMemory(c.bytes.data(), c.bytes.size(), "bad")) << c.what;
        EXPECT_EQ(lines.size(), 1u) << c.what;
        EXPECT_FALSE(fresh.Play("a", false)) << c.what;
        SetLogCapture({});
    }
    // A rate of 0 or less makes a still.
    KtAnimController still(&owner);
    std::vector<uint8_t> stillBytes = patched(172, uint32_t(-5));
    ASSERT_TRUE(still.LoadFromMemory(stillBytes.data(), stillBytes.size(), "still"));
    EXPECT_EQ(still.GetFile().clips[0].track.rate, 0);
    EXPECT_FALSE(controller.Load("no_such_clip_file"));
}

TEST_F(KtAnimControllerTest, HugeFrameRatesPlayAtTheHighestRate)
{
    // Two frames at 2^31-1 frames per second make a timeline of a nanosecond: every update would
    // run through the timer's whole bound of periods.
    for (const int rate : {kMaxAnimClipRate + 1, 0x7FFFFFFF}) {
        SCOPED_TRACE(rate);
        ASSERT_TRUE(Load(Clip("a", 2, rate)));
        EXPECT_EQ(controller.GetFile().clips[0].track.rate, kMaxAnimClipRate);
    }
    ASSERT_TRUE(Load(Clip("a", 2, kMaxAnimClipRate)));
    EXPECT_EQ(controller.GetFile().clips[0].track.rate, kMaxAnimClipRate);
    ASSERT_TRUE(Load(Clip("a", 2, 30)));
    EXPECT_EQ(controller.GetFile().clips[0].track.rate, 30);
    // The fastest clip still plays, a frame per update at most.
    ASSERT_TRUE(Load(Clip("a", 2, 0x7FFFFFFF)));
    ASSERT_TRUE(controller.Play("a", false));
    const Frames frames = Run(4);
    EXPECT_EQ(frames.size(), 4u);
}
