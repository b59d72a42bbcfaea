/*
 * Turns SDL events into records shaped like Windows messages: an id, a first parameter and a
 * packed second one. Translate takes one event and appends the records it makes, possibly none;
 * keys pass through VirtualKeyOf and SynthesisedCharacter, typed text through AppendText, and
 * mouse events through MouseKeyFlags. TranslateInjected and PostInjected build an SDL event from
 * an InjectedInput, the first translating it at once and the second putting it into SDL's queue.
 * Translate also reads SDL's live modifier state and, for a button, the events still queued, so
 * events should be translated in the order they leave the queue.
 */
#include "platform/window/SdlEventTranslator.h"

#include "platform/window/WindowSystemLoss.h"

#include <SDL.h>
#include <cmath>
#include <cstring>

namespace Kesto::Platform {
namespace {

// Matched by key position, before anything else in VirtualKeyOf. Several positions may share one
// code: left and right Shift both give VK_SHIFT, so the side is lost.
struct ScancodeKey
{
    SDL_Scancode scancode;
    uint32_t key;
};

// Keys whose code does not follow from their character.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},
    {SDL_SCANCODE_RETURN, VK_RETURN},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_RETURN2, VK_RETURN},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},
    {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},
    {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},
    {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_HOME, VK_HOME},
    {SDL_SCANCODE_LEFT, VK_LEFT},
    {SDL_SCANCODE_UP, VK_UP},
    {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_INSERT, VK_INSERT},
    {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_LGUI, VK_LWIN},
    {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_APPLICATION, VK_APPS},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
    {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},
    {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},
    {SDL_SCANCODE_KP_0, VK_NUMPAD0},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9},
};

// Matched by the character the active layout gives the key, so a semicolon gives VK_OEM_1 wherever
// the layout puts it.
struct CharacterKey
{
    SDL_Keycode sym;
    uint32_t key;
};

// Punctuation keys, by the character of the US layout.
constexpr CharacterKey kCharacterKeys[] = {
    {SDLK_SEMICOLON, VK_OEM_1},    {SDLK_EQUALS, VK_OEM_PLUS},   {SDLK_COMMA, VK_OEM_COMMA},
    {SDLK_MINUS, VK_OEM_MINUS},    {SDLK_PERIOD, VK_OEM_PERIOD}, {SDLK_SLASH, VK_OEM_2},
    {SDLK_BACKQUOTE, VK_OEM_3},    {SDLK_LEFTBRACKET, VK_OEM_4}, {SDLK_BACKSLASH, VK_OEM_5},
    {SDLK_RIGHTBRACKET, VK_OEM_6}, {SDLK_QUOTE, VK_OEM_7},
};

bool IsAltKey(SDL_Scancode scancode)
{
    return scancode == SDL_SCANCODE_LALT || scancode == SDL_SCANCODE_RALT;
}
bool IsCtrlKey(SDL_Scancode scancode)
{
    return scancode == SDL_SCANCODE_LCTRL || scancode == SDL_SCANCODE_RCTRL;
}

// Builds the MK_ mask of a mouse message from SDL's button mask and modifier state. Left button
// with either Shift key gives MK_LBUTTON | MK_SHIFT, 1 | 4 = 5. Buttons beyond the first three
// have no flag here.
uint32_t MouseKeyFlags(uint32_t buttons, uint16_t mods)
{
    uint32_t flags = 0;
    if (buttons & SDL_BUTTON_LMASK)
        flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        flags |= MK_MBUTTON;
    if (mods & KMOD_SHIFT)
        flags |= MK_SHIFT;
    if (mods & KMOD_CTRL)
        flags |= MK_CONTROL;
    return flags;
}

// The buttons down as the window system has them now. SDL's own record keeps a button down whose
// release never reached it (sent to a window it had just made anew); the window system's does
// not. SDL's record stands in where the system cannot be asked.
uint32_t ButtonsDownNow()
{
    uint32_t buttons = 0;
    auto query = [&buttons] { buttons = SDL_GetGlobalMouseState(nullptr, nullptr); };
    if (!RunAnsweredWindowCall(query))
        buttons = SDL_GetMouseState(nullptr, nullptr);
    return buttons;
}

// The buttons down as a button event left them. The window system's answer already has the
// presses and releases it sent before answering, and those are read into the queue behind this
// event (the events read first, so that SDL asks the system afresh rather than answering from
// what it last saw; the answer follows every event sent before it, and the events read with it
// are queued after it): each button's next event there tells what it was at this one (a release
// still to come: down; a press still to come: up). A release that is waited for is no lost one.
// A button the queue says nothing of is as the system has it now.
uint32_t ButtonsDownAtEvent()
{
    // Without SDL's event subsystem there is no queue to pump or look into, so the present state
    // is the answer.
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return ButtonsDownNow();
    auto readEvents = [] { SDL_PumpEvents(); };
    RunAnsweredWindowCall(readEvents);
    uint32_t buttons = ButtonsDownNow();
    RunAnsweredWindowCall(readEvents);
    SDL_Event later[128];
    // Peeking leaves the events in the queue, to be translated in their own turn. The two types
    // are neighbouring numbers, so the range takes in just presses and releases. A negative count,
    // SDL's error result, skips the loop.
    const int count = SDL_PeepEvents(later, 128, SDL_PEEKEVENT, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP);
    uint32_t told = 0;
    for (int i = 0; i < count; ++i) {
        const SDL_MouseButtonEvent& button = later[i].button;
        if (button.which == SDL_TOUCH_MOUSEID || button.button < 1 || button.button > 32)
            continue;
        // SDL numbers buttons from 1, so button 1 is bit 0, as in SDL_BUTTON_LMASK. The range
        // check above keeps the shift below 32.
        const uint32_t mask = 1u << (button.button - 1);
        // Only the first later event of a button tells its state at this one. With a release and
        // then a press of the left button queued, the release marks it as down and the press is
        // passed over.
        if (told & mask)
            continue;
        told |= mask;
        if (button.state == SDL_RELEASED)
            buttons |= mask;
        else
            buttons &= ~mask;
    }
    return buttons;
}

// The character a key-down makes that text input does not deliver: the control characters,
// and with Alt (a system character) the key's own character. 0 for none.
uint32_t SynthesisedCharacter(const SDL_Keysym& keysym, bool ctrl, bool alt)
{
    const SDL_Keycode sym = keysym.sym;
    const bool shift = (keysym.mod & KMOD_SHIFT) != 0;
    switch (keysym.scancode) {
    case SDL_SCANCODE_BACKSPACE:
        // Ctrl+Backspace gives DEL (0x7F) and Backspace otherwise 8; in the same way Ctrl+Enter
        // below gives a line feed, 10, in place of 13.
        return ctrl && !alt ? 0x7F : 8;
    case SDL_SCANCODE_TAB:
        return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
        return ctrl && !alt ? 10 : 13;
    case SDL_SCANCODE_ESCAPE:
        return 27;
    default:
        break;
    }
    // Ctrl with a letter gives its place in the alphabet: Ctrl+A is 1, Ctrl+Z is 26. With Alt down
    // as well, neither this branch nor the next applies, and the character is left to text input.
    if (ctrl && !alt) {
        if (sym >= SDLK_a && sym <= SDLK_z)
            return static_cast<uint32_t>(sym - SDLK_a + 1);
        return 0;
    }
    // SDL's key codes for letters are lower case whatever Shift does, so Shift is applied here by
    // hand: Alt+Shift+A turns 0x61 into 0x41. The range keeps to printable ASCII; codes of keys
    // without a character lie outside it.
    if (alt && !ctrl && sym >= 0x20 && sym < 0x7F) {
        uint32_t ch = static_cast<uint32_t>(sym);
        if (shift && ch >= 'a' && ch <= 'z')
            ch -= 'a' - 'A';
        return ch;
    }
    return 0;
}

// Appends one WM_CHAR per character of UTF-8 text (characters beyond 16 bits are dropped).
void AppendText(const char* text, std::vector<WindowMessageRecord>& out)
{
    // Unsigned bytes, because the comparisons below would go wrong for bytes from 0x80 up where
    // char is signed.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t cp = 0;
        int extra = 0;
        // The lead byte gives the number of bytes to follow and the top bits of the character. For
        // C3 A9 the lead leaves 3 with one byte to come, and 3 << 6 | 0x29 is 0xE9.
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // A byte that cannot start a character is skipped alone, so decoding picks up again at
            // the next lead byte.
            ++p;
            continue;
        }
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i) {
            // The byte that breaks a sequence is not consumed: the outer loop tries it as a new
            // start. The closing zero fails this test too, so a sequence cut short at the end does
            // not run past the text.
            if ((*p & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            cp = cp << 6 | (*p & 0x3F);
            ++p;
        }
        // Control characters and DEL are left out here, since the key-down makes those through
        // SynthesisedCharacter and they would otherwise arrive twice.
        if (valid && cp >= 0x20 && cp != 0x7F && cp <= 0xFFFF)
            out.push_back({WM_CHAR, cp, 1});
    }
}

} // namespace

// Goes from the most certain rule to the least: fixed positions, function keys, the layout's own
// letters, digits and punctuation, then the US position. On a French layout the key at the US Q
// position has the sym 'a' and gives 'A', while the one at the US 1 position has '&', matches no
// character rule and falls through to '1'. Returns 0 for a key that no rule knows.
uint32_t SdlEventTranslator::VirtualKeyOf(int32_t sym, int32_t scancode)
{
    for (const ScancodeKey& entry : kScancodeKeys)
        if (entry.scancode == scancode)
            return entry.key;
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return VK_F1 + static_cast<uint32_t>(scancode - SDL_SCANCODE_F1);
    if (sym >= SDLK_a && sym <= SDLK_z)
        return static_cast<uint32_t>('A' + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9)
        return static_cast<uint32_t>(sym);
    for (const CharacterKey& entry : kCharacterKeys)
        if (entry.sym == sym)
            return entry.key;
    // Keys of other layouts that carry a letter or digit of their own keep the US position's.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return static_cast<uint32_t>('A' + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return static_cast<uint32_t>('1' + (scancode - SDL_SCANCODE_1));
    // Apart from the range above because SDL numbers the zero key after 9, not before 1.
    if (scancode == SDL_SCANCODE_0)
        return '0';
    return 0;
}

// Appends to out without clearing it. eventPointer must point to a whole SDL_Event; it is typed
// void. Events of other windows, and of types or kinds not handled below, add nothing.
void SdlEventTranslator::Translate(const void* eventPointer, std::vector<WindowMessageRecord>& out) const
{
    const SDL_Event& event = *static_cast<const SDL_Event*>(eventPointer);
    // A translator whose mWindowId is 0 accepts the events of every window.
    auto ours = [this](uint32_t windowId) { return mWindowId == 0 || windowId == mWindowId; };

    switch (event.type) {
    case SDL_QUIT:
        // A quit event names no window, so it is not tested with ours; it makes the same record as
        // closing the window.
        out.push_back({WM_CLOSE, 0, 0});
        return;
    case SDL_DISPLAYEVENT:
        if (event.display.event == SDL_DISPLAYEVENT_ORIENTATION ||
            event.display.event == SDL_DISPLAYEVENT_CONNECTED ||
            event.display.event == SDL_DISPLAYEVENT_DISCONNECTED)
            out.push_back({WM_DISPLAYCHANGE, 0, 0});
        return;
    case SDL_WINDOWEVENT: {
        if (!ours(event.window.windowID))
            return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
            out.push_back({WM_PAINT, 0, 0});
            break;
        case SDL_WINDOWEVENT_MOVED:
            out.push_back({WM_MOVE, 0, MakeLParam(event.window.data1, event.window.data2)});
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            // These three size records tell only the kind of change: their last value is 0, not a
            // width and height.
            out.push_back({WM_SIZE, SIZE_MINIMIZED, 0});
            break;
        case SDL_WINDOWEVENT_MAXIMIZED:
            out.push_back({WM_SIZE, SIZE_MAXIMIZED, 0});
            break;
        case SDL_WINDOWEVENT_RESTORED:
            out.push_back({WM_SIZE, SIZE_RESTORED, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            out.push_back({WM_ACTIVATEAPP, 1, 0});
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            out.push_back({WM_ACTIVATEAPP, 0, 0});
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.push_back({WM_CLOSE, 0, 0});
            break;
        default:
            break;
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (!ours(event.key.windowID))
            return;
        const SDL_Keysym& keysym = event.key.keysym;
        const uint32_t key = VirtualKeyOf(keysym.sym, keysym.scancode);
        const bool down = event.type == SDL_KEYDOWN;
        // The modifier keys count themselves while they go down.
        bool alt = (keysym.mod & KMOD_ALT) != 0 || (down && IsAltKey(keysym.scancode));
        bool ctrl = (keysym.mod & KMOD_CTRL) != 0 || (down && IsCtrlKey(keysym.scancode));
        // By the time SDL reports the release of Alt, its modifier mask may no longer hold it.
        // Counting it here makes the release a WM_SYSKEYUP, matching the WM_SYSKEYDOWN of its
        // press.
        if (!down && IsAltKey(keysym.scancode))
            alt = true;
        // Alt without Ctrl makes the system-key forms (Ctrl+Alt is AltGr); F10 always does.
        const bool system = (alt && !ctrl) || key == VK_F10;
        if (key != 0) {
            // The low half is a repeat count of 1, and bits 16 to 23 hold the low byte of SDL's
            // scancode. For the A key, scancode 4, a first press gives 0x00040001 and the release
            // 0xC0040001.
            uint32_t flags = 1u | (static_cast<uint32_t>(keysym.scancode) & 0xFFu) << 16;
            if (alt)
                flags |= 1u << 29;
            // Bit 30 says the key was down before this event, which is so for a release and for a
            // repeat.
            if (!down || event.key.repeat)
                flags |= 1u << 30;
            // Bit 31 marks a release, so the stored signed value is negative for every key-up.
            if (!down)
                flags |= 1u << 31;
            const uint32_t message =
                down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
            out.push_back({message, key, static_cast<int32_t>(flags)});
        }
        if (down) {
            // The character follows the key's own record, so a receiver sees the key first. It
            // does not depend on that record: a key without a code can still make one.
            const uint32_t ch = SynthesisedCharacter(keysym, ctrl, alt);
            if (ch != 0)
                out.push_back({alt && !ctrl ? WM_SYSCHAR : WM_CHAR, ch, 1});
        }
        return;
    }
    case SDL_TEXTINPUT: {
        if (!ours(event.text.windowID))
            return;
        // With Ctrl or Alt alone the key-down made the character already; Ctrl+Alt is AltGr.
        const SDL_Keymod mods = SDL_GetModState();
        const bool ctrl = (mods & KMOD_CTRL) != 0;
        const bool alt = (mods & KMOD_ALT) != 0;
        if (ctrl != alt)
            return;
        AppendText(event.text.text, out);
        return;
    }
    case SDL_MOUSEMOTION:
        // SDL also reports touches as mouse events under this id; they are dropped here and in the
        // button and wheel cases.
        if (!ours(event.motion.windowID) || event.motion.which == SDL_TOUCH_MOUSEID)
            return;
        // A motion event carries its own button mask, so no query is needed as it is for buttons.
        // The modifiers are those SDL holds now.
        out.push_back({WM_MOUSEMOVE, MouseKeyFlags(event.motion.state, SDL_GetModState()),
                       MakeLParam(event.motion.x, event.motion.y)});
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!ours(event.button.windowID) || event.button.which == SDL_TOUCH_MOUSEID)
            return;
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // Every second click of a series is a double click; the third starts over.
        const bool doubleClick = down && event.button.clicks >= 2 && event.button.clicks % 2 == 0;
        uint32_t message = 0;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            message = down ? (doubleClick ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            message = down ? (doubleClick ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            message = down ? (doubleClick ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP;
            break;
        default:
            // Leaves before the button query below, so side buttons make no record and cost no
            // pumping of events.
            return;
        }
        // A button event names only the button that changed, so the full mask has to be worked
        // out. This may read new events into SDL's queue while the current one is being
        // translated.
        const uint32_t held = ButtonsDownAtEvent();
        out.push_back(
            {message, MouseKeyFlags(held, SDL_GetModState()), MakeLParam(event.button.x, event.button.y)});
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (!ours(event.wheel.windowID) || event.wheel.which == SDL_TOUCH_MOUSEID)
            return;
        // The precise value keeps parts of a notch that the whole-number field would lose. A
        // flipped direction means the system has turned the sign round, and it is turned back
        // here.
        float notches = event.wheel.preciseY;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // One notch counts 120, so half a notch gives 60.
        const long delta = std::lround(notches * 120.0f);
        // The distance has to fit a signed 16-bit half, so larger values stop at its limits
        // instead of wrapping to the other sign.
        const int clamped = delta > 32767 ? 32767 : (delta < -32768 ? -32768 : static_cast<int>(delta));
        const uint32_t flags = MouseKeyFlags(SDL_GetMouseState(nullptr, nullptr), SDL_GetModState());
        // The distance goes into the high half and the key flags into the low one. One notch back
        // is -120, which is 0xFF88 after the mask; without the mask and the unsigned cast its sign
        // bits would not pack cleanly.
        out.push_back({WM_MOUSEWHEEL, (static_cast<uint32_t>(clamped) & 0xFFFFu) << 16 | flags,
                       MakeLParam(event.wheel.mouseX, event.wheel.mouseY)});
        return;
    }
    default:
        return;
    }
}

namespace {

// The SDL event of an injected input, with the modifier keys it names; windowId goes into the
// event's window field (0: no window).
uint16_t MakeInjectedEvent(const InjectedInput& input, uint32_t windowId, SDL_Event& event)
{
    using Kind = InjectedInput::Kind;
    // Zeroing covers fields that the cases leave alone: the which field does not match SDL's touch
    // id, so Translate does not drop the mouse events, and injected text keeps a closing zero.
    std::memset(&event, 0, sizeof event);
    uint16_t mods = 0;
    if (input.modifiers & InjectedInput::kShift)
        mods |= KMOD_LSHIFT;
    if (input.modifiers & InjectedInput::kCtrl)
        mods |= KMOD_LCTRL;
    if (input.modifiers & InjectedInput::kAlt)
        mods |= KMOD_LALT;

    auto windowEvent = [&](uint8_t kind, int data1 = 0, int data2 = 0) {
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId;
        event.window.event = kind;
        event.window.data1 = data1;
        event.window.data2 = data2;
    };
    switch (input.kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: {
        event.type = input.kind == Kind::KeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = input.kind == Kind::KeyDown ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = input.repeat ? 1 : 0;
        // The key is given by SDL's name for it. An unknown name gives scancode 0 and sym 0, for
        // which VirtualKeyOf returns 0 and Translate adds no record. The sym comes from the layout
        // now in use.
        event.key.keysym.scancode = SDL_GetScancodeFromName(input.key.c_str());
        event.key.keysym.sym = SDL_GetKeyFromScancode(event.key.keysym.scancode);
        event.key.keysym.mod = mods;
        break;
    }
    case Kind::Text:
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        // Copies at most one byte less than the field holds, leaving the last zero in place.
        // Longer text is cut there, and a character cut in the middle is dropped by AppendText.
        std::strncpy(event.text.text, input.text.c_str(), sizeof event.text.text - 1);
        break;
    case Kind::MouseMove:
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        event.motion.x = input.x;
        event.motion.y = input.y;
        event.motion.state = input.buttonsHeld;
        break;
    case Kind::ButtonDown:
    case Kind::ButtonUp:
        event.type = input.kind == Kind::ButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = static_cast<uint8_t>(input.button);
        event.button.clicks = static_cast<uint8_t>(input.clicks);
        event.button.x = input.x;
        event.button.y = input.y;
        break;
    case Kind::Wheel:
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId;
        event.wheel.preciseY = input.wheel;
        // The whole-number field loses the fraction, 0.5 becoming 0; Translate works from preciseY
        // and still gets 60 from it.
        event.wheel.y = static_cast<int>(input.wheel);
        event.wheel.direction = input.flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = input.x;
        event.wheel.mouseY = input.y;
        break;
    case Kind::FocusGained:
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        break;
    case Kind::FocusLost:
        windowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        break;
    case Kind::Minimized:
        windowEvent(SDL_WINDOWEVENT_MINIMIZED);
        break;
    case Kind::Maximized:
        windowEvent(SDL_WINDOWEVENT_MAXIMIZED);
        break;
    case Kind::Restored:
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        break;
    case Kind::Moved:
        windowEvent(SDL_WINDOWEVENT_MOVED, input.x, input.y);
        break;
    case Kind::Exposed:
        windowEvent(SDL_WINDOWEVENT_EXPOSED);
        break;
    case Kind::Close:
        windowEvent(SDL_WINDOWEVENT_CLOSE);
        break;
    case Kind::Quit:
        event.type = SDL_QUIT;
        break;
    case Kind::DisplayChanged:
        event.type = SDL_DISPLAYEVENT;
        // One of the three display events that Translate turns into WM_DISPLAYCHANGE.
        event.display.event = SDL_DISPLAYEVENT_CONNECTED;
        break;
    }
    // A key event already holds the mask in its keysym; other kinds have no field for it, so the
    // caller gets it back to set as SDL's state.
    return mods;
}

} // namespace

// Translates the input in place, without SDL's queue. The event carries window id 0, so kinds that
// name a window pass only through a translator whose mWindowId is 0.
void TranslateInjected(const SdlEventTranslator& translator, const InjectedInput& input,
                       std::vector<WindowMessageRecord>& out)
{
    SDL_Event event;
    const uint16_t mods = MakeInjectedEvent(input, 0, event);
    // Text input and the mouse read the modifier state as SDL keeps it.
    SDL_SetModState(static_cast<SDL_Keymod>(mods));
    translator.Translate(&event, out);
    // Clears the modifiers so that they do not leak into the next event; whatever SDL held before
    // the call is not put back.
    SDL_SetModState(KMOD_NONE);
}

// Queues the input for the given window, or with id 0 for a null one; a non-null handle must be an
// SDL_Window. SDL copies the event, so the local may go. True only when it was queued: SDL returns
// 0 for a filtered event and a negative value on failure.
bool PostInjected(const InjectedInput& input, WindowHandle window)
{
    SDL_Event event;
    const uint32_t windowId = window ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
    MakeInjectedEvent(input, windowId, event);
    return SDL_PushEvent(&event) == 1;
}

} // namespace Kesto::Platform
