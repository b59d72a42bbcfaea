/*
 * Runs the effect functions one call at a time and checks what they write. A function gets a
 * progress value t and finds its data through the numbered slots of an effect; Scene fills those
 * slots with pointers to its own members, so a test makes a call and then reads the members. What
 * goes to the owner is recorded as text in order, and what goes to the widget lands in a fake one.
 * The table tests look the functions up by name and use a new Scene for each row. The particle
 * test installs global services first and takes them back at the end.
 */
#include "game/effects/EffectFunctions.h"

#include "EffectTestSupport.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "game/effects/EffectFunctionList.h"
#include "game/effects/EffectServices.h"
#include "game/effects/ParticleSystem.h"
#include "game/shell/GameRandom.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace EffectTest;

namespace {

// An owner that records what the functions set.
class RecordingOwner : public KtIEffect
{
public:
    // Each setter records its name, one space and the value. OwnerValues splits the text at that
    // space again, so the format has to stay the same here and there.
    void SetAlpha(float value) override { calls.push_back("alpha " + Format(value)); }
    void SetScale(float value) override { calls.push_back("scale " + Format(value)); }
    // Recorded as a single word without a value, which is why OwnerValues skips the number for
    // these two.
    void SetVisible(bool value) override { calls.push_back(value ? "show" : "hide"); }
    void SetScalePointX(int x) override { calls.push_back("spx " + std::to_string(x)); }
    void SetScalePointY(int y) override { calls.push_back("spy " + std::to_string(y)); }
    void SetOffsetX(int x) override { calls.push_back("x " + std::to_string(x)); }
    void SetOffsetY(int y) override { calls.push_back("y " + std::to_string(y)); }
    const std::string& GetName() const override { return name; }

    // Nine significant digits are enough to tell any two floats apart, and %g drops trailing
    // zeros, so 1.0f becomes "1" and 1.75f becomes "1.75" and exact values can be compared as
    // text. The longest result fits easily in 32 characters.
    static std::string Format(float value)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%.9g", double(value));
        return text;
    }

    std::string name = "owner";
    std::vector<std::string> calls;
};

// Stands in for a widget: it returns fixed answers and keeps the last value set. Calls meant for
// the widget's effect target end in the recording owner.
class FakeWidget : public KtIEffectWidget
{
public:
    KtIEffect& AsEffectTarget() override { return owner; }
    Kesto::IntRect GetStoredRect() const override { return rect; }
    int GetEffectWidth() const override { return rect.mWidth; }
    int GetEffectHeight() const override { return rect.mHeight; }
    void SetRotation(float degrees) override { rotation = degrees; }
    bool IsMouseOverWidget() const override { return mouseOver; }
    // Answers to one name only, and gives null even for that until a test sets child.
    KtIEffectWidget* FindChildWidget(const std::string& name) override
    {
        return name == "girl_front" ? child : nullptr;
    }
    int GetTextLength() const override { return textLength; }
    void SetVisibleChars(int count) override { visibleChars = count; }

    RecordingOwner owner;
    // Width and height differ, as do x and y, so a function that mixes up the axes gives a wrong
    // number.
    Kesto::IntRect rect{10, 20, 200, 100};
    float rotation = 0.0f;
    bool mouseOver = false;
    FakeWidget* child = nullptr;
    // -1 stands for a widget that is not a text. In visibleChars, -1 means that SetVisibleChars
    // was not called.
    int textLength = -1;
    int visibleChars = -1;
};

// An effect with every slot the functions read, over two item targets.
struct Scene
{
    // The effect and its targets keep plain pointers into this object's arrays, so a Scene must
    // stay where it was built and must not be copied or moved.
    Scene()
    {
        // With two targets a test can see whether a function reaches beyond the first one. Each
        // target is filled completely before it is added.
        for (int i = 0; i < 2; ++i) {
            EffectTarget target;
            target.offset = &offsets[i];
            target.scale = &scales[i];
            target.scalePoint = &scalePoints[i];
            target.alpha = &alphas[i];
            target.visible = &visibles[i];
            target.checkmark = &checkmarks[i];
            target.textColor = &textColors[i];
            target.subTextColor = &subTextColors[i];
            targets.Add(target);
        }
        effect.SetOwner(&widget.owner);
        effect.SetParam(EffectValueSlot::kTargets, &targets);
        effect.SetParam(EffectValueSlot::kOwnerVisible, &ownerVisible);
        // The type is given explicitly because a slot read with another type counts as absent:
        // stored as a FakeWidget, the widget would not be found by functions asking for a
        // KtIEffectWidget.
        effect.SetParam<KtIEffectWidget>(EffectValueSlot::kWidget, &widget);
        effect.SetParam(EffectValueSlot::kWidgetOffset, &widgetOffset);
        effect.SetParam(EffectValueSlot::kWidgetScalePoint, &widgetScalePoint);
    }

    // Calls the function as a range control would at progress t. Without params the function uses
    // its built-in values, which is what the tables expect.
    int Call(EffectFunction function, float t, const KtCallBackParams* params = nullptr)
    {
        EffectControlContext context;
        context.kind = kControlRange;
        context.effect = &effect;
        context.t = t;
        context.params = params;
        return function(EffectCall::ForControl(context));
    }

    KtEffect effect{"scene"};
    FakeWidget widget;
    EffectTargetList targets;
    EffectPoint offsets[2];
    // Scales and alphas start at 1, so a function that leaves them alone still shows 1 in the
    // tables.
    float scales[2] = {1, 1};
    EffectPoint scalePoints[2];
    float alphas[2] = {1, 1};
    bool visibles[2] = {true, true};
    bool checkmarks[2] = {false, false};
    uint32_t textColors[2] = {};
    uint32_t subTextColors[2] = {};
    // Starts as false so that the true written by WindowReset can be seen.
    bool ownerVisible = false;
    EffectPoint widgetOffset;
    EffectPoint widgetScalePoint;
};

} // namespace

// Calls each registered function with data missing in several ways and ignores the results: the
// test passes if nothing crashes. A new effect function must therefore check every slot it reads.
TEST(EffectFunctions, AllNamesAreBoundAndSafeOnAnEmptyEffect)
{
    const std::vector<std::string_view> names = GetEffectFunctionNames();
    // Has to be raised or lowered whenever a function is added to or removed from the list.
    EXPECT_EQ(names.size(), 75u);
    for (std::string_view name : names) {
        EffectFunction function = FindEffectFunction(name);
        ASSERT_NE(function, nullptr) << name;
        KtEffect empty("empty");
        EffectControlContext context;
        context.effect = &empty;
        // Covers the start, the middle and the end, where functions switch behaviour, and NaN, for
        // which every ordered comparison is false.
        for (float t : {0.0f, 0.5f, 1.0f, std::numeric_limits<float>::quiet_NaN()}) {
            context.t = t;
            function(EffectCall::ForControl(context));
        }
        function(EffectCall::ForEffect(empty));
        // A context without an effect at all, one step emptier than an effect without slots.
        EffectControlContext orphan;
        function(EffectCall::ForControl(orphan));
        // Slots of the wrong type read as absent.
        int wrong = 0;
        for (int slot : {1, 2, 3, 5, 6, 7, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266})
            empty.SetParam(slot, &wrong);
        // The loop above left t at NaN. Zero is the moment at which particle effects create their
        // systems, so the wrongly typed slots are tried on that path as well.
        context.t = 0.0f;
        function(EffectCall::ForControl(context));
        function(EffectCall::ForEffect(empty));
    }
}

// Each row gives one function, one t and the full state expected afterwards, so it also shows that
// a function leaves the other values alone.
TEST(EffectFunctions, TargetValues)
{
    struct Case
    {
        const char* name;
        float t;
        float scale;
        float alpha1;
        int offsetY;
    };
    // The values each curve is drawn through; the parabolas are solved in single precision, so
    // they meet their points within a few units in the last place.
    const Case cases[] = {
        {"EffectScaleUpRecoil", 0.0f, 0.0f, 1.0f, 0},
        {"EffectScaleUpRecoil", 0.9f, 1.1f, 1.0f, 0},
        {"EffectScaleUpRecoil", 1.0f, 1.0f, 1.0f, 0},
        {"EffectScalePulse", 0.5f, 1.2f, 1.0f, 0},
        {"EffectScalePulse", 0.0f, 1.0f, 1.0f, 0},
        {"EffectScaleDownToOne", 0.0f, 2.5f, 1.0f, 0},
        {"EffectScaleDownToOne", 1.0f, 1.0f, 1.0f, 0},
        {"EffectScaleDown", 0.25f, 0.75f, 1.0f, 0},
        {"EffectScaleZero", 0.3f, 0.0f, 1.0f, 0},
        {"EffectFadeIn", 0.25f, 1.0f, 0.25f, 0},
        {"EffectFadeOut", 0.25f, 1.0f, 0.75f, 0},
        {"EffectFadeZero", 0.25f, 1.0f, 0.0f, 0},
        // trunc(-sin(pi / 2) x 5), trunc(-20 x 0.25), trunc(20 x 0.25).
        {"EffectJumpUp", 0.5f, 1.0f, 1.0f, -5},
        {"EffectSlideUpAccel", 0.5f, 1.0f, 1.0f, -5},
        {"EffectSlideUpAccel", 1.0f, 1.0f, 1.0f, -20},
        {"EffectSlideFromBottomDecel", 0.5f, 1.0f, 1.0f, 5},
        {"EffectSlideFromBottomDecel", 0.0f, 1.0f, 1.0f, 20},
        {"EffectSetCashPenaltyOffset", 0.5f, 1.0f, 1.0f, 50},
        // The fractional part of 10 t above 0.3 lifts the alpha by 0.3, up to 1.
        {"UpgradeEffectBlink", 0.12f, 1.0f, 0.12f, 0},
        {"UpgradeEffectBlink", 0.25f, 1.0f, 0.55f, 0},
        {"UpgradeEffectBlink", 0.95f, 1.0f, 1.0f, 0},
        {"WindowFadeOut", 0.5f, 1.0f, 0.5f, 0},
    };
    for (const Case& c : cases) {
        // A new Scene for each row restores the starting values, without which the untouched
        // columns would show the result of an earlier row.
        Scene scene;
        scene.Call(FindEffectFunction(c.name), c.t);
        // The second target is checked, which proves that the function went through the whole list
        // and did not stop at the first.
        EXPECT_NEAR(scene.scales[1], c.scale, 1e-6f) << c.name << " " << c.t;
        EXPECT_NEAR(scene.alphas[1], c.alpha1, 1e-6f) << c.name << " " << c.t;
        // Offsets are whole numbers cut towards zero, so they are compared exactly, without the
        // tolerance used for the curves.
        EXPECT_EQ(scene.offsets[1].y, c.offsetY) << c.name << " " << c.t;
    }
}

TEST(EffectFunctions, TargetSpecials)
{
    Scene scene;
    scene.Call(EffectBlinkHP, 0.5f);
    EXPECT_EQ(scene.alphas[0], 1.0f);
    EXPECT_EQ(scene.alphas[1], 1.0f) << "0.5 + 0.5 sin(pi / 2)";
    // Lowering the count hides the second target although its data is still there, and the odd
    // value 0.25 would betray a write. The count stays 1 from here on, so the checks below look at
    // the first target.
    scene.targets.count = 1;
    scene.alphas[1] = 0.25f;
    scene.Call(EffectBlinkHP, 0.0f);
    EXPECT_EQ(scene.alphas[1], 0.25f) << "one target: nothing";

    // WindowFadeOut hides only at exactly 1.
    scene.Call(WindowFadeOut, 0.9999999f);
    EXPECT_TRUE(scene.visibles[0]);
    scene.Call(WindowFadeOut, 1.0f);
    EXPECT_FALSE(scene.visibles[0]);
    // Undoes the end of the fade: the alpha was 0 and the target hidden after the call at 1. It
    // also shows the owner.
    scene.Call(WindowReset, 0.0f);
    EXPECT_TRUE(scene.visibles[0]);
    EXPECT_TRUE(scene.ownerVisible);
    EXPECT_EQ(scene.alphas[0], 1.0f);

    scene.Call(EffectSetCashPenaltyColor, 0.0f);
    EXPECT_EQ(scene.textColors[0], 0xFF0000FFu);
    EXPECT_EQ(scene.subTextColors[0], 0xFFFFFFFFu);
    scene.Call(EffectSetCheckmarkScalepoint, 0.0f);
    EXPECT_EQ(scene.scalePoints[0].x, 13);
    EXPECT_EQ(scene.scalePoints[0].y, 15);

    // Shake stays in -2..2 and gives 0 about half of the time.
    SeedGameRandom(3);
    int zeros = 0;
    for (int i = 0; i < 1000; ++i) {
        scene.Call(EffectShake, 0.0f);
        EXPECT_GE(scene.offsets[0].x, -2);
        EXPECT_LE(scene.offsets[0].x, 2);
        zeros += scene.offsets[0].x == 0;
    }
    // An even choice among the five values would give about 200 zeros. The range 400 to 600
    // accepts only a shake that rests about every second time.
    EXPECT_GT(zeros, 400);
    EXPECT_LT(zeros, 600);

    // The parameter replaces the built-in height of 5: -sin(pi / 2) x 10 = -10.
    KtCallBackParams params;
    params.SetFloat("jumpheight", 10.0f);
    scene.Call(EffectJumpUp, 0.5f, &params);
    EXPECT_EQ(scene.offsets[0].y, -10);
}

TEST(EffectFunctions, OwnerValues)
{
    // A call the owner received: "show", "hide", or a name and its value.
    struct Call
    {
        const char* what;
        float value = 0.0f;
    };
    // In the DlgStampSplash rows s is 0.7 t. At t = 5/7 it reaches 0.5, where the scale 4 - 6 x
    // 0.5 arrives at 1 and the alpha jumps to 1 instead of following its slope, which would give
    // 0.46. Later values of t stay at 1.
    struct Case
    {
        const char* name;
        float t;
        // The complete list in order: a missing, extra or swapped call fails the row.
        std::vector<Call> calls;
    };
    // The values each curve is drawn through; the parabolas are solved in single precision, so
    // they meet their points within a few units in the last place.
    const Case cases[] = {
        {"DlgShow", 0.0f, {{"show"}}},
        {"EffectItemHide", 0.0f, {{"hide"}}},
        {"DlgReset", 0.3f, {{"alpha", 1}, {"scale", 1}, {"x", 0}, {"y", 0}}},
        {"DlgStampSplash", 0.0f, {{"alpha", 0}, {"scale", 4}}},
        // s = 0.35: alpha s, scale 4 - 6 s.
        {"DlgStampSplash", 0.5f, {{"alpha", 0.35f}, {"scale", 1.9f}}},
        // s = 0.42: alpha 0.4 + 0.6 (s - 0.4), scale 4 - 6 s.
        {"DlgStampSplash", 0.6f, {{"alpha", 0.412f}, {"scale", 1.48f}}},
        {"DlgStampSplash", 5.0f / 7.0f, {{"alpha", 1}, {"scale", 1}}},
        {"DlgStampSplash", 0.75f, {{"alpha", 1}, {"scale", 1}}},
        {"DlgScaleUpRecoil", 0.0f, {{"scale", 0}}},
        {"DlgScaleUpRecoil", 0.85f, {{"scale", 1.05f}}},
        {"DlgScaleUpRecoil", 1.0f, {{"scale", 1}}},
        {"DlgScaleUpEaseOut", 0.0f, {{"scale", 1}}},
        {"DlgScaleUpEaseOut", 0.5f, {{"scale", 1.8f}}},
        {"DlgScaleUpEaseOut", 1.0f, {{"scale", 2}}},
        {"DlgSmallScaleUpAccel", 1.0f, {{"scale", 1}}},
        {"DlgSmallScaleDownAccel", 1.0f, {{"scale", 0.9f}}},
        {"DlgBigScaleDownAccel", 0.5f, {{"scale", 3.25f}}},
        {"DlgFadeOut", 0.25f, {{"alpha", 0.75f}}},
        {"DlgUpgradeBtnBlink", 0.1f, {{"alpha", 0.5f}}},
        {"DlgUpgradeBtnBlink", 0.25f, {{"alpha", 1}}},
        {"DlgUpgradeBtnBlink", 0.4f, {{"alpha", 0.5f}}},
        {"DlgUpgradeBtnBlink", 0.6f, {{"alpha", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.t));
        Scene scene;
        scene.Call(FindEffectFunction(c.name), c.t);
        const std::vector<std::string>& calls = scene.widget.owner.calls;
        // Has to stop the test on a difference, because the loop below indexes both lists with the
        // same i.
        ASSERT_EQ(calls.size(), c.calls.size());
        for (size_t i = 0; i < calls.size(); ++i) {
            // For "show" and "hide" there is no space, find returns npos and substr gives the
            // whole word.
            const std::string what = calls[i].substr(0, calls[i].find(' '));
            EXPECT_EQ(what, c.calls[i].what) << calls[i];
            if (what == "show" || what == "hide")
                continue;
            EXPECT_NEAR(std::stof(calls[i].substr(what.size() + 1)), c.calls[i].value, 1e-6f) << calls[i];
        }
    }
    // With the mouse over the widget the blink is held at full alpha: the same t of 0.1 gives 0.5
    // in the table above.
    Scene over;
    over.widget.mouseOver = true;
    over.Call(DlgUpgradeBtnBlink, 0.1f);
    EXPECT_EQ(over.widget.owner.calls, std::vector<std::string>{"alpha 1"});
}

TEST(EffectFunctions, TypeInShowsCharactersOfATextOnly)
{
    Scene scene;
    // The length is still -1, so the function must not touch the visible characters at all.
    scene.Call(DlgTypeIn, 0.5f);
    EXPECT_EQ(scene.widget.visibleChars, -1) << "not a text";
    scene.widget.textLength = 7;
    // Half of 7 characters is 3.5 and shows 4, so the count is not simply cut off. Values of t
    // outside 0 to 1 are held at no characters and at the whole text.
    for (auto [t, shown] : {std::pair{0.0f, 0}, {0.5f, 4}, {1.0f, 7}, {3.0f, 7}, {-1.0f, 0}}) {
        scene.Call(DlgTypeIn, t);
        EXPECT_EQ(scene.widget.visibleChars, shown) << t;
    }
}

TEST(EffectFunctions, WidgetValues)
{
    // Distances come from the widget's size or from a fixed length, and the accelerating curves
    // use t squared: 200 x 0.25 = 50 for DlgSlideRightAccel at 0.5. DlgSlideFromRightAccel at 0.25
    // gives 200 x 0.75 x 0.75 = 112.5. Fractions are cut towards zero, so that becomes 112, and
    // half of -485 becomes -242.
    struct Case
    {
        const char* name;
        float t;
        EffectPoint offset;
    };
    // The widget's stored rectangle is 10, 20, 200 x 100.
    const Case cases[] = {
        {"DlgShiftToRight", 0.0f, {-200, 0}},
        {"DlgShiftToRight", 1.0f, {200, 0}},
        {"DlgShiftDown", 0.5f, {0, 10}},
        {"DlgShiftDownAccel", 0.5f, {0, 5}},
        {"DlgSlideDownAccel", 0.5f, {0, 25}},
        {"DlgSlideFromBottomAccel", 0.5f, {0, 25}},
        {"DlgSlideRightAccel", 0.5f, {50, 0}},
        {"DlgSlideFromLeftAccel", 0.5f, {-150, 0}},
        {"DlgSlideLeftAccel", 0.5f, {-50, 0}},
        {"DlgSlideFromRightAccel", 0.25f, {112, 0}},
        {"DlgSlideUp20", 0.5f, {0, -10}},
        {"DlgSlideDown20", 0.25f, {0, -15}},
        {"DlgSlideFromLeftAccel400", 0.5f, {100, 0}},
        {"DlgSlideLeftAccel400", 0.5f, {300, 0}},
        {"DlgSlideFromLeftAccel400M", 0.5f, {-300, 0}},
        {"DlgSlideLeftAccel400M", 0.5f, {-100, 0}},
        {"DlgSlideDownAccel485", 0.0f, {0, -242}},
        {"DlgSlideFromBottomAccel485", 0.0f, {0, 0}},
        {"DlgSlideFromBottomAccel485", 1.0f, {0, -242}},
    };
    for (const Case& c : cases) {
        Scene scene;
        scene.Call(FindEffectFunction(c.name), c.t);
        EXPECT_EQ(scene.widgetOffset.x, c.offset.x) << c.name << " " << c.t;
        EXPECT_EQ(scene.widgetOffset.y, c.offset.y) << c.name << " " << c.t;
    }

    Scene scene;
    scene.Call(DlgSetCenterScalePoint, 0.0f);
    // The centre is counted from the origin of the stored rectangle, not from the widget's own
    // corner: 10 + 200 / 2 = 110 and 20 + 100 / 2 = 70.
    EXPECT_EQ(scene.widgetScalePoint.x, 110);
    EXPECT_EQ(scene.widgetScalePoint.y, 70);
    scene.Call(Rotate360, 0.25f);
    EXPECT_EQ(scene.widget.rotation, 90.0f);
    // These two speak to the owner and not to the offset slot, so their results appear as recorded
    // calls: the slide is -100 x 0.25 = -25.
    scene.Call(EffectUIScaleUp, 0.5f);
    scene.Call(EffectSlideUpUI, 0.5f);
    EXPECT_EQ(scene.widget.owner.calls, (std::vector<std::string>{"scale 1.75", "y -25"}));

    FakeWidget girl;
    // Until this line the lookup of the child gave null.
    scene.widget.child = &girl;
    scene.Call(DlgSlideRightAccelGirl, 0.5f);
    EXPECT_EQ(scene.widgetOffset.x, 50);
    // The child is moved back by as much as the widget moves forward, 50 against -50, so it stays
    // in place on the screen while its parent slides.
    EXPECT_EQ(girl.owner.calls, (std::vector<std::string>{"x -50", "alpha 1"}));

    KtCallBackParams params;
    // One value is set as an integer and the other as a float, and both are taken: 0 + (10 - 0) x
    // 0.5 = 5. With the built-in range of -200 to 200 the result would be 0.
    params.SetInt("startvalue", 0);
    params.SetFloat("endvalue", 10.0f);
    scene.Call(DlgShiftToRight, 0.5f, &params);
    EXPECT_EQ(scene.widgetOffset.x, 5);
    // A huge or invalid value saturates instead of overflowing.
    params.SetFloat("endvalue", std::numeric_limits<float>::infinity());
    scene.Call(DlgShiftToRight, 1.0f, &params);
    EXPECT_EQ(scene.widgetOffset.x, std::numeric_limits<int>::max());
    // An invalid number becomes 0, while infinity in the call before became the largest integer.
    params.SetFloat("endvalue", std::numeric_limits<float>::quiet_NaN());
    scene.Call(DlgShiftToRight, 1.0f, &params);
    EXPECT_EQ(scene.widgetOffset.x, 0);
}

TEST(EffectFunctions, ParticleEffectsMakeDrawAndStopSystems)
{
    // Declared outside the inner block so that it outlives the effects whose systems it lists, and
    // can be asked for its size after they are gone.
    ParticleSystemRegistry registry;
    EffectServices services;
    services.particles = &registry;
    int blocks = 0;
    int unblocks = 0;
    // The callbacks refer to local counters, so the services must not stay installed after this
    // test returns.
    services.showInputBlocker = [&blocks] { ++blocks; };
    services.hideInputBlocker = [&unblocks] { ++unblocks; };
    SetEffectServices(services);
    {
        Scene scene;
        // A call in the middle of the range creates nothing; the systems are made only when t is
        // exactly 0.
        scene.Call(FuncOnGoalExpertPSEffect, 0.5f);
        EXPECT_EQ(registry.Size(), 0u);
        scene.Call(FuncOnGoalExpertPSEffect, 0.0f);
        // The systems are kept in slots of the effect itself, the small one in 258 and the big one
        // in 259, where the drawing and stopping functions can find them later.
        ParticleSystem* small = scene.effect.GetParam<ParticleSystem>(258);
        ParticleSystem* big = scene.effect.GetParam<ParticleSystem>(259);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(big, nullptr);
        EXPECT_TRUE(small->IsStarted());
        EXPECT_EQ(big->GetParams().lifetime, 0.8f);
        scene.Call(FuncOnGoalExpertPSEffect, 0.0f);
        EXPECT_EQ(registry.Size(), 2u) << "a slot keeps its system";
        scene.Call(FuncOnGoalExpertPSEffect, 1.0f);
        EXPECT_FALSE(small->IsStarted());

        // Without a graphics object in its slot there is nothing to draw on, and the function
        // reports 0.
        EXPECT_EQ(RenderPSFunc(EffectCall::ForEffect(scene.effect)), 0);
        EXPECT_EQ(StopPSFunc(EffectCall::ForEffect(scene.effect)), 0);
        // A tiny image is enough, since only the returned value is checked and not the pixels.
        Kesto::MemoryImage screen;
        screen.Create(4, 4);
        Kesto::Graphics g(&screen);
        scene.effect.SetParam(EffectValueSlot::kGraphics, &g);
        EXPECT_EQ(RenderPSFunc(EffectCall::ForEffect(scene.effect)), 1);
        // The small system was stopped at t = 1. It is started again by hand so that StopPSFunc
        // has a running one to stop.
        small->Start();
        EXPECT_EQ(StopPSFunc(EffectCall::ForEffect(scene.effect)), 1);
        EXPECT_FALSE(small->IsStarted());

        // The worker's smoke, mirrored to the bottom right.
        KtEffect smoke("smoke");
        int baseX = 600;
        int baseY = 400;
        std::string orientation = "br";
        bool mirrored = true;
        smoke.SetParam(EffectValueSlot::kSmokeBaseX, &baseX);
        smoke.SetParam(EffectValueSlot::kSmokeBaseY, &baseY);
        smoke.SetParam(EffectValueSlot::kOrientation, &orientation);
        smoke.SetParam(EffectValueSlot::kMirrored, &mirrored);
        // Called for the effect alone, without a control and therefore without a t. From the base
        // 600, 400 the bottom right orientation, mirrored, puts the emitter at 576, 402, which is
        // 24 to the left and 2 down.
        FuncOnWorkerWorkingPSEffect(EffectCall::ForEffect(smoke));
        ParticleSystem* system = smoke.GetParam<ParticleSystem>(258);
        ASSERT_NE(system, nullptr);
        EXPECT_EQ(system->GetParams().emitterX, 576.0f);
        EXPECT_EQ(system->GetParams().emitterY, 402.0f);
        EXPECT_EQ(system->GetParams().angle, 20.0f);
        EXPECT_TRUE(system->IsStarted());
        // Two systems of the scene and one of the smoke: both effects use slot 258, but each has
        // its own.
        EXPECT_EQ(registry.Size(), 3u);
    }
    // Systems go with their effects.
    EXPECT_EQ(registry.Size(), 0u);

    KtEffect any("any");
    // Locking calls only the blocker's show callback and unlocking only its hide callback, once
    // each. The effect itself needs no slots for this.
    WidgetsLock(EffectCall::ForEffect(any));
    WidgetsUnlock(EffectCall::ForEffect(any));
    EXPECT_EQ(blocks, 1);
    EXPECT_EQ(unblocks, 1);
    // Puts empty services back, because the installed ones hold a pointer to this test's registry
    // and references to its counters.
    SetEffectServices(EffectServices());
}
