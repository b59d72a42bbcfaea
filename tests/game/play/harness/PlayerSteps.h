#pragma once
// The steps of whole runs driven like a player drives the game: the first start's name, a career
// day started from the career map, the day won on the floor, the shop and the debriefing, the
// pause menu, a survival run lost, quitting on the title spread. The end-to-end golden runs and
// the recorded sessions share them. Each step checks what it passes with gtest assertions; call
// it inside ASSERT_NO_FATAL_FAILURE.

#include "game/shell/ProfileStore.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <string>
#include <vector>

class KtBoard_Game3;
class KtBoard_MainMenu;

namespace PlayTest {

class Player
{
public:
    explicit Player(PlayOptions options);

    KtBoard_MainMenu& Menu();
    KtBoard_Game3& Board();
    // Dispatches the queued input, then steps until no page turns and nothing still appears.
    void Settle();
    // Presses the screen's part, then settles.
    void Press(const std::string& screen, const std::string& path);
    // Presses the key, then settles.
    void Key(int key);
    // A "test" line in the trace.
    void Note(const std::string& what);

    PlayHarness play;
    // Every step acts through input only, so that a session replays from its input alone. Off,
    // a start cutscene is closed and a survival run's briefing started by direct calls, as the
    // older golden runs were made.
    bool inputOnly = false;
};

// The options of a session that plays the career's first day with its tutorial.
PlayOptions WithTutorial();

// From the start: the splash skipped with keys, then the first start's name typed and
// committed with Enter (the cancel button is disabled on the first start).
void FirstStartWithName(Player& player, const std::u16string& name);
// The career map's chosen day started with its play button; a start cutscene closed, the
// briefing (which holds the board while open) started, and steps until the level plays.
void PlayChosenDay(Player& player, int level);
// A level just loaded: its start cutscene closed and its briefing started; steps until the
// level can be played.
void EnterTheLevel(Player& player);
// The rest of the day served on the floor to its end and won; the day's takings are kept. The
// "upgrade" notice of a won newest day is answered.
void WinTheDayOnTheFloor(Player& player, int day, int& takings);
// After a won newest day: the "upgrade" notice and the shop when the day names an upgrade (its
// first offer bought on opening), the success debriefing awarding its medals in turn, then the
// next day's briefing and the day started.
void FromTheWonDayToTheNextOne(Player& player, int day, int upgradeKind);
// The pause menu: options opened and cancelled leave pref.dat as it was; quit leaves the day
// for the main menu.
void CancelOptionsAndQuitTheDay(Player& player);
// The survival chooser starts a run of cafe 1; nobody is served, so it ends below 0 lives, on the
// hi-scores or the chooser, which stays shown.
void LoseASurvivalRun(Player& player);
// From the lost run's hi-scores or chooser back to the title spread, then the hi-scores from
// the title spread, and quit.
void LeaveTheLostRunAndQuit(Player& player);
// Quits on the title spread with a yes; the application shuts down.
void QuitOnTheTitleSpread(Player& player);

// The player stored in the session's pref.dat.
PlayerProfile StoredPlayer(PlayHarness& play);
// The bytes of pref.dat as trace lines of 32 bytes each.
std::vector<std::string> HexLines(const std::vector<uint8_t>& bytes);
// The trace with the final pref.dat appended.
std::vector<std::string> TraceWithPrefDat(PlayHarness& play);

} // namespace PlayTest
