// The string table, message boxes, the clipboard and opening URLs.
#include "engine/app/AppText.h"
#include "engine/app/KestoAppBase.h"
#include "platform/DebugOutput.h"

#include <cstdio>
#include <ctime>

namespace Kesto {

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
    if (mScreenSaverMode) {
        LogScreenSaverError(AppText::Narrow(text));
        return 1;
    }
    EnterSystemPopup();
    int result = mServices.messageBox->Show(text, caption, style);
    LeaveSystemPopup();
    return result;
}

int KestoAppBase::MessageBoxNarrow(const std::string& text, const std::string& caption, uint32_t style)
{
    if (mScreenSaverMode) {
        LogScreenSaverError(text);
        return 1;
    }
    EnterSystemPopup();
    int result = mServices.messageBox->Show(AppText::Widen(text), AppText::Widen(caption), style);
    LeaveSystemPopup();
    return result;
}

void KestoAppBase::ErrorBoxWide(const std::u16string& text)
{
    if (mScreenSaverMode) {
        LogScreenSaverError(AppText::Narrow(text));
        return;
    }
    EnterSystemPopup();
    if (!mShutdown.load())
        mServices.messageBox->Show(text, GetString("FATAL_ERROR", u"FATAL ERROR"), Platform::kMbIconError);
    LeaveSystemPopup();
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
    mUrlOpenPending = false;
}

void KestoAppBase::OnUrlOpened(const std::string& url)
{
    mUrlOpenPending = false;
    if (mUrlShutdownAfter)
        Shutdown();
}

} // namespace Kesto
