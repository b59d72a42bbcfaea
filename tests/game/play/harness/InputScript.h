#pragma once
// Scripted input for a play session: a plain text file of input events, each tagged with the
// update at which it is queued, read and written here; a player that feeds a script into a
// running PlayHarness; and a logger that turns the input a harness session queues back into a
// script.
//
// The format, one item a line ('#' starts a comment line; blank lines are skipped):
//   seed N                  header, before the first event: the session's seed (default 1)
//   tutorial on|off         header: the first career level runs its tutorial (default off)
//   @N click X Y            left click at X Y in the game's 1024x768 space
//   @N rclick X Y           right click
//   @N move X Y             mouse move
//   @N key NAME             a key press: A-Z, 0-9, Escape, Return, Space, Back, Tab, Left,
//                           Right, Up, Down, F1..F12
//   @N type TEXT            the rest of the line (UTF-8) as typed characters
//   @N marker NAME          a named point where the session's state is checked
//   @N end                  the session stops here (the harness stops stepping; the game is not
//                           asked to quit)
// An event "@N" is queued once the engine's update count is N and dispatched by the next update.
// Events come in non-decreasing update order.

#include "tests/game/play/harness/PlayHarness.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PlayTest {

struct ScriptEvent
{
    enum class Kind
    {
        Click,
        RightClick,
        Move,
        Key,
        Type,
        Marker,
        End,
    };

    ScriptEvent() = default;
    ScriptEvent(int update, Kind kind, int x = 0, int y = 0, int key = 0, std::string text = {})
        : update(update), kind(kind), x(x), y(y), key(key), text(std::move(text))
    {}

    int update = 0;
    Kind kind = Kind::Click;
    int x = 0;
    int y = 0;
    // Key: the virtual key.
    int key = 0;
    // Type: the UTF-8 text; Marker: the name.
    std::string text;

    bool operator==(const ScriptEvent&) const = default;
};

struct InputScript
{
    uint32_t seed = 1;
    bool tutorial = false;
    std::vector<ScriptEvent> events;

    bool operator==(const InputScript&) const = default;

    // The script in a text; nullopt with "line N: <reason>" in error when it does not read.
    static std::optional<InputScript> Parse(std::string_view text, std::string* error);
    // The text that Parse reads back to this script.
    std::string ToText() const;
    // The update the session ends at: its `end` event's, else its last event's (0 when empty).
    int EndUpdate() const;
    // The harness options with this script's seed and tutorial switch.
    PlayOptions Options(PlayOptions base = {}) const;

    // The script name of a virtual key (nullopt when the format has none) and back (0 when the
    // name is unknown).
    static std::optional<std::string> KeyName(int virtualKey);
    static int KeyCode(std::string_view name);
};

// Feeds a script into a running harness: after every update (also inside a question box's own
// loop) the events due are queued through the harness's input calls.
class ScriptPlayer
{
public:
    ScriptPlayer(PlayHarness& play, InputScript script);
    ~ScriptPlayer();
    ScriptPlayer(const ScriptPlayer&) = delete;
    ScriptPlayer& operator=(const ScriptPlayer&) = delete;

    // Called for each marker as it comes due (after its update).
    std::function<void(const std::string& name)> onMarker;

    // Queues every event due at the current update count (the hook does this after each update;
    // call it once before stepping so events at the start come in).
    void Apply();
    // Every event is applied and the end update has been reached.
    bool Ended() const;
    // Applies what is due now, then steps until the script has ended. False when the program
    // shut down first or maxUpdates steps did not reach the end.
    bool Run(int maxUpdates = 1000000);

private:
    PlayHarness& mPlay;
    InputScript mScript;
    size_t mNext = 0;
    size_t mHook = 0;
};

// Writes the input a harness session queues as a script: each click, move, key and typed
// character (those of the harness's helpers and box answers too) with the update it was queued
// at, plus the markers set with Mark.
class ScriptLogger
{
public:
    explicit ScriptLogger(PlayHarness& play);
    ~ScriptLogger();
    ScriptLogger(const ScriptLogger&) = delete;
    ScriptLogger& operator=(const ScriptLogger&) = delete;

    // A marker at the current update.
    void Mark(const std::string& name);
    // An `end` event at the current update.
    void End();
    const InputScript& Script() const { return mScript; }
    // Input the format cannot hold (a key without a name, a control character), one line each;
    // such input is left out of the script.
    const std::vector<std::string>& Problems() const { return mProblems; }

private:
    void Note(const ScriptEvent& event);

    PlayHarness& mPlay;
    InputScript mScript;
    std::vector<std::string> mProblems;
};

} // namespace PlayTest
