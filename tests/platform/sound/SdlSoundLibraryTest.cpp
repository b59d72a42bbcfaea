/*
 * Tests the SDL_mixer sound library through its public interface, on SDL's dummy audio driver. The
 * fixture creates a library for each test; Open initialises it and hooks up file callbacks that
 * serve WAV and OGG bytes from memory and count open files. Tests then load samples, play them
 * looped and read channel states after pauses, stops, unloads and channel reuse. A channel counts
 * as playing only while its own pause, its sample's pause and the global pause are all off.
 */
#include "platform/sound/SdlSoundLibrary.h"

#include "game/shell/SquallDevice.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Reads the whole file; one that cannot be opened gives an empty vector rather than an error.
std::vector<unsigned char> ReadFixture(const std::string& name)
{
    std::ifstream in(std::string(KESTO_TEST_FIXTURES) + "/sound/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sound files held in memory, counting how many are open.
class MemoryFiles
{
public:
    struct File
    {
        // Points into the map of MemoryFiles and owns nothing. Map entries do not move when other
        // paths are added, so the pointer stays good while files are open.
        const std::vector<unsigned char>* data;
        std::size_t position = 0;
    };

    void Add(const std::string& path, std::vector<unsigned char> bytes) { mFiles[path] = std::move(bytes); }
    int OpenCount() const { return mOpen; }

    // The callbacks hold this object's address, so it must stay in place and outlive every library
    // call that may use them.
    SoundFileCallbacks Callbacks()
    {
        SoundFileCallbacks callbacks;
        callbacks.open = [this](const std::string& path) -> void* {
            auto found = mFiles.find(path);
            // An unknown path gives null and leaves the counter alone, as no close will follow for
            // it.
            if (found == mFiles.end())
                return nullptr;
            ++mOpen;
            return new File{&found->second};
        };
        callbacks.read = [](void* handle, void* buffer, std::size_t bytes) -> std::size_t {
            auto* file = static_cast<File*>(handle);
            // Reads stop at the end of the data: at position 290 of 300, a request for 64 bytes
            // gives 10. The subtraction cannot wrap, because neither read nor seek moves the
            // position past the size.
            std::size_t count = std::min(bytes, file->data->size() - file->position);
            // An empty vector may have a null data pointer, which memcpy must not be given even
            // for zero bytes.
            if (count > 0)
                std::memcpy(buffer, file->data->data() + file->position, count);
            file->position += count;
            return count;
        };
        callbacks.seek = [](void* handle, std::int64_t offset, int origin) -> std::int64_t {
            auto* file = static_cast<File*>(handle);
            // Origin 0 counts from the start, 1 from the current position and anything else from
            // the end, so offset -10 from the end of 300 bytes lands on 290.
            std::int64_t base = origin == 0   ? 0
                                : origin == 1 ? static_cast<std::int64_t>(file->position)
                                              : static_cast<std::int64_t>(file->data->size());
            std::int64_t target = base + offset;
            // The position just past the last byte is allowed, which lets a decoder find the size
            // by seeking to the end. A refused seek leaves the position as it was.
            if (target < 0 || target > static_cast<std::int64_t>(file->data->size()))
                return -1;
            file->position = static_cast<std::size_t>(target);
            return target;
        };
        callbacks.close = [this](void* handle) {
            --mOpen;
            delete static_cast<File*>(handle);
        };
        return callbacks;
    }

private:
    std::map<std::string, std::vector<unsigned char>> mFiles;
    // A plain int without a lock: files may be opened and closed on one thread at a time only, and
    // the count read once that thread is done.
    int mOpen = 0;
};

class SdlSoundLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mLibrary = Kesto::Platform::CreateSdlSoundLibrary();
        // A fatal failure here makes GoogleTest skip the test's body, so no test runs without a
        // device.
        ASSERT_GT(mLibrary->GetNumDevice(), 0) << "run with SDL_AUDIODRIVER=dummy";
    }

    // May be called again after Free or on a new library: the two files are replaced by the same
    // bytes and the callbacks are set anew.
    void Open(int channels = 8)
    {
        SoundDeviceSettings settings;
        settings.channels = channels;
        ASSERT_GE(mLibrary->Init(settings), 0);
        mFiles.Add("snd\\tone.wav", ReadFixture("tone.wav"));
        mFiles.Add("snd\\tone.ogg", ReadFixture("tone.ogg"));
        mLibrary->SetFileCallbacks(mFiles.Callbacks());
    }

    int LoadTone() { return mLibrary->SampleLoadFile("snd\\tone.wav", 0, nullptr); }
    // Looping keeps the tone from ending by itself, so a stopped state in a test comes from a call
    // and not from elapsed time. With start false the channel is taken but held until
    // ChannelStart.
    int PlayLooped(int sample, bool start = true)
    {
        return mLibrary->SamplePlayEx(sample, true, 1, start, 0, 100, 44100, 50);
    }

    // Declared before the library and so destroyed after it, which keeps the callbacks' target
    // alive while the library shuts down.
    MemoryFiles mFiles;
    std::unique_ptr<SoundLibrary> mLibrary;
};

TEST_F(SdlSoundLibraryTest, LoadsWavAndOggThroughTheFileCallbacks)
{
    Open();
    for (const char* path : {"snd\\tone.wav", "snd\\tone.ogg"}) {
        int sample = mLibrary->SampleLoadFile(path, 0, nullptr);
        EXPECT_GT(sample, 0) << path;
        int channel = PlayLooped(sample);
        EXPECT_GT(channel, 0) << path;
        EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelPlaying) << path;
    }
    EXPECT_EQ(mFiles.OpenCount(), 0) << "every file the library opened is closed again";
}

TEST_F(SdlSoundLibraryTest, FilesItCannotDecodeGiveNoSample)
{
    Open();
    std::vector<unsigned char> wav = ReadFixture("tone.wav");
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // The truncated header and the oversized length may or may not load, depending on the decoder;
    // the empty and garbage files must be refused, as the checks after the loop demand.
    const Case cases[] = {
        {"empty", {}},
        {"garbage", std::vector<unsigned char>(300, 0x5A)},
        {"header only", std::vector<unsigned char>(wav.begin(), wav.begin() + 20)},
        {"data size beyond the file",
         [&] {
             std::vector<unsigned char> bytes = wav;
             // With the next line this writes FF FF FF 7F, in little-endian order 0x7FFFFFFF, a
             // length of almost 2 GiB that the short file cannot hold.
             bytes[40] = bytes[41] = bytes[42] = 0xFF;
             bytes[43] = 0x7F;
             return bytes;
         }()},
    };
    for (const Case& c : cases) {
        mFiles.Add(c.name, c.bytes);
        int sample = mLibrary->SampleLoadFile(c.name, 0, nullptr);
        if (sample > 0) {
            // A decoder may keep what it could read of a damaged file; it must stay playable.
            EXPECT_GT(PlayLooped(sample), 0) << c.name;
        }
    }
    EXPECT_EQ(mLibrary->SampleLoadFile("missing.wav", 0, nullptr), 0);
    EXPECT_EQ(mLibrary->SampleLoadFile("empty", 0, nullptr), 0);
    EXPECT_EQ(mLibrary->SampleLoadFile("garbage", 0, nullptr), 0);
    // 0 is what a failed load returns, so a caller that plays it unchecked gets no channel.
    EXPECT_EQ(mLibrary->SamplePlayEx(0, false, 1, true, 0, 100, 44100, 50), 0);
    // Failed loads must close their files too, not just successful ones.
    EXPECT_EQ(mFiles.OpenCount(), 0);
}

TEST_F(SdlSoundLibraryTest, ChannelPausesStartsAndStops)
{
    Open();
    int channel = PlayLooped(LoadTone());
    ASSERT_GT(channel, 0);
    mLibrary->ChannelPause(channel, true);
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelPaused);
    mLibrary->ChannelStart(channel);
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelPlaying);
    mLibrary->ChannelStop(channel);
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelStopped);
}

// The status follows the library's own pause flags whenever the pause was made: right after
// the device opened (where the mixer's own pause mark can read as "not paused") as well as
// after other calls. Each case plays a looped tone started or held, then applies its steps.
TEST_F(SdlSoundLibraryTest, StatusFollowsEveryKindOfPause)
{
    enum Step
    {
        PauseChannel,
        ResumeChannel,
        StartChannel,
        PauseSample,
        ResumeSample,
        PauseAll,
        ResumeAll
    };
    struct Case
    {
        const char* name;
        bool start;
        std::vector<Step> steps;
        int expected;
    };
    // The expected state follows from the pauses left at the end. In "start under a sample pause",
    // ChannelStart clears the channel's own pause but not the sample's, so it stays paused; in
    // "global resume keeps the channel's pause", the own pause is the one left over.
    const Case cases[] = {
        {"started", true, {}, kChannelPlaying},
        {"held at play", false, {}, kChannelPaused},
        {"held, then started", false, {StartChannel}, kChannelPlaying},
        {"channel pause", true, {PauseChannel}, kChannelPaused},
        {"channel pause, then start", true, {PauseChannel, StartChannel}, kChannelPlaying},
        {"channel pause and resume", true, {PauseChannel, ResumeChannel}, kChannelPlaying},
        {"sample pause", true, {PauseSample}, kChannelPaused},
        {"sample pause and resume", true, {PauseSample, ResumeSample}, kChannelPlaying},
        {"global pause", true, {PauseAll}, kChannelPaused},
        {"global pause and resume", true, {PauseAll, ResumeAll}, kChannelPlaying},
        {"start under a sample pause", true, {PauseSample, PauseChannel, StartChannel}, kChannelPaused},
        {"start under the global pause", false, {PauseAll, StartChannel}, kChannelPaused},
        {"global resume keeps the channel's pause",
         true,
         {PauseChannel, PauseAll, ResumeAll},
         kChannelPaused},
        {"sample resume keeps the global pause", true, {PauseAll, PauseSample, ResumeSample}, kChannelPaused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new library for each case puts the steps right after the device opens and keeps pause
        // flags of the previous case out.
        mLibrary = Kesto::Platform::CreateSdlSoundLibrary();
        Open();
        int sample = LoadTone();
        int channel = PlayLooped(sample, c.start);
        ASSERT_GT(channel, 0);
        for (Step step : c.steps) {
            switch (step) {
            case PauseChannel:
                mLibrary->ChannelPause(channel, true);
                break;
            case ResumeChannel:
                mLibrary->ChannelPause(channel, false);
                break;
            case StartChannel:
                mLibrary->ChannelStart(channel);
                break;
            case PauseSample:
                mLibrary->SamplePause(sample, true);
                break;
            case ResumeSample:
                mLibrary->SamplePause(sample, false);
                break;
            case PauseAll:
                mLibrary->Pause(true);
                break;
            case ResumeAll:
                mLibrary->Pause(false);
                break;
            }
        }
        EXPECT_EQ(mLibrary->ChannelStatus(channel), c.expected);
        mLibrary->ChannelStop(channel);
        // Stopping wins over every pause: even a case that ends with the sample or the global
        // pause set must read stopped.
        EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelStopped);
    }
}

TEST_F(SdlSoundLibraryTest, HandleOfAReusedMixerChannelReadsStopped)
{
    Open(1); // one mixer channel, so the second play must reuse it
    int sample = LoadTone();
    int first = PlayLooped(sample);
    ASSERT_GT(first, 0);
    EXPECT_EQ(PlayLooped(sample), 0) << "no free channel while the first plays";
    mLibrary->ChannelStop(first);
    int second = PlayLooped(sample);
    ASSERT_GT(second, 0);
    // Both plays use the same mixer channel, yet the handles differ; that is how the library can
    // tell an old handle from the current one.
    EXPECT_NE(second, first);
    EXPECT_EQ(mLibrary->ChannelStatus(first), kChannelStopped);
    EXPECT_EQ(mLibrary->ChannelStatus(second), kChannelPlaying);
    // The stale handle reaches nothing.
    mLibrary->ChannelPause(first, true);
    mLibrary->ChannelStop(first);
    EXPECT_EQ(mLibrary->ChannelStatus(second), kChannelPlaying);
}

TEST_F(SdlSoundLibraryTest, ChannelSampleAndGlobalPausesAreSeparate)
{
    Open();
    int sample = LoadTone();
    int held = PlayLooped(sample);
    // This channel never gets a pause of its own, so it shows the sample and global pauses alone,
    // while the other one shows that lifting those does not release it.
    int free = PlayLooped(sample);
    mLibrary->ChannelPause(held, true);
    mLibrary->SamplePause(sample, true);
    EXPECT_EQ(mLibrary->ChannelStatus(free), kChannelPaused);
    mLibrary->SamplePause(sample, false);
    EXPECT_EQ(mLibrary->ChannelStatus(free), kChannelPlaying);
    EXPECT_EQ(mLibrary->ChannelStatus(held), kChannelPaused) << "its own pause still holds it";

    mLibrary->Pause(true);
    EXPECT_EQ(mLibrary->ChannelStatus(free), kChannelPaused);
    // A play under the global pause still gets a channel, which reads paused and starts to play
    // when the pause is lifted, without a ChannelStart.
    int startedWhilePaused = PlayLooped(sample);
    EXPECT_EQ(mLibrary->ChannelStatus(startedWhilePaused), kChannelPaused);
    mLibrary->Pause(false);
    EXPECT_EQ(mLibrary->ChannelStatus(free), kChannelPlaying);
    EXPECT_EQ(mLibrary->ChannelStatus(startedWhilePaused), kChannelPlaying);
    EXPECT_EQ(mLibrary->ChannelStatus(held), kChannelPaused);
}

TEST_F(SdlSoundLibraryTest, ChannelCreatedStoppedWaitsForStart)
{
    Open();
    int channel = PlayLooped(LoadTone(), false);
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelPaused);
    mLibrary->ChannelStart(channel);
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelPlaying);
}

TEST_F(SdlSoundLibraryTest, StoppingAndUnloadingASampleEndsItsChannels)
{
    Open();
    int sample = LoadTone();
    // A channel of a different sample serves as the control: it must go on playing through
    // SampleStop and SampleUnload and end only with the global Stop.
    int other = PlayLooped(mLibrary->SampleLoadFile("snd\\tone.ogg", 0, nullptr));
    int a = PlayLooped(sample);
    mLibrary->SampleStop(sample);
    EXPECT_EQ(mLibrary->ChannelStatus(a), kChannelStopped);
    // SampleStop ends the channels but keeps the sample loaded, so it can be played again;
    // SampleUnload below ends the channel and the sample id with it.
    int b = PlayLooped(sample);
    mLibrary->SampleUnload(sample);
    EXPECT_EQ(mLibrary->ChannelStatus(b), kChannelStopped);
    EXPECT_EQ(PlayLooped(sample), 0) << "an unloaded sample plays nothing";
    EXPECT_EQ(mLibrary->ChannelStatus(other), kChannelPlaying);
    mLibrary->Stop();
    EXPECT_EQ(mLibrary->ChannelStatus(other), kChannelStopped);
}

TEST_F(SdlSoundLibraryTest, NothingPlaysBeforeInitOrAfterFree)
{
    EXPECT_EQ(mLibrary->SampleLoadFile("snd\\tone.wav", 0, nullptr), 0);
    Open();
    int sample = LoadTone();
    int channel = PlayLooped(sample);
    // Free ends the channels and makes the sample ids useless; after the device comes up again the
    // test loads the tone anew instead of using the old id.
    mLibrary->Free();
    EXPECT_EQ(mLibrary->ChannelStatus(channel), kChannelStopped);
    EXPECT_EQ(PlayLooped(sample), 0);
    EXPECT_EQ(LoadTone(), 0);
    // The device can come up again.
    Open();
    EXPECT_GT(PlayLooped(LoadTone()), 0);
}

TEST_F(SdlSoundLibraryTest, ReadsSoundFilesThroughThePakFunctions)
{
    // Init is called directly instead of Open, so the in-memory files are never hooked up and the
    // paths name real files on disk.
    SoundDeviceSettings settings;
    ASSERT_GE(mLibrary->Init(settings), 0);
    mLibrary->SetFileCallbacks(PakSoundFileCallbacks());
    std::string folder = std::string(KESTO_TEST_FIXTURES) + "/sound/";
    EXPECT_GT(mLibrary->SampleLoadFile(folder + "tone.wav", 0, nullptr), 0);
    EXPECT_GT(mLibrary->SampleLoadFile(folder + "tone.ogg", 0, nullptr), 0);
    EXPECT_EQ(mLibrary->SampleLoadFile(folder + "missing.ogg", 0, nullptr), 0);
}

TEST_F(SdlSoundLibraryTest, LoadingOnAnotherThreadWhilePlaying)
{
    Open();
    int sample = LoadTone();
    std::vector<int> loaded;
    // Until the join, only this thread touches the vector and opens files, so neither the vector
    // nor the open-file counter needs a lock. The sample played meanwhile was loaded before the
    // thread started.
    std::thread loader([&] {
        for (int i = 0; i < 40; ++i)
            loaded.push_back(
                mLibrary->SampleLoadFile(i % 2 == 0 ? "snd\\tone.wav" : "snd\\tone.ogg", 0, nullptr));
    });
    // Each pass stops its channel before the next play, so the main thread needs just one channel
    // at a time. The volume runs through 0 to 100, and every third pass stops a paused channel.
    for (int i = 0; i < 200; ++i) {
        int channel = PlayLooped(sample);
        mLibrary->ChannelSetVolume(channel, i % 101);
        mLibrary->ChannelPause(channel, i % 3 == 0);
        mLibrary->ChannelStop(channel);
    }
    // The ids and the open-file count may be read only after the join. The 40 loads, 20 of each
    // format, must all have succeeded despite the playing.
    loader.join();
    for (int id : loaded)
        EXPECT_GT(id, 0);
    EXPECT_EQ(mFiles.OpenCount(), 0);
}

} // namespace
