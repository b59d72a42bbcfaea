#pragma once
// The crash report windows as the report flow sees them: the "Fatal Error!" window, the
// "Error Details" window that takes the user's description, the "Submitting Report" progress
// window and its retry box. The flow (in the engine) decides what follows what; an
// implementation only shows and asks. CrashDisplay shows them over SDL; tests script them.
#include <functional>
#include <string>

namespace Kesto::Platform {

class CrashWindows
{
public:
    enum class CrashChoice
    {
        SendReport,
        // "Close Now", or the window closed.
        CloseNow,
    };
    struct Details
    {
        // "Continue" (true) or "Abort" / the window closed (false).
        bool proceed = false;
        std::string userText;
    };

    virtual ~CrashWindows() = default;

    // The message, the report, "Send Report" when offered (greyed out unless sendEnabled) and
    // "Close Now". Returns when the user chose.
    virtual CrashChoice ShowCrashWindow(const std::string& message, const std::string& report, bool offerSend,
                                        bool sendEnabled) = 0;
    // The message and an empty text field for the user; "Continue" (greyed out unless
    // continueEnabled) and "Abort".
    virtual Details ShowDetailsWindow(const std::string& message, bool continueEnabled) = 0;

    // The progress window stays open while the flow polls; these never block.
    virtual void OpenProgressWindow(const std::string& status) = 0;
    virtual void SetProgressStatus(const std::string& status) = 0;
    // True once for each "Abort" or close of the progress window since the last call.
    virtual bool TakeProgressAbort() = 0;
    virtual void CloseProgressWindow() = 0;
    // The modal retry box over the progress window; true for "Retry". While it is open the
    // progress window goes on: whileOpen is called again and again, at least ten times a second.
    virtual bool AskRetry(const std::string& text, const std::string& caption,
                          const std::function<void()>& whileOpen) = 0;
};

} // namespace Kesto::Platform
