// Status indicators on a fake owner that answers the status interface: binding by name suffix,
// the patience meter's points, colours, face and blinking, the tidiness meter, the bubble's
// content and highlight, and indicators without an owner.
#include "game/effects/KtTimer.h"
#include "game/floor/ClientParams.h"
#include "game/floor/KIStatSrc.h"
#include "game/floor/KtItemPart.h"
#include "game/floor/KtStatus_Bubble.h"
#include "game/floor/KtStatus_HP_Client.h"
#include "game/floor/KtStatus_HP_Worker.h"
#include "game/floor/LevelRules.h"
#include "game/floor/StatusQueries.h"
#include "game/shell/GameClock.h"
#include "game/ui/KtAnimController.h"
#include "tests/game/floor/FloorRulesSupport.h"
#include "tests/game/floor/ItemTestSupport.h"

#include <gtest/gtest.h>

using namespace ItemTest;

namespace {

// Both an item that indicators can find by name and the source they question. Its public fields
// are the answers, so a test changes what an indicator sees by setting a field and calling the
// indicator's update.
class FakeOwner : public KtItem, public KIStatSrc
{
public:
    bool HasStatus() override { return status; }
    // The item's own IsBusy stays callable beside the status source's.
    using KtItem::IsBusy;
    bool IsBusy() override { return false; }
    bool IsAlert() override { return false; }
    // The value is written even when there is no status, so a reader has to go by the returned
    // flag and not by the number.
    bool GetLevel(float& value) override
    {
        value = level;
        return status;
    }
    bool GetStatusWord(std::string& text) override
    {
        text = word;
        return status;
    }
    // Unlike the level and the word, the group is given even while the owner has no status.
    bool GetStatusGroup(std::string& text) override
    {
        text = group;
        return true;
    }
    bool GetProductType(std::string&) override { return false; }

    bool status = true;
    float level = 100.0f;
    std::string word = "0600";
    std::string group = "client";
};

// Lets a test turn the freeze on and off between two updates by setting one field.
class FrozenRules : public LevelRules
{
public:
    bool IsFreezeRunning() override { return frozen; }
    bool frozen = false;
};

// Builds an item of the wanted type from one XML element and puts it in the world. The document
// lives only as long as this call, so the item must have read what it needs by the time it is
// added.
template <typename T> T* Make(const std::string& xml)
{
    auto document = Document(xml);
    T* item = new T();
    item->LoadFromXml(document->first_child());
    AddItem(item);
    // No level settings are applied here, so nothing else would enable the item.
    item->SetEnabled(true);
    return item;
}

// Sets the global frame time, patience levels and level rules for one test and takes its own rules
// and callbacks away at the end. It has to be the first local of a test, so that the items made
// later find these values in place.
struct StatusFloor
{
    StatusFloor()
    {
        frameTime = 0.01f;
        auto cfg = Document(
            R"(<root><clients patience_g_level="60" patience_y_level="30" patience_r_level="10"/></root>)");
        LoadClientsConfig(cfg->child("root"));
        // The rules in force before are remembered, because the new ones are a member of this
        // object and may not stay installed after it is gone.
        previousRules = SetLevelRules(&rules);
    }
    ~StatusFloor()
    {
        SetLevelRules(previousRules);
        // Callbacks installed by a test can refer to its local variables, so none may be left for
        // the next test.
        SetStatusQueries({});
        frameTime = 0.0f;
    }
    ScratchFolder folder;
    ItemWorld world;
    FrozenRules rules;
    LevelRules* previousRules = nullptr;
};

// The end of the object's name, "client05", is what ties the meter to its owner.
const char* const kClientMeter = R"(<object name="status_hp_client05"><part name="status_hp_client"/>
  <part name="status_hp_client_back"/><part name="status_hp_client_smile"/></object>)";

TEST(KtStatus_HP_Client, PointsColoursFacesAndBlinking)
{
    StatusFloor floor;
    FakeOwner* owner = Make<FakeOwner>(R"(<object name="client05" pos_x="40" pos_y="50"/>)");
    auto* meter = Make<KtStatus_HP_Client>(kClientMeter);
    // The owner is looked up in this call, so it has to exist by now. The settings node is empty
    // because the binding needs nothing but the name.
    meter->ApplyLevelSettings(XmlNode());
    ASSERT_EQ(meter->GetOwner(), owner);
    EXPECT_EQ(meter->GetPosition(), (ItemPoint{40, 50}));
    meter->SetActive(true);
    EXPECT_TRUE(meter->IsVisible());
    // Starts after the setup, so that lines from binding and activation do not mix with those of
    // the steps.
    TraceCapture trace;

    // The points follow from the three levels. The green range from 60 to 100 is cut in thirds, 60
    // + 2 * 40 / 3 = 86.67 and 60 + 40 / 3 = 73.33, and the yellow range is halved at (60 + 30) /
    // 2 = 45. So 80 gives five points, 70 four, 50 three and 40 two. A freeze changes the colour
    // and the face but neither the points nor the blinking.
    struct Step
    {
        float patience;
        bool frozen;
        int points;
        uint32_t colour;
        const char* face;
        const char* blink; // trace line of this step, if any
    };
    // Levels g 60, y 30, r 10: T6 = 86.67, T5 = 73.33, Ty = 45.
    const Step steps[] = {
        {100, false, 6, kMeterGreen, "greenidle", nullptr},
        {80, false, 5, kMeterGreen, "greenidle", nullptr},
        {70, false, 4, kMeterGreen, "greenidle", nullptr},
        {60, false, 4, kMeterGreen, "greenidle", nullptr}, // green at p >= g
        {50, false, 3, kMeterYellow, "yellowidle", nullptr},
        {40, false, 2, kMeterYellow, "yellowidle", nullptr},
        {20, false, 1, kMeterRed, "redidle", nullptr},
        {12, false, 1, kMeterRed, "redidle", nullptr},
        {9, false, 0, kMeterRed, "redidle", "blink on"},
        {5, false, 0, kMeterRed, "redidle", nullptr},
        {5, true, 0, kMeterFrozen, "freezeidle", nullptr},
        {11, true, 1, kMeterFrozen, "freezeidle", "blink off"},
        {11, false, 1, kMeterRed, "redidle", nullptr},
    };
    // The steps form one history and cannot be reordered: blinking is traced only when it changes.
    // It starts at 9, below the red level of 10, stays silent at 5 and ends at 11, even though the
    // meter is frozen then.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.patience);
        trace.lines.clear();
        owner->level = step.patience;
        floor.rules.frozen = step.frozen;
        meter->Update();
        EXPECT_EQ(meter->GetPoints(), step.points);
        EXPECT_EQ(meter->FindPart("status_hp_client")->GetTint(), step.colour);
        EXPECT_EQ(meter->GetFaceClip(), step.face);
        // The blink line is looked for at the head of the update's trace. A step without one
        // compares as an empty text, so the same check covers both kinds of step.
        const bool blinked = !trace.lines.empty() && trace.lines[0].find("blink") != std::string::npos;
        EXPECT_EQ(blinked ? trace.lines[0] : "",
                  step.blink ? std::string("status_hp_client05 ") + step.blink : "");
    }
    // A VIP's face clips carry the prefix.
    StatusQueries vip;
    // The answer is the same for each item asked. The patience is still 11 from the last step, so
    // the expected face is the red one with the prefix in front.
    vip.isVip = [](const KtItem&) { return true; };
    SetStatusQueries(vip);
    meter->Update();
    EXPECT_EQ(meter->GetFaceClip(), "vip_redidle");
    // An owner without a status hides the meter; with one again it shows.
    owner->status = false;
    meter->Update();
    EXPECT_FALSE(meter->IsVisible());
    owner->status = true;
    meter->Update();
    EXPECT_TRUE(meter->IsVisible());
}

TEST(KtStatus_HP_Client, WithoutItsOwnerStaysHidden)
{
    StatusFloor floor;
    // "client07" exists but has no status interface; "client06" does not exist.
    Make<KtItem>(R"(<object name="client07"/>)");
    // Two ways to end up without an owner: no item of that name, and an item that cannot answer
    // status questions. Both must leave the pointer null.
    for (const char* name : {"status_hp_client06", "status_hp_client07"}) {
        SCOPED_TRACE(name);
        auto* meter = Make<KtStatus_HP_Client>(std::string("<object name=\"") + name + "\"/>");
        // Made visible on purpose before binding, so that the hidden state seen after activation
        // cannot be just the state the item started in.
        meter->SetVisible(true);
        meter->ApplyLevelSettings(XmlNode());
        EXPECT_EQ(meter->GetOwner(), nullptr);
        meter->SetActive(true);
        EXPECT_FALSE(meter->IsVisible());
        // Code elsewhere may show the indicator again. The next update has to hide it, since
        // without an owner there is nothing to display.
        meter->SetVisible(true);
        meter->Update();
        EXPECT_FALSE(meter->IsVisible());
    }
    // The same rule for the two other kinds of indicator: the bubble is checked after an update,
    // the tidiness meter right after its activation.
    auto* bubble = Make<KtStatus_Bubble>(R"(<object name="status_bubble_client06"/>)");
    bubble->ApplyLevelSettings(XmlNode());
    bubble->SetActive(true);
    bubble->SetVisible(true);
    bubble->Update();
    EXPECT_FALSE(bubble->IsVisible());
    auto* tidiness = Make<KtStatus_HP_Worker>(R"(<object name="status_hp_worker09"/>)");
    tidiness->ApplyLevelSettings(XmlNode());
    tidiness->SetActive(true);
    EXPECT_FALSE(tidiness->IsVisible());
}

TEST(KtStatus_HP_Worker, PointsColoursAndBlinking)
{
    StatusFloor floor;
    FakeOwner* worker = Make<FakeOwner>(R"(<object name="worker02"/>)");
    StatusQueries levels;
    // The tidiness levels come from a callback that is asked per item, unlike the patience levels,
    // which are read from the configuration.
    levels.tidinessLevels = [](const KtItem&) { return TidinessLevels{60.0f, 30.0f, 20.0f}; };
    SetStatusQueries(levels);
    auto* meter =
        Make<KtStatus_HP_Worker>(R"(<object name="status_hp_worker02"><part name="status_hp_worker"/>
      <part name="status_hp_worker_back"/></object>)");
    meter->ApplyLevelSettings(XmlNode());
    ASSERT_EQ(meter->GetOwner(), worker);
    meter->SetActive(true);
    EXPECT_TRUE(meter->IsVisible());
    // The points are the tidiness in twelfths, rounded up: 61 gives 7.32 and so 8, 20 gives 2.4
    // and so 3, and 1 still gives one point. Only 0 shows none. A level belongs to the colour
    // below it, so 60 is already yellow and 30 already red, whereas the client's meter is still
    // green at exactly 60.
    struct Step
    {
        float tidiness;
        bool frozen;
        int points;
        uint32_t colour;
    };
    const Step steps[] = {
        {100, false, 12, kMeterGreen}, {61, false, 8, kMeterGreen}, {60, false, 8, kMeterYellow},
        {50, false, 6, kMeterYellow},  {30, false, 4, kMeterRed},   {20, false, 3, kMeterRed},
        {1, false, 1, kMeterRed},      {0, true, 0, kMeterFrozen},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tidiness);
        worker->level = step.tidiness;
        floor.rules.frozen = step.frozen;
        meter->Update();
        EXPECT_EQ(meter->GetPoints(), step.points);
        EXPECT_EQ(meter->FindPart("status_hp_worker")->GetTint(), step.colour);
    }
}

// The back plays "idle" afresh on every update, whatever it played before: an idle clip of
// several frames stays at its start.
TEST(KtStatus_HP_Worker, TheBackPlaysIdleAfreshOnEveryUpdate)
{
    StatusFloor floor;
    // Two clips for the back: an idle one of two frames, in which progress would be visible, and
    // another one to start from.
    floor.folder.WriteClips("status_hp_worker_back",
                            Clip("status_hp_worker_backidle", 2, 10) + Clip("status_hp_worker_backother"));
    Make<FakeOwner>(R"(<object name="worker04"/>)");
    auto* meter =
        Make<KtStatus_HP_Worker>(R"(<object name="status_hp_worker04"><part name="status_hp_worker"/>
      <part name="status_hp_worker_back"/></object>)");
    meter->ApplyLevelSettings(XmlNode());
    meter->SetActive(true);
    KtItemPart* back = meter->FindPart("status_hp_worker_back");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back->GetController(), nullptr);
    back->SetVisible(true);
    // Starts from a different clip, so the first update has to change to "idle" and the later ones
    // have to begin it again.
    ASSERT_TRUE(back->PlayClip("other", false));
    // Thirty updates of 10 ms: three times the length of a frame at 10 per second.
    for (int update = 0; update < 30; ++update) {
        SCOPED_TRACE(update);
        meter->Update();
        EXPECT_EQ(back->GetCurrentClip(), "idle");
        // The clip's timeline stands at its start after every update.
        EXPECT_EQ(back->GetController()->GetTimer()->mTime, 0.0);
        EXPECT_EQ(back->GetController()->GetFrame(), 0);
    }
}

TEST(KtStatus_Bubble, ShowsTheWantedProductHighlightsAndShakes)
{
    StatusFloor floor;
    FakeOwner* owner = Make<FakeOwner>(R"(<object name="client05"/>)");
    owner->status = false;
    // The bubble reads the hands of the level's heroine.
    FakeHeroine heroine;
    auto* bubble = Make<KtStatus_Bubble>(R"(<object name="status_bubble_client05"><part name="status_bubble"/>
      <part name="status_production"/></object>)");
    bubble->ApplyLevelSettings(XmlNode());
    ASSERT_EQ(bubble->GetOwner(), owner);
    bubble->SetActive(true);
    TraceCapture trace;

    // The steps build on each other. A change from "ready" to a product hides the bubble for one
    // update before the new content appears. With the wanted product in her hand the bubble turns
    // to the active group and is highlighted. The word "scandal" replaces the product without the
    // hidden update, keeps the active group and shakes; repeating it traces nothing. When the
    // product returns, the shaking ends and the first content shown is the plain group, even
    // though the highlight is on.
    struct Step
    {
        bool status;
        const char* word;
        const char* hand; // the heroine's second hand
        bool visible;
        bool highlighted;
        bool shaking;
        const char* shown; // the trace line of the step ("" none)
    };
    const Step steps[] = {
        {false, "", "", false, false, false, ""},
        {true, "ready", "", true, false, false, "shows client ready"},
        {true, "0600", "", false, false, false, ""}, // a new word: hidden first
        {true, "0600", "", true, false, false, "shows client 0600"},
        {true, "0600", "0600", true, true, false, "shows client_active 0600"},
        {true, "scandal", "0600", true, false, true, "shows client_active scandal"},
        {true, "scandal", "0600", true, false, true, ""},
        {true, "0600", "0600", true, true, false, "shows client 0600"}, // the wanted product returns
        {true, "0600", "", true, false, false, "shows client 0600"},
        {false, "0600", "", false, false, false, ""},
    };
    int index = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(index++);
        trace.lines.clear();
        owner->status = step.status;
        owner->word = step.word;
        // Only the second hand changes; the first keeps whatever the heroine was made with.
        heroine.SetHands(heroine.GetHand1(), step.hand);
        bubble->Update();
        EXPECT_EQ(bubble->IsVisible(), step.visible);
        EXPECT_EQ(bubble->IsHighlightedProduct(), step.highlighted);
        EXPECT_EQ(bubble->IsShaking(), step.shaking);
        // Takes the first line about shown content, because one update may trace more than one.
        std::string shown;
        for (const std::string& line : trace.lines)
            if (shown.empty() && line.find(" shows ") != std::string::npos)
                shown = line;
        EXPECT_EQ(shown, *step.shown ? std::string("status_bubble_client05 ") + step.shown : "");
    }
}

TEST(KtStatus_Bubble, WorkerProgressDrivesTheProductionStage)
{
    StatusFloor floor;
    FakeOwner* worker = Make<FakeOwner>(R"(<object name="worker03"/>)");
    worker->word = "1000";
    worker->group = "worker";
    // Starts at -1, the value for no work in progress. The callback below holds a reference to it,
    // so a new value takes effect at the next update.
    float progress = -1.0f;
    StatusQueries work;
    work.workProgress = [&](const KtItem&) { return progress; };
    SetStatusQueries(work);
    // The part needs a clip for its product before it is loaded; the test relies on the controller
    // that comes with it.
    floor.folder.WriteClips("status_production", Clip("status_production1000"));
    auto* bubble = Make<KtStatus_Bubble>(R"(<object name="status_bubble_worker03"><part name="status_bubble"/>
      <part name="status_production"/></object>)");
    bubble->ApplyLevelSettings(XmlNode());
    bubble->SetActive(true);
    KtAnimController* controller = bubble->FindPart("status_production")->GetController();
    ASSERT_NE(controller, nullptr);
    bubble->Update(); // shows
    // The stage runs against the progress, which counts down from 1 to 0: 0.25 left gives stage
    // 0.75. At a full 1.0 the stage is a tiny positive value, not zero. Below zero it is held at
    // 1, so -0.5 still shows the last stage. Only -1 turns the display off, and the stage value
    // then stays as it was.
    struct Case
    {
        float progress;
        bool display;
        float stage;
    };
    const Case cases[] = {{1.0f, true, 0.00011f},
                          {0.25f, true, 0.75f},
                          {0.0f, true, 1.0f},
                          {-0.5f, true, 1.0f},
                          {-1.0f, false, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        progress = c.progress;
        bubble->Update();
        EXPECT_EQ(controller->IsStageDisplay(), c.display);
        EXPECT_FLOAT_EQ(controller->GetStageValue(), c.stage);
    }
}

} // namespace
