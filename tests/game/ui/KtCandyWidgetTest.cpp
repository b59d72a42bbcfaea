/*
 * Checks the base widget that the other controls build on: its chain of transforms, its textures
 * and image locks, loading from XML, show and hide through effects, named children, and the
 * decision when to repaint or update. A widget's place is worked out from its own fields and those
 * of its parents, cached, and handed to its textures in Update; Draw then uses what the textures
 * hold. Effects write straight into the fields, so many tests change a value without marking it.
 * Helpers create children and textures with new and pass them to an owner, so tests must not
 * delete them.
 */
#include "game/ui/KtCandyWidget.h"

#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/WidgetManager.h"
#include "engine/raster/TriangleRaster.h"
#include "game/effects/EffectDocument.h"
#include "game/ui/KtTask.h"
#include "game/ui/KtTexture.h"
#include "tests/game/shell/textures/TextureTestSupport.h"
#include "tests/game/ui/UiTestSupport.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using TextureTest::CountingLibrary;

namespace {

// "pop" shows its owner 0.05 s after "onshow" and hides it 0.05 s after "onhide"; "still" has
// neither message.
const char* const kEffects = R"(<effects>
  <effect name="pop">
    <timers>
      <timer name="in" type="usual" ftime="0.1" direction="forward">
        <control id="1" type="point" starttime="0.05" function="DlgShow" active="true"/>
      </timer>
      <timer name="out" type="usual" ftime="0.1" direction="forward">
        <control id="2" type="point" starttime="0.05" function="DlgHide" active="true"/>
      </timer>
    </timers>
    <messages>
      <message name="onshow" command="start" timer_id="in"/>
      <message name="onhide" command="start" timer_id="out"/>
    </messages>
  </effect>
  <effect name="still"/>
</effects>)";

// Loads the shared effect definitions for the length of a test and frees them at its end. It is
// declared before the widgets, so those are destroyed while the definitions still exist.
class CandyEffects
{
public:
    CandyEffects() { LoadEffectBuffer(kEffects, std::strlen(kEffects)); }
    ~CandyEffects() { FreeEffectFile(); }
};

// Counts the hooks.
class ProbeWidget : public KtCandyWidget
{
public:
    using KtCandyWidget::KtCandyWidget;
    // The count rises only for requests that are acted on, which is how the tests see that a
    // repeated Show or Hide was ignored.
    void BeforeShow() override { ++beforeShows; }
    void BeforeHide() override { ++beforeHides; }
    int beforeShows = 0;
    int beforeHides = 0;
};

// The tests create tasks on the stack and give widgets plain pointers to them, so a task has to
// outlive the widget and must not be deleted by it.
class CountingTask : public KtTask
{
public:
    void Run() override { ++runs; }
    int runs = 0;
};

using UiTest::Parse;

// A widget owned by the test (children are owned by their tree parent).
KtCandyWidget* Child(KtCandyWidget& parent, const std::string& name, Kesto::IntRect rect)
{
    auto* child = new KtCandyWidget(&parent);
    child->Resize(rect.mX, rect.mY, rect.mWidth, rect.mHeight);
    // From here on the parent owns the child, and the returned pointer is valid as long as the
    // parent lives.
    parent.AddNamedChild(name, child);
    return child;
}

// Gives `widget` a texture of the library's image `id` in `slot`; the widget owns it.
KtTexture* GiveTexture(KtCandyWidget& widget, int slot, TextureLibrary& library, const std::string& id)
{
    auto* texture = new KtTexture;
    // The handle names an image of the library, so the library must be declared before the widget
    // that gets the texture.
    texture->Reset(library.GetHandle(id));
    widget.SetTexture(slot, texture);
    return texture;
}

} // namespace

TEST(KtCandyWidget, BoundingRectanglesFollowTheTransformChain)
{
    struct Case
    {
        const char* what;
        Kesto::IntRect rect;
        float scale;
        // Given in the parent's coordinates: for a widget of size 10 at (100, 50), the point (105,
        // 55) is its centre.
        EffectPoint scalePoint;
        // Added before scaling, so an offset of 5 at scale 2 moves the widget by 10.
        EffectPoint offset;
        // In degrees, about the scale point.
        float rotation;
        bool withParent;
        Kesto::IntRect expected;
    };
    // A place x becomes p + scale * (x + offset - p) for a scale point p. About the centre that is
    // 105 + 2 * (100 - 105) = 95, and with the offset 2 * (100 + 5) = 210. Half a turn about (100,
    // 50) takes the span 100 to 110 to 90 to 100. The parent ends at x 50, so a child that starts
    // at 10 + 35 = 45 keeps 5 of its 10 pixels, and one fully outside gives an all-zero rectangle.
    const Case cases[] = {
        {"plain", {100, 50, 10, 20}, 1.0f, {0, 0}, {0, 0}, 0.0f, false, {100, 50, 10, 20}},
        {"scale point at the origin of the parent",
         {100, 50, 10, 10},
         2.0f,
         {0, 0},
         {0, 0},
         0.0f,
         false,
         {200, 100, 20, 20}},
        {"scale about the widget's centre",
         {100, 50, 10, 10},
         2.0f,
         {105, 55},
         {0, 0},
         0.0f,
         false,
         {95, 45, 20, 20}},
        {"offset", {100, 50, 10, 10}, 1.0f, {0, 0}, {-7, 3}, 0.0f, false, {93, 53, 10, 10}},
        {"offset scaled with the widget",
         {100, 50, 10, 10},
         2.0f,
         {0, 0},
         {5, 0},
         0.0f,
         false,
         {210, 100, 20, 20}},
        {"half a turn about the corner",
         {100, 50, 10, 20},
         1.0f,
         {100, 50},
         {0, 0},
         180.0f,
         false,
         {90, 30, 10, 20}},
        {"inside the parent", {5, 5, 10, 10}, 1.0f, {0, 0}, {0, 0}, 0.0f, true, {15, 25, 10, 10}},
        {"cut by the parent", {35, 5, 10, 10}, 1.0f, {0, 0}, {0, 0}, 0.0f, true, {45, 25, 5, 10}},
        {"outside the parent", {100, 100, 10, 10}, 1.0f, {0, 0}, {0, 0}, 0.0f, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        KtCandyWidget parent(nullptr);
        parent.Resize(10, 20, 40, 40);
        // A child belongs to the parent, while a lone widget has no owner and is deleted at the
        // end of the pass.
        KtCandyWidget* widget = c.withParent ? Child(parent, "w", c.rect) : new KtCandyWidget(nullptr);
        widget->Resize(c.rect.mX, c.rect.mY, c.rect.mWidth, c.rect.mHeight);
        widget->SetScale(c.scale);
        widget->SetScalePointX(c.scalePoint.x);
        widget->SetScalePointY(c.scalePoint.y);
        widget->SetOffsetX(c.offset.x);
        widget->SetOffsetY(c.offset.y);
        widget->SetRotation(c.rotation);
        // The setters above only write the fields, so the cached transform has to be dropped by
        // hand.
        widget->MarkTransformDirty();
        EXPECT_EQ(widget->ComputeBoundingRect(), c.expected) << c.what;
        if (!c.withParent)
            delete widget;
    }
}

TEST(KtCandyWidget, ChildFollowsItsParentsScaleAndCachesUntilMarkedDirty)
{
    KtCandyWidget parent(nullptr);
    parent.Resize(100, 100, 200, 200);
    KtCandyWidget* child = Child(parent, "c", {10, 20, 30, 40});
    // This call also fills the cache that the next check relies on.
    EXPECT_EQ(child->ComputeBoundingRect(), Kesto::IntRect(110, 120, 30, 40));

    // Effects write the values without marking anything: the cache holds until the next mark.
    parent.SetScale(2.0f);
    // The point is the parent's own corner, so the parent grows to the right and downwards without
    // moving.
    parent.SetScalePointX(100);
    parent.SetScalePointY(100);
    EXPECT_EQ(child->ComputeBoundingRect(), Kesto::IntRect(110, 120, 30, 40));
    parent.MarkTransformDirty();
    // The child's corner moves from 110 to 100 + 2 * (110 - 100) = 120 and from 120 to 140, and
    // its size doubles.
    EXPECT_EQ(child->ComputeBoundingRect(), Kesto::IntRect(120, 140, 60, 80));
    // The transform takes points in the child's own coordinates, here its far corner: 100 + 2 *
    // (10 + 30) = 180 and 100 + 2 * (20 + 40) = 220.
    const Kesto::KestoVector2 corner = child->ComputeTransform().TransformPoint(30.0f, 40.0f);
    EXPECT_FLOAT_EQ(corner.x, 180.0f);
    EXPECT_FLOAT_EQ(corner.y, 220.0f);

    // Move keeps the stored size.
    child->Move(0, 0);
    EXPECT_EQ(child->GetStoredRect(), Kesto::IntRect(0, 0, 30, 40));
    EXPECT_EQ(child->ComputeBoundingRect(), Kesto::IntRect(100, 100, 60, 80));
}

TEST(KtCandyWidget, UpdateHandsTexturesTheTransformAndTheShiftedClip)
{
    CountingLibrary fixture({"red"}, 4, 3);
    KtCandyWidget parent(nullptr);
    // Placed near the right edge of the screen: the child starts at 900 + 104 = 1004, so it does
    // not fit with its full width of 40.
    parent.Resize(900, 10, 200, 100);
    KtCandyWidget* child = Child(parent, "c", {104, 5, 40, 30});
    KtTexture* texture = GiveTexture(*child, 0, fixture.library, "red");

    child->Update();
    // m02 and m12 hold the translation, that is the place of the widget's corner on the screen.
    EXPECT_FLOAT_EQ(texture->GetTransform().m02, 1004.0f);
    EXPECT_FLOAT_EQ(texture->GetTransform().m12, 15.0f);
    // Cut by the screen's right edge.
    EXPECT_EQ(texture->GetClipRect(), Kesto::IntRect(1004, 15, 20, 30));

    // The shift moves the drawing of the parent and its named children, not their hit areas.
    parent.SetShift(-100, 2);
    child->Update();
    EXPECT_FLOAT_EQ(texture->GetTransform().m02, 904.0f);
    EXPECT_FLOAT_EQ(texture->GetTransform().m12, 17.0f);
    EXPECT_EQ(texture->GetClipRect(), Kesto::IntRect(904, 17, 40, 30));
    EXPECT_EQ(child->mX, 104);
    // Mouse hits use this rectangle, which stays where it was without the shift.
    EXPECT_EQ(child->ComputeBoundingRect(), Kesto::IntRect(1004, 15, 40, 30));
}

TEST(KtCandyWidget, DrawsAtItsScreenPlaceWhateverTheContextTranslation)
{
    Kesto::InitTriRasterTable();
    CountingLibrary fixture({"red"}, 4, 3, 0xFFFF0000);
    KtCandyWidget parent(nullptr);
    parent.Resize(10, 10, 30, 30);
    KtCandyWidget* child = Child(parent, "c", {5, 6, 4, 3});
    auto* texture = new KtTexture;
    texture->Reset(fixture.library.GetHandle("red"));
    // Sizes the texture by its image, so that it has something to draw.
    texture->FitToFirstFrame();
    child->SetTexture(0, texture);
    parent.SetVisible(true);
    child->SetVisible(true);
    // Without this update the texture would have neither transform nor clip when it is drawn.
    child->Update();

    Kesto::MemoryImage screen;
    screen.Create(64, 64);
    Kesto::Graphics g(&screen);
    // The engine's draw walk translates the context to the child's place.
    g.Translate(15, 16);
    child->Draw(&g);
    const uint32_t* pixels = screen.GetPixels();
    auto at = [&](int x, int y) { return pixels[y * 64 + x]; };
    // The mask compares alpha and red only. The image covers columns 15 to 18 and rows 16 to 18,
    // so the points that follow lie just left of it, above it and to its right.
    EXPECT_EQ(at(15, 16) & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(at(17, 17) & 0xFFFF0000u, 0xFFFF0000u);
    EXPECT_EQ(at(14, 16), 0u);
    EXPECT_EQ(at(15, 15), 0u);
    EXPECT_EQ(at(19, 17), 0u);
    // The image would land here if the context translation were added to the widget's own place a
    // second time: 15 + 15 and 16 + 16.
    EXPECT_EQ(at(30, 32), 0u);
}

TEST(KtCandyWidget, LoadsTheCommonAttributes)
{
    CandyEffects effects;
    struct Case
    {
        const char* xml;
        bool visible;
        Kesto::IntRect rect;
        bool hasAlpha;
        bool mouseVisible;
        bool effect;
        float scale;
        EffectPoint scalePoint;
    };
    // The first element shows the defaults: hidden, with alpha, open to the mouse and at scale 1.
    // Flags are read both as digits and as words. Reading a scale stops at the first character
    // that is not part of a plain decimal, so 2e3 gives 2. An unknown effect name leaves the
    // widget without an effect.
    const Case cases[] = {
        {"<e/>", false, {0, 0, 0, 0}, true, true, false, 1.0f, {0, 0}},
        {"<e x='1' y='-2' width='30' height='40' visible='true' has_alpha='0' mousevisible='false'/>",
         true,
         {1, -2, 30, 40},
         false,
         false,
         false,
         1.0f,
         {0, 0}},
        {"<e visible='0' effect='pop' scale='1.5' scalepointx='7' scalepointy='8'/>",
         false,
         {0, 0, 0, 0},
         true,
         true,
         true,
         1.5f,
         {7, 8}},
        {"<e effect='nosuch' scale='2e3'/>", false, {0, 0, 0, 0}, true, true, false, 2.0f, {0, 0}},
        {"<e effect=''/>", false, {0, 0, 0, 0}, true, true, false, 1.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        KtCandyWidget widget(nullptr);
        XmlDocument document = Parse(c.xml);
        widget.LoadAttributes(document.first_child());
        EXPECT_EQ(widget.mVisible, c.visible) << c.xml;
        EXPECT_EQ(widget.GetStoredRect(), c.rect) << c.xml;
        EXPECT_EQ(widget.GetRect(), c.rect) << c.xml;
        EXPECT_EQ(widget.mHasAlpha, c.hasAlpha) << c.xml;
        EXPECT_EQ(widget.mMouseVisible, c.mouseVisible) << c.xml;
        EXPECT_EQ(widget.GetEffect() != nullptr, c.effect) << c.xml;
        EXPECT_EQ(widget.GetScale(), c.scale) << c.xml;
        EXPECT_EQ(widget.GetScalePoint().x, c.scalePoint.x) << c.xml;
        EXPECT_EQ(widget.GetScalePoint().y, c.scalePoint.y) << c.xml;
        // A loaded effect is bound to the addresses of the widget's own fields. It therefore
        // writes them without calling a setter, and the widget must not move in memory while the
        // effect exists.
        if (KtEffect* effect = widget.GetEffect()) {
            // The cast picks the base that the effect stores, whose address can differ from that
            // of the whole widget.
            EXPECT_EQ(effect->GetOwner(), static_cast<KtIEffect*>(&widget));
            EXPECT_EQ(effect->GetParam<KtIEffectWidget>(EffectValueSlot::kWidget), &widget);
            EXPECT_EQ(effect->GetParam<EffectPoint>(EffectValueSlot::kWidgetOffset), &widget.GetOffset());
            EXPECT_EQ(effect->GetParam<EffectPoint>(EffectValueSlot::kWidgetScalePoint),
                      &widget.GetScalePoint());
            EXPECT_EQ(effect->GetParam<std::vector<KtChildTarget>>(EffectValueSlot::kWidgetChildren),
                      &widget.GetChildTargets());
        }
    }
}

TEST(KtCandyWidget, ShowAndHideRunThroughTheEffectMessages)
{
    CandyEffects effects;
    ProbeWidget widget(nullptr);
    ASSERT_TRUE(widget.SetEffect("pop"));

    // Show calls the hook and starts the effect at once, but the widget stays hidden until the
    // script reaches its show point.
    widget.Show();
    EXPECT_EQ(widget.beforeShows, 1);
    EXPECT_TRUE(widget.IsShowRunning());
    EXPECT_FALSE(widget.mVisible);
    widget.Show();
    EXPECT_EQ(widget.beforeShows, 1) << "a second Show during a running show does nothing";
    // The limit of ten updates makes a script that never shows the widget fail the test instead of
    // hanging it.
    for (int i = 0; i < 10 && !widget.mVisible; ++i)
        widget.Update();
    EXPECT_TRUE(widget.mVisible) << "the script shows the widget";
    EXPECT_FALSE(widget.IsShowRunning());

    widget.Hide();
    EXPECT_EQ(widget.beforeHides, 1);
    EXPECT_TRUE(widget.IsHideRunning());
    // The widget stays visible while its hide effect plays, and only the script switches it off.
    EXPECT_TRUE(widget.mVisible);
    widget.Hide();
    EXPECT_EQ(widget.beforeHides, 1);
    // A Show during a running hide starts the show; the hide flag goes.
    widget.Show();
    // The reversal counts as a new request, so the hook runs again, unlike in the repeated call
    // before it.
    EXPECT_EQ(widget.beforeShows, 2);
    EXPECT_TRUE(widget.IsShowRunning());
    EXPECT_FALSE(widget.IsHideRunning());
    // And a Hide during a running show starts the hide.
    widget.Hide();
    EXPECT_TRUE(widget.IsHideRunning());
    EXPECT_FALSE(widget.IsShowRunning());
    for (int i = 0; i < 10 && widget.mVisible; ++i)
        widget.Update();
    EXPECT_FALSE(widget.mVisible);
    EXPECT_FALSE(widget.IsHideRunning());
}

TEST(KtCandyWidget, WithoutMessagesShowAndHideSwitchAtOnce)
{
    CandyEffects effects;
    for (const char* effect : {"", "still", "nosuch"}) {
        ProbeWidget widget(nullptr);
        // Only a name found among the loaded effects is accepted.
        EXPECT_EQ(widget.SetEffect(effect), std::string(effect) == "still");
        // With no message to play, the hook still runs and the visibility changes inside the call,
        // so no running flag is left behind.
        widget.Show();
        EXPECT_EQ(widget.beforeShows, 1) << effect;
        EXPECT_TRUE(widget.mVisible) << effect;
        EXPECT_FALSE(widget.IsShowRunning()) << effect;
        widget.Hide();
        EXPECT_EQ(widget.beforeHides, 1) << effect;
        EXPECT_FALSE(widget.mVisible) << effect;
        EXPECT_FALSE(widget.IsHideRunning()) << effect;
    }
}

TEST(KtCandyWidget, ImagesAreLockedExactlyWhileVisibleInTheWholeChain)
{
    CountingLibrary fixture({"top", "shown", "hidden", "deep"});
    auto textured = [&](KtCandyWidget& widget, const char* id) { GiveTexture(widget, 0, fixture.library, id); };
    // The count is read afresh from the library's descriptor, so each check sees its present
    // value.
    auto locks = [&](const char* id) { return fixture.library.GetHandle(id).GetDesc()->lockCount; };

    // The tree is top with the children shown and hidden, and deep below shown. A widget's image
    // is locked only when the widget and all its parents are visible.
    KtCandyWidget top(nullptr);
    textured(top, "top");
    KtCandyWidget* shown = Child(top, "a", {});
    textured(*shown, "shown");
    // Sets the widget's own flag only; with the top hidden this must not lock anything yet.
    shown->SetVisible(true);
    KtCandyWidget* hidden = Child(top, "b", {});
    textured(*hidden, "hidden");
    KtCandyWidget* deep = Child(*shown, "c", {});
    textured(*deep, "deep");
    deep->SetVisible(true);
    EXPECT_EQ(locks("shown"), 0) << "nothing is held while the top is hidden";
    EXPECT_EQ(locks("deep"), 0);

    // The widget has no effect, so the whole visible part of the tree is locked within this call.
    top.Show();
    EXPECT_EQ(locks("top"), 1);
    EXPECT_EQ(locks("shown"), 1);
    EXPECT_EQ(locks("deep"), 1);
    EXPECT_EQ(locks("hidden"), 0);

    hidden->Show();
    EXPECT_EQ(locks("hidden"), 1);
    // The lock of deep goes as well, although its own visible flag stays set.
    shown->Hide();
    EXPECT_EQ(locks("shown"), 0);
    EXPECT_EQ(locks("deep"), 0);
    top.Hide();
    EXPECT_EQ(locks("top"), 0);
    EXPECT_EQ(locks("hidden"), 0);
    // A second unlock would take the count to -1.
    EXPECT_EQ(locks("shown"), 0) << "a hidden subtree is not unlocked twice";

    top.Show();
    EXPECT_EQ(locks("top"), 1);
    EXPECT_EQ(locks("hidden"), 1);
    EXPECT_EQ(locks("shown"), 0) << "children that are hidden themselves stay unlocked";
    EXPECT_EQ(locks("deep"), 0);
    // deep comes back with its parent, because its own flag was never cleared.
    shown->Show();
    EXPECT_EQ(locks("shown"), 1);
    EXPECT_EQ(locks("deep"), 1);
}

TEST(KtCandyWidget, TextureLookupTakesTheLowestIdNotBelowTheOneAsked)
{
    KtCandyWidget widget(nullptr);
    auto* zero = new KtTexture;
    auto* two = new KtTexture;
    auto* twoAgain = new KtTexture;
    widget.SetTexture(2, two);
    widget.SetTexture(0, zero);
    // The second texture in slot 2 is stored beside the first, but the lookup goes on returning
    // the first.
    widget.SetTexture(2, twoAgain);
    // A null texture is not stored, so the size below stays at 3.
    widget.SetTexture(5, nullptr);
    EXPECT_EQ(widget.GetTextures().size(), 3u);
    EXPECT_EQ(widget.GetTexture(0), zero);
    EXPECT_EQ(widget.GetBackgroundTexture(), zero);
    EXPECT_EQ(widget.GetTexture(1), two);
    EXPECT_EQ(widget.GetTexture(2), two);
    // Slot 2 is the highest in use, so nothing at or above 3 is found, and the lookup does not
    // turn back to a lower one.
    EXPECT_EQ(widget.GetTexture(3), nullptr);
    // A negative id is below all slots and so gives the lowest one.
    EXPECT_EQ(widget.GetTexture(-4), zero);
    // The widget owns its textures, so the local pointers are not used from here on.
    widget.ClearTextures();
    EXPECT_EQ(widget.GetTexture(0), nullptr);
}

TEST(KtCandyWidget, NamedChildrenKeepTheFirstOfANameAndAllTakePart)
{
    KtCandyWidget parent(nullptr);
    KtCandyWidget* first = Child(parent, "same", {});
    // Adding a second child under a taken name is allowed. It cannot be found by name, but it
    // belongs to the parent like the others.
    KtCandyWidget* second = Child(parent, "same", {});
    KtCandyWidget* other = Child(parent, "other", {});
    EXPECT_EQ(parent.GetChild("same"), first);
    EXPECT_EQ(parent.FindChildWidget("other"), other);
    EXPECT_EQ(parent.GetChild("nosuch"), nullptr);
    EXPECT_EQ(second->GetName(), "same");
    ASSERT_EQ(parent.GetChildTargets().size(), 3u);
    // The targets keep the order of adding, so index 1 is the child that lookup by name cannot
    // reach.
    EXPECT_EQ(parent.GetChildTargets()[1].child, second);
    // The entry points at the child's own offset, so an effect of the parent can move the child
    // directly.
    EXPECT_EQ(parent.GetChildTargets()[1].offset, &second->GetOffset());
    EXPECT_EQ(parent.GetChildren().size(), 3u);
    EXPECT_EQ(KtCandyWidget(nullptr).GetName(), "undefined");
}

TEST(KtCandyWidget, MouseTasksAndServicesComeFromTheChain)
{
    CountingTask enter;
    CountingTask leave;
    KtUiServices services;
    KtCandyWidget parent(nullptr, &services);
    // The child is made without services of its own and finds those of its parent.
    KtCandyWidget* child = Child(parent, "c", {});
    EXPECT_EQ(&child->GetServices(), &services);
    EXPECT_EQ(child->GetServices().UpdateSeconds(), 0.01f);
    child->SetEnterTask(&enter);
    child->SetLeaveTask(&leave);
    child->MouseEnter();
    child->MouseLeave();
    // The task runs for each call, even when no enter came between two leaves.
    child->MouseLeave();
    EXPECT_EQ(enter.runs, 1);
    EXPECT_EQ(leave.runs, 2);
    parent.SetAlpha(0.5f);
    child->SetAlpha(0.5f);
    // The values multiply along the chain: 0.5 * 0.5.
    EXPECT_EQ(child->GetChainAlpha(), 0.25f);
    EXPECT_FALSE(child->IsVisibleInTree());
    parent.SetVisible(true);
    child->SetVisible(true);
    EXPECT_TRUE(child->IsVisibleInTree());
}

namespace {

// A widget that cannot sum its drawing up.
class UnsummedWidget : public KtCandyWidget
{
public:
    using KtCandyWidget::KtCandyWidget;

protected:
    // False means that there is no sum to compare, so the widget cannot be left out of a repaint.
    bool HashDrawState(DrawStateHash&) override { return false; }
};

// A top widget over a 64 x 64 screen with a textured child, both shown, in a manager without an
// application.
class RepaintFixture
{
public:
    RepaintFixture() : library({"red"}, 4, 3)
    {
        screen.Create(64, 64);
        // The manager draws into this member through a plain pointer, so the image is declared
        // before the manager and outlives it.
        manager.mScreenImage = &screen;
        manager.SetScreenRects(Kesto::IntRect(0, 0, 64, 64), Kesto::IntRect(0, 0, 64, 64));
        top.Resize(0, 0, 64, 64);
        child = Child(top, "c", {5, 6, 4, 3});
        texture = new KtTexture;
        texture->Reset(library.library.GetHandle("red"));
        // The texture must cover some pixels, or the changes tested below would not be visible on
        // the screen.
        texture->FitToFirstFrame();
        child->SetTexture(0, texture);
        top.SetVisible(true);
        child->SetVisible(true);
        manager.AddChild(&top);
    }
    // top is declared after the manager and so is destroyed before it. Removing it here keeps the
    // manager from holding a pointer to a dead widget.
    ~RepaintFixture() { manager.RemoveAllChildren(); }

    // One update and one repaint; true when anything was drawn.
    bool Repaint()
    {
        // The update comes first, so that the drawing decision sees the newest state of the
        // widgets.
        manager.UpdateFrame();
        return manager.DrawScreen();
    }

    // First member and so the last one destroyed, after the textures that use its images.
    CountingLibrary library;
    Kesto::MemoryImage screen;
    Kesto::WidgetManager manager{nullptr};
    KtCandyWidget top{nullptr};
    KtCandyWidget* child = nullptr;
    KtTexture* texture = nullptr;
};

} // namespace

TEST(KtCandyWidget, IsRepaintedOnlyWhenWhatItDrawsChanged)
{
    Kesto::InitTriRasterTable();
    struct Case
    {
        const char* name;
        std::function<void(RepaintFixture&)> change;
    };
    // The cases write values in the child, in its parent or in the texture. Each has to reach the
    // decision about the child without an explicit repaint request from the test.
    const Case cases[] = {
        {"alpha", [](RepaintFixture& f) { f.child->SetAlpha(0.5f); }},
        {"offset", [](RepaintFixture& f) { f.child->SetOffsetY(2); }},
        {"rotation", [](RepaintFixture& f) { f.child->SetRotation(30.0f); }},
        {"the parent's scale", [](RepaintFixture& f) { f.top.SetScale(2.0f); }},
        {"the parent's alpha", [](RepaintFixture& f) { f.top.SetAlpha(0.25f); }},
        {"the parent's shift", [](RepaintFixture& f) { f.top.SetShift(1, 0); }},
        {"place", [](RepaintFixture& f) { f.child->Move(7, 6); }},
        {"texture frame", [](RepaintFixture& f) { f.texture->SetFrame(1); }},
        {"texture hidden", [](RepaintFixture& f) { f.texture->SetVisible(false); }},
        {"texture source", [](RepaintFixture& f) { f.texture->SetSourceRect({0, 0, 2, 2}); }},
        {"disabled", [](RepaintFixture& f) { f.child->SetDisabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, so that one change cannot hide behind another.
        RepaintFixture f;
        EXPECT_TRUE(f.Repaint()) << "the first repaint draws";
        EXPECT_FALSE(f.Repaint()) << "nothing changed, nothing is drawn";
        EXPECT_FALSE(f.Repaint());
        c.change(f);
        EXPECT_TRUE(f.Repaint());
        // Once drawn, the changed state is the new base for comparison, so the next pass is idle.
        EXPECT_FALSE(f.Repaint()) << "drawn once, then still again";
    }
}

TEST(KtCandyWidget, AChangeMadeAndUndoneBetweenRepaintsDrawsNothing)
{
    Kesto::InitTriRasterTable();
    RepaintFixture f;
    f.Repaint();
    f.child->SetOffsetX(4);
    // An update without a repaint sees the changed offset. The comparison must be with the state
    // last drawn and not with the state of the last update, or the way back to 0 would count as a
    // change.
    f.manager.UpdateFrame();
    f.child->SetOffsetX(0);
    EXPECT_FALSE(f.Repaint());
}

TEST(KtCandyWidget, ShownAgainItIsRepaintedThoughItsDirtyFlagWasLeftSet)
{
    Kesto::InitTriRasterTable();
    RepaintFixture f;
    f.Repaint();
    f.child->SetVisible(false);
    // The screen has to be drawn once more to take the hidden child off it.
    EXPECT_TRUE(f.Repaint());
    // The hidden child was not drawn, so its flag stays set and the plain marking stops at it.
    EXPECT_TRUE(f.child->mDirty);
    EXPECT_FALSE(f.Repaint());
    f.child->SetVisible(true);
    // Showing the child has to request a repaint by itself, since a flag that is already set would
    // otherwise end the marking early.
    EXPECT_TRUE(f.Repaint());
    EXPECT_FALSE(f.Repaint());
}

TEST(KtCandyWidget, AWidgetThatCannotSumItsDrawingUpIsRepaintedEveryTime)
{
    Kesto::InitTriRasterTable();
    RepaintFixture f;
    // One such widget is enough to keep the whole screen drawing, although nothing else in the
    // fixture changes.
    auto* unsummed = new UnsummedWidget(&f.top);
    unsummed->Resize(0, 0, 8, 8);
    f.top.AddNamedChild("u", unsummed);
    unsummed->SetVisible(true);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(f.Repaint()) << i;
    // Hidden, it no longer keeps its screen drawing.
    unsummed->SetVisible(false);
    // The pass that takes the widget off the screen is not checked; the one after it must be idle.
    f.Repaint();
    EXPECT_FALSE(f.Repaint());
}

TEST(KtCandyWidget, TexturesFollowPlacementFieldsWrittenWithoutAMark)
{
    CountingLibrary fixture({"red"}, 4, 3);
    KtCandyWidget parent(nullptr);
    parent.Resize(100, 10, 200, 100);
    KtCandyWidget* child = Child(parent, "c", {4, 5, 40, 30});
    KtTexture* texture = GiveTexture(*child, 0, fixture.library, "red");
    // One update of both; then the texture's placement must be what the fields give now,
    // worked out afresh.
    auto updateAndCheck = [&](KtTexture* t, const char* what) {
        // The parent is updated before the child, from the top of the tree downwards.
        parent.Update();
        child->Update();
        // Both values are copied before the mark below, so working out the transform again cannot
        // change them.
        const Kesto::Matrix3 placed = t->GetTransform();
        const Kesto::IntRect clip = t->GetClipRect();
        // Marking the parent drops the child's cached transform too, so the next line gives a
        // result that owes nothing to the cache.
        parent.MarkTransformDirty();
        const Kesto::Matrix3& fresh = child->ComputeTransform();
        EXPECT_FLOAT_EQ(placed.m00, fresh.m00) << what;
        EXPECT_FLOAT_EQ(placed.m02, fresh.m02) << what;
        EXPECT_FLOAT_EQ(placed.m12, fresh.m12) << what;
        EXPECT_EQ(clip, child->ClipToScreen()) << what;
        return placed.m02;
    };
    // The parent's 100 plus the child's 4; the offset of 50 set below then makes it 154.
    EXPECT_FLOAT_EQ(updateAndCheck(texture, "first update"), 104.0f);

    // An effect writes the parent's offset and the child's scale through their value slots
    // and marks nothing: the next update places the child's texture by them.
    parent.SetOffsetX(50);
    EXPECT_FLOAT_EQ(updateAndCheck(texture, "parent's offset"), 154.0f);
    child->SetScale(2.0f);
    // Scaling by 2 about x 10 takes the child's left edge from 4 to 10 + 2 * (4 - 10) = -2 inside
    // the parent.
    child->SetScalePointX(10);
    updateAndCheck(texture, "child's scale");
    EXPECT_FLOAT_EQ(texture->GetTransform().m00, 2.0f);

    // A transform worked out between updates (a hit test) still reaches the textures.
    parent.Resize(200, 10, 200, 100);
    // This fills the cache before the next update, which then finds nothing to work out. It still
    // has to notice that the textures have not received the new transform.
    const int moved = child->ComputeBoundingRect().mX;
    updateAndCheck(texture, "worked out between updates");
    EXPECT_EQ(child->ClipToScreen().mX, moved);

    // A texture given after the widget was placed is placed at the next update.
    KtTexture* later = GiveTexture(*child, 1, fixture.library, "red");
    updateAndCheck(later, "texture given later");
}

namespace {

// Counts its updates.
class UpdateCounter : public KtCandyWidget
{
public:
    using KtCandyWidget::KtCandyWidget;
    // Counting after the base call means that only completed updates are counted.
    void Update() override
    {
        KtCandyWidget::Update();
        ++updates;
    }
    int updates = 0;
};

// A screen with a child, hidden, in a manager without an application.
class RestFixture
{
public:
    RestFixture()
    {
        screen.AddNamedChild("c", child);
        // Sets the child's own flag; the screen stays hidden, as a new widget is, and so the child
        // does not show either.
        child->SetVisible(true);
        manager.AddChild(&screen);
    }
    // The screen is destroyed before the manager, so it has to be taken out of it first.
    ~RestFixture() { manager.RemoveAllChildren(); }

    Kesto::WidgetManager manager{nullptr};
    UpdateCounter screen{nullptr};
    // Built from the address of the screen, so it has to be declared after it. The screen owns it
    // once it has been added by name.
    UpdateCounter* child = new UpdateCounter(&screen);
};

} // namespace

TEST(KtCandyWidget, AScreenThatRestsWhileHiddenLeavesTheUpdateWalkWithItsChildren)
{
    CandyEffects effects;
    RestFixture f;
    // By default a hidden widget is updated with everything below it.
    f.manager.UpdateFrame();
    EXPECT_EQ(f.screen.updates, 1);
    EXPECT_EQ(f.child->updates, 1);

    // Resting is a choice made for the screen alone, yet it also takes its visible child out of
    // the walk.
    f.screen.SetRestWhileHidden(true);
    f.manager.UpdateFrame();
    // The fractional walk has to skip a resting screen too, or the counts would rise here.
    f.manager.UpdateFrameFractional(0.5f);
    EXPECT_EQ(f.screen.updates, 1);
    EXPECT_EQ(f.child->updates, 1);

    f.screen.SetVisible(true);
    f.manager.UpdateFrame();
    // Updates missed while at rest are not made up for: the count goes from 1 to 2.
    EXPECT_EQ(f.screen.updates, 2);
    EXPECT_EQ(f.child->updates, 2);

    // Hidden, its show effect still runs to the end and shows it.
    f.screen.SetVisible(false);
    ASSERT_TRUE(f.screen.SetEffect("pop"));
    // A running show or hide has to keep the screen in the walk, because the effect only advances
    // through updates.
    f.screen.Show();
    for (int i = 0; i < 10 && !f.screen.mVisible; ++i)
        f.manager.UpdateFrame();
    EXPECT_TRUE(f.screen.mVisible) << "the show effect ran while the screen was hidden";
    // And so does its hide effect, which ends with the screen hidden and at rest.
    f.screen.Hide();
    for (int i = 0; i < 10 && f.screen.mVisible; ++i)
        f.manager.UpdateFrame();
    EXPECT_FALSE(f.screen.mVisible);
    // Taken after the hide has ended; the equal count below shows that the screen is at rest again
    // without a new call to SetRestWhileHidden.
    const int updates = f.screen.updates;
    f.manager.UpdateFrame();
    EXPECT_EQ(f.screen.updates, updates);
}
