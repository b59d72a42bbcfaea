/*
 * Runs cutscene actors on a scene with fake images and a recording sound library, and checks what
 * they do to picture states and sound channels. LoadScene turns actor text into a scene with one
 * episode, RunAt sets the clock and updates that episode, and the tests then read the current
 * picture state or the recorded calls. Volume and mute options are shared with the scene through a
 * pointer. A sound has to be played before pan or volume can reach a channel, so the play actors
 * come first in the episodes. Skipping, finishing, looping, group targets and refused actors are
 * checked on the same fixture.
 */
#include "game/shell/KtMusicTrack.h"
#include "game/shell/KtSoundInstance.h"
#include "game/shell/ProfileFormat.h"
#include "game/ui/ComixActorFactory.h"
#include "game/ui/ComixScene.h"
#include "game/ui/KtComixActorChangeValue.h"
#include "game/ui/KtComixActorSetValue.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixObjectSound.h"
#include "tests/game/shell/sound/SoundTestFixture.h"
#include "tests/game/ui/ComixTestSupport.h"

#include <functional>
#include <limits>
#include <set>

using ComixTest::FakeImages;
using ComixTest::LogLines;
using ComixTest::ParseXml;

namespace {

// The stream "two" has two tracks on purpose: a music object made from it gets no track, while
// "tune" with its single track does.
const char* const kSoundConfig = R"(<root>
  <sounds><sound name="snd" group="ui" path="snd\pop.wav"/></sounds>
  <music>
    <stream name="tune"><track path="mus\tune.ogg"/></stream>
    <stream name="two" type="random"><track path="mus\a.ogg"/><track path="mus\b.ogg"/></stream>
  </music>
</root>)";

// Adds a scene with picture, sound and music services to SoundTest, which supplies the sound and
// music managers, the recording library mLibrary and LoadConfig.
class ComixActorTest : public SoundTest
{
protected:
    void SetUp() override
    {
        // Has to run first, because the sounds and music loaded below go into objects set up
        // there.
        SoundTest::SetUp();
        XmlNode root = LoadConfig(kSoundConfig);
        mSounds->LoadSounds(root);
        // A failed ASSERT leaves SetUp at once, before the scene exists. GoogleTest then skips the
        // test body but still calls TearDown, where resetting a null mScene does nothing.
        ASSERT_TRUE(mMusic->LoadMusic(root));
        // The two volumes differ so that a mix-up shows: an actor volume of 50 becomes 50 * 80 /
        // 100 = 40 for a sound and 50 * 60 / 100 = 30 for music.
        mOptions.soundVolume = 80;
        mOptions.musicVolume = 60;
        mOptions.muted = 0;
        mImages.Add("pic.png", {20, 10, 0xFFFFFFFF, {}});
        ComixServices services;
        services.sounds = mSounds.get();
        services.music = mMusic.get();
        // The scene gets a pointer, not a copy, so a test can still change mOptions after SetUp,
        // as the mute test does.
        services.options = &mOptions;
        services.imageLoader = mImages.Loader();
        mScene = std::make_unique<ComixScene>(services);
    }

    void TearDown() override
    {
        // The scene holds raw pointers to the sound and music managers, so it has to go before the
        // base class tears those down.
        mScene.reset();
        SoundTest::TearDown();
    }

    // A cutscene of a picture "pic", a second picture "pic2", a sound "snd" and a music "mus",
    // the group "both" of the two pictures, and one episode of the given actors.
    void LoadScene(const std::string& actors)
    {
        // Kept in a member so that the document lives on after loading. Calling LoadScene again
        // replaces both document and scene contents, so references to objects or actors taken
        // earlier must not be used afterwards.
        mDocument = ParseXml(R"(<comix>
            <objects>
              <object type="pic" name="pic" file="pic.png"/>
              <object type="pic" name="pic2" file="pic.png"/>
              <object type="sound" name="snd" sound_id="snd"/>
              <object type="music" name="mus" sound_id="tune"/>
            </objects>
            <objectGroups><group name="both"><object name="pic"/><object name="pic2"/></group></objectGroups>
            <episodes><episode>)" +
                             actors + "</episode></episodes></comix>");
        mScene->Load(mDocument->document_element());
        // Drops whatever loading sent to the library, so that Calls() holds only what the actors
        // cause.
        mLibrary->ClearCalls();
    }

    // The name must belong to a picture of the loaded scene, since neither lookup result is
    // checked for null. Sound has the same rule for sound and music objects.
    KtComixObjectPic& Picture(const std::string& name) { return *mScene->FindObject(name)->AsPicture(); }
    KtComixObjectSound& Sound(const std::string& name) { return *mScene->FindObject(name)->AsSound(); }
    // Needs an episode whose first actor was accepted; front() on an empty list is undefined.
    KtComixActor& FirstActor() { return *mScene->GetEpisodes().front()->actors.front(); }

    // The episode's actors at t seconds after its start.
    void RunAt(float t)
    {
        // Clock and episode time are the same here because the episode starts at 0. The episode is
        // updated directly and not through UpdateEpisodes, so it does not end by itself: t may run
        // past its end or go back between calls.
        mScene->SetClock(t);
        mScene->GetEpisodes().front()->Update(t);
    }

    // A loose actor on the scene (no episode).
    std::unique_ptr<KtComixActor> MakeActor(const std::string& xml)
    {
        // Returns null when the factory refuses the actor. The element's document is kept until
        // the next call.
        mActorDocument = ParseXml(xml);
        return ComixActorFactory(*mScene, mActorDocument->document_element());
    }

    // Read by the scene through the services, so a change here takes effect without building a new
    // scene.
    ProfileHeader mOptions;
    FakeImages mImages;
    std::unique_ptr<ComixScene> mScene;
    std::unique_ptr<XmlDocument> mDocument;
    std::unique_ptr<XmlDocument> mActorDocument;
};

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty, as it would match forever.
    // With channel 3, "pan {ch} 30" becomes "pan 3 30".
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Every action, aimed at a picture, a sound and a music object: picture actions change the
// picture's current state and nothing of the sounds; sound actions reach the channel and leave
// pictures alone. Set actors act at t = 0, change actors run 0 to 1 and are looked at halfway.
TEST_F(ComixActorTest, EveryActionOnAPictureAndASound)
{
    using State = ComixPicState;
    // Expected for the clip position 1e40: it does not fit an int and stops at the largest one,
    // while nan becomes 0.
    const int kMax = std::numeric_limits<int>::max();
    struct Case
    {
        const char* action;
        // Copied into the actor element as written, without the time attributes, which are added
        // in the loop.
        const char* values;
        std::function<void(State&)> picture; // null: a sound action
        // Compared as a prefix. For the value 99999999999 the expected number is 2147483520, the
        // largest float below 2 to the power 31, so an oversized value ends at a limit and does
        // not wrap.
        const char* soundCall;               // the sound's last call; {ch} is its channel
        // Differs from the sound's call where the music volume option comes in, 30 instead of 40,
        // and where a second play ends with a volume call on the new channel.
        const char* musicCall;
    };
    // Clip rectangles hold ints and fractions are cut towards zero: 11.7 gives 11, -12.7 gives
    // -12, and halfway from 0 to 21 is 10.5, stored as 10. For the flags a number other than 0
    // counts as true, as the 2 for set_centerposGlobal shows. Each lambda changes only the fields
    // its action may touch, so a change to another field fails the comparison.
    const Case cases[] = {
        {"set_pos", R"(val="3;4")",
         [](State& s) {
             s.pos = {3, 4};
         },
         "", ""},
        {"set_pos_x", R"(val="3")", [](State& s) { s.pos.x = 3; }, "", ""},
        {"set_pos_y", R"(val="4")", [](State& s) { s.pos.y = 4; }, "", ""},
        {"set_offset", R"(val="5;6")",
         [](State& s) {
             s.offset = {5, 6};
         },
         "", ""},
        {"set_offset_x", R"(val="5")", [](State& s) { s.offset.x = 5; }, "", ""},
        {"set_offset_y", R"(val="6")", [](State& s) { s.offset.y = 6; }, "", ""},
        {"set_centerpos", R"(val="7;8")",
         [](State& s) {
             s.centerpos = {7, 8};
         },
         "", ""},
        {"set_centerpos_x", R"(val="7")", [](State& s) { s.centerpos.x = 7; }, "", ""},
        {"set_centerpos_y", R"(val="8")", [](State& s) { s.centerpos.y = 8; }, "", ""},
        {"set_maskStaticPos", R"(val="9;10")",
         [](State& s) {
             s.maskStaticPos = {9, 10};
         },
         "", ""},
        {"set_clipRectPos", R"(val="11.7;-12.7")", [](State& s) { s.clipRect.mX = 11, s.clipRect.mY = -12; },
         "", ""},
        {"set_clipRectPos", R"(val="nan;1e40")", [=](State& s) { s.clipRect.mX = 0, s.clipRect.mY = kMax; },
         "", ""},
        {"set_clipRectSize", R"(val="300.9;200.2")",
         [](State& s) { s.clipRect.mWidth = 300, s.clipRect.mHeight = 200; }, "", ""},
        {"set_scale", R"(val="2")", [](State& s) { s.scale = 2; }, "", ""},
        {"set_alpha", R"(val="0.5")", [](State& s) { s.alpha = 0.5f; }, "", ""},
        {"set_angle", R"(val="45")", [](State& s) { s.angle = 45; }, "", ""},
        {"set_visible", R"(val="0")", [](State& s) { s.visible = false; }, "", ""},
        {"set_staticMask", R"(val="1")", [](State& s) { s.staticMask = true; }, "", ""},
        {"set_centerposGlobal", R"(val="2")", [](State& s) { s.centerposGlobal = true; }, "", ""},
        {"change_pos", R"(val1="0;0" val2="10;20")",
         [](State& s) {
             s.pos = {5, 10};
         },
         "", ""},
        {"change_pos_x", R"(val1="0" val2="10")", [](State& s) { s.pos.x = 5; }, "", ""},
        {"change_pos_y", R"(val1="0" val2="10")", [](State& s) { s.pos.y = 5; }, "", ""},
        {"change_offset", R"(val1="0;0" val2="10;20")",
         [](State& s) {
             s.offset = {5, 10};
         },
         "", ""},
        {"change_offset_x", R"(val1="0" val2="10")", [](State& s) { s.offset.x = 5; }, "", ""},
        {"change_offset_y", R"(val1="0" val2="10")", [](State& s) { s.offset.y = 5; }, "", ""},
        {"change_centerpos", R"(val1="0;0" val2="10;20")",
         [](State& s) {
             s.centerpos = {5, 10};
         },
         "", ""},
        {"change_centerpos_x", R"(val1="0" val2="10")", [](State& s) { s.centerpos.x = 5; }, "", ""},
        {"change_centerpos_y", R"(val1="0" val2="10")", [](State& s) { s.centerpos.y = 5; }, "", ""},
        {"change_maskStaticPos", R"(val1="0;0" val2="10;20")",
         [](State& s) {
             s.maskStaticPos = {5, 10};
         },
         "", ""},
        {"change_clipRectPos", R"(val1="0;0" val2="10;21")",
         [](State& s) { s.clipRect.mX = 5, s.clipRect.mY = 10; }, "", ""},
        {"change_clipRectSize", R"(val1="100;100" val2="200;300")",
         [](State& s) { s.clipRect.mWidth = 150, s.clipRect.mHeight = 200; }, "", ""},
        {"change_scale", R"(val1="1" val2="3")", [](State& s) { s.scale = 2; }, "", ""},
        {"change_alpha", R"(val1="0" val2="1")", [](State& s) { s.alpha = 0.5f; }, "", ""},
        {"change_angle", R"(val1="0" val2="90")", [](State& s) { s.angle = 45; }, "", ""},
        // Played a second time: the sound's channel starts again, the music takes a new one.
        {"set_play", R"(val="1")", nullptr, "start {ch}", "volume {ch} 100"},
        {"set_play", R"(val="0")", nullptr, "stop ", "stop "},
        {"set_pan", R"(val="30")", nullptr, "pan {ch} 30", "pan {ch} 30"},
        {"set_pan", R"(val="99999999999")", nullptr, "pan {ch} 2147483520", "pan {ch} 2147483520"},
        {"set_volume", R"(val="50")", nullptr, "volume {ch} 40", "volume {ch} 30"},
        {"set_volume", R"(val="99999999999")", nullptr, "volume {ch} 2147483520", "volume {ch} 2147483647"},
        {"change_pan", R"(val1="0" val2="100")", nullptr, "pan {ch} 50", "pan {ch} 50"},
        {"change_volume", R"(val1="0" val2="100")", nullptr, "volume {ch} 40", "volume {ch} 30"},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        covered.insert(c.action);
        // The prefix decides which time attributes the actor needs: change actors have t1 and t2,
        // set actors a single t.
        const bool change = std::string(c.action).rfind("change_", 0) == 0;
        const std::string timing = change ? R"( t1="0" t2="1")" : R"( t="0")";
        for (const char* target : {"pic", "snd", "mus"}) {
            SCOPED_TRACE(std::string(c.action) + " " + c.values + " on " + target);
            // Sounds play first, so pan and volume reach a channel.
            const std::string play =
                std::string("<actor action=\"set_play\" object=\"") + target + "\" val=\"1\" t=\"0\"/>";
            // The play stands before the tested actor and both act in the same update, so the last
            // recorded call belongs to the tested actor if it made one. A picture gets no play.
            LoadScene((std::string(target) != "pic" ? play : "") + "<actor action=\"" + c.action +
                      "\" object=\"" + target + "\" " + c.values + timing + "/>");
            // A copy of the state as loaded, taken after LoadScene because the objects are new in
            // each round.
            const State before = Picture("pic").GetState();
            // Half a second is past t = 0 for set actors and the middle of 0 to 1 for change
            // actors, so change_pos from 0;0 to 10;20 stands at 5;10.
            RunAt(0.5f);
            State expected = before;
            // For the other combinations the picture must stay as loaded: a sound action aimed at
            // it, or an action aimed at another object.
            if (c.picture && std::string(target) == "pic")
                c.picture(expected);
            EXPECT_EQ(Picture("pic").GetState(), expected);
            EXPECT_EQ(Picture("pic2").GetState(), before);

            const std::vector<std::string> calls = mLibrary->Calls();
            if (std::string(target) == "pic") {
                EXPECT_TRUE(calls.empty());
                continue;
            }
            // Guards calls.back() below, which is undefined on an empty list.
            ASSERT_FALSE(calls.empty());
            const bool music = std::string(target) == "mus";
            // Read after RunAt, because the channel is given out when the play actor acts. For a
            // repeated music play this is the channel of the second play.
            const int channel =
                music ? Sound("mus").GetTrack()->GetChannel() : Sound("snd").GetInstance()->GetChannel();
            // Empty for a picture action aimed at a sound or music object, which must not cause a
            // call of its own.
            const std::string wanted =
                c.picture ? "" : Replace(music ? c.musicCall : c.soundCall, "{ch}", std::to_string(channel));
            if (wanted.empty()) {
                // Only the play went to the library.
                EXPECT_EQ(calls.back().rfind(music ? "volume" : "play", 0), 0u) << calls.back();
            } else {
                // Only the start of the call is compared, so anything the library records after
                // the wanted text is ignored.
                EXPECT_EQ(calls.back().rfind(wanted, 0), 0u) << calls.back() << " wanted " << wanted;
            }
        }
    }
    const std::vector<std::string> names = ComixActionNames();
    EXPECT_EQ(names.size(), 38u);
    // Compares the rows with the action names the code knows. A new action without a row fails
    // here, and so does a row for an action that is gone; several rows of one action count once.
    EXPECT_EQ(covered, std::set<std::string>(names.begin(), names.end()));
}

TEST_F(ComixActorTest, MutedVolumeIsZero)
{
    // Set after the scene was built, which works because the scene reads the options through its
    // pointer.
    mOptions.muted = 1;
    LoadScene(R"(<actor action="set_play" object="snd" val="1" t="0"/>
                 <actor action="set_play" object="mus" val="1" t="0"/>
                 <actor action="set_volume" object="snd" val="50" t="0"/>
                 <actor action="set_volume" object="mus" val="50" t="0"/>)");
    RunAt(0.0f);
    const int sound = Sound("snd").GetInstance()->GetChannel();
    const int music = Sound("mus").GetTrack()->GetChannel();
    // The space after the channel number keeps channel 1 from matching calls for channel 12. Of
    // the calls found the last one counts, since playing may set a volume of its own before the
    // volume actor does.
    EXPECT_EQ(mLibrary->CallsStartingWith("volume " + std::to_string(sound) + " ").back(),
              "volume " + std::to_string(sound) + " 0");
    EXPECT_EQ(mLibrary->CallsStartingWith("volume " + std::to_string(music) + " ").back(),
              "volume " + std::to_string(music) + " 0");
}

TEST_F(ComixActorTest, SoundObjectsWithoutASoundDoNothing)
{
    // Loaded without LoadScene because the objects differ. They are created although their sound
    // ids lead to nothing playable, so the actors do find their targets.
    mDocument = ParseXml(R"(<comix><objects>
        <object type="sound" name="nosuch" sound_id="nosuch"/>
        <object type="music" name="several" sound_id="two"/>
        <object type="music" name="none" sound_id="nosuch"/>
      </objects><episodes><episode>
        <actor action="set_play" object="nosuch" val="1" t="0"/>
        <actor action="set_play" object="several" val="1" t="0"/>
        <actor action="set_volume" object="none" val="1" t="0"/>
      </episode></episodes></comix>)");
    mScene->Load(mDocument->document_element());
    EXPECT_EQ(Sound("nosuch").GetInstance(), nullptr);
    // The stream "two" exists but has two tracks, and a music object takes a stream only if it has
    // a single one.
    EXPECT_EQ(Sound("several").GetTrack(), nullptr);
    mLibrary->ClearCalls();
    RunAt(0.0f);
    // Clearing is part of the check: with nothing played there must be no stop call either.
    mScene->Clear();
    EXPECT_TRUE(mLibrary->Calls().empty());
}

TEST_F(ComixActorTest, ChangeActorFollowsItsRuleAndEndsAtVal2)
{
    struct Case
    {
        const char* rule;
        // The first pair lies before t1 = 1 for lerp, where the picture still has its loaded alpha
        // of 1 and not val1.
        std::vector<std::pair<float, float>> alphaAt; // (t, alpha) in order
    };
    // From 0 to 1 over t1 = 1 to t2 = 3, lerp stands at (2 - 1) / 2 = 0.5 when t is 2. The roof is
    // already at its top there and back at 0 when t is 3.
    const Case cases[] = {
        {"lerp", {{0.5f, 1.0f}, {1.0f, 0.0f}, {2.0f, 0.5f}, {3.0f, 1.0f}, {4.0f, 1.0f}}},
        // The roof comes back to val1 at t2, then the end value is set once t is past t2.
        {"roof", {{2.0f, 1.0f}, {3.0f, 0.0f}, {3.01f, 1.0f}, {5.0f, 1.0f}}},
    };
    for (const Case& c : cases) {
        LoadScene(std::string(
                      R"(<actor action="change_alpha" object="pic" val1="0" val2="1" t1="1" t2="3" rule=")") +
                  c.rule + "\"/>");
        // The cast is unchecked and fits only because change_alpha animates a single float; a
        // two-number action such as change_pos would need another type here.
        auto& actor = static_cast<KtComixActorChangeValue<float>&>(FirstActor());
        EXPECT_FLOAT_EQ(actor.GetEndTime(), 3.0f);
        for (const auto& [t, alpha] : c.alphaAt) {
            RunAt(t);
            EXPECT_NEAR(Picture("pic").GetState().alpha, alpha, 1e-6f) << c.rule << " t=" << t;
        }
        // The last time in each list is past t2, which is when the actor becomes done.
        EXPECT_TRUE(actor.IsDone()) << c.rule;
        // Done: later updates leave what others set.
        Picture("pic").GetState().alpha = 0.25f;
        // Goes back into the interval, where lerp would give 0.5 and the roof 1, so 0.25 can only
        // remain if the actor no longer writes.
        RunAt(2.0f);
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 0.25f) << c.rule;
    }
}

TEST_F(ComixActorTest, LoopingActorRepeatsEveryInterval)
{
    LoadScene(
        R"(<actor action="change_pos_x" object="pic" val1="0" val2="100" t1="0" t2="1" loop="1" rule="sin"/>)");
    // The sine swings around the middle of 0 and 100: 50 + 50 * sin(2 * pi * t). At t = 7.75 seven
    // whole intervals drop out and 0.75 is left, the lowest point. The last case steps back in
    // time to show that the value depends on t alone and not on earlier updates.
    const std::pair<float, float> cases[] = {{0.0f, 50.0f},   {0.25f, 100.0f}, {0.75f, 0.0f},
                                             {1.25f, 100.0f}, {7.75f, 0.0f},   {1.0f, 50.0f}};
    for (const auto& [t, x] : cases) {
        RunAt(t);
        EXPECT_NEAR(Picture("pic").GetState().pos.x, x, 1e-3f) << t;
    }
    auto& actor = static_cast<KtComixActorChangeValue<float>&>(FirstActor());
    // Time does not end a looping actor, even far past t2; only Finish or a skip can.
    EXPECT_FALSE(actor.IsDone());
    actor.Finish();
    EXPECT_TRUE(actor.IsDone()) << "local: ends with its episode";
}

TEST_F(ComixActorTest, EmptyIntervalStepsToVal2)
{
    // With t1 equal to t2 there is no length to divide by or to repeat, so looping must make no
    // difference.
    for (const char* loop : {"0", "1"}) {
        LoadScene(
            std::string(
                R"(<actor action="change_alpha" object="pic" val1="0" val2="0.75" t1="2" t2="2" loop=")") +
            loop + "\"/>");
        // Alpha 1 is the loaded value. A 0 here would mean that val1 was applied too early.
        RunAt(1.99f);
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 1.0f) << "before t1 nothing moves; loop " << loop;
        RunAt(2.0f);
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 0.75f) << loop;
        RunAt(9.0f);
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 0.75f) << loop;
    }
}

TEST_F(ComixActorTest, SkipAndFinish)
{
    struct Case
    {
        const char* actor;
        // Handed straight to Skip as the cutscene clock. Only the actors with local="0" compare it
        // with their t2.
        float skipClock;
        float alphaAfterSkip;
        // Judged by whether the actor still writes to the picture, not by calling IsDone.
        bool doneAfterSkip;
    };
    // In the last two rows only the clock differs: at 3.0 the end t2 = 3 is not before the clock
    // and the actor jumps to 0.25; at 3.5 it is, so the skip leaves the actor running.
    const Case cases[] = {
        // A set actor that has not acted yet acts at the skip, whatever its time.
        {R"(<actor action="set_alpha" object="pic" val="0.5" t="5"/>)", 1.0f, 0.5f, true},
        // Local change actors jump to their end value.
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="0.25" t1="0" t2="3"/>)", 9.0f, 0.25f,
         true},
        // A non-local one only when its t2 is not before the cutscene clock.
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="0.25" t1="0" t2="3" local="0"/>)", 3.0f,
         0.25f, true},
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="0.25" t1="0" t2="3" local="0"/>)", 3.5f,
         1.0f, false},
    };
    for (const Case& c : cases) {
        LoadScene(c.actor);
        FirstActor().Skip(c.skipClock);
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, c.alphaAfterSkip) << c.actor;
        Picture("pic").GetState().alpha = 1.0f;
        // A set actor never acts twice; a change actor that is done stays done.
        RunAt(1.5f);
        // The 1 set before is a marker. An actor that is still running writes 0.25 * 1.5 / 3 =
        // 0.125 over it, so finding exactly 1 means that nothing was written.
        const float alpha = Picture("pic").GetState().alpha;
        EXPECT_EQ(alpha == 1.0f, c.doneAfterSkip) << c.actor << " alpha " << alpha;
    }

    // Finish stops a local change actor where it stands and lets a non-local one go on.
    for (const char* local : {"1", "0"}) {
        LoadScene(
            std::string(
                R"(<actor action="change_alpha" object="pic" val1="0" val2="1" t1="0" t2="2" local=")") +
            local + "\"/>");
        RunAt(1.0f);
        FirstActor().Finish();
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 0.5f) << local;
        RunAt(1.5f);
        // A quarter further along the interval the non-local actor stands at 1.5 / 2 = 0.75, while
        // the local one keeps the 0.5 it had at Finish.
        EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, local[0] == '1' ? 0.5f : 0.75f) << local;
    }
}

TEST_F(ComixActorTest, TargetsAnObjectOrAGroup)
{
    // Has to exist before LoadScene, because the warning comes while the actors are created.
    LogLines log;
    LoadScene(R"(<actor action="set_alpha" group="both" val="0.5" t="0"/>
                 <actor action="set_scale" object="pic2" group="both" val="3" t="0"/>)");
    EXPECT_TRUE(
        log.Has("WARNING: KtComixActor - group 'both' and object 'pic2' in single actor not supported."));
    RunAt(0.0f);
    EXPECT_FLOAT_EQ(Picture("pic").GetState().alpha, 0.5f);
    EXPECT_FLOAT_EQ(Picture("pic2").GetState().alpha, 0.5f);
    // With both attributes given the object wins: the warning is logged, the actor still works,
    // and "pic" keeps its scale although it is in the group.
    EXPECT_FLOAT_EQ(Picture("pic").GetState().scale, 1.0f);
    EXPECT_FLOAT_EQ(Picture("pic2").GetState().scale, 3.0f);
}

TEST_F(ComixActorTest, ActorWarningsAndFailures)
{
    // No actors, but the objects and the group must be there, since most rows aim at "pic" and
    // should fail for another reason than a missing target.
    LoadScene("");
    struct Case
    {
        const char* xml;
        const char* warning;
    };
    // Each row breaks one thing in an otherwise valid actor. A missing time is an error and not 0,
    // a single number is no value for set_pos, and rule names are case-sensitive.
    const Case cases[] = {
        {R"(<actor action="set_size" object="pic" val="1" t="0"/>)",
         "WARNING: Can not create actor for action 'set_size'"},
        {R"(<actor object="pic" val="1" t="0"/>)", "WARNING: Can not create actor for action ''"},
        {R"(<actor action="set_alpha" object="nosuch" val="1" t="0"/>)",
         "WARNING: KtComixActor - object 'nosuch' does not exist"},
        {R"(<actor action="set_alpha" group="nosuch" val="1" t="0"/>)",
         "WARNING: KtComixActor - group 'nosuch' does not exist"},
        {R"(<actor action="set_alpha" val="1" t="0"/>)",
         "WARNING: KtComixActor - no atributes 'object' or 'group'"},
        {R"(<actor action="set_alpha" object="pic" t="0"/>)",
         "WARNING: KtComixActorSetValue - bad atribute 'val'"},
        {R"(<actor action="set_pos" object="pic" val="3" t="0"/>)",
         "WARNING: KtComixActorSetValue - bad atribute 'val'"},
        {R"(<actor action="set_alpha" object="pic" val="1"/>)",
         "WARNING: KtComixActorSetValue - bad atribute 't'"},
        {R"(<actor action="change_alpha" object="pic" val2="1" t1="0" t2="1"/>)",
         "WARNING: KsComixActorChangeValue - bad atribute 'val1'"},
        {R"(<actor action="change_alpha" object="pic" val1="1" t1="0" t2="1"/>)",
         "WARNING: KsComixActorChangeValue - bad atribute 'val2'"},
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="1" t2="1"/>)",
         "WARNING: KsComixActorChangeValue - bad atribute 't1'"},
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="1" t1="1"/>)",
         "WARNING: KsComixActorChangeValue - bad atribute 't2'"},
        {R"(<actor action="change_alpha" object="pic" val1="0" val2="1" t1="0" t2="1" rule="Lerp"/>)",
         "WARNING: KsComixActorChangeValue - rule 'Lerp' is unknown."},
    };
    for (const Case& c : cases) {
        LogLines log;
        EXPECT_EQ(MakeActor(c.xml), nullptr) << c.xml;
        // The whole list is compared, so a second warning for the same actor fails too, and the
        // message text has to match letter by letter.
        EXPECT_EQ(log.lines, std::vector<std::string>{c.warning}) << c.xml;
    }
}
