// The string table, message boxes, the clipboard and opening URLs.
#include "engine/app/AppText.h"
#include "engine/app/KestoAppBase.h"
#include "platform/DebugOutput.h"

#include <cstdio>
#include <ctime>

namespace Kesto {

// An id without an entry gives back defaultText, while an entry stored as empty text counts as
// found and comes back empty. The lookup uses find, so asking for an unknown id adds nothing to
// the table.
std::u16string KestoAppBase::GetString(const std::string& id, const std::u16string& defaultText) const
{
    auto entry = mStringTable.find(id);
    return entry == mStringTable.end() ? defaultText : entry->second;
}

void KestoAppBase::SetString(const std::string& id, const std::u16string& text)
{
    mStringTable[id] = text;
}

int KestoAppBase::MessageBoxWide(const std::u16string& text, const std::u16string& caption, uint32_t style)
{
    // A screen saver never shows the box: the text goes to the log, the caption is dropped and the
    // caller gets 1 whatever buttons the style asks for.
    if (mScreenSaverMode) {
        LogScreenSaverError(AppText::Narrow(text));
        return 1;
    }
    return ShowBox(text, caption, style);
}

int KestoAppBase::MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t style)
{
    if (mScreenSaverMode) {
        LogScreenSaverError(text);
        return 1;
    }
    return ShowBox(AppText::Widen(text), AppText::Widen(caption), style);
}

void KestoAppBase::ErrorBoxWide(const std::u16string& text)
{
    if (mScreenSaverMode) {
        LogScreenSaverError(AppText::Narrow(text));
        return;
    }
    // Once mShutdown is set the error is dropped without a box.
    if (!mShutdown.load())
        ShowBox(text, GetString("FATAL_ERROR", u"FATAL ERROR"), Platform::kMbIconError);
}

// Boxes are shown on the main thread. Another thread queues its request, sleeps until
// ShowAskedBoxes or ServeAskedBoxes has filled in the answer, and returns that. As long as the
// main thread is not known, each caller shows its own box.
int KestoAppBase::ShowBox(const std::u16string& text, const std::u16string& caption, uint32_t style)
{
    if (!mMainThreadKnown || std::this_thread::get_id() == mMainThreadId)
        return ShowBoxHere(text, caption, style);
    // The request lives on this thread's stack and the queue holds only its address. That works
    // because this function does not return before answered is set, and by then the entry is
    // leaving the queue.
    AskedBox box{text, caption, style};
    std::unique_lock<std::mutex> lock(mAskedBoxMutex);
    // Without a main loop to show it (before it runs, or once it has ended) the box is shown
    // where it is asked for; once the program ends, nobody is asked any more.
    if (!mServingAskedBoxes) {
        // The mutex must not be held while a box is open, or other threads asking for one would
        // block on it.
        lock.unlock();
        if (mShutdown.load() || mShutdownRequested.load())
            return Platform::MessageBoxEscapeAnswer(style);
        return ShowBoxHere(text, caption, style);
    }
    mAskedBoxes.push_back(&box);
    // The wait gives up the mutex while it sleeps. All askers share one condition variable, so
    // each checks its own answered flag after a wake-up.
    mAskedBoxAnswered.wait(lock, [&box] { return box.answered; });
    return box.answer;
}

int KestoAppBase::ShowBoxHere(const std::u16string& text, const std::u16string& caption, uint32_t style)
{
    EnterSystemPopup();
    const int answer = mServices.messageBox->Show(GetMainWindowHandle(), text, caption, style);
    LeaveSystemPopup();
    return answer;
}

// Answers requests in the order they were queued. The queue is checked again after each box, so
// one added while another was open is served in the same call.
void KestoAppBase::ShowAskedBoxes()
{
    std::unique_lock<std::mutex> lock(mAskedBoxMutex);
    while (!mAskedBoxes.empty()) {
        AskedBox* box = mAskedBoxes.front();
        mAskedBoxes.pop_front();
        // Unlocked while the user decides, so that other threads can queue meanwhile. The request
        // stays valid because its asker is still waiting.
        lock.unlock();
        const int answer = mShutdown.load() || mShutdownRequested.load()
                               ? Platform::MessageBoxEscapeAnswer(box->style)
                               : ShowBoxHere(box->text, box->caption, box->style);
        lock.lock();
        // Both fields are written under the mutex the asker waits on. After the next unlock the
        // asker may return and its request is gone, so box must not be used beyond this iteration.
        box->answer = answer;
        box->answered = true;
        mAskedBoxAnswered.notify_all();
    }
}

void KestoAppBase::ServeAskedBoxes(bool serve)
{
    std::lock_guard<std::mutex> lock(mAskedBoxMutex);
    // The flag changes under the mutex ShowBox checks it under, so no request can enter the queue
    // after it is emptied below and then wait without an answer.
    mServingAskedBoxes = serve;
    if (serve)
        return;
    for (AskedBox* box : mAskedBoxes) {
        box->answer = Platform::MessageBoxEscapeAnswer(box->style);
        box->answered = true;
    }
    mAskedBoxes.clear();
    mAskedBoxAnswered.notify_all();
}

void KestoAppBase::ErrorBoxNarrow(const std::string& text)
{
    ErrorBoxWide(AppText::Widen(text));
}

void KestoAppBase::LogScreenSaverError(const std::string& text)
{
    // The file lies beside the program, where whoever started the saver rarely looks (and it may
    // not be writable there): the debugger output carries the text too.
    Platform::OutputDebugText("Screen saver: " + text + "\n");
    // With the flag set, the old file is emptied; the flag is then cleared, so later messages are
    // appended.
    const char* mode = mScreenSaverLogFirstWrite ? "w" : "a+";
    mScreenSaverLogFirstWrite = false;
    FILE* file = std::fopen("ScrError.txt", mode);
    if (!file)
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    std::fprintf(file, "%s %s %u\n", text.c_str(), clock, mServices.clock->NowMs());
    std::fclose(file);
}

void KestoAppBase::CopyToClipboard(const std::string& text)
{
    // While a demo plays, the player's own clipboard is left as it is.
    if (!mDemo->playing)
        mServices.clipboard->SetText(text);
}

std::string KestoAppBase::GetClipboardText()
{
    // A demo being played answers with the text its recording read.
    std::string text = mDemo->playing ? std::string() : mServices.clipboard->GetText();
    DemoSyncString(text);
    return text;
}

void KestoAppBase::CopyToClipboardWide(const std::u16string& text)
{
    mServices.clipboard->SetWideText(text);
}

std::u16string KestoAppBase::GetClipboardTextWide()
{
    return mServices.clipboard->GetWideText();
}

bool KestoAppBase::OpenUrl(const std::string& url, bool shutdownAfter)
{
    // The same address is not opened twice while the first open is pending.
    if (mUrlOpenPending && url == mPendingUrl)
        return true;
    // The pending state is stored before Open runs, so OnUrlOpened and OnUrlOpenFailed find it in
    // place even if one is called before Open returns.
    mUrlShutdownAfter = shutdownAfter;
    mUrlOpenPending = true;
    mPendingUrl = url;
    mUrlOpenTime = mServices.clock->NowMs();
    if (mServices.urlOpener->Open(url))
        return true;
    OnUrlOpenFailed(url);
    return false;
}

void KestoAppBase::OnUrlOpenFailed(const std::string& url)
{
    // Clearing the flag is enough to let the same address be tried again: mPendingUrl is compared
    // only while an open is pending.
    mUrlOpenPending = false;
}

void KestoAppBase::OnUrlOpened(const std::string& url)
{
    mUrlOpenPending = false;
    if (mUrlShutdownAfter)
        Shutdown();
}

} // namespace Kesto
