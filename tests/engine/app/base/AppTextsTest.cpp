// The string table, message boxes, clipboard and URL opening of the application base.
#include "TestApp.h"
#include "platform/DebugOutput.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using namespace KestoTest;

// Checks how the application base looks up its texts and how it reaches the user and the desktop
// through boxes, the clipboard and URLs. The calls go through the app into scripted fakes, which
// return queued answers and keep what they were given for the checks. Boxes take different ways:
// normally straight to the box service, through the main loop when another thread asks, and into a
// log file in screen saver mode. The URL tests depend on the order of OpenUrl and OnUrlOpened, as
// an address stays pending between the two.
class AppTexts : public ::testing::Test
{
protected:
    TempConfigHome mHome;
    FakeServices mFakes;
};

TEST_F(AppTexts, StringTableGivesDefaultsUntilSet)
{
    TestApp app(mFakes);
    // The fallback u"x" would show up if the table had no entry of its own, so these lines prove
    // built-in texts.
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_OK", u"x"), u"OK");
    EXPECT_EQ(app.GetString("DIALOG_BUTTON_CANCEL", u"x"), u"CANCEL");
    EXPECT_EQ(app.GetString("NEW_VERSION_BODY", u"x"),
              u"There is an update available for this product.  Would you like to visit the web site to "
              u"download it?");
    // This name has no built-in entry, so the caller's fallback comes back until SetString
    // supplies one; a second SetString replaces the first.
    EXPECT_EQ(app.GetString("FATAL_ERROR", u"FATAL ERROR"), u"FATAL ERROR");
    app.SetString("FATAL_ERROR", u"Fehler");
    app.SetString("FATAL_ERROR", u"Erreur");
    EXPECT_EQ(app.GetString("FATAL_ERROR", u"FATAL ERROR"), u"Erreur");
}

TEST_F(AppTexts, MessageBoxesPassTextCaptionStyleAndAnswer)
{
    TestApp app(mFakes);
    // A single answer is queued, for the first box. The second finds the queue empty and gets
    // kIdOk.
    mFakes.boxes.Answer(Platform::kIdNo);
    EXPECT_EQ(app.MessageBoxWide(u"Keep?", u"Question", Platform::kMbYesNo), Platform::kIdNo);
    // Narrow texts are Latin-1.
    EXPECT_EQ(app.MessageBoxNarrow("Caf\xe9", "Title", Platform::kMbOk), Platform::kIdOk);
    ASSERT_EQ(mFakes.boxes.shown.size(), 2u);
    EXPECT_EQ(mFakes.boxes.shown[0].text, u"Keep?");
    EXPECT_EQ(mFakes.boxes.shown[0].style, Platform::kMbYesNo);
    EXPECT_EQ(mFakes.boxes.shown[1].text, u"Caf\u00e9");
}

TEST_F(AppTexts, ErrorBoxUsesTheFatalCaptionAndStaysQuietWhileShuttingDown)
{
    TestApp app(mFakes);
    app.SetString("FATAL_ERROR", u"Oops");
    app.ErrorBoxNarrow("Failed to initialize DirectDraw: x");
    ASSERT_EQ(mFakes.boxes.shown.size(), 1u);
    EXPECT_EQ(mFakes.boxes.shown[0].caption, u"Oops");
    EXPECT_EQ(mFakes.boxes.shown[0].style, Platform::kMbIconError);
    // From here on an error box is dropped without a trace, so the count of shown boxes stays at
    // 1.
    app.Shutdown();
    app.ErrorBoxWide(u"late");
    EXPECT_EQ(mFakes.boxes.shown.size(), 1u);
}

// A box the loading thread asks for while the main loop runs (a font's error, say) is shown by
// the main loop, on the main thread, and the loading thread goes on with the answer given there.
// The loading thread starts once the main loop serves boxes and the loop ends only after the
// loading is over, so the box is asked for and answered while the loop runs, whatever the
// threads' timing.
TEST_F(AppTexts, ABoxTheLoadingThreadAsksForIsShownByTheMainLoop)
{
    // The scripted boxes, also telling on which thread each was shown.
    class ThreadRecordingBox : public Platform::MessageBoxService
    {
    public:
        explicit ThreadRecordingBox(Platform::ScriptedMessageBox& boxes) : mBoxes(boxes) {}
        int Show(Platform::WindowHandle owner, const std::u16string& text, const std::u16string& caption,
                 uint32_t style) override
        {
            // Noted before forwarding, on the thread that makes the call, so it tells who shows
            // the box and not who asked for it.
            shownOn.push_back(std::this_thread::get_id());
            return mBoxes.Show(owner, text, caption, style);
        }
        std::vector<std::thread::id> shownOn;

    private:
        Platform::ScriptedMessageBox& mBoxes;
    };
    class AskingApp : public TestApp
    {
    public:
        using TestApp::TestApp;
        void LoadResources() override
        {
            // Runs on the loading thread. The call below does not return until the main loop has
            // shown the box and passed back its answer.
            askedOn = std::this_thread::get_id();
            answer =
                MessageBoxWide(u"Can't find font fonts\\body.png", u"FATAL ERROR", Platform::kMbRetryCancel);
        }
        void OnResourcesLoaded() override { ++resourcesLoaded; }
        std::thread::id askedOn;
        int answer = 0;
        int resourcesLoaded = 0;
    };

    ThreadRecordingBox box(mFakes.boxes);
    // Both the replaced service and the queued answer must be ready before the app is built and
    // its loop starts.
    mFakes.otherBox = &box;
    mFakes.boxes.Answer(Platform::kIdCancel);
    AskingApp app(mFakes);
    app.mRegistryKey = kKey;
    FakeWidgetManager* widgets = app.InstallWidgetManager();
    app.Init();
    // Ends the run only after the loading thread is done, so its box cannot meet an app that is
    // already shutting down.
    widgets->onUpdate = [&] {
        if (app.resourcesLoaded > 0)
            app.Shutdown();
    };
    app.Run();

    EXPECT_EQ(app.resourcesLoaded, 1);
    EXPECT_NE(app.askedOn, std::this_thread::get_id());
    ASSERT_EQ(box.shownOn.size(), 1u);
    EXPECT_EQ(box.shownOn[0], std::this_thread::get_id()) << "the box was shown by the thread that asked";
    ASSERT_EQ(mFakes.boxes.shown.size(), 1u);
    EXPECT_EQ(mFakes.boxes.shown[0].text, u"Can't find font fonts\\body.png");
    EXPECT_EQ(mFakes.boxes.shown[0].caption, u"FATAL ERROR");
    EXPECT_EQ(mFakes.boxes.shown[0].style, Platform::kMbRetryCancel);
    EXPECT_EQ(app.answer, Platform::kIdCancel);
}

TEST_F(AppTexts, ScreenSaverModeLogsInsteadOfShowing)
{
    std::filesystem::path old = std::filesystem::current_path();
    // The log is written under a relative name, so the test moves into its temporary folder. The
    // working directory belongs to the whole process and is put back further down.
    std::filesystem::current_path(mHome.Folder());
    {
        // The temporary stream closes at the end of the statement, so the old text is on disk
        // before the app writes its first line.
        std::ofstream("ScrError.txt") << "old contents\n";
        std::string debugOutput;
        Platform::DebugOutputSink previous =
            Platform::SetDebugOutputSink([&debugOutput](const std::string& text) { debugOutput += text; });
        TestApp app(mFakes);
        app.mScreenSaverMode = true;
        // No box is there to be answered, and the call returns 1 whatever buttons were asked for.
        EXPECT_EQ(app.MessageBoxWide(u"first", u"c", Platform::kMbYesNo), 1);
        app.ErrorBoxNarrow("second");
        Platform::SetDebugOutputSink(previous);
        EXPECT_TRUE(mFakes.boxes.shown.empty());
        // Whoever watches the debugger output sees the texts too.
        EXPECT_NE(debugOutput.find("Screen saver: first\n"), std::string::npos) << debugOutput;
        EXPECT_NE(debugOutput.find("Screen saver: second\n"), std::string::npos) << debugOutput;
    }
    std::ifstream in("ScrError.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::current_path(old);
    // The first line of the run replaced the old contents.
    std::string log = text.str();
    EXPECT_EQ(log.find("old"), std::string::npos) << log;
    EXPECT_EQ(log.rfind("first ", 0), 0u) << log;
    EXPECT_NE(log.find("\nsecond "), std::string::npos) << log;
    // Two lines in all: the first message replaced the file and the second was appended. Had each
    // message started the file anew, only "second" would be left.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2);
}

TEST_F(AppTexts, ClipboardRoundTrip)
{
    TestApp app(mFakes);
    app.CopyToClipboard("");
    // Copying an empty text still reaches the clipboard and replaces what was there.
    EXPECT_EQ(mFakes.clipboard.setCount, 1);
    EXPECT_EQ(app.GetClipboardText(), "");
    app.CopyToClipboard("Caf\xe9 42");
    EXPECT_EQ(app.GetClipboardText(), "Caf\xe9 42");
}

TEST_F(AppTexts, OpenUrlOpensAPendingAddressOnce)
{
    TestApp app(mFakes);
    EXPECT_TRUE(app.OpenUrl("https://example.org/", false));
    // Reports success without opening anything, because the same address is still pending: the
    // count stays at 1. Once OnUrlOpened has confirmed it, the next call opens it again and makes
    // it 2.
    EXPECT_TRUE(app.OpenUrl("https://example.org/", false));
    EXPECT_EQ(mFakes.urls.opened.size(), 1u);
    app.OnUrlOpened("https://example.org/");
    EXPECT_TRUE(app.OpenUrl("https://example.org/", false));
    EXPECT_EQ(mFakes.urls.opened.size(), 2u);
    EXPECT_FALSE(app.IsShutdownSet());
}

TEST_F(AppTexts, FailedOpenClearsThePendingState)
{
    TestApp app(mFakes);
    mFakes.urls.succeed = false;
    EXPECT_FALSE(app.OpenUrl("play.url", true));
    // The second attempt reaches the opener again, so the failure left nothing pending. The
    // shutdown asked for with true does not happen either, as no address was opened.
    EXPECT_FALSE(app.OpenUrl("play.url", true));
    EXPECT_EQ(mFakes.urls.opened.size(), 2u);
    EXPECT_FALSE(app.IsShutdownSet());
}

TEST_F(AppTexts, OpenedUrlShutsDownWhenAsked)
{
    TestApp app(mFakes);
    EXPECT_TRUE(app.OpenUrl("play.url", true));
    // The confirmation carries out the shutdown that was asked for when the address was opened;
    // with false, as in the test of the pending address, it leaves the app running.
    app.OnUrlOpened("play.url");
    EXPECT_TRUE(app.IsShutdownSet());
}

} // namespace
