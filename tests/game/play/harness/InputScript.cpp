/*
 * Reads, writes, plays back and records input scripts: text with optional headers and then one
 * event per line, each tied to an update number. Parse turns text into an InputScript and ToText
 * writes it back, sharing the key names of KeyName and KeyCode. ScriptPlayer feeds the events to
 * the harness through an update hook as their updates come due, relying on the ascending order
 * Parse enforces. ScriptLogger goes the other way, collecting observed inputs as events and
 * listing those the format cannot express as problems. Player and logger register callbacks that
 * hold `this`, so the harness must outlive both.
 */
#include "tests/game/play/harness/InputScript.h"

#include "platform/window/WindowMessages.h"

#include <charconv>
#include <gtest/gtest.h>

namespace PlayTest {

namespace {

using Kind = ScriptEvent::Kind;

// The game's logical screen, where every script coordinate lies.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct NamedKey
{
    const char* name;
    int code;
};

using namespace Kesto::Platform;
// KeyName and KeyCode both search this table, so a key added here works in both directions. The
// key error message in Parse lists the names separately and needs the same change.
constexpr NamedKey kNamedKeys[] = {
    {"Escape", VK_ESCAPE}, {"Return", VK_RETURN}, {"Space", VK_SPACE}, {"Back", VK_BACK}, {"Tab", VK_TAB},
    {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Up", VK_UP},       {"Down", VK_DOWN},
};

// Accepts only text that is a number to its last character: "12x", "+5" and values too large for
// an int are refused. "12x" still stores 12 before failing, so the value may be used only after
// true.
bool ParseInt(std::string_view text, int* value)
{
    if (text.empty())
        return false;
    const char* end = text.data() + text.size();
    const auto [at, code] = std::from_chars(text.data(), end, *value);
    return code == std::errc() && at == end;
}

// The words of a line, split at runs of spaces and tabs.
std::vector<std::string_view> Words(std::string_view line)
{
    // The words are views into the line, not copies. Parse depends on that when it works out where
    // the text of a `type` event begins.
    std::vector<std::string_view> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        // Trailing blanks leave end equal to at. Skipping them means no word is empty, so Parse
        // can read words[0][0] without a length check.
        if (end > at)
            words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// UTF-8 to UTF-16; false on a malformed sequence.
bool DecodeUtf8(std::string_view text, std::u16string* out)
{
    // On failure the output keeps whatever was decoded before the bad sequence, so callers should
    // look at the result first.
    out->clear();
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (i + length > text.size())
            return false;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as
            // 0x20AC, the euro sign.
            code = (code << 6) | (next & 0x3F);
        }
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by length and refuses overlong forms: C0 80 decodes to 0, below the
        // 0x80 a two-byte sequence must reach. Surrogate values and anything past 0x10FFFF are
        // refused as well.
        if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        // Code points beyond 16 bits become a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which splits into D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out->push_back(char16_t(0xD800 + (code >> 10)));
            out->push_back(char16_t(0xDC00 + (code & 0x3FF)));
        } else {
            out->push_back(char16_t(code));
        }
        i += length;
    }
    return true;
}

// Encodes without checking the code point; Note filters out surrogates before calling. As an
// example, 0xE9 becomes C3 A9.
void AppendUtf8(char32_t code, std::string* out)
{
    if (code < 0x80) {
        out->push_back(char(code));
    } else if (code < 0x800) {
        out->push_back(char(0xC0 | (code >> 6)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->push_back(char(0xE0 | (code >> 12)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (code >> 18)));
        out->push_back(char(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(char(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(char(0x80 | (code & 0x3F)));
    }
}

bool IsControl(char16_t ch)
{
    return ch < 0x20 || ch == 0x7F;
}

} // namespace

// ---- InputScript ------------------------------------------------------------------------

std::optional<std::string> InputScript::KeyName(int virtualKey)
{
    // The virtual key codes of letters and digits equal their uppercase ASCII codes, so the code
    // itself is the name.
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return std::string(1, char(virtualKey));
    const int f1 = int(Kesto::Platform::VK_F1);
    if (virtualKey >= f1 && virtualKey < f1 + 12)
        return std::string("F") + std::to_string(virtualKey - f1 + 1);
    for (const NamedKey& key : kNamedKeys)
        if (key.code == virtualKey)
            return std::string(key.name);
    return std::nullopt;
}

// The inverse of KeyName, with 0 for an unknown name. Names are case-sensitive: "a" and "escape"
// are not found.
int InputScript::KeyCode(std::string_view name)
{
    if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9')))
        return name[0];
    int number = 0;
    // A lone "F" was already taken as the letter above. "F01" is refused by the check for '0' and
    // "F13" by the range, so each function key has one spelling.
    if (name.size() >= 2 && name[0] == 'F' && name[1] != '0' && ParseInt(name.substr(1), &number) &&
        number >= 1 && number <= 12)
        return int(VK_F1) + number - 1;
    for (const NamedKey& key : kNamedKeys)
        if (name == key.name)
            return key.code;
    return 0;
}

// Stops at the first faulty line and returns nothing but the reason, with its line number, if
// `error` is not null. Headers may be missing, in which case the script's default values stay, and
// an `end` event is not required.
std::optional<InputScript> InputScript::Parse(std::string_view text, std::string* error)
{
    InputScript script;
    bool sawEvent = false;
    bool sawEnd = false;
    int lineNumber = 0;
    std::string reason;
    size_t at = 0;
    // The loop tests `reason`, so each `continue` after an error ends it with lineNumber still at
    // the faulty line. Using <= lets a last line without a line end be read as well.
    while (at <= text.size() && reason.empty()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        // Without this, a file with CRLF line ends would carry the '\r' into the last word or the
        // text of a `type` event.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::vector<std::string_view> words = Words(line);
        if (words.empty() || words[0][0] == '#')
            continue;

        if (words[0][0] != '@') {
            if (sawEvent) {
                reason = std::string("\"") + std::string(words[0]) + "\" must come before the first event";
            } else if (words[0] == "seed") {
                int seed = 0;
                if (words.size() != 2 || !ParseInt(words[1], &seed) || seed < 0)
                    reason = "seed takes one number of 0 or more";
                else
                    script.seed = uint32_t(seed);
            } else if (words[0] == "tutorial") {
                if (words.size() != 2 || (words[1] != "on" && words[1] != "off"))
                    reason = "tutorial takes on or off";
                else
                    script.tutorial = words[1] == "on";
            } else {
                reason = "unknown header \"" + std::string(words[0]) + "\"";
            }
            continue;
        }

        sawEvent = true;
        ScriptEvent event;
        if (!ParseInt(words[0].substr(1), &event.update) || event.update < 0) {
            reason = "\"" + std::string(words[0]) + "\" is not an update number";
            continue;
        }
        if (sawEnd) {
            reason = "an event after the end";
            continue;
        }
        // Equal updates are allowed and keep their order in the file. A smaller one must be
        // refused, because ScriptPlayer::Apply stops at the first event not yet due and would give
        // the smaller one late.
        if (!script.events.empty() && event.update < script.events.back().update) {
            reason = "update " + std::to_string(event.update) + " comes before the previous event's " +
                     std::to_string(script.events.back().update);
            continue;
        }
        if (words.size() < 2) {
            reason = "an update without an event";
            continue;
        }
        const std::string_view command = words[1];
        if (command == "click" || command == "rclick" || command == "move") {
            event.kind = command == "click"    ? Kind::Click
                         : command == "rclick" ? Kind::RightClick
                                               : Kind::Move;
            if (words.size() != 4 || !ParseInt(words[2], &event.x) || !ParseInt(words[3], &event.y))
                reason = std::string(command) + " takes two numbers, x and y";
            else if (event.x < 0 || event.x >= kWidth || event.y < 0 || event.y >= kHeight)
                reason = "the point " + std::to_string(event.x) + " " + std::to_string(event.y) +
                         " is off the 1024x768 screen";
        } else if (command == "key") {
            event.kind = Kind::Key;
            // The length check comes first, so words[2] is read only when it exists.
            if (words.size() != 3 || (event.key = KeyCode(words[2])) == 0)
                reason = "key takes one key name (A-Z, 0-9, Escape, Return, Space, Back, Tab, Left, "
                         "Right, Up, Down, F1-F12)";
        } else if (command == "type") {
            event.kind = Kind::Type;
            // The text is everything after one separator following the command, spaces kept.
            const size_t start = size_t(command.data() - line.data()) + command.size() + 1;
            // In "@5 type hi" the command starts at 3, so the text starts at 3 + 4 + 1 = 8. A
            // second space after the command would belong to the text.
            event.text = start < line.size() ? std::string(line.substr(start)) : std::string();
            // Decoded here only to check it; ScriptPlayer::Apply decodes again and does not look
            // at the result.
            std::u16string decoded;
            if (event.text.empty())
                reason = "type takes a text";
            else if (!DecodeUtf8(event.text, &decoded))
                reason = "the text is not UTF-8";
        } else if (command == "marker") {
            event.kind = Kind::Marker;
            if (words.size() != 3)
                reason = "marker takes one name without spaces";
            else
                event.text = std::string(words[2]);
        } else if (command == "end") {
            event.kind = Kind::End;
            sawEnd = true;
            if (words.size() != 2)
                reason = "end takes nothing";
        } else {
            reason = "unknown event \"" + std::string(command) + "\"";
        }
        if (reason.empty())
            script.events.push_back(std::move(event));
    }
    if (!reason.empty()) {
        if (error)
            *error = "line " + std::to_string(lineNumber) + ": " + reason;
        return std::nullopt;
    }
    return script;
}

// Writes both headers even when they hold defaults. Comments and blank lines of a parsed file are
// not kept in the script, so they do not come back.
std::string InputScript::ToText() const
{
    std::string text =
        std::string("seed ") + std::to_string(seed) + "\ntutorial " + (tutorial ? "on" : "off") + "\n";
    for (const ScriptEvent& event : events) {
        text += std::string("@") + std::to_string(event.update) + " ";
        const std::string point = std::string(" ") + std::to_string(event.x) + " " + std::to_string(event.y);
        switch (event.kind) {
        case Kind::Click:
            text += "click" + point;
            break;
        case Kind::RightClick:
            text += "rclick" + point;
            break;
        case Kind::Move:
            text += "move" + point;
            break;
        case Kind::Key:
            // A key without a name is written as "?", which Parse refuses, so such a script cannot
            // be read back.
            text += "key " + KeyName(event.key).value_or("?");
            break;
        case Kind::Type:
            text += "type " + event.text;
            break;
        case Kind::Marker:
            text += "marker " + event.text;
            break;
        case Kind::End:
            text += "end";
            break;
        }
        text += "\n";
    }
    return text;
}

// The last event has the highest update only because events are kept in ascending order. A script
// without events ends at 0.
int InputScript::EndUpdate() const
{
    return events.empty() ? 0 : events.back().update;
}

// Replaces only the seed and the tutorial switch in a copy of the caller's options; everything
// else passes through.
PlayOptions InputScript::Options(PlayOptions base) const
{
    base.seed = seed;
    base.tutorial = tutorial;
    return base;
}

// ---- ScriptPlayer -----------------------------------------------------------------------

ScriptPlayer::ScriptPlayer(PlayHarness& play, InputScript script) : mPlay(play), mScript(std::move(script))
{
    // The hook captures `this`, so the player must stay at its address until the destructor
    // removes the hook.
    mHook = mPlay.AddUpdateHook([this] { Apply(); });
}

ScriptPlayer::~ScriptPlayer()
{
    mPlay.RemoveUpdateHook(mHook);
}

void ScriptPlayer::Apply()
{
    const int now = mPlay.Updates();
    // Takes every event up to the present update, not just those of this one: a player created at
    // update 50 gives all earlier events at once, in order. mNext moves on before the event acts,
    // so none is given twice.
    while (mNext < mScript.events.size() && mScript.events[mNext].update <= now) {
        const ScriptEvent& event = mScript.events[mNext++];
        switch (event.kind) {
        case Kind::Click:
            mPlay.Click(event.x, event.y);
            break;
        case Kind::RightClick:
            mPlay.RightClick(event.x, event.y);
            break;
        case Kind::Move:
            mPlay.MoveMouse(event.x, event.y);
            break;
        case Kind::Key:
            mPlay.PressKey(event.key);
            break;
        case Kind::Type: {
            std::u16string text;
            DecodeUtf8(event.text, &text);
            mPlay.TypeText(text);
            break;
        }
        case Kind::Marker:
            if (onMarker)
                onMarker(event.text);
            break;
        case Kind::End:
            // Nothing to send: the event's effect is its update, which keeps the script from being
            // over before then.
            break;
        }
    }
}

bool ScriptPlayer::Ended() const
{
    // With a last click at 20 and "@100 end", this stays false until update 100, leaving the game
    // 80 updates to react.
    return mNext >= mScript.events.size() && mPlay.Updates() >= mScript.EndUpdate();
}

// Gives the events already due before the first step, so "@0" events are not left to a later hook
// call. Returns false both when a step fails and when maxUpdates runs out before the script has
// ended.
bool ScriptPlayer::Run(int maxUpdates)
{
    Apply();
    for (int i = 0; i < maxUpdates && !Ended(); ++i)
        if (!mPlay.Step())
            return false;
    return Ended();
}

// ---- ScriptLogger -----------------------------------------------------------------------

ScriptLogger::ScriptLogger(PlayHarness& play) : mPlay(play)
{
    // Copied from the harness so that a replay of the log starts with the same seed and tutorial
    // setting as the recorded play.
    mScript.seed = play.Options().seed;
    mScript.tutorial = play.Options().tutorial;
    mPlay.SetInputObserver([this](const ScriptEvent& event) { Note(event); });
}

ScriptLogger::~ScriptLogger()
{
    // The observer holds `this`, so it has to be cleared before the logger is gone.
    mPlay.SetInputObserver(nullptr);
}

void ScriptLogger::Mark(const std::string& name)
{
    Note({mPlay.Updates(), Kind::Marker, 0, 0, 0, name});
}

// Call it last: Parse refuses a script with an event after the end, and Note does not check for
// that.
void ScriptLogger::End()
{
    Note({mPlay.Updates(), Kind::End});
}

// Applies the limits Parse will apply later. An input that breaks them goes to mProblems and is
// left out of the script, so a log with problems does not replay the whole play.
void ScriptLogger::Note(const ScriptEvent& event)
{
    const std::string at = "update " + std::to_string(event.update) + ": ";
    switch (event.kind) {
    case Kind::Click:
    case Kind::RightClick:
    case Kind::Move:
        if (event.x < 0 || event.x >= kWidth || event.y < 0 || event.y >= kHeight) {
            mProblems.push_back(at + "the point " + std::to_string(event.x) + " " + std::to_string(event.y) +
                                " is off the screen");
            return;
        }
        break;
    case Kind::Key:
        if (!InputScript::KeyName(event.key)) {
            mProblems.push_back(at + "key " + std::to_string(event.key) + " has no script name");
            return;
        }
        break;
    case Kind::Type: {
        // The harness tells one UTF-16 unit at a time (in `key`); units of one update join into
        // one line of text.
        const char16_t unit = char16_t(event.key);
        // A line break in the text would split the script line. A surrogate is only half a
        // character and has no UTF-8 form of its own, so a character beyond 16 bits is reported as
        // two problems.
        if (IsControl(unit) || (unit >= 0xD800 && unit <= 0xDFFF)) {
            mProblems.push_back(at + "character " + std::to_string(event.key) +
                                " cannot be typed in a script");
            return;
        }
        std::string text;
        AppendUtf8(unit, &text);
        // Only the last event is looked at: "h" and "i" in update 7 become "@7 type hi", but a
        // click between them starts a second `type` line, which keeps the order of inputs.
        if (!mScript.events.empty() && mScript.events.back().kind == Kind::Type &&
            mScript.events.back().update == event.update) {
            mScript.events.back().text += text;
        } else {
            mScript.events.push_back({event.update, Kind::Type, 0, 0, 0, text});
        }
        return;
    }
    case Kind::Marker:
        // Parse splits at blanks and expects exactly three words on a marker line, so a name with
        // a space or no name at all could not be read back.
        if (event.text.empty() || event.text.find_first_of(" \t\r\n") != std::string::npos) {
            mProblems.push_back(at + "marker \"" + event.text + "\" needs a name without spaces");
            return;
        }
        break;
    case Kind::End:
        break;
    }
    mScript.events.push_back(event);
}

} // namespace PlayTest
