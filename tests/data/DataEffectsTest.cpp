// The effects of the generated effect document as the game uses them: the effect loader reads
// every effect without a complaint, every effect a scene names exists and answers the messages
// its object is sent, and the floor's effects, played through the real effect functions, leave
// their objects as the floor needs them (a cash pop-up hides itself at its end, a check mark
// shows at once, a bubble comes back to its size, a meter stops blinking).
#include "game/effects/EffectDocument.h"
#include "game/effects/EffectTargets.h"
#include "game/effects/KtEffect.h"
#include "game/effects/KtIEffect.h"
#include "game/shell/GameLog.h"
#include "tests/data/DataLevels.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace DataTest {
namespace {

// Keeps the generated effect document loaded (as the game loads it) for the test's lifetime and
// collects the log lines written meanwhile.
class GeneratedEffects
{
public:
    // The capture goes in before the document is loaded, so that complaints made while loading are
    // collected too. The lambda holds this object's address, so the object has to stay where it
    // was built until the destructor removes the capture.
    GeneratedEffects()
    {
        SetLogCapture([this](const std::string& line) { lines.push_back(line); });
        const std::string bytes = ReadFile(GeneratedFile("cfg\\effect.xml"));
        LoadEffectBuffer(bytes.data(), bytes.size());
        LoadCallbackParamDecls();
    }
    ~GeneratedEffects()
    {
        // The capture is removed last: lines logged while the document is freed still reach the
        // vector, which outlives the destructor's body, and lines logged after that no longer
        // reach a dead object.
        FreeEffectFile();
        ResetEffectConstants();
        SetLogCapture({});
    }
    // Only a line that begins with WARNING or ERROR counts, since rfind from position 0 is a
    // prefix test; a line that has the word further on is passed over.
    std::vector<std::string> Complaints() const
    {
        std::vector<std::string> complaints;
        for (const std::string& line : lines)
            if (line.rfind("WARNING", 0) == 0 || line.rfind("ERROR", 0) == 0)
                complaints.push_back(line);
        return complaints;
    }

    // Grows for the object's whole lifetime, so Complaints covers whatever was logged up to the
    // moment it is called, not just the loading.
    std::vector<std::string> lines;
};

// The names come from the loader itself, and the check that there are some keeps an empty document
// from passing with nothing tried. Complaints are read after the loop so that those logged while
// creating the effects count as well.
TEST(DataEffects, TheLoaderReadsEveryEffectWithoutAComplaint)
{
    GeneratedEffects effects;
    const std::vector<std::string> names = GetEffectNames();
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names)
        EXPECT_NE(CreateEffect(name), nullptr) << name;
    EXPECT_TRUE(effects.Complaints().empty()) << ::testing::PrintToString(effects.Complaints());
}

// The messages an effect answers, from the document.
std::set<std::string> Answers(const Documents& docs, const std::string& effect)
{
    std::set<std::string> names;
    // An effect the document lacks gives a null node, whose children are an empty range. The set
    // is then empty, and needMessages reports each message it was asked about.
    const pugi::xml_node node =
        docs.effect.child("effects").find_child_by_attribute("effect", "name", effect.c_str());
    for (pugi::xml_node message : node.child("messages").children("message"))
        names.insert(message.attribute("name").value());
    return names;
}

// Every effect and font a scene names exists, and each object the floor sends messages to has an
// effect that answers them; the test lists every fault.
TEST(DataEffects, SceneObjectsHaveTheEffectsTheFloorTalksTo)
{
    const Documents docs;
    std::vector<std::string> faults;
    // Adds one fault per missing message rather than stopping at the first, so a single run shows
    // the whole list.
    auto needMessages = [&](const std::string& where, const std::string& effect,
                            std::initializer_list<const char*> messages) {
        const std::set<std::string> answers = Answers(docs, effect);
        for (const char* message : messages)
            if (!answers.count(message))
                faults.push_back(where + " (effect '" + effect + "') does not answer " + message);
    };

    // The objects a visual upgrade puts its skins on.
    std::set<std::string> upgraded;
    // Collected by name alone, across all visual upgrades; a scene object with such a name must
    // answer both upgrade messages in whichever scene it stands.
    for (pugi::xml_node visual : docs.cfg.child("root").child("upgrade").children("visual"))
        for (pugi::xml_node object : visual.children("object"))
            upgraded.insert(object.attribute("name").value());

    // Keyed by the address of the scene document, so a scene that several levels share is checked
    // once, and its faults carry the name of the first level that uses it.
    std::set<const pugi::xml_document*> seen;
    for (const auto& level : AllLevels()) {
        // The objects a survival stage adds.
        std::set<std::string> staged;
        // Both searches go to any depth below the level, and the set folds an object that several
        // stages add into one check.
        for (pugi::xpath_node found : level->Level().select_nodes(".//stage"))
            for (pugi::xpath_node object : found.node().select_nodes(".//object"))
                staged.insert(object.node().attribute("name").value());
        for (const std::string& name : staged) {
            const pugi::xml_node object = level->SceneObject(name);
            if (std::string(object.attribute("class").value()).rfind("status_", 0) == 0)
                continue; // an indicator shows up with its owner
            needMessages(level->name + " stage object " + name, object.attribute("effect").value(),
                         {"on_add"});
        }
        // This comes after the stage check because stages belong to the level and not to the
        // scene: a level whose scene was already seen still has its own stages checked.
        if (!seen.insert(level->scene.get()).second)
            continue;
        for (pugi::xml_node object : level->Root().child("objects").children("object")) {
            const std::string name = object.attribute("name").value();
            const std::string cls = object.attribute("class").value();
            const std::string where = level->name + " " + name;
            const std::string effect = object.attribute("effect").value();
            // Having no effect is allowed here; the checks by class and name below fault it where
            // the floor needs answers.
            if (!effect.empty() && !docs.effects.count(effect))
                faults.push_back(where + " names the unknown effect " + effect);
            if (cls == "status_bubble")
                needMessages(where, effect,
                             {"onshow", "onhide", "shake_start", "shake_stop", "product_highlight",
                              "hide_product_highlight"});
            if (cls == "status_hp_client" || cls == "status_hp_worker")
                needMessages(where, effect, {"on_blink_hp", "off_blink_hp"});
            if (upgraded.count(name))
                needMessages(where, effect, {"on_upgrade", "on_downgrade"});
            for (pugi::xml_node part : object.children("part")) {
                const std::string partName = part.attribute("name").value();
                const std::string partEffect = part.attribute("effect").value();
                const std::string at = where + "/" + partName;
                if (!partEffect.empty() && !docs.effects.count(partEffect))
                    faults.push_back(at + " names the unknown effect " + partEffect);
                // An attribute that is absent reads as an empty string, never null, so testing the
                // first character skips parts that name no font.
                for (const char* font : {"font", "sub_font"})
                    if (const char* named = part.attribute(font).value(); *named && !docs.fonts.count(named))
                        faults.push_back(at + " names the unknown font " + named);
                if (partName == "checkmark")
                    needMessages(at, partEffect, {"onshow", "onhide"});
                if (cls == "item_bonus" && partName == "cash") {
                    needMessages(at, partEffect, {"on_cash", "on_penalty"});
                    if (!*part.attribute("font").value())
                        faults.push_back(at + " has no font for its amount");
                }
            }
        }
    }
    EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

// One part as the effect functions see it: the values its target entry points at. As an owner it
// shows and hides itself.
struct FakePart : KtIEffect
{
    // These setters write the same fields that Target hands out pointers to. Whether an effect
    // function goes through its owner or through the target entry, the test reads one value.
    void SetAlpha(float value) override { alpha = value; }
    void SetScale(float value) override { scale = value; }
    void SetVisible(bool value) override { visible = value; }
    // Ignored, so a scale point a test finds in extraScalePoint was written through the target
    // entry.
    void SetScalePointX(int) override {}
    void SetScalePointY(int) override {}
    void SetOffsetX(int x) override { offset.x = x; }
    void SetOffsetY(int y) override { offset.y = y; }
    const std::string& GetName() const override { return name; }

    // The entry holds bare addresses of this part's fields, so the part must not move or die while
    // an effect may still use the entry.
    EffectTarget Target()
    {
        EffectTarget target;
        target.offset = &offset;
        target.scale = &scale;
        target.scalePoint = &extraScalePoint;
        target.alpha = &alpha;
        target.visible = &visible;
        target.checkmark = &checkmark;
        target.textColor = &textColor;
        target.subTextColor = &subTextColor;
        return target;
    }

    std::string name = "part";
    EffectPoint offset;
    float scale = 1.0f;
    EffectPoint extraScalePoint;
    float alpha = 1.0f;
    // Parts start hidden, so one that turns visible was shown by the effect or by the test itself.
    bool visible = false;
    bool checkmark = false;
    uint32_t textColor = 0;
    uint32_t subTextColor = 0;
};

// An item of three parts (the item's effect moves them all) or a lone part with its own effect.
struct FakeObject : KtIEffect
{
    // If the effect can't be created, the constructor returns with a null effect and nothing set
    // up. Tests assert that the effect is there before using the object, since Run doesn't check
    // it.
    FakeObject(const std::string& effectName, bool itemEffect)
    {
        effect = CreateEffect(effectName);
        if (!effect)
            return;
        // For an item, all three parts are targets, and the owner is the object with a visible
        // flag of its own, apart from the parts' flags.
        if (itemEffect) {
            for (FakePart& part : parts)
                targets.Add(part.Target());
            effect->SetParam(EffectValueSlot::kTargets, &targets);
            effect->SetParam(EffectValueSlot::kOwnerVisible, &visible);
            effect->SetOwner(this);
        } else {
            // For a lone part, only parts[0] takes part. The owner's visible flag and the target's
            // are the same bool, so hiding the owner hides the part.
            targets.Add(parts[0].Target());
            effect->SetParam(EffectValueSlot::kTargets, &targets);
            effect->SetParam(EffectValueSlot::kOwnerVisible, &parts[0].visible);
            effect->SetOwner(&parts[0]);
        }
        // Sent once targets and owner are set, so a handler finds them in place. The result is not
        // checked, because an effect need not answer this message.
        effect->SendMessage("oncreate");
    }

    // Of what an effect sets on the whole object only visibility is kept; alpha, scale and offsets
    // are judged on the parts.
    void SetAlpha(float) override {}
    void SetScale(float) override {}
    void SetVisible(bool value) override { visible = value; }
    void SetScalePointX(int) override {}
    void SetScalePointY(int) override {}
    void SetOffsetX(int) override {}
    void SetOffsetY(int) override {}
    const std::string& GetName() const override { return name; }

    // Fixed update steps of 0.01 s for the given time; watch sees the object after each.
    void Run(float seconds, const std::function<void(const FakeObject&)>& watch = {})
    {
        // Rounded rather than cut off, so a quotient that lands just below a whole number doesn't
        // lose a step: 5.0f gives 500 steps and 0.5f gives 50.
        const int steps = static_cast<int>(std::lround(seconds / 0.01f));
        for (int step = 0; step < steps; ++step) {
            effect->Update(0.01f);
            if (watch)
                watch(*this);
        }
    }

    std::string name = "object";
    std::unique_ptr<KtEffect> effect;
    FakePart parts[3];
    EffectTargetList targets;
    bool visible = false;
};

// Each message gets a fresh pop-up, which is first dirtied, then played to its end and then played
// again, since the floor reuses pop-ups that have hidden themselves.
TEST(DataEffects, CashPopUpsShowTheirColourAndHideThemselvesAtTheEnd)
{
    GeneratedEffects loaded;
    struct Case
    {
        const char* message;
        uint32_t colour;
        int lowestOffsetY; // the pop-up never lies lower than this (board y grows downward)
    };
    const Case cases[] = {
        {"on_cash", 0x5AFF00FFu, 0},
        {"on_penalty", 0xFF0000FFu, 50},
        {"on_bonus", 0xFFF7C2FFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeObject popUp("cash_popup", false);
        ASSERT_NE(popUp.effect, nullptr);
        FakePart& part = popUp.parts[0];
        // With these leftovers in place, the checks right after the message show that the message
        // itself resets alpha and the x offset, before any update step.
        part.alpha = 0.2f; // left over from an earlier pop-up
        part.offset = {7, -19};
        // The bonus item sends the message, then shows the part.
        ASSERT_TRUE(popUp.effect->SendMessage(c.message));
        part.visible = true;
        EXPECT_EQ(part.textColor, c.colour);
        EXPECT_FLOAT_EQ(part.alpha, 1.0f);
        EXPECT_EQ(part.offset.x, 0);
        bool seenWhole = false;
        // Board y grows downward, so the lowest position is the largest y. The start value lies
        // far above the board and gives way to the first visible step.
        int lowest = -1000;
        // Counts the time the part is visible, 0.01 s per step. The bounds below allow roughly 50
        // to 300 visible steps out of the 500 run.
        float seconds = 0;
        popUp.Run(5.0f, [&](const FakeObject& object) {
            const FakePart& p = object.parts[0];
            if (p.visible) {
                seconds += 0.01f;
                // Full size and full opacity must come together in one and the same step; the flag
                // then stays set.
                seenWhole = seenWhole || (std::fabs(p.scale - 1.0f) < 0.05f && p.alpha > 0.99f);
                lowest = std::max(lowest, p.offset.y);
            }
        });
        EXPECT_FALSE(part.visible) << "a pop-up that stays would never be free again";
        EXPECT_TRUE(seenWhole);
        EXPECT_LE(lowest, c.lowestOffsetY);
        EXPECT_GT(seconds, 0.5f);
        EXPECT_LT(seconds, 3.0f);

        // Free again, it plays once more.
        ASSERT_TRUE(popUp.effect->SendMessage(c.message));
        part.visible = true;
        popUp.Run(5.0f);
        EXPECT_FALSE(part.visible);
    }
}

// Visibility is checked straight after each message with no Run between, so the message must
// change it by itself; the runs that follow show that no later step undoes it.
TEST(DataEffects, CheckMarksShowAtOnceAndHideAtOnce)
{
    GeneratedEffects loaded;
    FakeObject mark("checkmark", false);
    ASSERT_NE(mark.effect, nullptr);
    FakePart& part = mark.parts[0];
    ASSERT_TRUE(mark.effect->SendMessage("onshow"));
    EXPECT_TRUE(part.visible) << "the next click looks for a hidden mark at once";
    EXPECT_EQ(part.extraScalePoint.x, 13);
    EXPECT_EQ(part.extraScalePoint.y, 15);
    mark.Run(1.0f);
    EXPECT_TRUE(part.visible);
    EXPECT_NEAR(part.scale, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(part.alpha, 1.0f);
    ASSERT_TRUE(mark.effect->SendMessage("onhide"));
    EXPECT_FALSE(part.visible);
    mark.Run(1.0f);
    EXPECT_FALSE(part.visible);
    // Shown again right after a hide.
    ASSERT_TRUE(mark.effect->SendMessage("onshow"));
    EXPECT_TRUE(part.visible);
}

// One bubble goes through all the messages in turn, so each stage starts from what the one before
// left behind, and a leftover size, offset or alpha shows up in a later check.
TEST(DataEffects, StatusBubblesShowHighlightShakeAndHideWholly)
{
    GeneratedEffects loaded;
    FakeObject bubble("status_bubble", true);
    ASSERT_NE(bubble.effect, nullptr);
    ASSERT_TRUE(bubble.effect->SendMessage("onshow"));
    EXPECT_TRUE(bubble.visible);
    for (const FakePart& part : bubble.parts)
        EXPECT_TRUE(part.visible);
    bubble.Run(1.0f);
    for (const FakePart& part : bubble.parts) {
        EXPECT_NEAR(part.scale, 1.0f, 0.01f);
        EXPECT_FLOAT_EQ(part.alpha, 1.0f);
    }

    ASSERT_TRUE(bubble.effect->SendMessage("product_highlight"));
    bool pulsed = false;
    // One step above 1.05 is enough, as the pulse may be back at normal size when the run ends.
    bubble.Run(1.0f, [&](const FakeObject& object) { pulsed = pulsed || object.parts[0].scale > 1.05f; });
    EXPECT_TRUE(pulsed);
    ASSERT_TRUE(bubble.effect->SendMessage("hide_product_highlight"));
    // The half second gives the size time to settle before it is compared with exactly 1.
    bubble.Run(0.5f);
    for (const FakePart& part : bubble.parts)
        EXPECT_FLOAT_EQ(part.scale, 1.0f);

    ASSERT_TRUE(bubble.effect->SendMessage("shake_start"));
    bubble.Run(1.0f, [](const FakeObject& object) {
        for (const FakePart& part : object.parts) {
            EXPECT_LE(std::abs(part.offset.x), 2);
            EXPECT_LE(std::abs(part.offset.y), 2);
        }
    });
    ASSERT_TRUE(bubble.effect->SendMessage("shake_stop"));
    bubble.Run(0.5f);
    for (const FakePart& part : bubble.parts)
        EXPECT_EQ(part.offset.y, 0);

    ASSERT_TRUE(bubble.effect->SendMessage("onhide"));
    // Unlike a check mark, a bubble may take time to go, so its visibility is checked only after a
    // second of updates.
    bubble.Run(1.0f);
    EXPECT_FALSE(bubble.visible);
    for (const FakePart& part : bubble.parts)
        EXPECT_FALSE(part.visible);
    // Shown again whole, not faded.
    ASSERT_TRUE(bubble.effect->SendMessage("onshow"));
    bubble.Run(1.0f);
    EXPECT_TRUE(bubble.visible);
    for (const FakePart& part : bubble.parts) {
        EXPECT_TRUE(part.visible);
        EXPECT_FLOAT_EQ(part.alpha, 1.0f);
    }
}

TEST(DataEffects, MetersBlinkTheirBarAndStopBlinking)
{
    GeneratedEffects loaded;
    FakeObject meter("hp_blink", true);
    ASSERT_NE(meter.effect, nullptr);
    ASSERT_TRUE(meter.effect->SendMessage("on_blink_hp"));
    // Holds the smallest alpha seen in the run. It starts at full opacity, so the bar must really
    // fade below 0.7 for the check to pass.
    float faintest = 1.0f;
    meter.Run(1.0f, [&](const FakeObject& object) {
        // The index follows the order in which FakeObject adds its targets: parts[1] is the bar,
        // and parts[0] must keep full alpha at each step.
        faintest = std::min(faintest, object.parts[1].alpha);
        EXPECT_FLOAT_EQ(object.parts[0].alpha, 1.0f) << "only the bar blinks";
    });
    EXPECT_LT(faintest, 0.7f);
    ASSERT_TRUE(meter.effect->SendMessage("off_blink_hp"));
    meter.Run(1.0f);
    for (const FakePart& part : meter.parts)
        EXPECT_FLOAT_EQ(part.alpha, 1.0f);
}

TEST(DataEffects, FloorObjectsEndWholeAfterAnUpgradeOrAnArrival)
{
    GeneratedEffects loaded;
    struct Case
    {
        const char* message;
        // Compared for equality, so it binds both ways: an upgrade must be seen to change the
        // object, and a downgrade must not.
        bool changesOnTheWay; // the object looks different while the effect plays
    };
    const Case cases[] = {{"on_upgrade", true}, {"on_downgrade", false}, {"on_add", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeObject object("floor_object", true);
        ASSERT_NE(object.effect, nullptr);
        // The object and its parts are shown beforehand, so the checks at the end require that the
        // effect hasn't left them hidden.
        object.visible = true;
        for (FakePart& part : object.parts)
            part.visible = true;
        ASSERT_TRUE(object.effect->SendMessage(c.message));
        bool changed = false;
        object.Run(2.0f, [&](const FakeObject& o) {
            // Only the first part is watched, and a change means its alpha falls below 0.9 or it
            // leaves its place vertically; a change of scale alone doesn't count.
            changed = changed || o.parts[0].alpha < 0.9f || o.parts[0].offset.y != 0;
        });
        EXPECT_EQ(changed, c.changesOnTheWay);
        for (const FakePart& part : object.parts) {
            EXPECT_FLOAT_EQ(part.alpha, 1.0f);
            EXPECT_EQ(part.offset.y, 0);
            EXPECT_TRUE(part.visible);
        }
        EXPECT_TRUE(object.visible);
    }
}

} // namespace
} // namespace DataTest
