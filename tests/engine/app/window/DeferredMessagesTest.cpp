// The window procedure's queue: which messages wait for the dispatcher, the queuing rules,
// and what the dispatcher does with them.
#include "WindowTestSupport.h"
#include "engine/app/DeferredMessageQueue.h"
#include "platform/window/SdlEventTranslator.h"
#include "tests/engine/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace KestoWindowTest {
namespace {

using namespace Kesto::Platform;
using Kind = InjectedInput::Kind;

// Keeps only the message numbers, in queue order; the window and the parameters are left out of
// the comparison.
std::vector<uint32_t> Messages(const DeferredMessageQueue& queue)
{
    std::vector<uint32_t> out;
    for (size_t i = 0; i < queue.Size(); ++i)
        out.push_back(queue[i].message);
    return out;
}

TEST(DeferredMessageQueue, QueuingRules)
{
    struct Case
    {
        const char* name;
        std::vector<uint32_t> pushed;
        std::vector<uint32_t> queued;
    };
    // Timers merge only with a direct neighbour, whereas a colour or display change is dropped if
    // either kind is waiting anywhere in the queue: the WM_DISPLAYCHANGE is lost although a key
    // lies between. A waiting close shuts out everything, a second close included.
    const Case cases[] = {
        {"two timers in a row collapse", {WM_TIMER, WM_TIMER}, {WM_TIMER}},
        {"timers apart both stay", {WM_TIMER, WM_MOUSEMOVE, WM_TIMER}, {WM_TIMER, WM_MOUSEMOVE, WM_TIMER}},
        {"nothing after a close",
         {WM_KEYDOWN, WM_CLOSE, WM_KEYDOWN, WM_CLOSE, WM_TIMER},
         {WM_KEYDOWN, WM_CLOSE}},
        {"a close first still ends it", {WM_CLOSE, WM_CHAR}, {WM_CLOSE}},
        {"one colour or display change waits at a time",
         {WM_SYSCOLORCHANGE, WM_KEYDOWN, WM_DISPLAYCHANGE, WM_SYSCOLORCHANGE},
         {WM_SYSCOLORCHANGE, WM_KEYDOWN}},
        {"input is never merged",
         {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_CHAR, WM_CHAR},
         {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_CHAR, WM_CHAR}},
    };
    for (const Case& c : cases) {
        // A fresh queue for each case, because a close left over from one would block every push
        // of the next.
        DeferredMessageQueue queue;
        for (uint32_t message : c.pushed)
            queue.Push({nullptr, message, 0, 0});
        EXPECT_EQ(Messages(queue), c.queued) << c.name;
    }
}

TEST(DeferredMessageQueue, PopsInArrivalOrder)
{
    DeferredMessageQueue queue;
    queue.Push({nullptr, WM_KEYDOWN, 'A', 1});
    queue.Push({nullptr, WM_CHAR, 'a', 1});
    DeferredMessage entry;
    ASSERT_TRUE(queue.Pop(&entry));
    // The whole entry is compared here, so the window and both parameters must come through the
    // queue as well.
    EXPECT_EQ(entry, (DeferredMessage{nullptr, WM_KEYDOWN, 'A', 1}));
    ASSERT_TRUE(queue.Pop(&entry));
    EXPECT_EQ(entry.message, WM_CHAR);
    // On an empty queue Pop reports false, which is how a caller knows to stop.
    EXPECT_FALSE(queue.Pop(&entry));
}

// Records what the window procedure passes to the two hooks. Claiming one key, Q, lets a test tell
// a swallowed press from one that is queued.
class InterceptingApp : public WindowTestApp
{
public:
    using WindowTestApp::WindowTestApp;
    bool InterceptKeyDown(int key, bool ctrl, bool alt) override
    {
        intercepted.push_back({key, ctrl, alt});
        // True keeps the press out of the queue. The hook is for presses only, so the release of Q
        // is still queued.
        return key == 'Q';
    }
    void OnCloseRequest() override { ++closeRequests; }

    struct Seen
    {
        int key;
        bool ctrl;
        bool alt;
    };
    std::vector<Seen> intercepted;
    int closeRequests = 0;
};

class WindowProcTest : public ::testing::Test
{
protected:
    VideoScope video;
    TestServices services;
    FakeDisplayHost host;
    // The app is given the services and the address of the host, so both are declared above it and
    // outlive it.
    InterceptingApp app{services.Services(), &host};
    SdlEventTranslator translator;

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the app
        // and its window without checking them again.
        ASSERT_TRUE(video.Started());
        app.mWindowed = true;
        app.CreateMainWindow();
        ASSERT_NE(app.GetMainWindowHandle(), nullptr);
        // Drops whatever making the window has queued, so each test counts only its own messages.
        app.GetDeferredQueue().Clear();
    }

    // SDL events through the translator into the window procedure, as the pump delivers them.
    void Deliver(std::initializer_list<InjectedInput> inputs)
    {
        for (const InjectedInput& input : inputs) {
            std::vector<WindowMessageRecord> out;
            // One input can become several records: Ctrl+V gives a key message and a character.
            // WindowProc sees them at once, but what it queues stays there until
            // ProcessDeferredMessage is called.
            TranslateInjected(translator, input, out);
            for (const WindowMessageRecord& record : out)
                app.WindowProc(app.GetMainWindowHandle(), record.message, record.wParam, record.lParam);
        }
    }
    static InjectedInput Key(Kind kind, const char* key, uint32_t modifiers = 0)
    {
        InjectedInput input;
        input.kind = kind;
        input.key = key;
        input.modifiers = modifiers;
        return input;
    }
};

TEST_F(WindowProcTest, InjectedEventsBecomeDeferredEntries)
{
    struct Case
    {
        const char* name;
        std::vector<InjectedInput> inputs;
        std::vector<DeferredMessage> queued;
    };
    InjectedInput wheel;
    wheel.kind = Kind::Wheel;
    // One notch back is -120 in the high word of wParam: -120 is 0xFF88 in 16 bits, hence
    // 0xFF880000 below.
    wheel.wheel = -1;
    InjectedInput doubleClick;
    doubleClick.kind = Kind::ButtonDown;
    // SDL numbers the right button 3; with two clicks the press becomes a double-click message
    // instead of a plain button down.
    doubleClick.button = 3;
    doubleClick.clicks = 2;
    doubleClick.x = 5;
    doubleClick.y = 6;
    InjectedInput close;
    close.kind = Kind::Close;
    InjectedInput text;
    text.kind = Kind::Text;
    text.text = "x";
    // Ctrl with a letter also gives a control character, the letter's place in the alphabet: V is
    // the 22nd, hence 22. The lParam of 0 in the key entries is only a filler that is not
    // compared.
    const Case cases[] = {
        {"Ctrl+V",
         {Key(Kind::KeyDown, "V", InjectedInput::kCtrl)},
         {{nullptr, WM_KEYDOWN, 'V', 0}, {nullptr, WM_CHAR, 22, 0}}},
        // The system character of Alt+Enter is answered at once, never queued.
        {"Alt+Enter",
         {Key(Kind::KeyDown, "Return", InjectedInput::kAlt)},
         {{nullptr, WM_SYSKEYDOWN, VK_RETURN, 0}}},
        {"Alt+key",
         {Key(Kind::KeyDown, "S", InjectedInput::kAlt), Key(Kind::KeyUp, "S", InjectedInput::kAlt)},
         {{nullptr, WM_SYSKEYDOWN, 'S', 0}, {nullptr, WM_SYSKEYUP, 'S', 0}}},
        // Alt+F4 closes as the system menu would: the close follows the key.
        {"Alt+F4",
         {Key(Kind::KeyDown, "F4", InjectedInput::kAlt)},
         {{nullptr, WM_SYSKEYDOWN, VK_F4, 0}, {nullptr, WM_CLOSE, 0, 0}}},
        {"wheel notch back", {wheel}, {{nullptr, WM_MOUSEWHEEL, 0xFF880000u, 0}}},
        {"right double click", {doubleClick}, {{nullptr, WM_RBUTTONDBLCLK, 0, MakeLParam(5, 6)}}},
        {"nothing after close", {close, text, Key(Kind::KeyDown, "A")}, {{nullptr, WM_CLOSE, 0, 0}}},
        {"intercepted key", {Key(Kind::KeyDown, "Q"), Key(Kind::KeyUp, "Q")}, {{nullptr, WM_KEYUP, 'Q', 0}}},
    };
    for (const Case& c : cases) {
        app.GetDeferredQueue().Clear();
        for (const InjectedInput& input : c.inputs)
            Deliver({input});
        const DeferredMessageQueue& queue = app.GetDeferredQueue();
        // A fatal check, because the loop below uses the queue's size to index the expected
        // entries.
        ASSERT_EQ(queue.Size(), c.queued.size()) << c.name;
        for (size_t i = 0; i < queue.Size(); ++i) {
            EXPECT_EQ(queue[i].message, c.queued[i].message) << c.name << " #" << i;
            EXPECT_EQ(queue[i].wParam, c.queued[i].wParam) << c.name << " #" << i;
            // Only messages from WM_MOUSEMOVE to WM_MBUTTONUP have their lParam compared, as it
            // holds the pointer's position. Keys and the wheel fall outside this range, so here it
            // applies to the double click alone.
            if (queue[i].message >= WM_MOUSEMOVE && queue[i].message <= WM_MBUTTONUP) {
                EXPECT_EQ(queue[i].lParam, c.queued[i].lParam) << c.name << " #" << i;
            }
        }
    }
}

// A right or middle press whose release never reached the game (it went to a window made anew
// under the pointer as the window appeared) holds none of the later clicks: at the next press the
// system says only the left button is down, the widget that took the lost button gets its
// release, and the left click goes to the widget under the pointer.
TEST_F(WindowProcTest, AButtonWhoseReleaseWasLostHoldsNoLaterClick)
{
    using Kesto::WidgetTesting::EventLog;
    using Kesto::WidgetTesting::LoggingWidget;
    struct Case
    {
        const char* name;
        uint32_t press;
        uint32_t held; // the key flag of the pressed button
        const char* button;
    };
    const Case cases[] = {{"right", WM_RBUTTONDOWN, MK_RBUTTON, "b1"},
                          {"middle", WM_MBUTTONDOWN, MK_MBUTTON, "b2"}};
    WidgetManager* manager = WidgetManager::OfApp(&app);
    // Both rectangles are the same, so window coordinates reach the widgets without scaling.
    manager->SetScreenRects(IntRect(0, 0, 100, 100), IntRect(0, 0, 100, 100));
    EventLog log;
    LoggingWidget a("A", &log, {10, 10, 20, 20});
    LoggingWidget b("B", &log, {50, 10, 20, 20});
    manager->AddChild(&a);
    manager->AddChild(&b);
    // WindowProc only queues the message; the dispatcher call with false then empties the queue,
    // so the widgets have reacted by the time this returns.
    const auto dispatch = [&](uint32_t message, uint32_t keyFlags, int x, int y) {
        app.WindowProc(app.GetMainWindowHandle(), message, keyFlags, MakeLParam(x, y));
        app.ProcessDeferredMessage(false);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dispatch(WM_MOUSEMOVE, 0, 15, 15);
        dispatch(c.press, c.held, 15, 15);
        // The pointer is now over B, but A took the press and still holds the mouse, so B hears
        // nothing of it yet.
        dispatch(WM_MOUSEMOVE, c.held, 55, 15);
        // Cleared here so that the comparison covers only what the left click sets off.
        log.clear();
        // The flags name the left button alone. That is what shows the manager that the earlier
        // button is no longer down.
        dispatch(WM_LBUTTONDOWN, MK_LBUTTON, 55, 15);
        dispatch(WM_LBUTTONUP, 0, 55, 15);
        const std::string button = c.button;
        // Positions are relative to each widget: the pointer at 55,15 is 45,5 for A at 10,10 and
        // 5,5 for B at 50,10. A's release must come before B is entered, and the click then runs
        // as usual.
        EXPECT_EQ(log, (EventLog{"A Up 45,5 " + button + " c1", "B Enter", "B Move 5,5", "B Down 5,5 b0 c1",
                                 "B Drag 5,5", "B Up 5,5 b0 c1"}));
        EXPECT_EQ(manager->mHolder, nullptr);
        EXPECT_EQ(manager->mHeldButtons, 0);
        // A spot outside both widgets, so the next case starts with neither of them under the
        // pointer.
        dispatch(WM_MOUSEMOVE, 0, 90, 90);
    }
    // The widgets are locals while the manager belongs to the fixture's app, so they must be taken
    // out before they are destroyed or it would keep dangling pointers.
    manager->RemoveAllChildren();
}

TEST_F(WindowProcTest, InterceptSeesCtrlAndAltHeld)
{
    Deliver({Key(Kind::KeyDown, "Left Ctrl"), Key(Kind::KeyDown, "Left Alt", InjectedInput::kCtrl),
             Key(Kind::KeyDown, "K", InjectedInput::kCtrl | InjectedInput::kAlt),
             Key(Kind::KeyUp, "Left Ctrl", InjectedInput::kAlt),
             Key(Kind::KeyDown, "K", InjectedInput::kAlt)});
    // Five inputs but four calls, as the release of Ctrl does not reach the hook. Entries 2 and 3
    // are the two presses of K, before and after that release.
    ASSERT_EQ(app.intercepted.size(), 4u);
    EXPECT_EQ(app.intercepted[2].key, 'K');
    EXPECT_TRUE(app.intercepted[2].ctrl);
    EXPECT_TRUE(app.intercepted[2].alt);
    EXPECT_FALSE(app.intercepted[3].ctrl);
    EXPECT_TRUE(app.intercepted[3].alt);
}

TEST_F(WindowProcTest, CloseAsksTheHookAndTheDispatcherShutsDown)
{
    InjectedInput close;
    close.kind = Kind::Close;
    Deliver({close});
    // The hook runs as soon as the message arrives, while the shutdown flag is set only once the
    // dispatcher takes the close from the queue.
    EXPECT_EQ(app.closeRequests, 1);
    EXPECT_FALSE(app.IsShutdownSet());
    EXPECT_FALSE(app.ProcessDeferredMessage(true));
    EXPECT_TRUE(app.IsShutdownSet());
}

TEST_F(WindowProcTest, SystemPopupInFullScreenKeepsInputOut)
{
    // Set directly, so the rule for full screen is tested without switching the display mode.
    app.mPhysicallyWindowed = false;
    app.EnterSystemPopup();
    Deliver({Key(Kind::KeyDown, "A")});
    EXPECT_TRUE(app.GetDeferredQueue().Empty());
    app.LeaveSystemPopup();
    Deliver({Key(Kind::KeyDown, "A")});
    // The count of 1 also shows that the key pressed during the popup was dropped and not merely
    // held back.
    EXPECT_EQ(app.GetDeferredQueue().Size(), 1u);

    // A box over a window lets input through.
    app.GetDeferredQueue().Clear();
    app.mPhysicallyWindowed = true;
    app.EnterSystemPopup();
    Deliver({Key(Kind::KeyDown, "A")});
    EXPECT_EQ(app.GetDeferredQueue().Size(), 1u);
}

TEST_F(WindowProcTest, DispatchesOnePerCallInOrder)
{
    Deliver({Key(Kind::KeyDown, "A"), Key(Kind::KeyUp, "A")});
    // With true, one entry is handled per call and the result tells whether more are waiting: true
    // with the release still queued, then false after it.
    EXPECT_TRUE(app.ProcessDeferredMessage(true));
    EXPECT_FALSE(app.ProcessDeferredMessage(true));
    Deliver({Key(Kind::KeyDown, "A"), Key(Kind::KeyUp, "A"), Key(Kind::KeyDown, "B")});
    // With false, a single call handles all three entries.
    EXPECT_FALSE(app.ProcessDeferredMessage(false));
    EXPECT_TRUE(app.GetDeferredQueue().Empty());
}

TEST_F(WindowProcTest, MinimizeMutesAndRestoreUnmutes)
{
    // Starts from an active, unmuted app, so the mute seen later can only come from minimizing.
    app.mActive = true;
    app.UpdateActivation();
    ASSERT_FALSE(app.IsMuted());
    InjectedInput minimize;
    minimize.kind = Kind::Minimized;
    InjectedInput restore;
    restore.kind = Kind::Restored;
    Deliver({minimize});
    // This flag is set by the window procedure itself; mMinimized and the mute follow only when
    // the queued message is dispatched.
    EXPECT_TRUE(app.mMinimizedBySizeMessage);
    app.ProcessDeferredMessage(false);
    EXPECT_TRUE(app.mMinimized);
    EXPECT_TRUE(app.IsMuted());
    Deliver({restore});
    app.ProcessDeferredMessage(false);
    EXPECT_FALSE(app.mMinimized);
    EXPECT_FALSE(app.IsMuted());
    // Each automatic mute must be matched by one unmute, so a full round ends at zero.
    EXPECT_EQ(app.mAutomaticMuteCount, 0);
}

TEST_F(WindowProcTest, SysCharSwallowsOnlyReturnAndR)
{
    struct Case
    {
        uint32_t ch;
        bool swallowed;
    };
    // R counts in both cases, and 0xE9 stands for characters beyond ASCII, which are let through.
    const Case cases[] = {{'\r', true}, {'r', true}, {'R', true}, {'a', false}, {' ', false}, {0xE9, false}};
    for (const Case& c : cases)
        EXPECT_EQ(app.SwallowsSysChar(c.ch), c.swallowed) << c.ch;
}

} // namespace
} // namespace KestoWindowTest
