/*
 * Loads whole cutscene documents and checks the objects, groups and episodes that come out, the
 * pixels of rendered text, and how the clock drives the episodes. SetClock and AdvanceClock only
 * move the time; UpdateEpisodes then runs the actors and goes on to the next episode once the
 * current one is over. Skip and Next change the episode without waiting for its end. Each load
 * replaces what the scene held, so references to objects and episodes are good only until the next
 * one. The fixture owns the fake images, fonts and texts that the scene uses through pointers.
 */
#include "game/ui/ComixScene.h"

#include "game/shell/KtSoundInstance.h"
#include "game/shell/LocTable.h"
#include "game/ui/KtComixActorSetValue.h"
#include "game/ui/KtComixObjectPic.h"
#include "game/ui/KtComixObjectSound.h"
#include "game/ui/KtComixObjectText.h"
#include "game/ui/KtFont.h"
#include "tests/game/shell/sound/SoundTestFixture.h"
#include "tests/game/ui/ComixTestSupport.h"

using ComixTest::SizedBlockFont;
using ComixTest::FakeImages;
using ComixTest::LogLines;
using ComixTest::ParseXml;
using ComixTest::PixelAt;

namespace {

// Extends SoundTest with a scene that has fonts and texts. Music and options are not passed in,
// since no document here has a music object or a volume actor.
class ComixSceneTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        mSounds->LoadSounds(
            LoadConfig(R"(<root><sounds><sound name="snd" path="snd\pop.wav"/></sounds></root>)"));
        mImages.Add("pic.png", {20, 10, 0xFFFFFFFF, {}});
        // The advance, ascent and height of this font decide the pixel rows expected in the text
        // rendering test, so changing them means working those rows out again.
        mFonts.SetFont("block", std::make_unique<SizedBlockFont>(4, 6, 8));
        auto texts = ParseXml(R"(<root><loc id="hello" text="ab cd"/></root>)");
        mTexts.LoadFromDocument(*texts);
        ComixServices services;
        services.sounds = mSounds.get();
        services.fonts = &mFonts;
        services.loc = &mTexts;
        services.imageLoader = mImages.Loader();
        mScene = std::make_unique<ComixScene>(services);
    }

    void TearDown() override
    {
        // Must come before the base class teardown, as the scene still points to the sound
        // manager.
        mScene.reset();
        SoundTest::TearDown();
    }

    // Can be called several times in one test. The member keeps the newest document, and the scene
    // drops the objects of the one before.
    void Load(const std::string& comix)
    {
        mDocument = ParseXml(comix);
        mScene->Load(mDocument->document_element());
    }

    // Keeps the order of the scene's object list, so a comparison also checks that objects stay in
    // document order.
    std::vector<std::string> ObjectNames()
    {
        std::vector<std::string> names;
        for (const auto& object : mScene->GetObjects())
            names.push_back(object->GetName());
        return names;
    }

    // The services point to these members. They are declared before mScene, so they would outlive
    // the scene even without the reset in TearDown.
    FakeImages mImages;
    KtFont mFonts;
    LocTable mTexts;
    std::unique_ptr<ComixScene> mScene;
    std::unique_ptr<XmlDocument> mDocument;
};

// Two episodes of one set actor each: "a" sets pos x at t = 2 with finish delay 0.5, "b" at t = 1.
const char* const kTwoEpisodes = R"(<comix>
    <objects><object type="pic" name="p" file="pic.png"/></objects>
    <episodes>
      <episode finish_delay="0.5"><actor action="set_pos_x" object="p" val="1" t="2"/></episode>
      <episode><actor action="set_pos_y" object="p" val="1" t="1"/></episode>
    </episodes>
  </comix>)";

} // namespace

TEST_F(ComixSceneTest, DocumentProblemsAreReportedAndSkipped)
{
    LogLines log;
    // Mixes valid and broken elements so that one load shows both: a broken part is left out or
    // stays empty, and loading goes on behind it.
    Load(R"(<comix>
        <objects>
          <object name="untyped"/>
          <object type="picture" name="odd"/>
          <object type="pic" name="p" file="pic.png"/>
          <object type="text" name="p" font="block"/>
          <object type="sound" name="s" sound_id="snd"/>
          <object type="pic" name="gone" file="gone.png"/>
          <object type="text" name="flat" rect_p1="10;10" rect_p2="50;10"/>
          <object type="text" name="inverted" rect_p1="10;10" rect_p2="5;50"/>
          <object type="text" name="huge" rect_p1="0;0" rect_p2="16385;10"/>
          <object type="text" name="nan" rect_p1="nan;0" rect_p2="5;5"/>
          <object type="text" name="widest" rect_p1="0;0" rect_p2="16384;1"/>
        </objects>
        <objectGroups>
          <group name="g"><object name="p"/><object name="nosuch"/><object name="s"/></group>
          <group name="g"><object name="p"/></group>
        </objectGroups>
        <episodes>
          <episode>
            <actor action="jump" object="p"/>
            <actor action="set_alpha" object="p" val="0.5" t="1"/>
          </episode>
        </episodes>
      </comix>)");
    // In document order: objects, then groups, then actors. A box is rect_p2 minus rect_p1, so
    // "flat" is 50 - 10 = 40 wide and 10 - 10 = 0 high, and "inverted" is 5 - 10 = -5 wide. A side
    // may be 16384 pixels at most, which is why "widest" is missing from this list.
    const std::vector<std::string> expected = {
        "WARNING: Object type not defined.",
        "WARNING: Unknown object type 'picture'.",
        "WARNING: more then one object with name 'p'",
        "WARNING: Can not load gone.png",
        "WARNING: Text 'flat' has a box of 40 x 0 pixels; it is not drawn",
        "WARNING: Text 'inverted' has a box of -5 x 40 pixels; it is not drawn",
        "WARNING: Text 'huge' has a box of 16385 x 10 pixels; it is not drawn",
        "WARNING: Text 'nan' has a box of 0 x 5 pixels; it is not drawn",
        "WARNING: Object with name 'nosuch' not found. (group 'g')",
        "WARNING: More then one object groups with name 'g'",
        "WARNING: Can not create actor for action 'jump'",
    };
    EXPECT_EQ(log.lines, expected);
    // An object whose image or box is unusable still exists, so groups and actors can name it.
    // Only those without a known type and the second "p" are left out.
    EXPECT_EQ(ObjectNames(),
              (std::vector<std::string>{"p", "s", "gone", "flat", "inverted", "huge", "nan", "widest"}));
    // The first object of a name stays.
    EXPECT_NE(mScene->FindObject("p")->AsPicture(), nullptr);
    // Needed besides the check above, because text objects answer AsPicture too and the rejected
    // second "p" was a text.
    EXPECT_EQ(dynamic_cast<KtComixObjectText*>(mScene->FindObject("p")), nullptr);
    const ComixScene::Group* group = mScene->FindGroup("g");
    ASSERT_NE(group, nullptr);
    // The unknown member is skipped and the others keep their order. The second group "g" held
    // only "p", so two members also show that the first group stayed.
    EXPECT_EQ(*group, (ComixScene::Group{mScene->FindObject("p"), mScene->FindObject("s")}));
    ASSERT_EQ(mScene->GetEpisodes().size(), 1u);
    EXPECT_EQ(mScene->GetEpisodes()[0]->actors.size(), 1u);
    // The refused actor is not in the episode and adds nothing to its length; the remaining actor
    // at t = 1 sets it.
    EXPECT_FLOAT_EQ(mScene->GetEpisodes()[0]->duration, 1.0f);
    for (const char* name : {"flat", "inverted", "huge", "nan"})
        EXPECT_TRUE(mScene->FindObject(name)->AsPicture()->GetPicture().IsEmpty()) << name;
    // One pixel below the refused 16385, so the limit itself is still allowed.
    EXPECT_EQ(mScene->FindObject("widest")->AsPicture()->GetPicture().GetWidth(), 16384);
}

TEST_F(ComixSceneTest, DefaultsAndSettingsOfTheComix)
{
    Load(R"(<comix clearBack="1" default_top_offset="3">
        <objects>
          <object type="text" name="t" font="block" rect_p1="5;6" rect_p2="25;36"/>
          <object type="text" name="own" line_space="7" top_offset="-2"/>
          <object type="pic" name="p" file="pic.png"/>
          <object type="pic" name="g" file="pic.png" centerposGlobal="1"/>
        </objects></comix>)");
    EXPECT_TRUE(mScene->GetClearBack());
    auto* text = dynamic_cast<KtComixObjectText*>(mScene->FindObject("t"));
    ASSERT_NE(text, nullptr);
    // Taken from default_top_offset of the comix element, because the object has no top_offset of
    // its own.
    EXPECT_EQ(text->GetTopOffset(), 3);
    EXPECT_EQ(text->GetLineSpace(), -1) << "default_line_space 0 stands for -1";
    // The corner rect_p1 goes into the offset and leaves pos at zero.
    EXPECT_EQ(text->GetLoadedState().offset, Kesto::KestoVector2(5, 6));
    EXPECT_EQ(text->GetLoadedState().pos, Kesto::KestoVector2(0, 0));
    EXPECT_EQ(text->GetLoadedState().color, Kesto::ColorRgba(0, 0, 0, 255));
    // Half the box: 25 - 5 = 20 wide and 36 - 6 = 30 high give 10;15.
    EXPECT_EQ(text->GetLoadedState().centerpos, Kesto::KestoVector2(10, 15));
    EXPECT_EQ(text->GetPicture().GetWidth(), 20);
    EXPECT_EQ(text->GetPicture().GetHeight(), 30);
    auto* own = dynamic_cast<KtComixObjectText*>(mScene->FindObject("own"));
    // Attributes of the object win over the defaults of the comix.
    EXPECT_EQ(own->GetLineSpace(), 7);
    EXPECT_EQ(own->GetTopOffset(), -2);
    EXPECT_EQ(own->GetPicture().GetWidth(), 100) << "the box defaults to 0;0 to 100;100";

    const ComixPicState& p = mScene->FindObject("p")->AsPicture()->GetLoadedState();
    EXPECT_EQ(p.color, Kesto::ColorRgba(255, 255, 255, 255));
    // For a picture file the centre is half the image, here 20 x 10. Pictures start white, while
    // texts start black.
    EXPECT_EQ(p.centerpos, Kesto::KestoVector2(10, 5));
    EXPECT_EQ(p.clipRect, Kesto::IntRect(0, 0, 1024, 768));
    EXPECT_FLOAT_EQ(p.scale, 1.0f);
    EXPECT_FLOAT_EQ(p.alpha, 1.0f);
    EXPECT_TRUE(p.visible);
    // With centerposGlobal the centre is the middle of the 1024 x 768 area, whatever the image
    // size.
    EXPECT_EQ(mScene->FindObject("g")->AsPicture()->GetLoadedState().centerpos,
              Kesto::KestoVector2(512, 384));
}

TEST_F(ComixSceneTest, TextIsRenderedInWhiteAtItsFirstBaseline)
{
    // Block glyphs 3 wide (advance 4), 8 high, ascent 6: the first baseline lies at the font's
    // height plus top_offset, so the glyph tops at 8 + 1 - 6 = 3.
    Load(R"(<comix><objects>
          <object type="text" name="t" string_id="hello" font="block" rect_p1="0;0" rect_p2="12;30" top_offset="1"/>
        </objects></comix>)");
    const AtlasImageRef& picture = mScene->FindObject("t")->AsPicture()->GetPicture();
    // The cast is unchecked and relies on rendered text being stored in a MemoryImage.
    auto* image = static_cast<Kesto::MemoryImage*>(picture.GetImage());
    ASSERT_NE(image, nullptr);
    std::string rows;
    // Starts one row above the glyphs. Line one fills y 3 to 10 and line two y 11 to 18, so they
    // touch without a gap, and three empty rows follow.
    for (int y = 2; y < 22; y += 1) {
        for (int x = 0; x < 12; ++x) {
            const uint32_t p = PixelAt(*image, x, y);
            // A pixel that is neither empty nor opaque white becomes a question mark, so blended
            // or coloured pixels show up in the comparison. White is expected although the
            // object's default colour is black: that colour is not part of the rendered image.
            rows += p == 0 ? '.' : p == 0xFFFFFFFF ? 'w' : '?';
        }
        rows += '\n';
    }
    // "ab cd" wraps after "ab" in 12 pixels; the second line is the font's height further down.
    const std::string expected = "............\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "www.www.....\n"
                                 "............\n"
                                 "............\n"
                                 "............\n";
    EXPECT_EQ(rows, expected);
}

TEST_F(ComixSceneTest, EpisodesRunUntilTheirEndPlusFinishDelay)
{
    Load(kTwoEpisodes);
    // Both references stay good because the scene is not loaded again in this test.
    ComixEpisode& first = *mScene->GetEpisodes()[0];
    ComixEpisode& second = *mScene->GetEpisodes()[1];
    // The time of the actor alone; the finish delay of 0.5 is not counted in.
    EXPECT_FLOAT_EQ(first.duration, 2.0f);
    EXPECT_FLOAT_EQ(first.start, 0.0f);
    // Started at clock 1: running while the clock is at most 1 + 2 + 0.5.
    first.start = 1.0f;
    // 3.5 is exactly the end and still belongs to the episode. These numbers have exact float
    // values, so rounding does not blur the limit.
    for (float clock : {1.0f, 3.0f, 3.5f}) {
        mScene->SetClock(clock);
        mScene->UpdateEpisodes();
        EXPECT_EQ(mScene->GetCurrentEpisode(), 0) << clock;
    }
    mScene->SetClock(3.75f);
    mScene->UpdateEpisodes();
    EXPECT_EQ(mScene->GetCurrentEpisode(), 1);
    // The start is the clock at which the change was noticed, not the 3.5 at which the first
    // episode ran out.
    EXPECT_FLOAT_EQ(second.start, 3.75f);
    // The second episode ran once at its start: its actor's t = 1 is still ahead.
    EXPECT_FLOAT_EQ(mScene->FindObject("p")->AsPicture()->GetState().pos.y, 0.0f);
    // 3.75 + 1 is the second actor's time and also the end of its episode, which has no finish
    // delay. The actor acts and the episode is still the current one.
    mScene->SetClock(4.75f);
    mScene->UpdateEpisodes();
    EXPECT_FLOAT_EQ(mScene->FindObject("p")->AsPicture()->GetState().pos.y, 1.0f);
    EXPECT_EQ(mScene->GetCurrentEpisode(), 1);
    mScene->SetClock(5.0f);
    mScene->UpdateEpisodes();
    EXPECT_FALSE(mScene->HasCurrentEpisode());
    // With no current episode a skip must leave the index at 2, the number of episodes, and not
    // count on.
    mScene->Skip();
    EXPECT_EQ(mScene->GetCurrentEpisode(), 2) << "nothing after the last episode";
}

TEST_F(ComixSceneTest, TheFloatClockAndSkip)
{
    Load(kTwoEpisodes);
    // A reference to the live state, so the loop below sees the change in the very step in which
    // the actor acts.
    const ComixPicState& state = mScene->FindObject("p")->AsPicture()->GetState();
    // The clock sums steps of 0.01 s in single precision; the first episode's actor acts at the
    // first step where that sum reaches 2, and the episode ends at the first where it passes 2.5.
    int actedAt = 0;
    int steps = 0;
    // The limit of 1000 steps ends the test with a failure, and not with an endless loop, if the
    // first episode does not finish.
    while (mScene->GetCurrentEpisode() == 0 && steps < 1000) {
        mScene->AdvanceClock(0.01f);
        mScene->UpdateEpisodes();
        ++steps;
        if (actedAt == 0 && state.pos.x == 1.0f)
            actedAt = steps;
    }
    // Repeats the same single precision additions as the scene's clock. Rounding can move the
    // crossing by a step, so fixed counts such as 200 and 250 would be a guess.
    float clock = 0.0f;
    int reached2 = 0;
    int passed25 = 0;
    for (int i = 1; passed25 == 0; ++i) {
        clock += 0.01f;
        if (reached2 == 0 && clock >= 2.0f)
            reached2 = i;
        if (clock > 2.5f)
            passed25 = i;
    }
    EXPECT_EQ(actedAt, reached2);
    EXPECT_EQ(steps, passed25);
    // Compared exactly on purpose: a clock kept in double or computed as steps times 0.01 could
    // end on a different value.
    EXPECT_EQ(mScene->GetClock(), clock);
    EXPECT_EQ(mScene->GetEpisodes()[1]->start, clock);

    // A click skips the second episode: its actor acts at once.
    mScene->AdvanceClock(0.01f);
    mScene->UpdateEpisodes();
    // Only 0.01 s of the second episode has passed and its actor is due at 1 s, so the change
    // after the skip comes from the skip alone.
    EXPECT_FLOAT_EQ(state.pos.y, 0.0f);
    mScene->Skip();
    EXPECT_FLOAT_EQ(state.pos.y, 1.0f);
    EXPECT_FALSE(mScene->HasCurrentEpisode());
}

TEST_F(ComixSceneTest, SkipStartsTheNextEpisodeAtTheCurrentClock)
{
    Load(kTwoEpisodes);
    mScene->SetClock(0.7f);
    mScene->UpdateEpisodes();
    // The actor is due at 2 and the episode would last until 2.5, but the skip waits for neither.
    mScene->Skip();
    EXPECT_FLOAT_EQ(mScene->FindObject("p")->AsPicture()->GetState().pos.x, 1.0f)
        << "the set actor at its skip";
    EXPECT_EQ(mScene->GetCurrentEpisode(), 1);
    // The next episode counts its time from the moment of the skip, so its actor at t = 1 is due
    // at clock 1.7.
    EXPECT_FLOAT_EQ(mScene->GetEpisodes()[1]->start, 0.7f);
}

TEST_F(ComixSceneTest, StartedEpisodesKeepUpdating)
{
    // A non-local change actor of the first episode goes on animating in the second.
    Load(R"(<comix>
        <objects><object type="pic" name="p" file="pic.png"/></objects>
        <episodes>
          <episode><actor action="change_pos_x" object="p" val1="0" val2="100" t1="0" t2="10" local="0"/>
                   <actor action="change_pos_y" object="p" val1="0" val2="100" t1="0" t2="10"/>
                   <actor action="set_alpha" object="p" val="0.5" t="1"/></episode>
          <episode><actor action="set_scale" object="p" val="2" t="50"/></episode>
        </episodes>
      </comix>)");
    mScene->SetClock(1.0f);
    mScene->UpdateEpisodes();
    mScene->Skip();
    const ComixPicState& state = mScene->FindObject("p")->AsPicture()->GetState();
    // The skip clock 1 is before t2 = 10: even the non-local actor jumps to its end.
    EXPECT_FLOAT_EQ(state.pos.x, 100.0f);
    EXPECT_FLOAT_EQ(state.pos.y, 100.0f);

    Load(R"(<comix>
        <objects><object type="pic" name="p" file="pic.png"/></objects>
        <episodes>
          <episode><actor action="change_pos_x" object="p" val1="0" val2="100" t1="0" t2="10" local="0"/>
                   <actor action="change_pos_y" object="p" val1="0" val2="100" t1="0" t2="10"/></episode>
          <episode><actor action="set_scale" object="p" val="2" t="50"/></episode>
        </episodes>
      </comix>)");
    // Fetched again because the second load replaced the objects; the state reference above must
    // not be used from here on.
    const ComixPicState& third = mScene->FindObject("p")->AsPicture()->GetState();
    mScene->SetClock(2.0f);
    mScene->UpdateEpisodes();
    // Unlike Skip, Next does not send the actors to their end values. Both stand at 20 at this
    // moment, 2 of 10 seconds into 0 to 100.
    mScene->Next();
    mScene->SetClock(5.0f);
    mScene->UpdateEpisodes();
    // The first episode still counts from its own start at 0, so at clock 5 the actor is halfway,
    // although the second episode began at 2.
    EXPECT_FLOAT_EQ(third.pos.x, 50.0f) << "the non-local actor goes on";
    EXPECT_FLOAT_EQ(third.pos.y, 20.0f) << "the local one stopped with its episode";
}

TEST_F(ComixSceneTest, LoadingAgainAndClearingLetGoOfEverything)
{
    Load(R"(<comix clearBack="1" default_top_offset="4">
        <objects><object type="sound" name="s" sound_id="snd"/><object type="pic" name="p" file="pic.png"/></objects>
        <objectGroups><group name="g"><object name="p"/></group></objectGroups>
        <episodes><episode><actor action="set_play" object="s" val="1" t="0"/></episode><episode/></episodes>
      </comix>)");
    mScene->SetClock(0.5f);
    mScene->UpdateEpisodes();
    // Remembered as a number, because the sound object itself is gone after the next load.
    const int channel = mScene->FindObject("s")->AsSound()->GetInstance()->GetChannel();
    // Without a sound that is really playing, the check after the second load would prove nothing.
    ASSERT_TRUE(mLibrary->IsAudible(channel));

    // The second document replaces the first: the sound stops, the clock starts again.
    Load(R"(<comix><objects><object type="pic" name="q" file="pic.png"/></objects></comix>)");
    EXPECT_FALSE(mLibrary->IsAudible(channel));
    EXPECT_EQ(ObjectNames(), std::vector<std::string>{"q"});
    EXPECT_EQ(mScene->FindGroup("g"), nullptr);
    EXPECT_TRUE(mScene->GetEpisodes().empty());
    // The new document has no clearBack, so the setting has to fall back to false and not stay
    // from the first one.
    EXPECT_FALSE(mScene->GetClearBack());
    EXPECT_EQ(mScene->GetClock(), 0.0f);
    EXPECT_FALSE(mScene->HasCurrentEpisode());
    // Updating and skipping must also work with no episodes at all; nothing is checked afterwards,
    // reaching the next line is enough.
    mScene->UpdateEpisodes();
    mScene->Skip();

    mScene->Clear();
    EXPECT_TRUE(mScene->GetObjects().empty());
    // A null element loads nothing.
    mScene->Load(XmlNode());
    EXPECT_TRUE(mScene->GetObjects().empty());
}
