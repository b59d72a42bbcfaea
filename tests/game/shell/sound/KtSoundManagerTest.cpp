/*
 * Tests the sound manager against a recording library that logs each call as text and tracks its
 * channels and samples, so no audio device is needed. A sound configuration loaded before each
 * test feeds the name and group tables; the tests then play by name or through an instance and
 * check the channel that results. Pauses are counted, separately for a group and for an instance,
 * and a channel is audible only when both counts are back at zero. Call counts in the expectations
 * depend on the recorded log having been cleared after the setup steps.
 */
#include "game/shell/KtSoundManager.h"

#include "game/shell/KtSound.h"
#include "game/shell/KtSoundInstance.h"
#include "tests/game/shell/sound/SoundTestFixture.h"

namespace {

// The counts in the tests come from this text. Six elements with "click" given twice leave five
// names; "game" holds three sounds; the entry without a group adds a third group. Looping is
// written once as "true" and once as "1" because both spellings must be accepted.
const char* const kSoundConfig = R"(<root>
  <sounds>
    <sound name="click" group="ui" path="snd\click.wav"/>
    <sound name="step" group="game" path="snd\step.ogg" loop="true"/>
    <sound name="work" group="game" path="snd\work.ogg" loop="1"/>
    <sound name="coin" group="game" path="snd\coin.wav"/>
    <sound name="nogroup" path="snd\plain.wav"/>
    <sound name="click" group="ui" path="snd\click2.wav"/>
  </sounds>
</root>)";

class KtSoundManagerTest : public SoundTest
{
protected:
    // The log is cleared last, so a test sees only its own calls and not the sample loading done
    // here.
    void SetUp() override
    {
        SoundTest::SetUp();
        mSounds->LoadSounds(LoadConfig(kSoundConfig));
        mLibrary->ClearCalls();
    }

    // Takes the last live channel as the newest, so call it directly after the play in question; a
    // later play would change the answer. With nothing playing it returns 0, the same value an
    // instance reports before it has a channel.
    int PlayedChannel()
    {
        std::vector<int> live = mLibrary->LiveChannels();
        return live.empty() ? 0 : live.back();
    }

    // An unknown or ended channel records a failure and yields a blank static one, so the test
    // goes on to its other checks instead of dereferencing null.
    const RecordingSoundLibrary::Channel& Channel(int id)
    {
        const RecordingSoundLibrary::Channel* channel = mLibrary->FindChannel(id);
        EXPECT_NE(channel, nullptr) << id;
        static RecordingSoundLibrary::Channel none;
        return channel != nullptr ? *channel : none;
    }
};

TEST_F(KtSoundManagerTest, LoadingGivesGroupsIdsFromOneInOrderOfFirstUse)
{
    EXPECT_EQ(mSounds->GetGroupId("ui"), 1);
    EXPECT_EQ(mSounds->GetGroupId("game"), 2);
    EXPECT_EQ(mSounds->GetGroupId(""), 3) << "a sound without group joins the empty-named group";
    EXPECT_EQ(mSounds->GetGroupId("unknown"), 0);
}

TEST_F(KtSoundManagerTest, SamplesLoadWithTheirGroupAndTheLaterSoundOfANameWins)
{
    SoundTables& tables = GetSoundTables();
    ASSERT_EQ(tables.sounds.size(), 5u);
    EXPECT_EQ(tables.sounds.at("click")->GetPath(), "snd\\click2.wav");
    EXPECT_TRUE(tables.sounds.at("step")->IsLooped());
    EXPECT_TRUE(tables.sounds.at("work")->IsLooped());
    EXPECT_FALSE(tables.sounds.at("coin")->IsLooped());

    const RecordingSoundLibrary::Sample* sample = mLibrary->FindSample(tables.sounds.at("step")->GetSample());
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->hasDefaults);
    // "ui" is met first and gets 1, so "step" in "game" carries 2.
    EXPECT_EQ(sample->defaults.group, 2);
    EXPECT_EQ(sample->defaults.volume, 100);
    EXPECT_EQ(sample->defaults.pan, 50);
    EXPECT_EQ(sample->defaults.frequency, 0);
    // The replaced "click" gave its sample back.
    EXPECT_EQ(mLibrary->LoadedSampleCount(), 5);

    mSounds->PlaySound("click");
    ASSERT_EQ(mLibrary->CallsStartingWith("play ").size(), 1u);
    EXPECT_EQ(mLibrary->FindSample(Channel(PlayedChannel()).sample)->path, "snd\\click2.wav");
}

TEST_F(KtSoundManagerTest, PlaySoundStartsAOneShotChannelAtTheEffectVolume)
{
    mSounds->SetVolume(70);
    mLibrary->ClearCalls();
    mSounds->PlaySound("step");
    int sample = GetSoundTables().sounds.at("step")->GetSample();
    // The whole log is compared, which is why it is cleared after SetVolume: that call logs group
    // volumes of its own. "step" is configured as looped, yet PlaySound passes loop=0; only an
    // instance honours the loop setting. The volume is the 70 set above.
    EXPECT_EQ(mLibrary->Calls(),
              (std::vector<std::string>{
                  "play sample=" + std::to_string(sample) +
                  " loop=0 group=2 start=1 priority=0 volume=70 frequency=44100 pan=50 -> 1"}));
}

TEST_F(KtSoundManagerTest, UnknownOrEmptyNamesPlayNothing)
{
    // "CLICK" is here because names are matched with their case. CreateInstance answers null for
    // an unknown name, so callers have to check it.
    for (const char* name : {"", "missing", "CLICK"}) {
        mSounds->PlaySound(name);
        EXPECT_EQ(mSounds->CreateInstance(name), nullptr) << name;
    }
    mSounds->PauseGroup("missing");
    mSounds->StopGroup("missing");
    EXPECT_TRUE(mLibrary->Calls().empty());
}

TEST_F(KtSoundManagerTest, GroupPausesNestAndLeaveOtherGroupsPlaying)
{
    mSounds->PlaySound("coin");
    int coin = PlayedChannel();
    mSounds->PlaySound("click");
    int click = PlayedChannel();

    mSounds->PauseGroup("game");
    mSounds->PauseGroup("game");
    EXPECT_FALSE(mLibrary->IsAudible(coin));
    EXPECT_TRUE(mLibrary->IsAudible(click));
    // Each sound of the group is paused in the library once, however deep the nesting.
    EXPECT_EQ(mLibrary->CallsStartingWith("sample pause").size(), 3u);

    mSounds->ResumeGroup("game");
    EXPECT_FALSE(mLibrary->IsAudible(coin)) << "one resume of two pauses keeps the group paused";
    mSounds->ResumeGroup("game");
    EXPECT_TRUE(mLibrary->IsAudible(coin));
    // The log line is the same for pausing and resuming. The first pause logs step, work and coin,
    // the nested pause and the first resume log nothing, and the last resume logs three more: 3 +
    // 3 = 6.
    EXPECT_EQ(mLibrary->CallsStartingWith("sample pause").size(), 6u);
}

TEST_F(KtSoundManagerTest, StopGroupEndsOnlyThatGroup)
{
    mSounds->PlaySound("coin");
    int coin = PlayedChannel();
    mSounds->PlaySound("click");
    int click = PlayedChannel();
    mSounds->StopGroup("game");
    EXPECT_EQ(mLibrary->FindChannel(coin), nullptr);
    EXPECT_NE(mLibrary->FindChannel(click), nullptr);
}

TEST_F(KtSoundManagerTest, VolumeReachesPlayingAndNewEffectsOfEveryGroup)
{
    EXPECT_EQ(mSounds->GetVolume(), 100);
    mSounds->PlaySound("coin");
    int coin = PlayedChannel();
    mSounds->PlaySound("click");
    int click = PlayedChannel();
    EXPECT_EQ(Channel(coin).volume, 100);

    mSounds->SetVolume(0);
    // One call for each of the groups "ui", "game" and the empty-named one, which reaches channels
    // already playing. The play further down shows that later channels take the stored volume too.
    EXPECT_EQ(mLibrary->CallsStartingWith("group volume").size(), 3u);
    EXPECT_EQ(Channel(coin).volume, 0);
    EXPECT_EQ(Channel(click).volume, 0);
    mSounds->PlaySound("coin");
    EXPECT_EQ(Channel(PlayedChannel()).volume, 0);
}

TEST_F(KtSoundManagerTest, InstancePlaysLoopedAndRestartsOnlyWhenItsChannelEnded)
{
    std::unique_ptr<KtSoundInstance> steps = mSounds->CreateInstance("step");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->GetChannel(), 0);
    steps->Play();
    int channel = steps->GetChannel();
    ASSERT_GT(channel, 0);
    EXPECT_TRUE(Channel(channel).loop);

    steps->Play();
    EXPECT_EQ(steps->GetChannel(), channel) << "a living channel is started again, not doubled";
    EXPECT_EQ(mLibrary->CallsStartingWith("start ").size(), 1u);

    // Ends the channel as if the sound had run out. The instance still holds the old id, so Play
    // has to notice that the channel is gone and open another, which makes the second "play "
    // call.
    mLibrary->FinishChannel(channel);
    steps->Play();
    EXPECT_NE(steps->GetChannel(), channel);
    EXPECT_EQ(mLibrary->CallsStartingWith("play ").size(), 2u);
}

TEST_F(KtSoundManagerTest, InstancePausesNest)
{
    std::unique_ptr<KtSoundInstance> work = mSounds->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->Pause();
    work->Pause();
    EXPECT_FALSE(mLibrary->IsAudible(channel));
    work->Resume();
    EXPECT_FALSE(mLibrary->IsAudible(channel)) << "paused twice needs two resumes";
    work->Resume();
    EXPECT_TRUE(mLibrary->IsAudible(channel));
}

TEST_F(KtSoundManagerTest, InstanceOwnPauseOutlivesAGroupResume)
{
    std::unique_ptr<KtSoundInstance> work = mSounds->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->Pause();
    mSounds->PauseGroup("game");
    // The group's resume lifts only the group's pause; the instance's own count is still 1, so the
    // channel stays silent.
    mSounds->ResumeGroup("game");
    EXPECT_FALSE(mLibrary->IsAudible(channel));
}

TEST_F(KtSoundManagerTest, InstancePanAndVolumeAreTruncated)
{
    std::unique_ptr<KtSoundInstance> work = mSounds->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->SetPan(20.9f);
    work->SetVolume(66.6f);
    // Rounding would give 21 and 67; the fraction is cut off instead.
    EXPECT_EQ(Channel(channel).pan, 20);
    EXPECT_EQ(Channel(channel).volume, 66);
}

TEST_F(KtSoundManagerTest, DeletingAnInstanceStopsItsChannel)
{
    std::unique_ptr<KtSoundInstance> work = mSounds->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    // Also empties the caller's pointer, so the instance can't be used after its channel has
    // stopped.
    DeleteSoundInstance(work);
    EXPECT_EQ(work, nullptr);
    EXPECT_EQ(mLibrary->FindChannel(channel), nullptr);
}

TEST_F(KtSoundManagerTest, ASoundWhoseFileDoesNotLoadPlaysNothing)
{
    // Has to come before LoadSounds, since samples are loaded there. The name is still registered:
    // CreateInstance returns an object, and its Play simply opens no channel.
    mLibrary->RejectPath("snd\\broken.wav");
    mSounds->LoadSounds(
        LoadConfig(R"(<root><sounds><sound name="broken" path="snd\broken.wav"/></sounds></root>)"));
    mLibrary->ClearCalls();
    mSounds->PlaySound("broken");
    std::unique_ptr<KtSoundInstance> instance = mSounds->CreateInstance("broken");
    instance->Play();
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
}

TEST_F(KtSoundManagerTest, UnloadAllStopsAndUnloadsEverySound)
{
    mSounds->PlaySound("coin");
    mSounds->UnloadAll();
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
    EXPECT_EQ(mLibrary->LoadedSampleCount(), 0);
    EXPECT_TRUE(GetSoundTables().sounds.empty());
    mSounds->PlaySound("coin");
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
}

TEST_F(KtSoundManagerTest, TheNewestManagerIsTheApplications)
{
    EXPECT_EQ(GetSoundManager(), mSounds.get());
    // Destroying the manager unregisters it and empties the shared group table, so the next test
    // starts from group id 1 again. The reset in TearDown then finds an empty pointer and does
    // nothing.
    mSounds.reset();
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_TRUE(GetSoundTables().groups.empty());
}

} // namespace
