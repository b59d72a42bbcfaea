#pragma once
// Recorded sessions as end-to-end tests. A session is a script of input (InputScript). Recording
// runs it live on a fresh play harness with the demo recorder on and writes, beside each other:
//   <name>.dmo             the demo file, exactly as the recorder writes it (with the markers);
//   <name>.digest          readable state: at every marker its update, the screens shown, money,
//                          level, day, customers on the floor and a hash of pref.dat; and every
//                          100 updates a hash of the game's state ("hash <update> <hex>");
//   <name>-<marker>.png    the frame at each marker.
// Playback plays the .dmo on a fresh harness at fast-forward (no input but the recording's),
// draws only at markers, and checks the same lines and pictures as it passes them. The periodic
// hashes live in the digest rather than in the demo file, whose command stream has nothing a
// player could skip over.

#include "tests/game/play/harness/InputScript.h"
#include "tests/game/play/harness/PlayHarness.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace E2E {

namespace fs = std::filesystem;

// Updates between two periodic state hashes.
inline constexpr int kHashEvery = 100;

// Where the files of one session lie.
struct SessionFiles
{
    fs::path folder;
    std::string name;

    fs::path Dmo() const { return folder / (name + ".dmo"); }
    fs::path Digest() const { return folder / (name + ".digest"); }
    fs::path Png(const std::string& marker) const { return folder / (name + "-" + marker + ".png"); }
};

// The digest line of a marker for the harness's state now.
std::string MarkerLine(PlayTest::PlayHarness& play, const std::string& marker);

// A running hash of the game's state: every game line of the trace so far (not the harness's
// input notes, not the sounds, whose lines are taken up whenever the trace is next read), the
// update, the screens shown, money, level and each customer's state and place.
class StateHasher
{
public:
    explicit StateHasher(PlayTest::PlayHarness& play) : mPlay(play) {}
    // The "hash <update> <hex>" line for now.
    std::string Line();

private:
    PlayTest::PlayHarness& mPlay;
    size_t mLinesRead = 0;
    uint64_t mTraceHash = 0xcbf29ce484222325ull;
};

// Runs the script live with the recorder on and writes the session's files into files.folder.
// False with the reason in error when the script does not run to its end (the program shutting
// down by itself after the last input counts as the end) or a file cannot be written.
bool RecordSession(const PlayTest::InputScript& script, const SessionFiles& files, std::string* error);

struct PlaybackResult
{
    // Each difference found, in order; empty when the playback matched the recording.
    std::vector<std::string> failures;
    // The update the playback stopped at.
    int updates = 0;
};

// Plays the recording of files at fast-forward with the script's seed and switches, checking
// every marker's line and picture and every periodic hash against the stored ones; stops at the
// first periodic hash that differs ("diverged at update N"). When anything differs, the actual
// digest and the pictures that differ are written into actualFolder and the failures say where.
// With checkPictures off the frames are neither drawn nor compared.
PlaybackResult PlaySession(const PlayTest::InputScript& script, const SessionFiles& files,
                           const fs::path& actualFolder, bool checkPictures = true);

// Runs the script live, as recording does but with nothing recorded or written; the updates run.
int RunLive(const PlayTest::InputScript& script, bool drawMarkers);

} // namespace E2E
