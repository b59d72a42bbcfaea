/*
 * Drives the music streams against a recording sound library and a clock that the tests move by
 * hand. Change picks a track of the named stream and starts it, Advance lets time pass so the
 * fades can step, and the recorded channels, samples and calls show the outcome. The tests cover
 * loading, track order for each stream type, fades and their timing, and when channels stop and
 * samples unload. The music volume is set through static calls, so it belongs to no single KtMusic
 * object.
 */
#include "game/shell/KtMusic.h"

#include "game/shell/GameRandom.h"
#include "tests/game/shell/sound/SoundTestFixture.h"

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

// This is a raw string, so each path holds a single backslash, written as two in the ordinary
// literals below. Streams without a type attribute are accepted as well.
const char* const kConfig = R"(<root>
  <music>
    <stream name="main_menu"><track path="mus\menu.ogg"/></stream>
    <stream name="level1" type="stepbystep">
      <track path="mus\a.ogg"/><track path="mus\b.ogg"/><track path="mus\c.ogg"/>
    </stream>
    <stream name="pair" type="random"><track path="mus\p.ogg"/><track path="mus\q.ogg"/></stream>
    <stream name="trio" type="random">
      <track path="mus\x.ogg"/><track path="mus\y.ogg"/><track path="mus\z.ogg"/>
    </stream>
    <stream name="layers" type="sync"><track path="mus\bass.ogg"/><track path="mus\lead.ogg"/></stream>
    <stream name="empty"/>
  </music>
</root>)";

class KtMusicTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // A fatal failure during SetUp makes the framework skip the test body, so the tests may
        // rely on these streams being loaded.
        ASSERT_TRUE(mMusic->LoadMusic(LoadConfig(kConfig)));
        // Forgets the calls made while setting up, so a test that compares recorded calls sees
        // only its own.
        mLibrary->ClearCalls();
    }

    // The path of the sample the channel plays.
    std::string PathOf(int channel)
    {
        // Goes from channel to sample to path. A channel that has stopped is no longer found and
        // gives an empty string.
        const RecordingSoundLibrary::Channel* found = mLibrary->FindChannel(channel);
        if (found == nullptr)
            return "";
        const RecordingSoundLibrary::Sample* sample = mLibrary->FindSample(found->sample);
        return sample != nullptr ? sample->path : "";
    }

    int VolumeOf(int channel)
    {
        const RecordingSoundLibrary::Channel* found = mLibrary->FindChannel(channel);
        // A missing channel gives -1, which cannot be confused with a silent one at volume 0.
        return found != nullptr ? found->volume : -1;
    }

    // The path the stream's current track plays after a (re)start.
    std::string Start(const std::string& id)
    {
        // The id must name a loaded stream, because the result of FindStream is used unchecked on
        // the next line.
        mMusic->Change(id);
        KtMusicTrack* current = mMusic->FindStream(id)->GetCurrent();
        return current != nullptr ? current->GetPath() : "";
    }
};

TEST_F(KtMusicTest, LoadStopsAtBrokenStreamsAndSkipsUnknownTypes)
{
    struct Case
    {
        const char* name;
        const char* streams;
        bool result;
        std::vector<std::string> loaded;
    };
    // An unknown type costs only its own stream. A missing name, a repeated name or a track
    // without a path ends the load: streams finished earlier stay, and c is never reached. In the
    // last row b is dropped whole, although its first track was valid.
    const std::vector<Case> cases = {
        {"all good",
         R"(<stream name="a"><track path="1"/></stream><stream name="b" type="sync"/>)",
         true,
         {"a", "b"}},
        {"unknown type skipped",
         R"(<stream name="a" type="shuffle"><track path="1"/></stream>
                                    <stream name="b"><track path="2"/></stream>)",
         true,
         {"b"}},
        {"no name",
         R"(<stream name="a"/><stream><track path="1"/></stream><stream name="c"/>)",
         false,
         {"a"}},
        {"duplicate", R"(<stream name="a"/><stream name="a"/><stream name="c"/>)", false, {"a"}},
        {"track without path",
         R"(<stream name="a"/><stream name="b"><track path="1"/><track/></stream>
                                  <stream name="c"/>)",
         false,
         {"a"}},
    };
    for (const Case& c : cases) {
        KtMusic music;
        XmlNode root = LoadConfig(std::string("<root><music>") + c.streams + "</music></root>");
        EXPECT_EQ(music.LoadMusic(root), c.result) << c.name;
        std::vector<std::string> loaded;
        for (const char* id : {"a", "b", "c"})
            if (music.FindStream(id) != nullptr)
                loaded.push_back(id);
        EXPECT_EQ(loaded, c.loaded) << c.name;
    }
}

TEST_F(KtMusicTest, StepByStepPlaysTheNextTrackEachStart)
{
    std::vector<std::string> played;
    // Four starts over three tracks show the wrap back to the first one.
    for (int i = 0; i < 4; ++i)
        played.push_back(Start("level1"));
    EXPECT_EQ(played, (std::vector<std::string>{"mus\\a.ogg", "mus\\b.ogg", "mus\\c.ogg", "mus\\a.ogg"}));
}

// The random order comes from the game's one generator: its seed fixes the order, a draw of game
// logic before the starts changes it, and each start of a random stream steps the sequence on.
TEST_F(KtMusicTest, RandomOrderComesFromTheGameGenerator)
{
    // Seeding comes after loading, so nothing drawn during the load could shift the order that is
    // measured.
    auto order = [this](uint32_t seed, int drawsBefore) {
        KtMusic music;
        EXPECT_TRUE(music.LoadMusic(LoadConfig(kConfig)));
        SeedGameRandom(seed);
        for (int k = 0; k < drawsBefore; ++k)
            NextGameRandom();
        std::vector<std::string> played;
        for (int i = 0; i < 12; ++i) {
            music.Change("trio");
            played.push_back(music.FindStream("trio")->GetCurrent()->GetPath());
        }
        return played;
    };
    // Keeps the first number that seed 4 yields. If the starts inside order(4, 0) drew nothing,
    // the next draw after it would be this same number.
    SeedGameRandom(4);
    const int fresh = NextGameRandom();
    const std::vector<std::string> first = order(4, 0);
    EXPECT_NE(NextGameRandom(), fresh);
    EXPECT_EQ(order(4, 0), first);
    // With three tracks, a shifted sequence can give the same order by chance, so it is enough
    // that one of the three shifts changes it.
    bool moved = false;
    for (int drawsBefore = 1; drawsBefore <= 3; ++drawsBefore)
        moved = moved || order(4, drawsBefore) != first;
    EXPECT_TRUE(moved) << "game draws before the starts change the order";
}

// The game reads its streams on the loading thread while the main loop advances the fades:
// the updates never see a stream half added.
TEST_F(KtMusicTest, StreamsReadOnTheLoadingThreadJoinWhileTheMainLoopUpdates)
{
    // A race shows up only under some timings, so the load is repeated with a fresh object to give
    // it more chances.
    for (int run = 0; run < 20; ++run) {
        KtMusic music;
        XmlNode root = LoadConfig(kConfig);
        std::atomic<bool> loaded{false};
        std::thread loader([&] {
            EXPECT_TRUE(music.LoadMusic(root));
            // Set once loading has returned, whatever its result: a failed EXPECT does not leave
            // the lambda, so the loop below still ends.
            loaded = true;
        });
        while (!loaded)
            music.Update(10);
        // The thread uses music and root by reference, so it must finish before they go out of
        // scope.
        loader.join();
        for (const char* id : {"main_menu", "level1", "pair", "trio", "layers", "empty"})
            EXPECT_NE(music.FindStream(id), nullptr) << id;
    }
}

TEST_F(KtMusicTest, RandomNeverRepeatsATrackAndCoversEachPass)
{
    for (uint32_t seed : {1u, 7u, 12345u, 99999u}) {
        SeedGameRandom(seed);
        KtMusic music;
        ASSERT_TRUE(music.LoadMusic(LoadConfig(kConfig)));
        std::vector<std::string> pair;
        std::vector<std::string> trio;
        for (int i = 0; i < 30; ++i) {
            music.Change("pair");
            pair.push_back(music.FindStream("pair")->GetCurrent()->GetPath());
            // Both streams draw from the same generator in turn, so the rules must hold even when
            // another stream's draws fall in between.
            music.Change("trio");
            trio.push_back(music.FindStream("trio")->GetCurrent()->GetPath());
        }
        // With two tracks, never repeating means strict alternation. Both lists have 30 entries,
        // so one bound serves for both.
        for (std::size_t i = 1; i < pair.size(); ++i) {
            EXPECT_NE(pair[i], pair[i - 1]) << "seed " << seed << " start " << i;
            EXPECT_NE(trio[i], trio[i - 1]) << "seed " << seed << " start " << i;
        }
        // The first three starts form one pass and must cover all three tracks.
        EXPECT_EQ(std::set<std::string>(trio.begin(), trio.begin() + 3).size(), 3u) << "seed " << seed;
    }
}

TEST_F(KtMusicTest, FadeInRisesToTheMusicVolumeAndFadeOutFallsToSilence)
{
    KtMusic::SetVolume(50);
    mMusic->Change("main_menu");
    KtMusicTrack* track = mMusic->GetSingleTrack("main_menu");
    int channel = track->GetChannel();
    ASSERT_GT(channel, 0);
    EXPECT_EQ(VolumeOf(channel), 0) << "music starts silent";

    // Volume after each fade-in step of 50 ms: steps x 0.05 x 50, truncated.
    const std::vector<std::pair<int, int>> fadeIn = {{40, 0},   {50, 2},   {100, 5},   {150, 7},
                                                     {500, 25}, {950, 47}, {1000, 50}, {1500, 50}};
    int elapsed = 0;
    for (auto [at, volume] : fadeIn) {
        // The table holds times since the fade began, so only the difference is advanced.
        Advance(at - elapsed);
        elapsed = at;
        EXPECT_EQ(VolumeOf(channel), volume) << "at " << at << " ms";
    }
    EXPECT_FLOAT_EQ(track->GetLevel(), 1.0f);

    mMusic->Change("");
    EXPECT_EQ(mMusic->GetCurrentId(), "main_menu") << "the empty id stops but keeps the id";
    // Fading out takes steps of 100 ms, twice as long as fading in. One step leaves 0.95 x 50 =
    // 47.5, truncated to 47, and nineteen leave 0.05 x 50 = 2.5, truncated to 2. At 90 ms no step
    // has happened yet.
    const std::vector<std::pair<int, int>> fadeOut = {{90, 50}, {100, 47}, {1000, 25}, {1900, 2}};
    elapsed = 0;
    for (auto [at, volume] : fadeOut) {
        Advance(at - elapsed);
        elapsed = at;
        EXPECT_EQ(VolumeOf(channel), volume) << "at " << at << " ms of the fade-out";
    }
    // The twentieth step reaches zero, which ends the channel and also releases the sample.
    Advance(2000 - elapsed);
    EXPECT_EQ(mLibrary->FindChannel(channel), nullptr) << "stopped after two seconds";
    EXPECT_EQ(track->GetSample(), 0) << "and its sample unloaded";
    EXPECT_EQ(mLibrary->LoadedSampleCount(), 0);
}

TEST_F(KtMusicTest, RestartingAOneTrackStreamKeepsTheNewPlayRunning)
{
    mMusic->Change("main_menu");
    Advance(1500);
    KtMusicTrack* track = mMusic->GetSingleTrack("main_menu");
    // The old channel number is kept here because the track reports only its newest channel after
    // a restart.
    int old = track->GetChannel();

    // The stream has one track, so the same track object now has one play fading out and another
    // fading in, on separate channels and from one sample.
    mMusic->Change("main_menu");
    int fresh = track->GetChannel();
    ASSERT_NE(fresh, old);
    Advance(2000);
    EXPECT_EQ(mLibrary->FindChannel(old), nullptr) << "the old play faded out";
    EXPECT_EQ(VolumeOf(fresh), 100) << "the new one faded in";
    EXPECT_GT(track->GetSample(), 0);

    // Waits well past the end of the old fade-out, to catch a stop that arrives late and hits the
    // new channel or unloads its sample.
    Advance(5000);
    EXPECT_TRUE(mLibrary->IsAudible(fresh)) << "the music must not stop seconds after a restart";
    EXPECT_EQ(VolumeOf(fresh), 100);
    EXPECT_EQ(track->GetChannel(), fresh);
}

TEST_F(KtMusicTest, StopDuringFadeInTurnsDownFromWhereItStood)
{
    mMusic->Change("main_menu");
    int channel = mMusic->GetSingleTrack("main_menu")->GetChannel();
    Advance(300); // six steps up
    EXPECT_EQ(VolumeOf(channel), 30);
    mMusic->Change("");
    Advance(100);
    // One fade-out step down from 30, not from full volume. Five more steps of 5 reach zero, which
    // is why the next 500 ms end the channel.
    EXPECT_EQ(VolumeOf(channel), 25);
    Advance(500);
    EXPECT_EQ(mLibrary->FindChannel(channel), nullptr);
}

TEST_F(KtMusicTest, ChangingToAnUnknownIdKeepsTheMusic)
{
    mMusic->Change("level1");
    int channel = mMusic->FindStream("level1")->GetCurrent()->GetChannel();
    mLibrary->ClearCalls();
    mMusic->Change("no_such_stream");
    // Longer than a whole fade-out of two seconds, so a fade started by mistake would have ended
    // in a recorded stop.
    Advance(3000);
    EXPECT_EQ(mMusic->GetCurrentId(), "level1");
    EXPECT_TRUE(mLibrary->IsAudible(channel));
    EXPECT_TRUE(mLibrary->CallsStartingWith("stop").empty());
}

TEST_F(KtMusicTest, ChangingStreamsCrossFades)
{
    mMusic->Change("main_menu");
    Advance(1000);
    int menu = mMusic->GetSingleTrack("main_menu")->GetChannel();
    mMusic->Change("level1");
    int level = mMusic->FindStream("level1")->GetCurrent()->GetChannel();
    // Rising takes one second and falling two, so at this point the new stream is at full volume
    // while the old one is halfway down.
    Advance(1000);
    EXPECT_EQ(VolumeOf(level), 100);
    EXPECT_EQ(VolumeOf(menu), 50);
    Advance(1000);
    EXPECT_EQ(mLibrary->FindChannel(menu), nullptr);
    EXPECT_EQ(mMusic->GetCurrentId(), "level1");
}

TEST_F(KtMusicTest, MusicChannelsPlayLoopedInTheMusicGroup)
{
    mMusic->Change("main_menu");
    std::vector<std::string> plays = mLibrary->CallsStartingWith("play ");
    ASSERT_EQ(plays.size(), 1u);
    // The play begins at volume 0 in group -1, the same group that the volume test below expects
    // SetVolume to address.
    EXPECT_NE(plays[0].find("loop=1 group=-1 start=1 priority=0 volume=0 frequency=44100 pan=50"),
              std::string::npos)
        << plays[0];
    EXPECT_EQ(mLibrary->CallsStartingWith("load mus\\menu.ogg -> ").size(), 1u);
}

TEST_F(KtMusicTest, VolumeSetsTheMusicGroup)
{
    KtMusic::SetVolume(30);
    EXPECT_EQ(KtMusic::GetVolume(), 30);
    // Comparing the whole list shows that setting the volume makes one group call and nothing
    // else.
    EXPECT_EQ(mLibrary->Calls(), (std::vector<std::string>{"group volume -1 30"}));
    KtMusic::SetVolume(100);
}

TEST_F(KtMusicTest, SyncStreamPlaysAndFadesEveryTrackTogether)
{
    mMusic->Change("layers");
    Advance(1000);
    std::vector<int> channels = mLibrary->LiveChannels();
    // A fatal check, because the next lines index both entries.
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_EQ(PathOf(channels[0]), "mus\\bass.ogg");
    EXPECT_EQ(PathOf(channels[1]), "mus\\lead.ogg");
    for (int channel : channels)
        EXPECT_EQ(VolumeOf(channel), 100);
    // Pausing a sync stream must reach both channels, not only that of one current track.
    mMusic->FindStream("layers")->Pause();
    for (int channel : channels)
        EXPECT_FALSE(mLibrary->IsAudible(channel));
    mMusic->FindStream("layers")->Resume();
    mMusic->Change("");
    Advance(2000);
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
}

TEST_F(KtMusicTest, PauseAndResumeActOnTheCurrentTrack)
{
    mMusic->Change("level1");
    KtTracks* stream = mMusic->FindStream("level1");
    int channel = stream->GetCurrent()->GetChannel();
    stream->Pause();
    EXPECT_FALSE(mLibrary->IsAudible(channel));
    stream->Resume();
    EXPECT_TRUE(mLibrary->IsAudible(channel));
}

TEST_F(KtMusicTest, SingleTrackOnlyForStreamsOfExactlyOneTrack)
{
    EXPECT_NE(mMusic->GetSingleTrack("main_menu"), nullptr);
    // Streams with three tracks or none, an unknown id and the empty id all give null, so callers
    // must check the result.
    for (const char* id : {"level1", "empty", "missing", ""})
        EXPECT_EQ(mMusic->GetSingleTrack(id), nullptr) << id;
}

TEST_F(KtMusicTest, TrackPlayedWithoutFadeIsFullAtOnceAndStopsAtOnce)
{
    KtMusicTrack* track = mMusic->GetSingleTrack("main_menu");
    // Without a fade the level is full at once and no time has to be advanced.
    track->Play(false);
    int channel = track->GetChannel();
    EXPECT_EQ(VolumeOf(channel), 100);
    track->SetVolume(40);
    // The fraction is dropped, not rounded: 10.7 arrives as 10.
    track->SetPan(10.7f);
    EXPECT_EQ(VolumeOf(channel), 40);
    EXPECT_EQ(mLibrary->FindChannel(channel)->pan, 10);
    track->Stop(false);
    EXPECT_EQ(mLibrary->FindChannel(channel), nullptr);
    EXPECT_GT(track->GetSample(), 0) << "an immediate stop keeps the sample";
    track->Play(false);
    // The count covers both plays, so one load means the second play found the sample still there.
    // A faded stop would have unloaded it.
    EXPECT_EQ(mLibrary->CallsStartingWith("load ").size(), 1u) << "and the next play reuses it";
}

TEST_F(KtMusicTest, EmptyStreamPlaysNothing)
{
    mMusic->Change("empty");
    Advance(1000);
    // A known stream without tracks still becomes the current one, unlike an unknown id, which
    // changes nothing.
    EXPECT_EQ(mMusic->GetCurrentId(), "empty");
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
}

} // namespace
