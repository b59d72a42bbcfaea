/*
 * Drives the cutscene player by hand: a document is loaded, the player is shown, and each frame is
 * one explicit Update call. A fake owner notes the calls the player makes back to it in order, so
 * pausing, resuming and what follows a close can be compared as a list of words. The fixture
 * stands on the sound fixture, which lets a test ask whether a cutscene's channel or the menu
 * music still sounds. Results are read from the player's scene: its clock, current episode,
 * objects and picture states.
 */
#include "game/ui/KtComix.h"

#include "game/shell/KtSoundInstance.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixObjectSound.h"
#include "game/ui/KtComixOwner.h"
#include "tests/engine/app/base/TestApp.h"
#include "tests/game/shell/sound/SoundTestFixture.h"
#include "tests/game/ui/ComixTestSupport.h"

#include <fstream>
#include <sstream>

using ComixTest::LogLines;
using ComixTest::ParseXml;

namespace {

// Stands in for the game around the player. Calls are kept as words in the order they arrive;
// startName and boxRunning are the answers a test can change.
class FakeOwner : public KtComixOwner
{
public:
    void Pause() override { calls.push_back("pause"); }
    void Resume() override { calls.push_back("resume"); }
    void ShowBriefing() override { calls.push_back("briefing"); }
    std::string GetStartComixName() const override { return startName; }
    void ContinueCareer() override { calls.push_back("career"); }
    bool IsBoxRunning() const override { return boxRunning; }

    // Equals the name of the document's first cutscene, so closing "intro" leads to the briefing
    // and closing "outro" to the career.
    std::string startName = "intro";
    bool boxRunning = false;
    std::vector<std::string> calls;
};

// Two cutscenes: "intro" (a sound played at once, three episodes of set actors at t = 1) and
// "outro" (one picture).
const char* const kDocument = R"(<comixes>
  <comix name="intro">
    <objects>
      <object type="pic" name="p" file="nowhere.png"/>
      <object type="sound" name="s" sound_id="pop"/>
    </objects>
    <episodes>
      <episode><actor action="set_play" object="s" val="1" t="0"/><actor action="set_pos_x" object="p" val="1" t="1"/></episode>
      <episode><actor action="set_pos_y" object="p" val="1" t="1"/></episode>
      <episode><actor action="set_alpha" object="p" val="0.5" t="1"/></episode>
    </episodes>
  </comix>
  <comix name="outro"><objects><object type="pic" name="q" file="nowhere.png"/></objects></comix>
</comixes>)";

class KtComixTest : public SoundTest
{
protected:
    void SetUp() override
    {
        // Has to come first: mSounds and mMusic, used just below, are inherited from the base
        // fixture.
        SoundTest::SetUp();
        XmlNode root = LoadConfig(R"(<root><sounds><sound name="pop" path="snd\pop.wav"/></sounds>
            <music><stream name="menu"><track path="mus\menu.ogg"/></stream></music></root>)");
        mSounds->LoadSounds(root);
        ASSERT_TRUE(mMusic->LoadMusic(root));
        mServices.app = &mApp;
        mServices.sounds = mSounds.get();
        mComix = std::make_unique<KtComix>(nullptr, &mServices);
        mComix->SetOwner(&mOwner);
        mComixDocument = ParseXml(kDocument);
    }

    void TearDown() override
    {
        // A loaded scene may still hold a playing sound instance, so the player goes before the
        // base fixture is torn down.
        mComix.reset();
        SoundTest::TearDown();
    }

    void Load(const std::string& name) { mComix->LoadFromDocument(mComixDocument.get(), name); }

    // The picture's current state.
    const ComixPicState& State(const std::string& name)
    {
        // Nothing is checked for null here: the name must be that of a picture in the scene loaded
        // last.
        return mComix->GetScene().FindObject(name)->AsPicture()->GetState();
    }

    void Updates(int count)
    {
        for (int i = 0; i < count; ++i)
            mComix->Update();
    }

    // Declared before mApp, whose initialiser takes it. In the same way mServices and mOwner stand
    // before mComix, which keeps pointers to them and is destroyed first.
    KestoTest::FakeServices mFakes;
    KestoTest::TestApp mApp{mFakes};
    KtUiServices mServices;
    FakeOwner mOwner;
    std::unique_ptr<KtComix> mComix;
    std::unique_ptr<XmlDocument> mComixDocument;
};

} // namespace

TEST_F(KtComixTest, CoversTheScreenAndStartsHidden)
{
    EXPECT_EQ(mComix->mX, 0);
    EXPECT_EQ(mComix->mWidth, 1024);
    EXPECT_EQ(mComix->mHeight, 768);
    EXPECT_FALSE(mComix->mVisible);
}

TEST_F(KtComixTest, ShowingPausesTheBoardAndSilencesTheMusic)
{
    mMusic->Change("menu");
    Load("intro");
    mComix->Show();
    EXPECT_TRUE(mComix->mVisible);
    EXPECT_EQ(mOwner.calls, std::vector<std::string>{"pause"});
    // The menu music fades out and stops.
    ASSERT_FALSE(mLibrary->LiveChannels().empty());
    // The channel was still live right after Show, so the music is not cut off; the time advanced
    // here lets the fade finish.
    Advance(3000);
    EXPECT_TRUE(mLibrary->LiveChannels().empty());
}

TEST_F(KtComixTest, TheClockRunsOnlyWhileItShouldAndTheEpisodesWithIt)
{
    Load("intro");
    Updates(5);
    EXPECT_EQ(mComix->GetScene().GetClock(), 0.0f) << "hidden";
    mComix->Show();
    struct Step
    {
        const char* what;
        std::function<void()> set;
        bool moves;
    };
    const Step steps[] = {
        {"visible", [] {}, true},
        {"box open", [this] { mOwner.boxRunning = true; }, false},
        {"box closed", [this] { mOwner.boxRunning = false; }, true},
        {"inactive", [this] { mApp.mActive = false; }, false},
        {"minimised", [this] { mApp.mActive = true, mApp.mMinimized = true; }, false},
        {"active", [this] { mApp.mMinimized = false; }, true},
        {"paused", [this] { mComix->SetPaused(true); }, false},
        {"running", [this] { mComix->SetPaused(false); }, true},
    };
    // The steps build on each other, each keeping the state the last one left. Four of them move
    // the clock by three updates, about 0.12 in all, so no actor at t = 1 is due yet.
    for (const Step& step : steps) {
        step.set();
        const float before = mComix->GetScene().GetClock();
        Updates(3);
        float expected = before;
        // Added up in three steps, as the clock does it: the comparison is exact, and a single
        // 0.03f could round differently.
        if (step.moves)
            expected = ((expected + 0.01f) + 0.01f) + 0.01f;
        EXPECT_EQ(mComix->GetScene().GetClock(), expected) << step.what;
    }
    // While a box is open even the episodes stand still: the set actor at t = 1 waits.
    mComix->GetScene().SetClock(1.5f);
    mOwner.boxRunning = true;
    // The clock at 1.5 is already past t = 1, so the open box alone holds the actor back.
    Updates(1);
    EXPECT_EQ(State("p").pos.x, 0.0f);
    // Paused, the episodes still follow the clock.
    mOwner.boxRunning = false;
    mComix->SetPaused(true);
    Updates(1);
    EXPECT_EQ(State("p").pos.x, 1.0f);
}

TEST_F(KtComixTest, ClicksSkipEpisodesUnlessPaused)
{
    Load("intro");
    mComix->Show();
    Updates(1);
    mComix->SetPaused(true);
    mComix->MouseDown(10, 10, 0, 1);
    EXPECT_EQ(mComix->GetScene().GetCurrentEpisode(), 0);
    mComix->SetPaused(false);
    mComix->MouseDown(10, 10, 0, 1);
    EXPECT_EQ(mComix->GetScene().GetCurrentEpisode(), 1);
    // The actor is due at t = 1 and the clock has barely started, so a click applies what the
    // skipped episode still had to do.
    EXPECT_EQ(State("p").pos.x, 1.0f);
    mComix->MouseDown(10, 10, 0, 1);
    mComix->MouseDown(10, 10, 0, 1);
    EXPECT_EQ(State("p").alpha, 0.5f);
    // After the last episode clicks change nothing; the picture stays until the button.
    mComix->MouseDown(10, 10, 0, 1);
    // The episodes are numbered 0 to 2; 3 is one past the last and means that none is current.
    EXPECT_EQ(mComix->GetScene().GetCurrentEpisode(), 3);
    EXPECT_TRUE(mComix->mVisible);
    EXPECT_EQ(mComix->GetScene().GetObjects().size(), 2u);
}

TEST_F(KtComixTest, CloseAfterTheStartCutsceneHidesAndShowsTheBriefing)
{
    Load("intro");
    mComix->Show();
    Updates(1);
    // The sound is set to play at t = 0, so a single update has started it. The channel number is
    // taken now because closing empties the scene.
    const int channel = mComix->GetScene().FindObject("s")->AsSound()->GetInstance()->GetChannel();
    ASSERT_TRUE(mLibrary->IsAudible(channel));
    // The document defines no button with this id: the player closes whatever id it is given.
    mComix->ButtonDepress(12345);
    EXPECT_FALSE(mLibrary->IsAudible(channel));
    EXPECT_TRUE(mComix->GetScene().GetObjects().empty());
    EXPECT_TRUE(mComix->GetScene().GetEpisodes().empty());
    EXPECT_FALSE(mComix->mVisible);
    EXPECT_EQ(mOwner.calls, (std::vector<std::string>{"pause", "resume", "briefing"}));
}

TEST_F(KtComixTest, CloseAfterAnyOtherCutsceneContinuesTheCareer)
{
    Load("outro");
    mComix->Show();
    mComix->Close();
    EXPECT_FALSE(mComix->mVisible);
    // "outro" is not the owner's start cutscene, so the career continues, and on this path no
    // "resume" is sent.
    EXPECT_EQ(mOwner.calls, (std::vector<std::string>{"pause", "career"}));

    // Without an owner the player only hides.
    mComix->SetOwner(nullptr);
    Load("intro");
    mComix->Show();
    mComix->Close();
    EXPECT_FALSE(mComix->mVisible);
    // "intro" would have added "pause", "resume" and "briefing"; the count stays at the two calls
    // from before.
    EXPECT_EQ(mOwner.calls.size(), 2u);
}

TEST_F(KtComixTest, ASecondLoadLetsGoOfTheFirstWithoutHiding)
{
    Load("intro");
    mComix->Show();
    Updates(1);
    const int channel = mComix->GetScene().FindObject("s")->AsSound()->GetInstance()->GetChannel();
    ASSERT_TRUE(mLibrary->IsAudible(channel));
    Load("outro");
    EXPECT_FALSE(mLibrary->IsAudible(channel));
    EXPECT_TRUE(mComix->mVisible);
    ASSERT_EQ(mComix->GetScene().GetObjects().size(), 1u);
    EXPECT_EQ(mComix->GetScene().GetObjects()[0]->GetName(), "q");
    EXPECT_EQ(mComix->GetComixName(), "outro");
    // Only Show told the owner anything; the second load replaced the scene without a further
    // call.
    EXPECT_EQ(mOwner.calls, std::vector<std::string>{"pause"});
}

TEST_F(KtComixTest, AMissingFileOrCutsceneLoadsNothingAndTheButtonStillCloses)
{
    // Two ways to fail: "nosuch" is not in the parsed document, and "intro" is looked for in a
    // file that is not there.
    for (const char* name : {"nosuch", "intro"}) {
        mOwner.calls.clear();
        if (std::string(name) == "intro")
            mComix->Load(name); // no cfg\comix.xml beside the tests
        else
            Load(name);
        EXPECT_TRUE(mComix->GetScene().GetObjects().empty()) << name;
        mComix->Show();
        Updates(3);
        mComix->MouseDown(1, 1, 0, 1);
        Kesto::MemoryImage screen;
        screen.Create(8, 8);
        Kesto::Graphics g(&screen);
        mComix->Draw(&g);
        mComix->ButtonDepress(1);
        EXPECT_FALSE(mComix->mVisible) << name;
        // The failed load still leaves its name behind, and the close goes by that name: "intro"
        // matches the start cutscene, "nosuch" does not.
        EXPECT_EQ(mOwner.calls.back(), std::string(name) == "intro" ? "briefing" : "career") << name;
    }
}

TEST_F(KtComixTest, TheSampleIntroPlaysThrough)
{
    std::ifstream file(std::string(KESTO_TEST_FIXTURES) + "/ui/comix/intro.xml");
    std::stringstream text;
    text << file.rdbuf();
    auto document = ParseXml(text.str());
    mComix->LoadFromDocument(document.get(), "intro");
    ASSERT_EQ(mComix->GetScene().GetObjects().size(), 11u);
    ASSERT_EQ(mComix->GetScene().GetEpisodes().size(), 5u);
    mComix->Show();
    int updates = 0;
    // The limit ends the loop if the episodes never finish; the expected 60 + 1400 = 1460 updates
    // lie far below it.
    while (mComix->GetScene().HasCurrentEpisode() && updates < 5000) {
        mComix->Update();
        ++updates;
    }
    // 0.6 s for the first episode, 3.5 s for each of the others, a step of 0.01 s.
    EXPECT_NEAR(updates, 60 + 4 * 350, 6);
    for (const char* panel : {"panel1", "panel2", "panel3", "panel4", "caption4"}) {
        EXPECT_EQ(State(panel).alpha, 1.0f) << panel;
        EXPECT_EQ(State(panel).scale, 1.0f) << panel;
    }
}
