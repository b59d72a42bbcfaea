// Engine dialogs in an application: the registry (sizing, replacing, modal layers and hooks),
// button layout and modes, a click reaching the application, dragging, and waiting for an
// answer.
#include "engine/widgets/Dialog.h"

#include "engine/app/KestoAppBase.h"
#include "engine/fonts/Font.h"
#include "engine/graphics/Graphics.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/widgets/DialogButton.h"
#include "engine/widgets/WidgetManager.h"
#include "tests/engine/app/base/TestApp.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Kesto;
using KestoTest::FakeServices;

// Every character is 7 pixels wide; ascent 12, height 16, ascent padding 2.
class FixedFont : public Font
{
public:
    FixedFont()
    {
        mAscent = 12;
        mHeight = 16;
        mAscentPadding = 2;
    }
    int StringWidth(const std::u16string& text) override { return 7 * int(text.size()); }
    // Returns a heap copy that the caller must delete. It carries the metrics set in the
    // constructor, so it measures text as the original does after that one has gone.
    Font* Duplicate() override { return new FixedFont(*this); }
};

// Records the button calls and the modal hooks; its step runs a scripted callback.
class DialogApp : public KestoAppBase
{
public:
    // The services come from the fakes, so the fakes have to outlive the application. The tests
    // get this by declaring them first, which destroys them last.
    explicit DialogApp(FakeServices& fakes) : KestoAppBase(fakes.Services())
    {
        mSingleInstanceEnforced = false;
        Manager()->SetScreenRects(IntRect(0, 0, mWidth, mHeight), IntRect(0, 0, mWidth, mHeight));
    }

    WidgetManager* Manager() { return WidgetManager::OfApp(this); }

    void ButtonPress(int id) override { log.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id) override { log.push_back("depress " + std::to_string(id)); }
    void OnModalOpened() override { log.push_back("modal opened"); }
    void OnModalClosed() override
    {
        // The layer state is sampled inside the hook, so the log shows whether the hook ran before
        // or after the layer was popped.
        log.push_back(std::string("modal closed, layers ") + (Manager()->HasModalLayers() ? "left" : "none"));
    }
    // Replaces the application's own step and does not call it. The counter rises first, so the
    // script sees 1 on the first step. Without a script it returns true, so a wait needs a script
    // that answers, removes the dialog or returns false.
    bool ProcessStep(bool* updated) override
    {
        ++steps;
        return step ? step(steps) : true;
    }

    std::vector<std::string> log;
    std::function<bool(int)> step;
    int steps = 0;
};

// A dialog measured with the fixed font.
Dialog* MakeFixedDialog(int id, bool modal, const std::u16string& header, const std::u16string& lines,
                        const std::u16string& footer, int mode)
{
    // The font is a local that ends with this function, while the dialog goes on being measured
    // after the return. That works only if the setters keep a duplicate and not the pointer.
    FixedFont font;
    auto* dialog = new Dialog(nullptr, nullptr, id, modal, header, lines, footer, mode);
    dialog->SetHeaderFont(&font);
    dialog->SetLinesFont(&font);
    return dialog;
}

TEST(Dialog, AddDialogSizesAnUnsizedDialog)
{
    FakeServices fakes;
    DialogApp app(fakes);
    const std::u16string lines = u"Some words that wrap over more than one line of the dialog body text here";
    Dialog* dialog = MakeFixedDialog(4, false, u"Title", lines, u"Footer", Dialog::kButtonsYesNo);
    app.AddDialog(4, dialog);

    EXPECT_EQ(dialog->mX, 256);
    EXPECT_EQ(dialog->mY, 153);
    EXPECT_EQ(dialog->mWidth, 512);
    FixedFont font;
    Graphics g;
    g.SetFont(&font);
    // The text has 73 characters, 511 pixels at 7 each, against 512 - 48 - 4 = 460 available, so
    // it takes more than one line. Measuring it here keeps the expected height free of a
    // hard-coded line count.
    const int linesHeight = g.GetWordWrappedHeight(512 - 48 - 4, lines, 16);
    ASSERT_GT(linesHeight, 16) << "the body must wrap for this test";
    // Insets 48, header 16 - 2, gap 10, the lines, footer 8 + 16, buttons 8 + 24 + 8.
    EXPECT_EQ(dialog->mHeight, 48 + 14 + 10 + linesHeight + 24 + 40);
    EXPECT_EQ(app.FindDialog(4), dialog);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_TRUE(app.Manager()->HasChild(dialog));
    // The buttons are top-level widgets directly in front of the dialog.
    EXPECT_TRUE(app.Manager()->HasChild(dialog->mYesButton));
    EXPECT_TRUE(app.Manager()->IsBelow(dialog, dialog->mYesButton));

    // A sized dialog keeps its rectangle; the footer mode counts no footer line.
    Dialog* sized = MakeFixedDialog(5, false, u"", u"", u"Go", Dialog::kButtonsFooter);
    // The size is set before the dialog is added, because adding an unsized one would lay it out.
    // The height of 90 differs from the preferred 80 = 48 + 24 + 8, so a layout applied by mistake
    // would show.
    sized->Resize(10, 20, 300, 90);
    app.AddDialogWidget(sized);
    EXPECT_EQ(sized->mHeight, 90);
    EXPECT_EQ(sized->GetPreferredHeight(300), 48 + 24 + 8);
}

TEST(Dialog, ButtonLayoutAndModes)
{
    struct Case
    {
        int mode;
        int width;
        int sideInset;
        const char16_t* yes;
        const char16_t* no;
        int yesX, noX, buttonWidth;
    } cases[] = {
        // Two buttons: (width - 2 * side - 48 - 8) / 2 each, truncating toward zero.
        {Dialog::kButtonsYesNo, 101, 3, u"YES", u"NO", 10 + 27, 10 + 27 + 19 + 8, 19},
        {Dialog::kButtonsOkCancel, 200, 0, u"OK", u"CANCEL", 34, 34 + 72 + 8, 72},
        {Dialog::kButtonsOkCancel, 49, 0, u"OK", u"CANCEL", 34, 34 - 3 + 8, -3},
        // One button across the content width, labelled with the footer.
        {Dialog::kButtonsFooter, 200, 5, u"Continue", nullptr, 34, 0, 152},
        {0, 200, 0, nullptr, nullptr, 0, 0, 0},
    };
    // In the first row (101 - 6 - 48 - 8) / 2 = 39 / 2 gives 19, and the left edge is 10 + 24 + 3
    // = 37. The 49 pixel row gives -7 / 2 = -3, where rounding down would give -4. The footer row
    // gets 200 - 48 = 152 from x = 34, so its side padding of 5 has no effect.
    for (const Case& c : cases) {
        Dialog dialog(nullptr, nullptr, 1, false, u"", u"", u"Continue", c.mode);
        // The padding goes straight into the field, which moves nothing by itself. It must be set
        // before Resize, the call that places the buttons.
        dialog.mButtonSidePadding = c.sideInset;
        dialog.Resize(10, 20, c.width, 100);
        ASSERT_EQ(dialog.mYesButton != nullptr, c.yes != nullptr) << c.mode;
        ASSERT_EQ(dialog.mNoButton != nullptr, c.no != nullptr) << c.mode;
        if (c.yes) {
            EXPECT_EQ(dialog.mYesButton->mLabel, c.yes);
            EXPECT_EQ(dialog.mYesButton->mId, 1000);
            EXPECT_EQ(dialog.mYesButton->mX, c.yesX) << c.width;
            EXPECT_EQ(dialog.mYesButton->mWidth, c.buttonWidth) << c.width;
            // Top: y + height - content bottom - button height.
            EXPECT_EQ(dialog.mYesButton->mY, 20 + 100 - 24 - 24);
            EXPECT_EQ(dialog.mYesButton->mHeight, 24);
        }
        if (c.no) {
            EXPECT_EQ(dialog.mNoButton->mLabel, c.no);
            EXPECT_EQ(dialog.mNoButton->mId, 1001);
            EXPECT_EQ(dialog.mNoButton->mX, c.noX) << c.width;
        }
    }
}

TEST(Dialog, LabelColoursOfPlainButtonsStayWithTheirDialog)
{
    Dialog plain(nullptr, nullptr, 1, false, u"", u"", u"", Dialog::kButtonsYesNo);
    EXPECT_EQ(plain.GetColor(3), ColorRgba(0, 0, 0));
    EXPECT_EQ(plain.mYesButton->GetColor(0), ColorRgba(0, 0, 0));
    EXPECT_EQ(plain.mNoButton->GetColor(1), ColorRgba(0, 0, 0));
    MemoryImage buttonImage;
    buttonImage.Create(30, 20);
    Dialog imaged(nullptr, &buttonImage, 2, false, u"", u"", u"", Dialog::kButtonsYesNo);
    EXPECT_EQ(imaged.GetColor(3), ColorRgba(255, 255, 255));
    EXPECT_EQ(imaged.mYesButton->GetColor(0), ColorRgba(255, 255, 255));
    EXPECT_EQ(imaged.mButtonHeight, 20);
    // Colour 4 is changed after the buttons exist, so the No button has to follow the change and
    // not stay with the colour it had at construction.
    imaged.SetColor(4, ColorRgba(1, 2, 3));
    EXPECT_EQ(imaged.mNoButton->GetColor(1), ColorRgba(1, 2, 3));
}

TEST(Dialog, NoClickReachesTheApplication)
{
    FakeServices fakes;
    DialogApp app(fakes);
    Dialog* dialog = app.ShowDialog(7, false, u"Quit?", u"", u"", Dialog::kButtonsYesNo);
    WidgetManager* manager = app.Manager();
    DialogButton* no = dialog->mNoButton;
    const int x = no->mX + no->mWidth / 2;
    const int y = no->mY + no->mHeight / 2;
    manager->MouseMove(x, y);
    manager->MouseDown(x, y, 1);
    manager->MouseUp(x, y, 1);
    // The button id becomes the dialog's result. The application receives offset dialog ids
    // instead: 3000 + 7 for No, and 2000 + 7 for Yes further down.
    EXPECT_EQ(dialog->mResult, 1001);
    EXPECT_EQ(app.log, (std::vector<std::string>{"press 3007", "depress 3007"}));

    // Other button ids are ignored by the dialog and by the application.
    app.log.clear();
    dialog->ButtonDepress(5);
    app.DialogButtonDepress(7, 1002);
    EXPECT_EQ(dialog->mResult, 1001);
    dialog->ButtonPress(1000);
    EXPECT_EQ(app.log, (std::vector<std::string>{"press 2007"}));
}

TEST(Dialog, ShowDialogReplacesTheDialogOfAUsedId)
{
    FakeServices fakes;
    DialogApp app(fakes);
    Dialog* first = app.ShowDialog(3, false, u"One", u"", u"", 0);
    Dialog* second = app.ShowDialog(3, false, u"Two", u"", u"", 0);
    // The first dialog still waits for its deferred deletion, so its memory cannot have been
    // reused and the two addresses must differ.
    EXPECT_NE(first, second);
    EXPECT_EQ(app.FindDialog(3), second);
    EXPECT_EQ(app.GetDialogCount(), 1);
    EXPECT_FALSE(app.Manager()->HasChild(first));
    EXPECT_TRUE(app.Manager()->HasChild(second));
    // The old one waits for the deferred deletion; the destructor frees the rest.
    app.ProcessDeferredDeletes();
}

TEST(Dialog, ModalLayerAndHooks)
{
    FakeServices fakes;
    DialogApp app(fakes);
    Dialog* dialog = app.ShowDialog(9, true, u"Modal", u"", u"", Dialog::kButtonsOkCancel);
    EXPECT_TRUE(app.Manager()->HasModalLayers());
    // A value other than 0 makes the reset during the removal visible below.
    dialog->mResult = -1;
    EXPECT_FALSE(app.RemoveDialogFull(10, true, true));
    EXPECT_TRUE(app.Manager()->HasModalLayers());
    // With false as the last argument the removed dialog is not deleted, so it can still be read
    // below and the test has to delete it.
    EXPECT_TRUE(app.RemoveDialogFull(9, true, false));
    // The closing hook runs before the layer is popped.
    EXPECT_EQ(app.log, (std::vector<std::string>{"modal opened", "modal closed, layers left"}));
    EXPECT_FALSE(app.Manager()->HasModalLayers());
    EXPECT_EQ(dialog->mResult, 0);
    EXPECT_EQ(app.GetDialogCount(), 0);
    EXPECT_FALSE(app.Manager()->HasChild(dialog));
    delete dialog;
}

TEST(Dialog, DraggingClampsToTheScreen)
{
    FakeServices fakes;
    DialogApp app(fakes);
    struct Case
    {
        int width;
        int dragX;
        int expectedX;
        int expectedGrabX;
    } cases[] = {
        {200, -5000, -8, 8},
        {200, 5000, 1024 - 200 + 8, 200 - 9},
        {200, 150, 100 + 140, 10},
        // Narrower than 17: the lower bound of the grab point wins.
        {12, 5000, 1024 - 12 + 8, 8},
    };
    // Each dialog starts at x = 100 and is grabbed at 10, so dragging to 150 moves it by 140 to
    // 240. The limits are -8 and 1024 - width + 8. The grab point is held between 8 and width - 9:
    // that is 191 for width 200, but 3 for width 12, which is below 8, so 8 is kept.
    for (const Case& c : cases) {
        auto* dialog = new Dialog(nullptr, nullptr, 1, false, u"", u"", u"", 0);
        dialog->Resize(100, 100, c.width, 120);
        app.AddDialog(1, dialog);
        dialog->MouseDown(10, 10, 0, 2);
        EXPECT_FALSE(dialog->mDragging) << "only a single click drags";
        dialog->MouseDown(10, 10, 0, 1);
        EXPECT_EQ(app.GetCursorNumber(), 2);
        dialog->MouseDrag(c.dragX, 10);
        EXPECT_EQ(dialog->mX, c.expectedX) << c.dragX;
        EXPECT_EQ(dialog->mY, 100);
        EXPECT_EQ(dialog->mDragMouseX, c.expectedGrabX) << c.dragX;
        dialog->MouseUp(0, 0, 0, 1);
        EXPECT_EQ(app.GetCursorNumber(), 0);
        EXPECT_FALSE(dialog->mDragging);
        app.RemoveDialog(1);
        app.ProcessDeferredDeletes();
    }
}

TEST(Dialog, WaitForResultEndsByAnswerRemovalOrStop)
{
    FakeServices fakes;
    DialogApp app(fakes);
    struct Case
    {
        const char* name;
        std::function<bool(DialogApp&, Dialog*, int)> step;
        int result;
        int steps;
    } cases[] = {
        {"answer",
         [](DialogApp&, Dialog* d, int n) {
             if (n == 3)
                 d->ButtonDepress(1000);
             return true;
         },
         1000, 3},
        {"removal",
         [](DialogApp& a, Dialog*, int n) {
             // WaitForResult is still running on this dialog, so the removal must not delete it;
             // the false keeps the object alive until the test frees it.
             if (n == 2)
                 a.RemoveDialogFull(6, true, false);
             return true;
         },
         Dialog::kNoResult, 2},
        {"stop", [](DialogApp&, Dialog*, int n) { return n < 4; }, Dialog::kNoResult, 4},
    };
    for (const Case& c : cases) {
        Dialog* dialog = app.ShowDialog(6, false, u"Wait", u"", u"", Dialog::kButtonsYesNo);
        app.steps = 0;
        app.step = [&](int n) { return c.step(app, dialog, n); };
        // With false the wait leaves the dialog registered. The step count shows that it ends
        // right after the step that answers, removes or stops, without running another.
        EXPECT_EQ(dialog->WaitForResult(false), c.result) << c.name;
        EXPECT_EQ(app.steps, c.steps) << c.name;
        // In the removal case the dialog has already left the registry and belongs to the test; in
        // the other two it is still registered and goes through the application.
        if (app.FindDialog(6)) {
            app.RemoveDialog(6);
        } else {
            delete dialog;
        }
        app.ProcessDeferredDeletes();
    }

    // Removing afterwards takes the dialog out of the registry.
    Dialog* dialog = app.ShowDialog(8, false, u"Wait", u"", u"", Dialog::kButtonsYesNo);
    app.step = [&](int) {
        dialog->ButtonDepress(1001);
        return true;
    };
    EXPECT_EQ(dialog->WaitForResult(true), 1001);
    EXPECT_EQ(app.FindDialog(8), nullptr);
}

TEST(Dialog, TheApplicationDeletesItsDialogs)
{
    FakeServices fakes;
    auto app = std::make_unique<DialogApp>(fakes);
    app->ShowDialog(1, true, u"A", u"", u"", Dialog::kButtonsYesNo);
    app->ShowDialog(2, false, u"B", u"", u"", 0);
    // Id 1 is used again, so dialog A is replaced and waits for deletion beside the registered B
    // and C. No deferred deletes are run here, which leaves all three to the destructor.
    app->ShowDialog(1, false, u"C", u"", u"", 0);
    EXPECT_EQ(app->GetDialogCount(), 2);
    // Leaks would fail this test under the address sanitizer.
    app.reset();
}

} // namespace
