// SDL events in, window messages out: the key codes, the synthesised control characters, the
// system-key forms under Alt, mouse buttons with double clicks, the wheel and window events.
#include "WindowTestSupport.h"
#include "platform/window/SdlEventTranslator.h"

#include <gtest/gtest.h>
#include <vector>

namespace KestoWindowTest {
namespace {

using namespace Kesto::Platform;
using Kind = InjectedInput::Kind;

// The modifiers are bits and combine with |. Ctrl and Alt together stand for AltGr, which the
// translator treats as neither a Ctrl shortcut nor a system key.
constexpr uint32_t kShift = InjectedInput::kShift;
constexpr uint32_t kCtrl = InjectedInput::kCtrl;
constexpr uint32_t kAlt = InjectedInput::kAlt;

// Holds only what the key table compares. The lParam flags are checked in
// KeyFlagsMarkReleaseRepeatAndAlt.
struct Message
{
    uint32_t message;
    uint32_t wParam;
};

struct KeyCase
{
    const char* name;
    Kind kind;
    // SDL's name for the key, which is why the keypad and the left and right modifiers are spelled
    // out.
    const char* key;
    uint32_t modifiers;
    // In the order in which they must arrive, the key before its character. An empty list means
    // that the key makes no message at all.
    std::vector<Message> expected;
};

class SdlEventTranslatorTest : public ::testing::Test
{
protected:
    // The key map is filled when the video system starts.
    VideoScope video;
    // Declared after video, so it is built once the video system has started and destroyed before
    // that ends. One translator serves every case within a test.
    SdlEventTranslator translator;

    // Starts from an empty list on each call, so a case sees only its own messages.
    std::vector<WindowMessageRecord> Translate(const InjectedInput& input)
    {
        std::vector<WindowMessageRecord> out;
        TranslateInjected(translator, input, out);
        return out;
    }
};

TEST_F(SdlEventTranslatorTest, KeysMakeVirtualKeysAndCharacters)
{
    ASSERT_TRUE(video.Started());
    // Ctrl with a letter gives its place in the alphabet: 'V' is 86, and 86 - 65 + 1 = 22. Alt
    // without Ctrl turns key messages into their system forms, and its character follows Shift:
    // 'r' without it, 'R' with it. F10 takes the system form even without Alt. Plain letters and
    // Ctrl+Alt+Q make no character here, since theirs arrives as text and would otherwise come
    // twice.
    const KeyCase cases[] = {
        {"Ctrl+V pastes as 22", Kind::KeyDown, "V", kCtrl, {{WM_KEYDOWN, 'V'}, {WM_CHAR, 22}}},
        {"Ctrl+C copies as 3", Kind::KeyDown, "C", kCtrl, {{WM_KEYDOWN, 'C'}, {WM_CHAR, 3}}},
        {"Ctrl+X cuts as 24", Kind::KeyDown, "X", kCtrl, {{WM_KEYDOWN, 'X'}, {WM_CHAR, 24}}},
        {"Ctrl+A is 1", Kind::KeyDown, "A", kCtrl, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 1}}},
        {"Ctrl+Z is 26", Kind::KeyDown, "Z", kCtrl, {{WM_KEYDOWN, 'Z'}, {WM_CHAR, 26}}},
        {"Backspace", Kind::KeyDown, "Backspace", 0, {{WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8}}},
        {"Tab", Kind::KeyDown, "Tab", 0, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}}},
        {"Shift+Tab", Kind::KeyDown, "Tab", kShift, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, 9}}},
        {"Return", Kind::KeyDown, "Return", 0, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"keypad Enter", Kind::KeyDown, "Keypad Enter", 0, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}}},
        {"Escape", Kind::KeyDown, "Escape", 0, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 27}}},
        {"a letter's character comes from text input", Kind::KeyDown, "A", 0, {{WM_KEYDOWN, 'A'}}},
        {"digit", Kind::KeyDown, "7", 0, {{WM_KEYDOWN, '7'}}},
        {"arrow", Kind::KeyDown, "Left", 0, {{WM_KEYDOWN, VK_LEFT}}},
        {"delete", Kind::KeyDown, "Delete", 0, {{WM_KEYDOWN, VK_DELETE}}},
        {"F1", Kind::KeyDown, "F1", 0, {{WM_KEYDOWN, VK_F1}}},
        {"F10 is a system key", Kind::KeyDown, "F10", 0, {{WM_SYSKEYDOWN, VK_F10}}},
        {"Shift itself", Kind::KeyDown, "Left Shift", kShift, {{WM_KEYDOWN, VK_SHIFT}}},
        {"right Ctrl itself", Kind::KeyDown, "Right Ctrl", 0, {{WM_KEYDOWN, VK_CONTROL}}},
        {"punctuation", Kind::KeyDown, "-", 0, {{WM_KEYDOWN, VK_OEM_MINUS}}},
        {"keypad digit", Kind::KeyDown, "Keypad 5", 0, {{WM_KEYDOWN, VK_NUMPAD0 + 5}}},
        {"Alt itself", Kind::KeyDown, "Left Alt", 0, {{WM_SYSKEYDOWN, VK_MENU}}},
        {"Alt+Enter", Kind::KeyDown, "Return", kAlt, {{WM_SYSKEYDOWN, VK_RETURN}, {WM_SYSCHAR, 13}}},
        {"Alt+R", Kind::KeyDown, "R", kAlt, {{WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'r'}}},
        {"Alt+Shift+R", Kind::KeyDown, "R", kAlt | kShift, {{WM_SYSKEYDOWN, 'R'}, {WM_SYSCHAR, 'R'}}},
        {"Alt+F4", Kind::KeyDown, "F4", kAlt, {{WM_SYSKEYDOWN, VK_F4}}},
        {"Ctrl+Alt is AltGr, no system key", Kind::KeyDown, "Q", kCtrl | kAlt, {{WM_KEYDOWN, 'Q'}}},
        {"key up", Kind::KeyUp, "A", 0, {{WM_KEYUP, 'A'}}},
        {"key up under Alt", Kind::KeyUp, "A", kAlt, {{WM_SYSKEYUP, 'A'}}},
        {"Alt released", Kind::KeyUp, "Left Alt", 0, {{WM_SYSKEYUP, VK_MENU}}},
        {"a key without a code", Kind::KeyDown, "Mute", 0, {}},
    };
    for (const KeyCase& c : cases) {
        InjectedInput input;
        input.kind = c.kind;
        input.key = c.key;
        input.modifiers = c.modifiers;
        const std::vector<WindowMessageRecord> out = Translate(input);
        // The sizes must match before the loop indexes both lists. This also covers the case that
        // expects nothing.
        ASSERT_EQ(out.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].message, c.expected[i].message) << c.name << " #" << i;
            EXPECT_EQ(out[i].wParam, c.expected[i].wParam) << c.name << " #" << i;
        }
    }
}

// Shifting lParam right by 29 leaves its top three bits: 1 for Alt held, 2 for a key that was
// already down, 4 for a release.
TEST_F(SdlEventTranslatorTest, KeyFlagsMarkReleaseRepeatAndAlt)
{
    // The kind is left at its default, which this test relies on being a key press.
    InjectedInput press;
    press.key = "A";
    // The cast makes the shift fill with zeros. A release sets the top bit, and shifting that as a
    // signed value would bring in copies of it.
    EXPECT_EQ(static_cast<uint32_t>(Translate(press)[0].lParam) >> 29, 0u);
    press.repeat = true;
    EXPECT_EQ(static_cast<uint32_t>(Translate(press)[0].lParam) >> 29, 2u);
    press.repeat = false;
    press.modifiers = kAlt;
    EXPECT_EQ(static_cast<uint32_t>(Translate(press)[0].lParam) >> 29, 1u);
    InjectedInput release;
    release.kind = Kind::KeyUp;
    release.key = "A";
    // A released key was down before, so both bits are set: 4 + 2 = 6.
    EXPECT_EQ(static_cast<uint32_t>(Translate(release)[0].lParam) >> 29, 6u);
    // A held key repeats its control character too.
    InjectedInput backspace;
    backspace.key = "Backspace";
    backspace.repeat = true;
    // The key message and the character 8, just as for the first press.
    ASSERT_EQ(Translate(backspace).size(), 2u);
}

// Text arrives as UTF-8 and leaves as one WM_CHAR for each character that fits in 16 bits. Ctrl or
// Alt alone suppresses it, because the key press has already produced that character.
TEST_F(SdlEventTranslatorTest, TextBecomesCharactersUnlessCtrlOrAltAloneMadeThem)
{
    struct Case
    {
        const char* text;
        uint32_t modifiers;
        std::vector<uint32_t> expected;
    };
    // The two bytes C3 A9 give (3 << 6) + 0x29 = 0xE9, and E2 82 AC gives 0x2000 + 0x80 + 0x2C =
    // 0x20AC. The four-byte character is dropped whole, not split into a surrogate pair, and an
    // incomplete sequence makes no message.
    const Case cases[] = {
        {"a", 0, {'a'}},
        {"Ab", kShift, {'A', 'b'}},
        {"\xC3\xA9", 0, {0xE9}},       // é
        {"\xE2\x82\xAC", 0, {0x20AC}}, // €
        {"\xF0\x9F\x98\x80", 0, {}},   // beyond 16 bits
        {"\xC3", 0, {}},               // cut short
        {"v", kCtrl, {}},              // the key-down made 22 already
        {"r", kAlt, {}},               // the key-down made the system character
        {"@", kCtrl | kAlt, {'@'}},    // AltGr
    };
    for (const Case& c : cases) {
        InjectedInput input;
        input.kind = Kind::Text;
        input.text = c.text;
        input.modifiers = c.modifiers;
        const std::vector<WindowMessageRecord> out = Translate(input);
        ASSERT_EQ(out.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].message, WM_CHAR);
            EXPECT_EQ(out[i].wParam, c.expected[i]) << c.text;
        }
    }
}

// An even click count makes a double click and an odd one a plain press, so four quick clicks give
// down, double, down, double. A release ignores the count.
TEST_F(SdlEventTranslatorTest, MouseButtonsMakeDoubleClicksOnEverySecondClick)
{
    struct Case
    {
        Kind kind;
        // SDL's numbering: 1 is left, 2 is middle and 3 is right.
        int button;
        int clicks;
        uint32_t expected;
    };
    const Case cases[] = {
        {Kind::ButtonDown, 1, 1, WM_LBUTTONDOWN}, {Kind::ButtonDown, 1, 2, WM_LBUTTONDBLCLK},
        {Kind::ButtonDown, 1, 3, WM_LBUTTONDOWN}, {Kind::ButtonDown, 1, 4, WM_LBUTTONDBLCLK},
        {Kind::ButtonDown, 3, 1, WM_RBUTTONDOWN}, {Kind::ButtonDown, 3, 2, WM_RBUTTONDBLCLK},
        {Kind::ButtonDown, 2, 1, WM_MBUTTONDOWN}, {Kind::ButtonDown, 2, 2, WM_MBUTTONDBLCLK},
        {Kind::ButtonUp, 1, 2, WM_LBUTTONUP},     {Kind::ButtonUp, 3, 1, WM_RBUTTONUP},
        {Kind::ButtonUp, 2, 1, WM_MBUTTONUP},
    };
    for (const Case& c : cases) {
        InjectedInput input;
        input.kind = c.kind;
        input.button = c.button;
        input.clicks = c.clicks;
        input.x = 300;
        input.y = 200;
        const std::vector<WindowMessageRecord> out = Translate(input);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.expected) << c.button << "/" << c.clicks;
        // x is in the low word and y in the high one: 200 * 65536 + 300 = 13107500.
        EXPECT_EQ(out[0].lParam, MakeLParam(300, 200));
    }
    InjectedInput extra;
    extra.kind = Kind::ButtonDown;
    // A button beyond the first three has no message here and must be dropped, not reported as one
    // of them.
    extra.button = 4;
    EXPECT_TRUE(Translate(extra).empty());
}

TEST_F(SdlEventTranslatorTest, MouseMovesCarrySignedPositionsAndHeldButtons)
{
    InjectedInput move;
    move.kind = Kind::MouseMove;
    // A negative x occurs when the pointer is left of the window's area. It is packed as 0xFFFD
    // and must read back as -3, not 65533, without its sign bits spilling into y's word.
    move.x = -3;
    move.y = 700;
    move.buttonsHeld = 1 | 4; // SDL's left and right
    const std::vector<WindowMessageRecord> out = Translate(move);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].message, WM_MOUSEMOVE);
    EXPECT_EQ(LowWordSigned(out[0].lParam), -3);
    EXPECT_EQ(HighWordSigned(out[0].lParam), 700);
    // The masks differ between the two sides: SDL's right button is 4 and MK_RBUTTON is 2, so a
    // held value of 5 has to become 3. Copying it through would be wrong.
    EXPECT_EQ(out[0].wParam, MK_LBUTTON | MK_RBUTTON);
}

// One notch is 120 and fractions are kept, so half a notch gives 60. A flipped wheel reverses the
// sign, turning 1 into -120.
TEST_F(SdlEventTranslatorTest, WheelStepsAreNotchesOf120)
{
    struct Case
    {
        float notches;
        bool flipped;
        int expected;
    };
    const Case cases[] = {
        {1, false, 120}, {-1, false, -120}, {0.5f, false, 60}, {3, false, 360}, {1, true, -120}};
    for (const Case& c : cases) {
        InjectedInput input;
        input.kind = Kind::Wheel;
        input.wheel = c.notches;
        input.flipped = c.flipped;
        const std::vector<WindowMessageRecord> out = Translate(input);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, WM_MOUSEWHEEL);
        // The distance is in the high word of wParam and is signed, so -120 is stored there as
        // 0xFF88.
        EXPECT_EQ(HighWordSigned(static_cast<int32_t>(out[0].wParam)), c.expected) << c.notches;
    }
}

TEST_F(SdlEventTranslatorTest, WindowEventsBecomeWindowMessages)
{
    struct Case
    {
        Kind kind;
        uint32_t message;
        // Carries the detail where one message serves several events: gained or lost focus, and
        // the kind of size change. For the others it must be 0.
        uint32_t wParam;
    };
    // Closing the window and quitting both become WM_CLOSE, so the application has a single way to
    // be asked to end.
    const Case cases[] = {
        {Kind::FocusGained, WM_ACTIVATEAPP, 1},
        {Kind::FocusLost, WM_ACTIVATEAPP, 0},
        {Kind::Minimized, WM_SIZE, SIZE_MINIMIZED},
        {Kind::Maximized, WM_SIZE, SIZE_MAXIMIZED},
        {Kind::Restored, WM_SIZE, SIZE_RESTORED},
        {Kind::Moved, WM_MOVE, 0},
        {Kind::Exposed, WM_PAINT, 0},
        {Kind::Close, WM_CLOSE, 0},
        {Kind::Quit, WM_CLOSE, 0},
        {Kind::DisplayChanged, WM_DISPLAYCHANGE, 0},
    };
    for (const Case& c : cases) {
        InjectedInput input;
        input.kind = c.kind;
        const std::vector<WindowMessageRecord> out = Translate(input);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].message, c.message);
        EXPECT_EQ(out[0].wParam, c.wParam);
    }
}

// Needs no video system, as no key is looked up.
TEST(SdlEventTranslatorWindows, EventsOfAnotherWindowAreIgnored)
{
    // Accepts only events of window 7, and the injected close does not name that window.
    SdlEventTranslator translator(7);
    InjectedInput input;
    input.kind = Kind::Close;
    std::vector<WindowMessageRecord> out;
    TranslateInjected(translator, input, out);
    EXPECT_TRUE(out.empty());
    input.kind = Kind::Quit;
    TranslateInjected(translator, input, out);
    // A quit belongs to no window and so passes the filter. The list was not cleared in between,
    // so a size of 1 counts the quit alone.
    EXPECT_EQ(out.size(), 1u);
}

} // namespace
} // namespace KestoWindowTest
