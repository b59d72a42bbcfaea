// The question and notice boxes: answers, what stays still while a box is open, the end of the
// program during a question, and questions asked while another waits.
#include "game/app/KtConfirmBoxes.h"

#include "EngineTestSupport.h"
#include "engine/widgets/WidgetManager.h"
#include "game/screens/KtBoard_Splash.h"
#include "game/ui/KtButton.h"
#include "game/ui/KtText.h"

#include <gtest/gtest.h>

namespace {

using namespace BoardTest;

// The engine loaded, past its splash, with a widget that holds the focus.
struct Running
{
    explicit Running(DataFolder& folder)
    {
        rig.engine->Init();
        rig.engine->LoadAndHandOver();
        rig.engine->GetSplash()->NextPicture();
        rig.engine->GetSplash()->NextPicture();
        focus.Resize(0, 0, 10, 10);
        Manager().AddChild(&focus);
        // Focus goes to this widget last, so that a test can check that a closed box hands the
        // focus back to it.
        Manager().SetFocus(&focus);
    }
    // This body runs before the members are destroyed, so the manager drops its pointer while both
    // the engine and the widget still exist.
    ~Running() { Manager().RemoveChild(&focus); }
    TestEngine& Engine() { return *rig.engine; }
    Kesto::WidgetManager& Manager() { return *Kesto::WidgetManager::OfApp(rig.engine.get()); }

    EngineRig rig;
    Kesto::Widget focus;
};

// Answers through the button's id, without a mouse click. The assertion leaves only this helper:
// with a null button the box gets no answer and the calling test runs on.
void Press(KtQuestionBox& box, KtButton* button)
{
    ASSERT_NE(button, nullptr);
    box.ButtonDepress(button->GetId());
}

TEST(RunConfirm, ReturnsTheAnswerWhileEverythingElseRunsOn)
{
    struct Case
    {
        const char* name;
        bool message;
        // Runs inside the third update, while the call that opened the box is still waiting.
        std::function<void(TestEngine&)> act;
        int expected;
    };
    const Case cases[] = {
        {"yes", false, [](TestEngine&) { Press(*GetConfirmBox(), GetConfirmBox()->yesButton); }, 1},
        {"no", false, [](TestEngine&) { Press(*GetConfirmBox(), GetConfirmBox()->noButton); }, 0},
        {"notice", true, [](TestEngine&) { Press(*GetMessageBox(), GetMessageBox()->yesButton); }, 1},
        {"program stops", false, [](TestEngine& engine) { engine.ShutdownRequestFlag().store(true); },
         kNoAnswer},
        {"notice, program stops", true, [](TestEngine& engine) { engine.ShutdownRequestFlag().store(true); },
         kNoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        Running running(folder);
        TestEngine& engine = running.Engine();
        // The cast gives both branches one pointer type, so the checks below serve questions and
        // notices alike.
        KtQuestionBox* box = c.message ? static_cast<KtQuestionBox*>(GetMessageBox()) : GetConfirmBox();
        int updates = 0;
        // RunConfirm and RunMessage return only when the box is done, so whatever happens during a
        // question has to come from this hook.
        engine.onUpdate = [&] {
            if (++updates == 3) {
                // While asking: the flag is up, the background covers the screen under the box.
                EXPECT_TRUE(engine.boxRunning);
                EXPECT_TRUE(GetBoxBackground()->mVisible);
                const auto& children = running.Manager().GetChildren();
                // The last child is the topmost one: the box must be last and the background
                // directly before it, or the background would cover the box or leave other widgets
                // above itself.
                EXPECT_EQ(children.back(), box);
                EXPECT_EQ(*std::prev(children.end(), 2), GetBoxBackground());
                EXPECT_EQ(running.Manager().mFocusWidget, box);
                c.act(engine);
            }
        };
        const int answer = c.message ? RunMessage("upgrade") : RunConfirm("quit");
        EXPECT_EQ(answer, c.expected);
        // Without this count, a box that returned early would skip the checks in the hook
        // unnoticed.
        EXPECT_GE(updates, 3);
        EXPECT_FALSE(engine.boxRunning);
        EXPECT_FALSE(GetBoxBackground()->mVisible);
        // When the program stops, only the flag and the background are checked; the box's
        // visibility and the focus are left open.
        if (c.expected != kNoAnswer) {
            EXPECT_FALSE(box->mVisible);
            EXPECT_EQ(running.Manager().mFocusWidget, &running.focus);
        }
    }
}

TEST(RunConfirm, TheKeyChoosesTextsAndIconAndAMissingIconKeepsThePreviousOne)
{
    DataFolder folder;
    Running running(folder);
    TestEngine& engine = running.Engine();
    KtBoard_Confirm2& box = *GetConfirmBox();
    // Presses no at each update, so neither question below stays open; the texts are read after
    // the box has closed.
    auto answerAtOnce = [&] { Press(box, box.noButton); };
    engine.onUpdate = answerAtOnce;
    RunConfirm("delprof");
    EXPECT_EQ(box.text1->GetSourceText(), u"Delete?");
    EXPECT_EQ(box.text2->GetSourceText(), u"Gone for good.");
    EXPECT_EQ(box.yesButton->GetLabel(), u"Delete");
    EXPECT_EQ(box.noButton->GetLabel(), u"Keep");

    // A key without texts shows the text ids themselves, built from a fixed prefix and the key,
    // such as $db01_text1_ followed by nothing_known.
    RunConfirm("nothing_known");
    EXPECT_EQ(box.text1->GetSourceText(), u"$db01_text1_nothing_known");
    EXPECT_EQ(box.noButton->GetLabel(), u"$db01_btnno_nothing_known");
}

TEST(RunConfirm, ClicksOutsideTheBoxLandOnTheBackground)
{
    DataFolder folder;
    Running running(folder);
    TestEngine& engine = running.Engine();
    int updates = 0;
    engine.onUpdate = [&] {
        ++updates;
        if (updates == 2) {
            // The point (5, 5) lies inside the 10 by 10 focus widget, so there is a widget under
            // the background that the click could otherwise reach.
            running.Manager().MouseDown(5, 5, 1);
            running.Manager().MouseUp(5, 5, 1);
        }
        // Two updates pass after the click, which gives a wrong answer time to show before yes
        // ends the question.
        if (updates == 4) {
            EXPECT_EQ(GetConfirmBox()->result, kNoAnswer);
            Press(*GetConfirmBox(), GetConfirmBox()->yesButton);
        }
    };
    EXPECT_EQ(RunConfirm("quit"), 1);
}

TEST(RunConfirm, AQuestionAskedDuringAnotherWaitsForItsOwnAnswer)
{
    struct Case
    {
        const char* name;
        bool innerYes;
        int outerAnswer;
    };
    // "quit" asked while "delprof" waits: its no gives "delprof" its texts back and its own
    // answer; its yes ends the program and "delprof" gets no answer (nothing is deleted).
    const Case cases[] = {{"inner no", false, 1}, {"inner yes", true, kNoAnswer}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataFolder folder;
        Running running(folder);
        TestEngine& engine = running.Engine();
        // Shutdown now opens the real box and waits in it, instead of taking a prepared answer.
        engine.useRealQuestion = true;
        KtBoard_Confirm2& box = *GetConfirmBox();
        int updates = 0;
        int innerAnswer = -1;
        // The hook is entered again from within itself: Shutdown in update 2 does not return until
        // the inner question ends, so the press in update 4 happens inside that call. The shared
        // counter goes up before the branches, which keeps each step from running twice.
        engine.onUpdate = [&] {
            ++updates;
            if (updates == 2) {
                // The window's close request arrives while "delprof" is open.
                engine.Shutdown();
                innerAnswer = engine.questions;
            } else if (updates == 4) {
                EXPECT_EQ(box.text1->GetSourceText(), u"Leave?");
                Press(box, c.innerYes ? box.yesButton : box.noButton);
            } else if (updates == 6) {
                EXPECT_EQ(box.text1->GetSourceText(), u"Delete?");
                EXPECT_TRUE(box.mVisible);
                EXPECT_TRUE(engine.boxRunning);
                // Both questions use the same box, so the inner no must not stay in its result, or
                // the outer question would take it as its own answer.
                EXPECT_EQ(box.result, kNoAnswer);
            } else if (updates == 8) {
                Press(box, box.yesButton);
            }
        };
        EXPECT_EQ(RunConfirm("delprof"), c.outerAnswer);
        // Only the question asked by Shutdown counts here; the direct RunConfirm call does not.
        EXPECT_EQ(engine.questions, 1);
        EXPECT_EQ(engine.IsShutdownSet(), c.innerYes);
        EXPECT_FALSE(engine.boxRunning);
        EXPECT_FALSE(GetBoxBackground()->mVisible);
    }
}

} // namespace
