// The module-music interface on the recording backend: fades, volumes, the calls of play and
// fade-in, unknown ids, song ownership and the decoded-sample cache.
#include "engine/app/FModMusicInterface.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/FileUtils.h"
#include "platform/sound/RecordingMusicBackend.h"
#include "platform/sound/WaveFile.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Kesto;
using Platform::RecordingMusicBackend;

using Log = std::vector<std::string>;

// A fresh folder for the sample files and the application-data folder of one test.
class TempFolder
{
public:
    // The random suffix keeps test processes running side by side out of each other's files. The
    // application-data folder is process-wide, so the old value is saved here and put back by the
    // destructor.
    TempFolder()
        : mPath(std::filesystem::temp_directory_path() /
                ("kesto-music-" + std::to_string(std::random_device()())))
    {
        std::filesystem::create_directories(mPath / "data");
        mOldAppData = GetAppDataFolder();
        SetAppDataFolder((mPath / "appdata").string());
    }
    ~TempFolder()
    {
        SetAppDataFolder(mOldAppData);
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    // Writes data/<name>.<extension> and returns the sample name (path without extension).
    std::string Write(const std::string& name, const std::string& extension,
                      const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path file = mPath / "data" / (name + "." + extension);
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its name is handed out.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return (mPath / "data" / name).string();
    }
    // Builds the path where the decoded copy of a sample is expected, from the last part of its
    // name: theme gives cached/theme.wav. It does not check that the file exists.
    std::string CacheFile(const std::string& name) const
    {
        return (mPath / "appdata" / "cached" / (name + ".wav")).string();
    }

private:
    std::filesystem::path mPath;
    std::string mOldAppData;
};

std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Owns the interface under test and keeps a plain pointer to the backend inside it. The backend
// writes into endLog until it is destroyed, so the struct must stay where it was built, and endLog
// is declared before music so that it is destroyed after it.
struct Music
{
    Music(bool open = true)
    {
        auto owned = std::make_unique<RecordingMusicBackend>(open, &endLog);
        backend = owned.get();
        music = std::make_unique<FModMusicInterface>(std::move(owned));
    }
    // Returns the calls since the last take and empties both logs, so endLog later holds just what
    // followed the last take.
    Log TakeLog()
    {
        Log log = backend->log;
        backend->log.clear();
        endLog.clear();
        return log;
    }

    // The same lines, kept past the backend's end.
    Log endLog;
    RecordingMusicBackend* backend;
    std::unique_ptr<FModMusicInterface> music;
};

TEST(FModMusicInterface, FadeTables)
{
    TempFolder folder;
    const std::string module = folder.Write("tune", "mod", Bytes("MOD tune")) + ".mod";
    struct Step
    {
        const char* action;
        double volume;
        // Signed: positive while fading in, negative while fading out, 0 with no fade.
        double fadeStep;
        Log log;
    };
    std::vector<Step> fadeIn = {
        {"fadein", 0, 0.25, {"module volume 1 0", "module play 1 loop"}},
        {"update", 0.25, 0.25, {"module volume 1 25"}},
        {"update", 0.5, 0.25, {"module volume 1 50"}},
        {"update", 0.75, 0.25, {"module volume 1 75"}},
        {"update", 1.0, 0.25, {"module volume 1 100"}},
        // Past the maximum: held there and the fade ends.
        {"update", 1.0, 0, {"module volume 1 100"}},
        {"update", 1.0, 0, {}},
        {"fadeout", 1.0, -0.375, {}},
        {"update", 0.625, -0.375, {"module volume 1 62"}},
        {"update", 0.25, -0.375, {"module volume 1 25"}},
        // Below silence with stop-when-silent: stopped on this update, volume and step 0.
        {"update", 0, 0, {"module stop 1", "module volume 1 0"}},
        {"update", 0, 0, {}},
    };
    Music m;
    ASSERT_TRUE(m.music->LoadSong(3, module.c_str()));
    m.TakeLog();
    int index = 0;
    // The state is checked after every action. From 1.0 the next step would reach 1.25, so the
    // volume is held at 1 and the step becomes 0; reaching 1.0 exactly does not end the fade. On
    // the way out 0.625 is sent as 62, and 0.25 - 0.375 falls below 0, which stops the song.
    // Starting the fade-out sends nothing by itself; the first change comes with the next Update.
    for (const Step& step : fadeIn) {
        const std::string action = step.action;
        if (action == "fadein")
            m.music->FadeInSong(3, -1, 0.25, false);
        else if (action == "fadeout")
            m.music->FadeOutSong(3, true, 0.375);
        else
            m.music->Update();
        const FModMusicInterface::SongSlot& slot = m.music->GetSongs().at(3);
        EXPECT_DOUBLE_EQ(slot.mVolume, step.volume) << "step " << index;
        EXPECT_DOUBLE_EQ(slot.mFadeStep, step.fadeStep) << "step " << index;
        EXPECT_EQ(m.TakeLog(), step.log) << "step " << index;
        ++index;
    }
}

TEST(FModMusicInterface, VolumesTruncateTowardZero)
{
    TempFolder folder;
    const std::string module = folder.Write("tune", "mod", Bytes("MOD tune")) + ".mod";
    const std::string sample = folder.Write("loop", "ogg", Bytes("OggS1234"));
    struct Case
    {
        double master;
        double volume;
        int expected;
    } cases[] = {{0.85, 1.0, 85}, {0.29, 1.0, 28}, {0.5, 0.57, 28}, {1.0, 0.019, 1}, {0.0, 1.0, 0}};
    // The sent value is master * volume * 100 with the fraction cut off. 0.29 * 100 lies just
    // below 29 in binary floating point and gives 28; 1.0 * 0.019 * 100 is about 1.9 and gives 1,
    // where rounding would give 2.
    for (const Case& c : cases) {
        Music m;
        ASSERT_TRUE(m.music->LoadSong(1, module.c_str()));
        ASSERT_TRUE(m.music->LoadSampleSong(2, sample.c_str(), false));
        m.music->SetSongVolume(1, c.volume);
        m.music->SetSongVolume(2, c.volume);
        // Whatever loading and setting the song volumes logged is dropped, so that the comparison
        // below shows what SetMasterVolume sends by itself.
        m.TakeLog();
        m.music->SetMasterVolume(c.master);
        const std::string v = std::to_string(c.expected);
        EXPECT_EQ(m.TakeLog(), (Log{"module volume 1 " + v, "sample volume 2 " + v}))
            << c.master << " " << c.volume;
    }
}

TEST(FModMusicInterface, PlayAndFadeInCalls)
{
    TempFolder folder;
    const std::string module = folder.Write("tune", "mod", Bytes("MOD tune")) + ".mod";
    const std::string sample = folder.Write("loop", "ogg", Bytes("OggS1234"));
    Music m;
    ASSERT_TRUE(m.music->LoadSong(1, module.c_str()));
    ASSERT_TRUE(m.music->LoadSampleSong(7, sample.c_str(), true));
    m.music->SetMasterVolume(0.5);
    m.TakeLog();

    // False as the last argument means a looping module. The volume goes first, then play, then
    // the order, and 50 is the master volume 0.5 times a song volume of 1.
    m.music->PlaySong(1, 3, false);
    EXPECT_EQ(m.TakeLog(), (Log{"module volume 1 50", "module play 1 loop", "module order 1 3"}));
    EXPECT_TRUE(m.music->IsSongPlaying(1));
    m.music->PlaySong(1, 0, true);
    EXPECT_EQ(m.TakeLog(), (Log{"module volume 1 50", "module play 1 once", "module order 1 0"}));
    // Already playing: only the volume and the order.
    m.music->FadeInSong(1, 2, 0.1, false);
    EXPECT_EQ(m.TakeLog(), (Log{"module volume 1 50", "module order 1 2"}));

    // For a sample song the order 9 and the request to play once have no effect; looping was fixed
    // when it was loaded. In the log 7 is the song id and 2 the sample handle, as the module took
    // handle 1.
    m.music->PlaySong(7, 9, true);
    EXPECT_EQ(m.TakeLog(), (Log{"sample play 7 2 loop", "sample volume 7 50"}));
    // Sample songs never count as playing.
    EXPECT_FALSE(m.music->IsSongPlaying(7));
    // Stopped and set to silence first, so the fade-in has to start it again from volume 0. The
    // second fade-in below finds it started and sends the volume alone.
    m.music->StopSong(7);
    m.music->SetSongVolume(7, 0);
    m.TakeLog();
    m.music->FadeInSong(7, -1, 0.1, false);
    EXPECT_EQ(m.TakeLog(), (Log{"sample play 7 2 loop", "sample volume 7 0"}));
    m.music->FadeInSong(7, -1, 0.1, false);
    EXPECT_EQ(m.TakeLog(), (Log{"sample volume 7 0"}));

    m.music->PauseSong(1);
    m.music->ResumeSong(7);
    EXPECT_EQ(m.TakeLog(), (Log{"module pause 1", "sample resume 7"}));

    // Stopping everything leaves the fades.
    m.music->FadeOutAllSongs(false, 0.2);
    // The fade-out started just before sends nothing, so the log holds the two stops alone.
    // Stopping sets the volume to 0 but leaves the fade step at -0.2.
    m.music->StopAllSongs();
    EXPECT_EQ(m.TakeLog(), (Log{"module stop 1", "sample stop 7"}));
    for (const auto& [id, slot] : m.music->GetSongs()) {
        EXPECT_EQ(slot.mVolume, 0) << id;
        EXPECT_DOUBLE_EQ(slot.mFadeStep, -0.2) << id;
        EXPECT_FALSE(slot.mStopWhenSilent) << id;
    }
}

TEST(FModMusicInterface, UnknownIdsDoNothing)
{
    Music m;
    m.music->PlaySong(4, 0, false);
    m.music->StopSong(4);
    m.music->PauseSong(4);
    m.music->ResumeSong(4);
    m.music->FadeInSong(4, 1, 0.5, false);
    m.music->FadeOutSong(4, true, 0.5);
    m.music->SetSongVolume(4, 0.5);
    m.music->Update();
    EXPECT_FALSE(m.music->IsSongPlaying(4));
    // Looking up an unknown id must not create a slot, as the subscript operator of a map would.
    EXPECT_TRUE(m.music->GetSongs().empty());
    EXPECT_TRUE(m.TakeLog().empty());
}

TEST(FModMusicInterface, LoadsKeepTheFirstSongAndFreeEverythingAtTheEnd)
{
    TempFolder folder;
    const std::string module = folder.Write("tune", "mod", Bytes("MOD tune")) + ".mod";
    const std::string notModule = folder.Write("text", "mod", Bytes("plain text")) + ".mod";
    const std::string sample = folder.Write("loop", "ogg", Bytes("OggS1234"));
    // The backend takes what follows OggS as 16-bit stereo data, 4 bytes to a frame. OggS1234 is
    // therefore one frame, while OggS123 is a byte short of one and is refused.
    const std::string broken = folder.Write("broken", "ogg", Bytes("OggS123"));
    Music m;
    ASSERT_TRUE(m.music->LoadSong(1, module.c_str()));
    // A used id keeps its song; the one loaded for it is freed.
    EXPECT_TRUE(m.music->LoadSong(1, module.c_str()));
    // The id decides, not the kind of song: a sample loaded for an id held by a module reports
    // success and is dropped.
    EXPECT_TRUE(m.music->LoadSampleSong(1, sample.c_str(), false));
    EXPECT_EQ(m.music->GetSongs().at(1).mModule, 1);
    EXPECT_EQ(m.backend->liveModules, (std::set<int>{1}));
    EXPECT_TRUE(m.backend->liveSamples.empty());
    // Undecodable or missing files enter nothing.
    EXPECT_FALSE(m.music->LoadSong(2, notModule.c_str()));
    EXPECT_FALSE(m.music->LoadSong(2, "no/such/file.mod"));
    EXPECT_FALSE(m.music->LoadSampleSong(2, broken.c_str(), false));
    EXPECT_FALSE(m.music->LoadSampleSong(2, "no/such/sample", false));
    EXPECT_EQ(m.music->GetSongs().size(), 1u);

    ASSERT_TRUE(m.music->LoadSampleSong(5, sample.c_str(), true));
    m.music->PlaySong(5, 0, false);
    m.music->PlaySong(1, 0, false);
    // Empties endLog too, so what it holds after the reset is the shutdown alone.
    m.TakeLog();
    const int sampleHandle = m.music->GetSongs().at(5).mSample;
    m.music.reset();
    // Every song stops before any is freed.
    EXPECT_EQ(m.endLog, (Log{"module stop 1", "sample stop 5", "module free 1",
                             "sample free " + std::to_string(sampleHandle)}));
}

TEST(FModMusicInterface, WithoutADeviceNothingLoads)
{
    TempFolder folder;
    const std::string module = folder.Write("tune", "mod", Bytes("MOD tune")) + ".mod";
    const std::string sample = folder.Write("loop", "ogg", Bytes("OggS1234"));
    Music m(false);
    EXPECT_FALSE(m.music->LoadSong(1, module.c_str()));
    EXPECT_FALSE(m.music->LoadSampleSong(2, sample.c_str(), false));
    EXPECT_FALSE(m.music->LoadLoopedSample(3, sample.c_str(), sample.c_str(), true));
    EXPECT_TRUE(m.music->GetSongs().empty());
    m.music->PlaySong(1, 0, false);
    m.music->Update();
}

TEST(FModMusicInterface, CacheHeaderAndSecondLoadFromTheCache)
{
    TempFolder folder;
    const std::string name = folder.Write("theme", "ogg", Bytes("OggS12345678"));
    {
        // The scope ends the first interface and backend before the second load, so the sample can
        // be carried over by the file on disk alone, and handles start at 1 again.
        Music m;
        ASSERT_TRUE(m.music->LoadSampleSong(1, name.c_str(), false));
        EXPECT_EQ(m.TakeLog(), (Log{"sample load ogg 1"}));
    }
    const std::vector<uint8_t> expected = {
        'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f', 'm', 't', ' ', 16, 0,
        0,   0,   1,   0,   2,  0, 0x44, 0xAC, 0,   0,   0x10, 0xB1, 2,   0,   4,   0,   16, 0,
        'd', 'a', 't', 'a', 8,  0, 0,    0,    '1', '2', '3',  '4',  '5', '6', '7', '8',
    };
    EXPECT_EQ(ReadFile(folder.CacheFile("theme")), expected);

    // The second load reads the cache, even with the original gone.
    std::filesystem::remove(name + ".ogg");
    {
        Music m;
        ASSERT_TRUE(m.music->LoadSampleSong(1, name.c_str(), false));
        EXPECT_EQ(m.TakeLog(), (Log{"sample load wav 1"}));
        const std::vector<uint8_t>* data = nullptr;
        Platform::SampleFormat format;
        ASSERT_TRUE(m.backend->GetSampleData(m.music->GetSongs().at(1).mSample, &format, &data));
        EXPECT_EQ(*data, Bytes("12345678"));
    }
}

TEST(FModMusicInterface, ADamagedCacheIsDecodedAgainAndRewritten)
{
    TempFolder folder;
    const std::string name = folder.Write("theme", "ogg", Bytes("OggS12345678"));
    {
        Music m;
        ASSERT_TRUE(m.music->LoadSampleSong(1, name.c_str(), false));
    }
    // The undamaged cache is kept in memory: it is the start of each damaged version and the
    // content that has to be on disk again afterwards.
    const std::vector<uint8_t> good = ReadFile(folder.CacheFile("theme"));
    struct Damage
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> apply;
    } damages[] = {
        {"data past the end", [](std::vector<uint8_t>& b) { b[40] = 200; }},
        {"truncated", [](std::vector<uint8_t>& b) { b.resize(30); }},
        {"bad mark", [](std::vector<uint8_t>& b) { b[0] = 'X'; }},
        {"bad block align", [](std::vector<uint8_t>& b) { b[32] = 3; }},
    };
    for (const Damage& damage : damages) {
        std::vector<uint8_t> bytes = good;
        damage.apply(bytes);
        // Opening for output empties the old file first, so the truncated version really is 30
        // bytes long.
        std::ofstream(folder.CacheFile("theme"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        Music m;
        ASSERT_TRUE(m.music->LoadSampleSong(1, name.c_str(), false)) << damage.name;
        EXPECT_EQ(m.TakeLog(), (Log{"sample load ogg 1"})) << damage.name;
        EXPECT_EQ(ReadFile(folder.CacheFile("theme")), good) << damage.name;
    }
}

TEST(FModMusicInterface, LoopedSampleJoinsIntroAndLoop)
{
    TempFolder folder;
    // Without the mark the intro is 8 bytes, two frames of 4, and the loop is one frame. The
    // joined sample has 3 frames and loops from frame 2, the first after the intro.
    const std::string intro = folder.Write("intro", "ogg", Bytes("OggSaaaabbbb"));
    const std::string loop = folder.Write("loop", "ogg", Bytes("OggScccc"));
    // A mono 8-bit part cannot be joined to a stereo 16-bit one.
    std::vector<uint8_t> mono = Platform::MakeWaveHeader(Platform::SampleFormat{44100, 1, 8}, 2);
    mono.push_back(1);
    mono.push_back(2);
    const std::string other = folder.Write("mono", "ogg", mono);

    Music m;
    // The two parts load as handles 1 and 2 and are freed once the joined sample 3 exists, so a
    // single sample stays alive.
    ASSERT_TRUE(m.music->LoadLoopedSample(2, intro.c_str(), loop.c_str(), true));
    EXPECT_EQ(m.TakeLog(), (Log{"sample load ogg 1", "sample load ogg 2",
                                "sample create 3 frames 3 loop from 2", "sample free 1", "sample free 2"}));
    const FModMusicInterface::SongSlot& slot = m.music->GetSongs().at(2);
    EXPECT_EQ(slot.mSample, 3);
    EXPECT_TRUE(slot.mLoop);
    EXPECT_EQ(m.backend->liveSamples, (std::set<int>{3}));

    EXPECT_FALSE(m.music->LoadLoopedSample(4, intro.c_str(), other.c_str(), true));
    EXPECT_FALSE(m.music->LoadLoopedSample(4, intro.c_str(), "no/such/missing", true));
    // Parts that did load before the failure have to be freed too, which leaves just the sample of
    // song 2.
    EXPECT_EQ(m.backend->liveSamples, (std::set<int>{3}));
    EXPECT_EQ(m.music->GetSongs().count(4), 0u);
}

TEST(FModMusicInterface, TheFactoryChoosesByTheFlags)
{
    Platform::ManualClock clock{1000};
    Platform::ScriptedMessageBox boxes;
    Platform::MemoryClipboard clipboard;
    Platform::RecordingUrlOpener urls;
    Platform::FakeVideoSystem video;
    AppServices services;
    services.clock = &clock;
    services.messageBox = &boxes;
    services.clipboard = &clipboard;
    services.urlOpener = &urls;
    services.video = &video;
    KestoAppBase app(services);
    // The returned pointer is a temporary that lives until the end of the statement, long enough
    // for the type check. With neither flag set by the test the choice is the Bass interface.
    EXPECT_NE(dynamic_cast<BassMusicInterface*>(app.CreateMusicInterface().get()), nullptr);
    app.mFmodMusic = true;
    EXPECT_NE(dynamic_cast<FModMusicInterface*>(app.CreateMusicInterface().get()), nullptr);
    // mFmodMusic is still set, so this shows that mNoMusic wins over it.
    app.mNoMusic = true;
    std::unique_ptr<MusicInterface> silent = app.CreateMusicInterface();
    EXPECT_EQ(dynamic_cast<BassMusicInterface*>(silent.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FModMusicInterface*>(silent.get()), nullptr);
    EXPECT_FALSE(silent->LoadSong(1, "x"));
}

} // namespace
