/*
 * Builds dialogs from short XML texts and drives them through a widget manager, to check which
 * children are made, where clicks end up and which modal layers stand. Most tests call Load, which
 * parses the text, fills a new Screen from the dialog of the given name and adds it to the
 * manager. Click then sends a move, a press and a release through that manager, and the Screen
 * lists the button ids that climb up to it. Others call the dialogs directly. Log and call
 * counters have to exist before the load whose effects they count.
 */
#include "game/ui/KtDialog.h"

#include "engine/raster/TriangleRaster.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtControlFactory.h"
#include "game/ui/KtText.h"
#include "game/ui/KtTexture.h"
#include "game/ui/KtTutorialDialog.h"
#include "tests/game/ui/UiTestSupport.h"

#include <array>
#include <gtest/gtest.h>

using namespace UiTest;

namespace {

// "created" runs WidgetsLock on "oncreate"; "plain" has no messages.
const char* const kDialogEffects = R"(<effects>
  <effect name="created">
    <messages><message name="oncreate" command="call" timer_id="WidgetsLock"/></messages>
  </effect>
  <effect name="plain"/>
</effects>)";

// A screen: hears the clicks of the buttons below it.
class Screen : public KtDialog
{
public:
    using KtDialog::KtDialog;
    void OnButton(int id) override { clicks.push_back(id); }
    std::vector<int> clicks;
};

class KtDialogTest : public ::testing::Test
{
protected:
    // Loads the document's dialog of that name into a new screen added to the manager.
    Screen& Load(const std::string& xml, const std::string& name)
    {
        // Meant for one call per test: a second would destroy the first screen without the
        // RemoveChild that TearDown does.
        document = Parse(xml);
        screen = std::make_unique<Screen>(nullptr, &fixture.services);
        screen->LoadByName(document.child("root"), name);
        // The tree is complete before it joins the manager, so a modal box that the document shows
        // gets its layer without a Show call.
        fixture.manager.AddChild(screen.get());
        return *screen;
    }
    void TearDown() override
    {
        // The screen is null in tests that never call Load and in those that reset it themselves.
        // Otherwise the manager must let go of it before the unique_ptr destroys it.
        if (screen)
            fixture.manager.RemoveChild(screen.get());
    }

    // A full click (press and release) at a screen point.
    void Click(int x, int y, int coded = 1)
    {
        // The move comes first so that the manager has the pointer over the target before the
        // press; the release at the same point completes the click.
        fixture.manager.MouseMove(x, y);
        fixture.manager.MouseDown(x, y, coded);
        fixture.manager.MouseUp(x, y, coded);
    }

    // Declared before the screen, so it is destroyed after it: the screen uses the services and
    // the manager held here.
    UiServicesFixture fixture;
    EffectFile effects{kDialogEffects};
    XmlDocument document;
    std::unique_ptr<Screen> screen;
};

} // namespace

TEST(KtControlFactory, KnowsTheTypesByTheirExactNames)
{
    for (const char* type : {"ktbutton", "kttext", "ktdialog", "kttutorial"})
        EXPECT_NE(FindControlCreator(type), nullptr) << type;
    // Near misses give null rather than the closest type: wrong case, a trailing space, an empty
    // name, a missing prefix.
    for (const char* type : {"KtButton", "ktbutton ", "", "dialog", "ktwidget"})
        EXPECT_EQ(FindControlCreator(type), nullptr) << type;
}

TEST_F(KtDialogTest, BuildsTheKnownChildrenAndSkipsTheRestWithAWarning)
{
    // The log and the lock counter are set up ahead of Load, since the warnings and the "oncreate"
    // calls happen while it runs.
    LogLines log;
    LockCounter oncreate;
    // Warnings are due for the button without a name, the element without a type, the miscased
    // type and the unknown one. The last child is not an "element" tag and is passed over
    // silently, as is the dialog "other", whose name was not asked for.
    Screen& dialog = Load(R"(<root>
      <element type="ktdialog" name="other"/>
      <element type="ktdialog" name="menu" x="10" y="20" width="300" height="200" visible="1" modal="0">
        <texture id="over" texture="green"/>
        <texture id="normal" texture="red"/>
        <texture id="normal" texture="blue"/>
        <element type="ktbutton" name="play" x="5" y="6" width="50" height="20" effect="created"/>
        <element type="kttext" name="title" effect="plain"/>
        <element type="ktdialog" name="inner" effect="created">
          <element type="ktbutton" name="deep"/>
        </element>
        <element type="kttutorial" name="tip" clickhide="1"/>
        <element type="ktbutton"/>
        <element name="typeless"/>
        <element type="KtButton" name="miscased"/>
        <element type="ktslidr" name="unknown"/>
        <other type="ktbutton" name="notanelement"/>
      </element>
    </root>)",
                          "menu");
    EXPECT_TRUE(dialog.mVisible);
    EXPECT_EQ(dialog.GetRect(), Kesto::IntRect(10, 20, 300, 200));
    // Of three textures one is kept, the first "normal": the background is red, so neither "over"
    // nor the later blue one took its place.
    ASSERT_EQ(dialog.GetTextures().size(), 1u);
    EXPECT_EQ(dialog.GetBackgroundTexture()->GetFrames().at(0).GetDesc(),
              fixture.textures.library.GetHandle("red").GetDesc());
    // "play", "title", "inner" and "tip". "deep" is not among them, as it belongs to "inner".
    EXPECT_EQ(dialog.GetChildTargets().size(), 4u);
    EXPECT_NE(dynamic_cast<KtButton*>(dialog.GetChild("play")), nullptr);
    EXPECT_NE(dialog.GetChild("title")->AsText(), nullptr);
    ASSERT_NE(dialog.GetChild("inner")->AsDialog(), nullptr);
    EXPECT_NE(dialog.GetChild("inner")->GetChild("deep"), nullptr);
    auto* tip = dynamic_cast<KtTutorialDialog*>(dialog.GetChild("tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->GetClickHides());
    EXPECT_EQ(dialog.GetChild("play")->GetCandyParent(), &dialog);
    EXPECT_EQ(dialog.GetChild("play")->GetParent(), &dialog);
    // The position stays 5, 6 although the dialog lies at 10, 20: a child's place is relative to
    // its parent.
    EXPECT_EQ(dialog.GetChild("play")->GetRect(), Kesto::IntRect(5, 6, 50, 20));
    // Four skipped children, one warning each, naming the dialog.
    EXPECT_EQ(log.Count("WARNING: dialog \"menu\""), 4);
    // The total equals the count above, so nothing else was logged, not even for the tag that is
    // no element.
    EXPECT_EQ(log.lines.size(), 4u);
    // "oncreate" reached the two controls whose effect has it.
    EXPECT_EQ(oncreate.locks, 2);
    // Every button carries an id of its own.
    const int play = static_cast<KtButton*>(dialog.GetChild("play"))->GetId();
    const int deep = static_cast<KtButton*>(dialog.GetChild("inner")->GetChild("deep"))->GetId();
    // "deep" sits in another dialog and still has a different id. Clicks from every level climb to
    // one screen, which can tell the buttons apart only by id.
    EXPECT_NE(play, 0);
    EXPECT_NE(play, deep);
}

TEST_F(KtDialogTest, LoadByNameMatchesTheNameExactlyQuotesIncluded)
{
    // Each element has a width of its own, which later tells which one was picked. A button and
    // two dialogs share the name "plain".
    const std::string xml = R"(<root>
      <element type="ktdialog" name="a&quot;b" width="1"/>
      <element type="ktdialog" name="it's" width="2"/>
      <element type="ktdialog" name="x' or '1'='1" width="3"/>
      <element type="ktbutton" name="plain" width="4"/>
      <element type="ktdialog" name="plain" width="5"/>
      <element type="ktdialog" name="plain" width="6"/>
      <element type="ktdialog" name="caf&#233;" width="7"/>
    </root>)";
    struct Case
    {
        std::string name;
        int width;
    };
    // A width of 0 means no match. "plain" gives 5: the button before it is not a dialog, and the
    // first of the two dialogs wins. The character reference 233 must equal the single byte E9,
    // and the name made of quotes is compared as plain text, so it matches nothing.
    const Case cases[] = {{"a\"b", 1},    {"it's", 2},        {"x' or '1'='1", 3}, {"plain", 5},
                          {"caf\xE9", 7}, {"' or '1'='1", 0}, {"PLAIN", 0},        {"", 0}};
    for (const Case& c : cases) {
        LogLines log;
        XmlDocument doc = Parse(xml);
        // A new dialog for each case, so that a width from an earlier one cannot pass for a match.
        KtDialog dialog(nullptr, &fixture.services);
        dialog.LoadByName(doc.child("root"), c.name);
        EXPECT_EQ(dialog.mWidth, c.width) << c.name;
        EXPECT_EQ(log.Count("WARNING: "), c.width == 0 ? 1 : 0) << c.name;
        // None of the elements has a visible attribute, and without it a loaded dialog stays
        // hidden.
        EXPECT_FALSE(dialog.mVisible);
    }
}

TEST_F(KtDialogTest, NestingStopsAtThirtyTwoLevelsWithOneError)
{
    std::string xml = "<root><element type='ktdialog' name='top'>";
    for (int i = 0; i < 40; ++i)
        xml += "<element type='ktdialog' name='d'><element type='kttext' name='t'/>";
    for (int i = 0; i < 40; ++i)
        xml += "</element>";
    // Comes after the deep chain, at the second level again. It loads only if the depth goes back
    // down once a branch is finished.
    xml += "<element type='ktdialog' name='second'><element type='ktdialog' name='d'/></element>";
    xml += "</element></root>";
    LogLines log;
    Screen& dialog = Load(xml, "top");
    // Starts at 1 for "top" itself, so the limit includes the outermost dialog.
    int levels = 1;
    for (KtCandyWidget* widget = dialog.GetChild("d"); widget; widget = widget->GetChild("d"))
        ++levels;
    EXPECT_EQ(levels, KtDialog::kMaxDepth);
    // Several levels lie beyond the limit, yet there is one error: the first dialog refused takes
    // all below it along.
    EXPECT_EQ(log.Count("ERROR: "), 1);
    EXPECT_NE(dialog.GetChild("second")->GetChild("d"), nullptr) << "the siblings still load";
}

TEST_F(KtDialogTest, ClicksClimbThroughPlainDialogsToTheScreen)
{
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300" visible="1">
        <element type="ktbutton" name="top" x="0" y="0" width="50" height="20" visible="1"/>
        <element type="ktdialog" name="inner" x="100" y="100" width="200" height="100" visible="1">
          <element type="ktdialog" name="innermost" x="10" y="10" width="100" height="50" visible="1">
            <element type="ktbutton" name="deep" x="0" y="0" width="50" height="20" visible="1"/>
          </element>
        </element>
      </element></root>)",
                          "s");
    dialog.SetVisible(true);
    const int top = static_cast<KtButton*>(dialog.GetChild("top"))->GetId();
    const int deep =
        static_cast<KtButton*>(dialog.GetChild("inner")->GetChild("innermost")->GetChild("deep"))->GetId();
    Click(10, 10);
    // The offsets add up: 100 + 10 + 0 puts the button's corner at 110, 110, so with a size of 50
    // by 20 it contains this point.
    Click(115, 115);
    // Released away from the button: no click.
    fixture.manager.MouseMove(115, 115);
    fixture.manager.MouseDown(115, 115, 1);
    // Still inside the 400 by 300 screen but below "inner", which ends at y = 200, so the release
    // falls on no button.
    fixture.manager.MouseMove(300, 250);
    fixture.manager.MouseUp(300, 250, 1);
    EXPECT_EQ(dialog.clicks, (std::vector<int>{top, deep}));
}

TEST_F(KtDialogTest, AClickWhoseChainLeavesTheDialogsIsDropped)
{
    Screen outer(nullptr, &fixture.services);
    // A plain candy widget between the screen and the dialog that owns the button.
    KtCandyWidget* plain = new KtCandyWidget(&outer);
    outer.AddNamedChild("plain", plain);
    KtDialog* dialog = new KtDialog(plain);
    plain->AddNamedChild("dialog", dialog);
    KtDialog* direct = new KtDialog(&outer);
    outer.AddNamedChild("direct", direct);
    // The parent of this dialog is a plain widget, not a dialog. The click is not carried past it
    // to the screen, although the screen is further up the chain.
    dialog->OnButton(7);
    direct->OnButton(8);
    EXPECT_EQ(outer.clicks, (std::vector<int>{8}));
    // With no parent at all the click has nowhere to go; the call only has to return.
    KtDialog(nullptr).OnButton(9);
}

TEST_F(KtDialogTest, TutorialDialogsHideOnAClickAndReportTheirButtonsToTheTutorial)
{
    int tutorialClicks = 0;
    fixture.services.tutorialButtonClicked = [&] { ++tutorialClicks; };
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300" visible="1">
        <element type="kttutorial" name="tip" x="100" y="100" width="200" height="100" visible="1" clickhide="true">
          <element type="ktbutton" name="next" x="0" y="0" width="50" height="20" visible="1"/>
        </element>
        <element type="kttutorial" name="sticky" x="0" y="200" width="50" height="50" visible="1"/>
      </element></root>)",
                          "s");
    dialog.SetVisible(true);
    // Hits "next", which covers 100 to 150 across and 100 to 120 down.
    Click(110, 110);
    EXPECT_EQ(tutorialClicks, 1);
    // A tutorial dialog hands its button clicks to the hook in the services instead of passing
    // them up to the screen.
    EXPECT_TRUE(dialog.clicks.empty());
    EXPECT_TRUE(dialog.GetChild("tip")->mVisible) << "the press went to the button, not the dialog";
    // Inside "tip" but to the right of its button, so the dialog itself gets the press and hides.
    Click(250, 150);
    EXPECT_FALSE(dialog.GetChild("tip")->mVisible);
    // Inside "sticky", which has no clickhide attribute and therefore stays.
    Click(10, 210);
    EXPECT_TRUE(dialog.GetChild("sticky")->mVisible);
    // Without the hook a tutorial click does nothing at all.
    fixture.services.tutorialButtonClicked = nullptr;
    // Called directly, because "tip" is hidden by now and a click through the manager would not
    // reach it.
    static_cast<KtTutorialDialog*>(dialog.GetChild("tip"))->ButtonDepress(1);
    EXPECT_TRUE(dialog.clicks.empty());
}

TEST_F(KtDialogTest, ModalLayersLiveExactlyWhileTheChainShows)
{
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300">
        <element type="ktdialog" name="box" width="100" height="100" visible="1" modal="1">
          <element type="ktdialog" name="confirm" width="50" height="50" modal="1"/>
        </element>
      </element></root>)",
                          "s");
    auto* box = static_cast<KtDialog*>(dialog.GetChild("box"));
    auto* confirm = static_cast<KtDialog*>(box->GetChild("confirm"));
    auto& layers = fixture.manager.mModalLayers;
    EXPECT_TRUE(layers.empty()) << "a visible modal dialog under a hidden parent pushes nothing";
    // Showing the parent completes the chain for "box", which was visible all along. "confirm" is
    // still hidden, so there is one layer and not two.
    dialog.Show();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_TRUE(box->HasModalLayer());
    EXPECT_EQ(fixture.manager.mModalBaseWidget, box);
    confirm->Show();
    EXPECT_EQ(layers.size(), 2u);
    EXPECT_EQ(fixture.manager.mModalBaseWidget, confirm);
    // Hiding the outer modal dialog pops the inner layer first, then its own.
    box->Hide();
    EXPECT_TRUE(layers.empty());
    EXPECT_FALSE(confirm->HasModalLayer());
    EXPECT_EQ(fixture.manager.mModalBaseWidget, nullptr);
    // "confirm" was never hidden itself, it only lost its layer along with "box". Showing "box"
    // again therefore brings both layers back.
    box->Show();
    EXPECT_EQ(layers.size(), 2u);
    dialog.Hide();
    EXPECT_TRUE(layers.empty());

    // SetModal pushes at once, even on a hidden dialog, and clearing it pops.
    confirm->SetModal(false);
    dialog.SetModal(true);
    // This layer is the screen's own: "box" is modal and visible itself, but its parent is hidden,
    // so it has none.
    EXPECT_EQ(layers.size(), 1u);
    dialog.SetModal(false);
    EXPECT_TRUE(layers.empty());
}

TEST_F(KtDialogTest, ADeletedDialogTakesItsModalLayersAlong)
{
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300" visible="1">
        <element type="ktdialog" name="box" width="100" height="100" visible="1" modal="1">
          <element type="ktdialog" name="confirm" width="50" height="50" visible="1" modal="1"/>
        </element>
      </element></root>)",
                          "s");
    dialog.SetVisible(false);
    dialog.SetVisible(true);
    EXPECT_EQ(fixture.manager.mModalLayers.size(), 2u);
    fixture.manager.RemoveChild(screen.get());
    // Leaves the pointer null, so TearDown does not remove the screen a second time.
    screen.reset();
    EXPECT_TRUE(fixture.manager.mModalLayers.empty());
    // A value left here would point to a deleted dialog.
    EXPECT_EQ(fixture.manager.mModalBaseWidget, nullptr);
}

TEST_F(KtDialogTest, ModalDialogShieldsTheWidgetsBelowIt)
{
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300" visible="1">
        <element type="ktbutton" name="below" x="0" y="0" width="50" height="20" visible="1"/>
        <element type="ktdialog" name="box" x="200" y="0" width="100" height="100" modal="1">
          <element type="ktbutton" name="ok" x="0" y="0" width="50" height="20" visible="1"/>
        </element>
      </element></root>)",
                          "s");
    dialog.SetVisible(false);
    dialog.SetVisible(true);
    const int below = static_cast<KtButton*>(dialog.GetChild("below"))->GetId();
    const int ok = static_cast<KtButton*>(dialog.GetChild("box")->GetChild("ok"))->GetId();
    dialog.GetChild("box")->Show();
    // The press lands where "below" is, but the modal box is up and the click is lost.
    Click(10, 10);
    Click(210, 10);
    dialog.GetChild("box")->Hide();
    Click(10, 10);
    // Three clicks give two ids: "ok" while the box was up, then "below" once hiding it had popped
    // the layer.
    EXPECT_EQ(dialog.clicks, (std::vector<int>{ok, below}));
}

// A modal box the document itself shows (its screen and it visible as loaded) shields what lies
// below it from the start, as one shown later does.
TEST_F(KtDialogTest, AModalDialogShownByTheDocumentShieldsTheWidgetsBelowIt)
{
    Screen& dialog = Load(R"(<root><element type="ktdialog" name="s" width="400" height="300" visible="1">
        <element type="ktbutton" name="below" x="0" y="0" width="50" height="20" visible="1"/>
        <element type="ktdialog" name="box" x="200" y="0" width="100" height="100" visible="1" modal="1">
          <element type="ktbutton" name="ok" x="0" y="0" width="50" height="20" visible="1"/>
        </element>
      </element></root>)",
                          "s");
    auto* box = static_cast<KtDialog*>(dialog.GetChild("box"));
    // Nothing called Show or SetVisible here, so the layer comes from loading the screen and
    // adding it to the manager.
    EXPECT_TRUE(box->HasModalLayer());
    const int ok = static_cast<KtButton*>(box->GetChild("ok"))->GetId();
    Click(10, 10);
    Click(210, 10);
    EXPECT_EQ(dialog.clicks, (std::vector<int>{ok}));
}

TEST_F(KtDialogTest, MouseDownsGoToTheDelegateToo)
{
    struct Recorder : Kesto::Widget
    {
        void MouseDown(int x, int y, int button, int count) override
        {
            downs.push_back({x, y, button, count});
        }
        std::vector<std::array<int, 4>> downs;
    } recorder;
    KtDialog dialog(nullptr, &fixture.services);
    // The recorder is declared before the dialog and so outlives it; the dialog is given only its
    // address.
    dialog.SetMouseDownDelegate(&recorder);
    dialog.MouseDownEncoded(3, 4, -2);
    // The encoded -2 arrives decoded, as button 1 with a count of 2.
    EXPECT_EQ(recorder.downs, (std::vector<std::array<int, 4>>{{3, 4, 1, 2}}));
}

TEST_F(KtDialogTest, DrawsTheBackgroundWithTheChainAlpha)
{
    // The triangle raster works from a table that has to be set up before something is drawn.
    Kesto::InitTriRasterTable();
    Screen& dialog =
        Load(R"(<root><element type="ktdialog" name="s" x="2" y="3" width="4" height="3" visible="1">
        <texture id="normal" texture="red"/>
      </element></root>)",
             "s");
    dialog.SetVisible(false);
    dialog.SetVisible(true);
    dialog.SetAlpha(0.5f);
    dialog.Update();
    Kesto::MemoryImage screenImage;
    screenImage.Create(8, 8);
    Kesto::Graphics g(&screenImage);
    // The dialog paints from its own origin. No manager shifts the graphics here, so the test
    // moves it to the dialog's x and y.
    g.Translate(2, 3);
    dialog.Draw(&g);
    // Half of 255 is 127.5, cut to 127. The colour is still set on the graphics after the draw,
    // which is what lets it be read here.
    EXPECT_EQ(g.GetColor(), Kesto::ColorRgba(255, 255, 255, 127));
    EXPECT_TRUE(g.GetColorizeImages());
    const uint32_t pixel = Pixel(screenImage, 3, 4);
    // Pixel 3, 4 lies inside the dialog, which covers 2 to 5 across and 3 to 5 down. The tolerance
    // of 2 leaves room for rounding in the blend.
    EXPECT_NEAR(int(pixel >> 24), 127, 2);
    // One column left of the dialog, where the image must be untouched.
    EXPECT_EQ(Pixel(screenImage, 1, 3), 0u);
}
