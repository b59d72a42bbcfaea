/*
 * Shows the crash report forms in SDL windows: a form renders into a pixel array, which FormWindow
 * copies to the window, and SDL events go back to the form through FormWindow::Handle. RunForm
 * keeps a window open until a button index or a close comes back, and the Show and Ask methods
 * turn that into their answers. The progress window has no loop of its own and moves on only when
 * TakeProgressAbort is polled. All of it depends on mAvailable, set when the constructor got video
 * running. Form text is Latin-1 and is converted to and from UTF-8 where it meets SDL.
 */
#include "platform/crash/CrashWindow.h"

#include "platform/PlainFile.h"
#include "platform/crash/CrashKeyboard.h"

#include <SDL.h>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <strings.h>

namespace Kesto::Platform {
namespace {

// How long a window waits for an event before looking again.
constexpr int kEventWaitMs = 100;

// SDL_QUIT carries no window id, so it closes whichever window is handling events; a close event
// counts only for the window it names.
bool IsClose(const SDL_Event& event, uint32_t windowId)
{
    return event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
                                      event.window.windowID == windowId);
}

// Returns false and leaves out unset for keys the form has no use for; typed characters arrive
// separately as SDL_TEXTINPUT. Both Enter keys count as Return.
bool KeyOf(SDL_Keycode key, CrashFormKey* out)
{
    switch (key) {
    case SDLK_UP:
        *out = CrashFormKey::Up;
        return true;
    case SDLK_DOWN:
        *out = CrashFormKey::Down;
        return true;
    case SDLK_PAGEUP:
        *out = CrashFormKey::PageUp;
        return true;
    case SDLK_PAGEDOWN:
        *out = CrashFormKey::PageDown;
        return true;
    case SDLK_HOME:
        *out = CrashFormKey::Home;
        return true;
    case SDLK_END:
        *out = CrashFormKey::End;
        return true;
    case SDLK_BACKSPACE:
        *out = CrashFormKey::Backspace;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        *out = CrashFormKey::Return;
        return true;
    case SDLK_ESCAPE:
        *out = CrashFormKey::Escape;
        return true;
    default:
        return false;
    }
}

} // namespace

// One form in a window of its own, drawn into the window's surface.
class CrashDisplay::FormWindow
{
public:
    FormWindow(CrashForm& form, int x, int y) : mForm(form)
    {
        mWindow = SDL_CreateWindow(Latin1ToUtf8(form.Title()).c_str(), x, y, form.Width(), form.Height(), 0);
        if (mWindow)
            mId = SDL_GetWindowID(mWindow);
        mPixels.assign(size_t(form.Width()) * size_t(form.Height()), 0);
    }
    ~FormWindow()
    {
        if (mWindow)
            SDL_DestroyWindow(mWindow);
    }
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    bool IsOpen() const { return mWindow != nullptr; }
    uint32_t Id() const { return mId; }

    // The dialog keys already held down as the window opens count only once let go, as the
    // keyboard itself tells: on a key going up, and while no event comes (a key may be let go
    // while another window has the focus).
    void NoteKeysHeldBefore()
    {
        HeldDialogKeys held;
        // When the keyboard state cannot be read, no key is marked as held and the form takes the
        // first press as it comes.
        if (DialogKeysHeldNow(mWindow, &held))
            mForm.SetKeysHeldBefore(held.returnKey, held.escapeKey);
    }
    void NoteKeysLetGo()
    {
        HeldDialogKeys held;
        // Without a reading of the keyboard nothing is released, since held would then say nothing
        // about the keys. The first test skips the query once no key is left to wait for.
        if (!mForm.HasKeysHeldBefore() || !DialogKeysHeldNow(mWindow, &held))
            return;
        if (!held.returnKey)
            mForm.KeyUp(CrashFormKey::Return);
        if (!held.escapeKey)
            mForm.KeyUp(CrashFormKey::Escape);
    }

    void Redraw()
    {
        if (!mWindow)
            return;
        mForm.Render(mPixels.data(), mForm.Width());
        // The surface belongs to the window and must not be freed here. It is fetched again for
        // each redraw because SDL may replace it.
        SDL_Surface* target = SDL_GetWindowSurface(mWindow);
        // This surface only borrows mPixels, with a row length of width times 4 bytes, so freeing
        // it below leaves the pixel array intact.
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(mPixels.data(), mForm.Width(), mForm.Height(), 32,
                                                                 mForm.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (target && source) {
            SDL_BlitSurface(source, nullptr, target, nullptr);
            SDL_UpdateWindowSurface(mWindow);
        }
        if (source)
            SDL_FreeSurface(source);
    }

    // One event for this window: the button it pressed, or -1. Closing presses the cancel
    // button (or -2 when the form has none).
    int Handle(const SDL_Event& event)
    {
        if (IsClose(event, mId))
            return mForm.CancelButton() >= 0 ? mForm.CancelButton() : -2;
        int pressed = -1;
        switch (event.type) {
        // A button acts when it is released, not pressed: the window then closes with the
        // mouse button up, and the next window's first click is a whole click again.
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.windowID == mId && event.button.button == SDL_BUTTON_LEFT)
                mForm.Press(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == mId && event.button.button == SDL_BUTTON_LEFT)
                pressed = mForm.Release(event.button.x, event.button.y);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0;
            int y = 0;
            // The pointer position is asked for here so that the form can tell which control lies
            // under the wheel.
            SDL_GetMouseState(&x, &y);
            // A flipped wheel reports the opposite sign: y of -1 with the flipped direction
            // becomes 1 notch, the same as y of 1 from a normal wheel.
            const int notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
            mForm.Wheel(x, y, notches);
            break;
        }
        case SDL_KEYDOWN: {
            CrashFormKey key;
            // Key repeats are passed on as such, so the form can tell a held key from a new press.
            if (KeyOf(event.key.keysym.sym, &key))
                pressed = mForm.Key(key, event.key.repeat != 0);
            break;
        }
        // SDL also lets go of every held key of a window that loses the focus while the keys
        // are still down: the keyboard itself tells whether a key is up.
        case SDL_KEYUP:
            NoteKeysLetGo();
            break;
        case SDL_TEXTINPUT:
            mForm.TypeText(Utf8ToLatin1(event.text.text));
            break;
        default:
            break;
        }
        Redraw();
        return pressed;
    }

private:
    // Held by reference: the form has to outlive its window, and changes made to it between events
    // show at the next Redraw.
    CrashForm& mForm;
    SDL_Window* mWindow = nullptr;
    uint32_t mId = 0;
    std::vector<uint32_t> mPixels;
};

// Tells the SDL drivers that show nothing to a person. A null name, as from an unset variable or
// when no driver is running, is not headless.
bool IsHeadlessVideoDriver(const char* name)
{
    return name && (strcasecmp(name, "dummy") == 0 || strcasecmp(name, "offscreen") == 0);
}

CrashDisplay::CrashDisplay()
{
    if (IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return;
    // Without an X11 or Wayland display there is nowhere to show a window, so video is not even
    // started and mAvailable stays false.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return;
    // A click on a window that has only just been given the focus (a window just shown) acts
    // like any other click, as push buttons do, instead of only focusing the window.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return;
    // SDL may have settled on a headless driver by itself, so the one in use is checked as well.
    // The subsystem is shut down here because the destructor does so only when mAvailable is set.
    if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver())) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return;
    }
    mAvailable = true;
}

CrashDisplay::CrashDisplay(std::vector<std::string> scriptedAnswers)
    : mScripted(true), mAnswers(std::move(scriptedAnswers))
{
    // The scripted user never waits for a person: any video driver will do.
    mAvailable = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!mAvailable)
        std::fprintf(stderr, "crash window: no video: %s\n", SDL_GetError());
}

// Prints what the window shows to standard error and queues the events of a user's answer. RunForm
// calls it before its loop, so the queued events take the same path through Handle as real input.
// Each window uses up one answer, which is the label of the button to click.
void CrashDisplay::AnswerByScript(const CrashForm& form, uint32_t windowId)
{
    std::string line = "crash window: " + form.Title() + ":";
    for (int i = 0; i < form.ControlCount(); ++i) {
        const CrashFormControl& control = form.Control(i);
        if (control.kind == CrashFormControl::Kind::Text) {
            std::string text = control.text;
            // Line ends become spaces so that each window is logged as a single line.
            for (char& c : text)
                c = c == '\r' || c == '\n' ? ' ' : c;
            line += " " + text;
        } else if (control.kind == CrashFormControl::Kind::Button) {
            line += std::string(" [") + control.text + (control.enabled ? "]" : " (greyed out)]");
        }
    }
    std::fprintf(stderr, "%s\n", Latin1ToUtf8(line).c_str());

    SDL_Event event{};
    // With the answers used up the window is closed, so a script that is too short ends the run
    // instead of leaving RunForm waiting.
    if (mNextAnswer >= mAnswers.size()) {
        event.type = SDL_WINDOWEVENT;
        event.window.event = SDL_WINDOWEVENT_CLOSE;
        event.window.windowID = windowId;
        SDL_PushEvent(&event);
        return;
    }
    const std::string& answer = mAnswers[mNextAnswer++];
    // The text is queued before the click, because the click may close the window and the text
    // would then come too late.
    for (int i = 0; i < form.ControlCount(); ++i) {
        const CrashFormControl& control = form.Control(i);
        if (control.kind != CrashFormControl::Kind::Edit)
            continue;
        event = SDL_Event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        // An SDL text event has a fixed-size buffer; longer text would be cut off here.
        std::snprintf(event.text.text, sizeof event.text.text, "%s", kScriptedUserText);
        SDL_PushEvent(&event);
    }
    for (int i = 0; i < form.ControlCount(); ++i) {
        const CrashFormControl& control = form.Control(i);
        if (control.kind != CrashFormControl::Kind::Button || control.text != answer)
            continue;
        // A whole click: pressed and released in the button's middle.
        for (const bool down : {true, false}) {
            event = SDL_Event{};
            event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            event.button.windowID = windowId;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            event.button.clicks = 1;
            // A button at x 200 with a width of 80 is clicked at x 240. Press and release share
            // the point, so both fall on the same button.
            event.button.x = control.x + control.width / 2;
            event.button.y = control.y + control.height / 2;
            SDL_PushEvent(&event);
        }
        return;
    }
    std::fprintf(stderr, "crash window: no button \"%s\" to click\n", answer.c_str());
    // An answer that matches no button closes the window, for the same reason as running out of
    // answers.
    event = SDL_Event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = windowId;
    SDL_PushEvent(&event);
}

CrashDisplay::~CrashDisplay()
{
    // The progress window has to go before video is shut down. Left to the member's own
    // destruction, it would be destroyed after SDL_QuitSubSystem.
    CloseProgressWindow();
    if (mAvailable)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool CrashDisplay::CopyToClipboard(const std::string& latin1)
{
    return mAvailable && SDL_SetClipboardText(Latin1ToUtf8(latin1).c_str()) == 0;
}

std::vector<CrashForm::Font>& CrashDisplay::Fonts()
{
    if (!mFontsLoaded) {
        // Set before loading, so an empty result is kept and the fonts are not searched for again
        // with every window.
        mFontsLoaded = true;
        mFonts = LoadCrashFormFonts();
    }
    return mFonts;
}

// Runs one form as a modal window and returns the index of the button pressed, -1 when the window
// could not be opened, or -2 when it was closed and has no cancel button. Callers compare the
// result with their own button's index, so both negative values count as not chosen.
int CrashDisplay::RunForm(CrashForm& form, int x, int y, const std::function<void()>& whileOpen)
{
    form.SetFonts(Fonts());
    FormWindow window(form, x, y);
    if (!window.IsOpen()) {
        std::fprintf(stderr, "WARNING: the crash report window could not be shown: %s\n", SDL_GetError());
        return -1;
    }
    SDL_StartTextInput();
    // Has to come before the first event is handled, or a Return still held from the previous
    // window could press a button in this one.
    window.NoteKeysHeldBefore();
    window.Redraw();
    if (mScripted)
        AnswerByScript(form, window.Id());
    int pressed = -1;
    while (pressed == -1) {
        SDL_Event event;
        // An idle wait ends after 100 ms, so whileOpen runs about ten times a second without any
        // input, and once more for each event that leaves the window open.
        if (SDL_WaitEventTimeout(&event, kEventWaitMs)) {
            pressed = window.Handle(event);
        } else {
            window.NoteKeysLetGo();
            window.Redraw();
        }
        if (pressed == -1 && whileOpen)
            whileOpen();
    }
    SDL_StopTextInput();
    return pressed;
}

CrashWindows::CrashChoice CrashDisplay::ShowCrashWindow(const std::string& message, const std::string& report,
                                                        bool offerSend, bool sendEnabled)
{
    if (!mAvailable)
        return CrashChoice::CloseNow;
    int send = -1;
    int close = -1;
    CrashForm form = MakeCrashForm(message, report, offerSend, sendEnabled, &send, &close);
    const int pressed = RunForm(form, 64, 64);
    // send starts at -1, which is also what RunForm returns when no window opens. The test for a
    // non-negative result keeps an unset send from being taken as consent to send the report.
    return pressed >= 0 && pressed == send ? CrashChoice::SendReport : CrashChoice::CloseNow;
}

CrashWindows::Details CrashDisplay::ShowDetailsWindow(const std::string& message, bool continueEnabled)
{
    Details details;
    // The default Details has proceed false, so having no display counts as an abort.
    if (!mAvailable)
        return details;
    int edit = -1;
    int proceed = -1;
    int abort = -1;
    CrashForm form = MakeDetailsForm(message, continueEnabled, &edit, &proceed, &abort);
    if (RunForm(form, 80, 80) == proceed) {
        details.proceed = true;
        // The text is read from the form, which still exists after RunForm has destroyed its
        // window. It is taken only on "Continue", so an abort drops what was typed.
        details.userText = form.Control(edit).text;
    }
    return details;
}

void CrashDisplay::OpenProgressWindow(const std::string& status)
{
    // A second call while the window is open changes nothing. Replacing mProgressForm then would
    // pull the form out from under the window that refers to it.
    if (!mAvailable || mProgress)
        return;
    mProgressForm = MakeProgressForm(status, &mProgressStatus, &mProgressAbort);
    mProgressForm.SetFonts(Fonts());
    mProgress = std::make_unique<FormWindow>(mProgressForm, 64, 64);
    if (!mProgress->IsOpen()) {
        // A null mProgress is how the other progress methods know there is no window, so one that
        // failed to open is not kept.
        mProgress.reset();
        return;
    }
    mProgress->Redraw();
}

void CrashDisplay::SetProgressStatus(const std::string& status)
{
    if (!mProgress)
        return;
    mProgressForm.Control(mProgressStatus).text = status;
    mProgress->Redraw();
}

bool CrashDisplay::TakeProgressAbort()
{
    if (!mProgress)
        return false;
    bool abort = false;
    SDL_Event event;
    // Takes everything waiting in the queue without blocking. Handle also redraws, so regular
    // polling keeps the window responsive as well as reporting an abort.
    while (SDL_PollEvent(&event)) {
        // Closing the window gives the form's cancel button, so it is compared with mProgressAbort
        // just like a click.
        if (mProgress->Handle(event) == mProgressAbort)
            abort = true;
    }
    return abort;
}

void CrashDisplay::CloseProgressWindow()
{
    mProgress.reset();
}

bool CrashDisplay::AskRetry(const std::string& text, const std::string& caption,
                            const std::function<void()>& whileOpen)
{
    // Without a display nobody can choose "Retry", and the false result keeps the caller from
    // trying again on its own.
    if (!mAvailable)
        return false;
    int retry = -1;
    int cancel = -1;
    CrashForm form = MakeRetryForm(caption, text, &retry, &cancel);
    // Over the progress window, as its owner.
    return RunForm(form, 88, 88, whileOpen) == retry;
}

} // namespace Kesto::Platform
