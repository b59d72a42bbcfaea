#include "platform/sdl/SdlServices.h"

#include "platform/PlainFile.h"
#include "platform/Signals.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Kesto::Platform {
namespace {

bool IsHeadlessDriver(const char* name)
{
    return name && (std::strcmp(name, "dummy") == 0 || std::strcmp(name, "offscreen") == 0);
}

// Whether the driver was asked for by name (SDL_VIDEODRIVER or the hint: one name or a list of
// them, compared as SDL compares them, without regard to case).
bool AskedFor(const char* driver)
{
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (!driver || !asked)
        return false;
    const size_t length = std::strlen(driver);
    for (const char* name = asked; *name;) {
        const char* comma = std::strchr(name, ',');
        const size_t nameLength = comma ? size_t(comma - name) : std::strlen(name);
        if (nameLength == length && SDL_strncasecmp(name, driver, length) == 0)
            return true;
        if (!comma)
            break;
        name = comma + 1;
    }
    return false;
}

class SdlVideoSystem final : public VideoSystem
{
public:
    bool Start() override
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Without a reachable X or Wayland server SDL falls back to a driver that shows
        // nothing: the game would run unseen (holding the one-copy lock, so the next start only
        // says it runs). Only a headless run that asked for such a driver gets one.
        const char* driver = SDL_GetCurrentVideoDriver();
        if (IsHeadlessDriver(driver) && !AskedFor(driver)) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        return true;
    }
    void Stop() override
    {
        // Stopping destroys the windows left, which waits for a lost X server for ever: the
        // ending process is left to do without.
        if (!WindowSystemLost())
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool GetDesktopSize(int* width, int* height) override
    {
        SDL_DisplayMode mode{};
        if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return false;
        *width = mode.w;
        *height = mode.h;
        return true;
    }
    void AllowScreenSaver(bool allowed) override
    {
        // (Both talk with the window system, which may be lost.)
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return;
        if (allowed)
            SDL_EnableScreenSaver();
        else
            SDL_DisableScreenSaver();
    }
    // SDL does not tell the saver's timeout; the program then never stands still for it.
};

class SdlMessageBox final : public MessageBoxService
{
public:
    int Show(const std::u16string& text, const std::u16string& caption, uint32_t style) override
    {
        // SDL lets go of the pointer on the window system's connection before a box shows.
        if (!HasRealDisplay() || WindowSystemLost())
            return mConsole.Show(text, caption, style);

        std::vector<int> answers = MessageBoxButtons(style);
        int defaultAnswer = MessageBoxDefaultAnswer(style);
        std::vector<SDL_MessageBoxButtonData> buttons;
        for (int answer : answers) {
            SDL_MessageBoxButtonData button{};
            button.buttonid = answer;
            button.text = ButtonText(answer);
            if (answer == defaultAnswer)
                button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
            if (answer == kIdCancel || (answer == kIdNo && answers.back() == kIdNo))
                button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            buttons.push_back(button);
        }
        std::string text8 = Utf16ToUtf8(text);
        std::string caption8 = Utf16ToUtf8(caption);
        SDL_MessageBoxData data{};
        uint32_t icon = style & 0xF0;
        data.flags = icon == kMbIconError     ? SDL_MESSAGEBOX_ERROR
                     : icon == kMbIconWarning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
        data.title = caption8.c_str();
        data.message = text8.c_str();
        data.numbuttons = static_cast<int>(buttons.size());
        data.buttons = buttons.data();
        int pressed = -1;
        if (SDL_ShowMessageBox(&data, &pressed) != 0)
            return mConsole.Show(text, caption, style);
        // Closing the box without a button counts as its escape answer, as on Windows.
        if (pressed < 0)
            return answers.size() == 1 ? answers.front() : answers.back();
        return pressed;
    }

private:
    static const char* ButtonText(int answer)
    {
        switch (answer) {
        case kIdYes:
            return "Yes";
        case kIdNo:
            return "No";
        case kIdCancel:
            return "Cancel";
        case kIdRetry:
            return "Retry";
        default:
            return "OK";
        }
    }

    ConsoleMessageBox mConsole;
};

// The clipboard is the window system's: with its connection lost there is none.
class SdlClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& latin1) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return false;
        return SDL_SetClipboardText(Latin1ToUtf8(latin1).c_str()) == 0;
    }

    std::string GetText() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost() || !SDL_HasClipboardText())
            return "";
        char* text = SDL_GetClipboardText();
        if (!text)
            return "";
        std::string result = Utf8ToLatin1(text);
        SDL_free(text);
        return result;
    }

    bool SetWideText(const std::u16string& text) override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost())
            return false;
        return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
    }

    std::u16string GetWideText() override
    {
        if (!SDL_WasInit(SDL_INIT_VIDEO) || WindowSystemLost() || !SDL_HasClipboardText())
            return u"";
        char* text = SDL_GetClipboardText();
        if (!text)
            return u"";
        std::u16string result = Utf8ToUtf16(text);
        SDL_free(text);
        return result;
    }
};

class SdlUrlOpener final : public UrlOpener
{
public:
    bool Open(const std::string& url) override { return SDL_OpenURL(Latin1ToUtf8(url).c_str()) == 0; }
};

} // namespace

bool HasRealDisplay()
{
    if (SDL_WasInit(SDL_INIT_VIDEO))
        return !IsHeadlessDriver(SDL_GetCurrentVideoDriver());
    if (IsHeadlessDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

VideoSystem& SystemVideo()
{
    static SdlVideoSystem video;
    return video;
}

MessageBoxService& SystemMessageBox()
{
    static SdlMessageBox box;
    return box;
}

Clipboard& SystemClipboard()
{
    static SdlClipboard clipboard;
    return clipboard;
}

UrlOpener& SystemUrlOpener()
{
    static SdlUrlOpener opener;
    return opener;
}

} // namespace Kesto::Platform
