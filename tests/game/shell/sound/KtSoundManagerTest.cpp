#include "game/shell/KtSoundManager.h"

#include "game/shell/KtSound.h"
#include "game/shell/KtSoundInstance.h"
#include "tests/game/shell/sound/SoundTestFixture.h"

namespace {

const char* const kConfig = R"(<root>
  <sounds>
    <sound name="click" group="ui" path="snd\click.wav"/>
    <sound name="step" group="game" path="snd\step.ogg" loop="true"/>
    <sound name="work" group="game" path="snd\work.ogg" loop="1"/>
    <sound name="coin" group="game" path="snd\coin.wav"/>
    <sound name="nogroup" path="snd\plain.wav"/>
    <sound name="click" group="ui" path="snd\click2.wav"/>
  </sounds>
</root>)";

class KtSoundManagerTest : public SoundTest {
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        sounds_->LoadSounds(LoadConfig(kConfig));
        library_->ClearCalls();
    }

    int PlayedChannel()
    {
        std::vector<int> live = library_->LiveChannels();
        return live.empty() ? 0 : live.back();
    }

    const RecordingSoundLibrary::Channel& Channel(int id)
    {
        const RecordingSoundLibrary::Channel* channel = library_->FindChannel(id);
        EXPECT_NE(channel, nullptr) << id;
        static RecordingSoundLibrary::Channel none;
        return channel != nullptr ? *channel : none;
    }
};

TEST_F(KtSoundManagerTest, LoadingGivesGroupsIdsFromOneInOrderOfFirstUse)
{
    EXPECT_EQ(sounds_->GetGroupId("ui"), 1);
    EXPECT_EQ(sounds_->GetGroupId("game"), 2);
    EXPECT_EQ(sounds_->GetGroupId(""), 3) << "a sound without group joins the empty-named group";
    EXPECT_EQ(sounds_->GetGroupId("unknown"), 0);
}

TEST_F(KtSoundManagerTest, SamplesLoadWithTheirGroupAndTheLaterSoundOfANameWins)
{
    SoundTables& tables = GetSoundTables();
    ASSERT_EQ(tables.sounds.size(), 5u);
    EXPECT_EQ(tables.sounds.at("click")->GetPath(), "snd\\click2.wav");
    EXPECT_TRUE(tables.sounds.at("step")->IsLooped());
    EXPECT_TRUE(tables.sounds.at("work")->IsLooped());
    EXPECT_FALSE(tables.sounds.at("coin")->IsLooped());

    const RecordingSoundLibrary::Sample* sample = library_->FindSample(tables.sounds.at("step")->GetSample());
    ASSERT_NE(sample, nullptr);
    EXPECT_TRUE(sample->hasDefaults);
    EXPECT_EQ(sample->defaults.group, 2);
    EXPECT_EQ(sample->defaults.volume, 100);
    EXPECT_EQ(sample->defaults.pan, 50);
    EXPECT_EQ(sample->defaults.frequency, 0);
    // The replaced "click" gave its sample back.
    EXPECT_EQ(library_->LoadedSampleCount(), 5);

    sounds_->PlaySound("click");
    ASSERT_EQ(library_->CallsStartingWith("play ").size(), 1u);
    EXPECT_EQ(library_->FindSample(Channel(PlayedChannel()).sample)->path, "snd\\click2.wav");
}

TEST_F(KtSoundManagerTest, PlaySoundStartsAOneShotChannelAtTheEffectVolume)
{
    sounds_->SetVolume(70);
    library_->ClearCalls();
    sounds_->PlaySound("step");
    int sample = GetSoundTables().sounds.at("step")->GetSample();
    EXPECT_EQ(library_->Calls(),
              (std::vector<std::string>{"play sample=" + std::to_string(sample) +
                                        " loop=0 group=2 start=1 priority=0 volume=70 frequency=44100 pan=50 -> 1"}));
}

TEST_F(KtSoundManagerTest, UnknownOrEmptyNamesPlayNothing)
{
    for (const char* name : {"", "missing", "CLICK"}) {
        sounds_->PlaySound(name);
        EXPECT_EQ(sounds_->CreateInstance(name), nullptr) << name;
    }
    sounds_->PauseGroup("missing");
    sounds_->StopGroup("missing");
    EXPECT_TRUE(library_->Calls().empty());
}

TEST_F(KtSoundManagerTest, GroupPausesNestAndLeaveOtherGroupsPlaying)
{
    sounds_->PlaySound("coin");
    int coin = PlayedChannel();
    sounds_->PlaySound("click");
    int click = PlayedChannel();

    sounds_->PauseGroup("game");
    sounds_->PauseGroup("game");
    EXPECT_FALSE(library_->IsAudible(coin));
    EXPECT_TRUE(library_->IsAudible(click));
    // Each sound of the group is paused in the library once, however deep the nesting.
    EXPECT_EQ(library_->CallsStartingWith("sample pause").size(), 3u);

    sounds_->ResumeGroup("game");
    EXPECT_FALSE(library_->IsAudible(coin)) << "one resume of two pauses keeps the group paused";
    sounds_->ResumeGroup("game");
    EXPECT_TRUE(library_->IsAudible(coin));
    EXPECT_EQ(library_->CallsStartingWith("sample pause").size(), 6u);
}

TEST_F(KtSoundManagerTest, StopGroupEndsOnlyThatGroup)
{
    sounds_->PlaySound("coin");
    int coin = PlayedChannel();
    sounds_->PlaySound("click");
    int click = PlayedChannel();
    sounds_->StopGroup("game");
    EXPECT_EQ(library_->FindChannel(coin), nullptr);
    EXPECT_NE(library_->FindChannel(click), nullptr);
}

TEST_F(KtSoundManagerTest, VolumeReachesPlayingAndNewEffectsOfEveryGroup)
{
    EXPECT_EQ(sounds_->GetVolume(), 100);
    sounds_->PlaySound("coin");
    int coin = PlayedChannel();
    sounds_->PlaySound("click");
    int click = PlayedChannel();
    EXPECT_EQ(Channel(coin).volume, 100);

    sounds_->SetVolume(0);
    EXPECT_EQ(library_->CallsStartingWith("group volume").size(), 3u);
    EXPECT_EQ(Channel(coin).volume, 0);
    EXPECT_EQ(Channel(click).volume, 0);
    sounds_->PlaySound("coin");
    EXPECT_EQ(Channel(PlayedChannel()).volume, 0);
}

TEST_F(KtSoundManagerTest, InstancePlaysLoopedAndRestartsOnlyWhenItsChannelEnded)
{
    std::unique_ptr<KtSoundInstance> steps = sounds_->CreateInstance("step");
    ASSERT_NE(steps, nullptr);
    EXPECT_EQ(steps->GetChannel(), 0);
    steps->Play();
    int channel = steps->GetChannel();
    ASSERT_GT(channel, 0);
    EXPECT_TRUE(Channel(channel).loop);

    steps->Play();
    EXPECT_EQ(steps->GetChannel(), channel) << "a living channel is started again, not doubled";
    EXPECT_EQ(library_->CallsStartingWith("start ").size(), 1u);

    library_->FinishChannel(channel);
    steps->Play();
    EXPECT_NE(steps->GetChannel(), channel);
    EXPECT_EQ(library_->CallsStartingWith("play ").size(), 2u);
}

TEST_F(KtSoundManagerTest, InstancePausesNest)
{
    std::unique_ptr<KtSoundInstance> work = sounds_->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->Pause();
    work->Pause();
    EXPECT_FALSE(library_->IsAudible(channel));
    work->Resume();
    EXPECT_FALSE(library_->IsAudible(channel)) << "paused twice needs two resumes";
    work->Resume();
    EXPECT_TRUE(library_->IsAudible(channel));
}

TEST_F(KtSoundManagerTest, InstanceOwnPauseOutlivesAGroupResume)
{
    std::unique_ptr<KtSoundInstance> work = sounds_->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->Pause();
    sounds_->PauseGroup("game");
    sounds_->ResumeGroup("game");
    EXPECT_FALSE(library_->IsAudible(channel));
}

TEST_F(KtSoundManagerTest, InstancePanAndVolumeAreTruncated)
{
    std::unique_ptr<KtSoundInstance> work = sounds_->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    work->SetPan(20.9f);
    work->SetVolume(66.6f);
    EXPECT_EQ(Channel(channel).pan, 20);
    EXPECT_EQ(Channel(channel).volume, 66);
}

TEST_F(KtSoundManagerTest, DeletingAnInstanceStopsItsChannel)
{
    std::unique_ptr<KtSoundInstance> work = sounds_->CreateInstance("work");
    work->Play();
    int channel = work->GetChannel();
    DeleteSoundInstance(work);
    EXPECT_EQ(work, nullptr);
    EXPECT_EQ(library_->FindChannel(channel), nullptr);
}

TEST_F(KtSoundManagerTest, ASoundWhoseFileDoesNotLoadPlaysNothing)
{
    library_->RejectPath("snd\\broken.wav");
    sounds_->LoadSounds(LoadConfig(R"(<root><sounds><sound name="broken" path="snd\broken.wav"/></sounds></root>)"));
    library_->ClearCalls();
    sounds_->PlaySound("broken");
    std::unique_ptr<KtSoundInstance> instance = sounds_->CreateInstance("broken");
    instance->Play();
    EXPECT_TRUE(library_->LiveChannels().empty());
}

TEST_F(KtSoundManagerTest, UnloadAllStopsAndUnloadsEverySound)
{
    sounds_->PlaySound("coin");
    sounds_->UnloadAll();
    EXPECT_TRUE(library_->LiveChannels().empty());
    EXPECT_EQ(library_->LoadedSampleCount(), 0);
    EXPECT_TRUE(GetSoundTables().sounds.empty());
    sounds_->PlaySound("coin");
    EXPECT_TRUE(library_->LiveChannels().empty());
}

TEST_F(KtSoundManagerTest, TheNewestManagerIsTheApplications)
{
    EXPECT_EQ(GetSoundManager(), sounds_.get());
    sounds_.reset();
    EXPECT_EQ(GetSoundManager(), nullptr);
    EXPECT_TRUE(GetSoundTables().groups.empty());
}

}  // namespace
