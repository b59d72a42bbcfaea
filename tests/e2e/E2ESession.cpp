/*
 * Records a scripted play session as a demo, a text digest and pictures, then replays the demo and
 * compares it with them. Both runs build their digest lines with MarkerLine and StateHasher::Line,
 * so a difference comes from the game and not from the formatting. Playback compares lines by
 * position, which means both runs must emit them in the same order: at one update the periodic
 * hash first, then the markers. Markers travel from recording to playback inside the engine's demo
 * state. Hooks and demo mode are set up before Start in both runs.
 */
#include "tests/e2e/E2ESession.h"

#include "engine/graphics/ImageLib.h"
#include "engine/graphics/PixelFileWriters.h"
#include "game/board/KtBoard_Game3.h"
#include "game/floor/KtClient.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace E2E {

namespace {

using PlayTest::InputScript;
using PlayTest::PlayHarness;
using PlayTest::ScriptPlayer;

// The FNV-1a starting value. StateHasher::mTraceHash begins with the same number, written out in
// the header.
constexpr uint64_t kFnvStart = 0xcbf29ce484222325ull;

// Folds bytes into the running hash in FNV-1a order, xor before multiply. Changing the order or
// either constant makes the hashes in stored digests stop matching.
void Mix(uint64_t& hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ull;
    }
}

// The newline closes each text, so "ab" then "c" hashes differently from "a" then "bc".
void Mix(uint64_t& hash, const std::string& text)
{
    Mix(hash, text.data(), text.size());
    Mix(hash, "\n", 1);
}

// Numbers are hashed as decimal text, so the result depends on neither integer width nor byte
// order.
void Mix(uint64_t& hash, int64_t value)
{
    Mix(hash, std::to_string(value));
}

std::string Hex(uint64_t value)
{
    // Sixteen digits and the terminating zero. Zero padding keeps every hash the same length.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::string Join(const std::vector<std::string>& names)
{
    // A dash stands for no names, so the field after "screens" in a marker line is not left blank.
    if (names.empty())
        return "-";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ",") + name;
    return text;
}

// The board while a level is on it, else null.
KtBoard_Game3* PlayingBoard(PlayHarness& play)
{
    KtBoard_Game3* board = play.Board();
    return board != nullptr && board->IsPlaying() ? board : nullptr;
}

// The frame as opaque ARGB words (the memory screen's alpha is not part of the picture).
std::vector<uint32_t> Frame(PlayHarness& play)
{
    // The pixels are copied out, so the result does not change when the screen is drawn again.
    Kesto::MemoryImage& screen = play.DrawFrame();
    const uint32_t* bits = screen.GetPixels();
    std::vector<uint32_t> pixels(bits, bits + size_t(screen.GetWidth()) * size_t(screen.GetHeight()));
    for (uint32_t& pixel : pixels)
        pixel |= 0xFF000000u;
    return pixels;
}

bool WritePicture(const fs::path& path, PlayHarness& play, const std::vector<uint32_t>& pixels)
{
    // The pixels must fill the engine's whole width times height, as Frame returns them.
    fs::create_directories(path.parent_path());
    return ImageLib::WritePngPixels(path.string(), play.Engine().mWidth, play.Engine().mHeight, pixels.data(),
                                    9);
}

bool WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out write errors that would otherwise stay hidden in the
    // stream's buffer.
    return bool(out.flush());
}

std::string DigestText(const std::string& name, const std::vector<std::string>& lines)
{
    // ReadDigest drops lines that start with '#', so this heading takes no part in the comparison.
    std::string text = "# " + name + ": the state at each marker and a hash every " +
                       std::to_string(kHashEvery) + " updates\n";
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The digest's lines without its comments.
std::vector<std::string> ReadDigest(const fs::path& path, bool* found)
{
    // Whether the file opened is noted before reading, because getline leaves the stream failed at
    // the end of any file.
    std::ifstream in(path, std::ios::binary);
    *found = bool(in);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // A digest saved with CRLF line ends still compares equal to the lines built in memory.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            lines.push_back(line);
    }
    return lines;
}

// A periodic hash line's update, or -1 for another line.
int HashUpdate(const std::string& line)
{
    // Only a line that begins with "hash " counts. For "hash 200 0a1b" atoi starts at the 2 and
    // stops at the space, giving 200.
    if (line.rfind("hash ", 0) != 0)
        return -1;
    return std::atoi(line.c_str() + 5);
}

} // namespace

std::string MarkerLine(PlayHarness& play, const std::string& marker)
{
    // Null outside a level, in which case money, level, day and customers are written as 0 and the
    // board is not touched.
    KtBoard_Game3* board = PlayingBoard(play);
    const std::vector<uint8_t> prefDat = play.ReadPrefDat();
    uint64_t prefHash = kFnvStart;
    Mix(prefHash, prefDat.data(), prefDat.size());
    std::ostringstream line;
    // With the menu up this gives, for example, "marker named update 130 screens menu,main_menu
    // money 0 level 0 day 0 customers 0 pref.dat " and then the file's hash, or "none" when it is
    // empty. Changing any word here invalidates the stored digests.
    line << "marker " << marker << " update " << play.Updates() << " screens " << Join(play.VisibleScreens())
         << " money " << (board ? board->GetMoney() : 0) << " level " << (board ? board->GetLevel() : 0)
         << (board && board->IsSurvival() ? " survival" : "") << " day " << (board ? board->DetectDay() : 0)
         << " customers " << (board ? GetPresentClients().size() : 0) << " pref.dat "
         << (prefDat.empty() ? std::string("none") : Hex(prefHash));
    return line.str();
}

std::string StateHasher::Line()
{
    // Only trace lines added since the last call are read. The range is evaluated once, so raising
    // mLinesRead inside the loop does not shift it.
    for (const std::string& line : mPlay.Trace().LinesFrom(mLinesRead)) {
        ++mLinesRead;
        // The subject is the second word. In "120 sound click" the spaces are at 3 and 9, so five
        // characters from 4 give "sound". Without a second space the count is huge and substr cuts
        // it to the rest of the line; without any space the subject is empty and the line is
        // hashed.
        const size_t first = line.find(' ');
        const std::string_view subject =
            first == std::string::npos
                ? std::string_view()
                : std::string_view(line).substr(first + 1, line.find(' ', first + 1) - first - 1);
        if (subject != "input" && subject != "sound")
            Mix(mTraceHash, line);
    }
    // The present state goes into a copy. mTraceHash holds trace lines alone, so a result does not
    // depend on how often Line was called before.
    uint64_t hash = mTraceHash;
    Mix(hash, mPlay.Updates());
    Mix(hash, Join(mPlay.VisibleScreens()));
    if (KtBoard_Game3* board = PlayingBoard(mPlay)) {
        Mix(hash, board->GetLevel());
        Mix(hash, board->GetMoney());
        for (const KtClient* client : GetPresentClients()) {
            Mix(hash, client->GetState());
            Mix(hash, client->GetPosition().x);
            Mix(hash, client->GetPosition().y);
        }
    }
    return "hash " + std::to_string(mPlay.Updates()) + " " + Hex(hash);
}

bool RecordSession(const InputScript& script, const SessionFiles& files, std::string* error)
{
    fs::create_directories(files.folder);
    std::vector<std::string> lines;
    std::vector<std::string> failures;
    {
        // The inner block ends the harness's life before the check for the demo file further down,
        // which needs the file already written.
        PlayHarness play(script.Options());
        play.Engine().StartDemoRecording(files.Dmo().string());
        StateHasher hasher(play);
        // The hash of an update comes before the markers set at it (the script's hook runs
        // after this one).
        const size_t hook = play.AddUpdateHook([&] {
            if (play.Updates() % kHashEvery == 0)
                lines.push_back(hasher.Line());
        });
        ScriptPlayer player(play, script);
        player.onMarker = [&](const std::string& name) {
            // Playback takes its markers from this list, so a marker missing here would never be
            // checked.
            play.Engine().GetDemo().markers.push_back({name, play.Updates()});
            lines.push_back(MarkerLine(play, name));
            if (!WritePicture(files.Png(name), play, Frame(play)))
                failures.push_back("cannot write " + files.Png(name).string());
        };
        play.Start();
        if (!player.Run() && !player.Ended()) {
            // The program may end by itself (a quit answered yes) once the input has run out.
            const std::vector<PlayTest::ScriptEvent>& events = script.events;
            // Input counts as used up when the last event is due, or when only the closing End is
            // still ahead. With a marker at 260 and the end at 330, a shutdown at update 300 is
            // accepted and one at 200 is a failure.
            const bool inputDone =
                play.Engine().IsShutdownSet() &&
                (events.empty() || events.back().update <= play.Updates() ||
                 (events.back().kind == PlayTest::ScriptEvent::Kind::End &&
                  (events.size() < 2 || events[events.size() - 2].update <= play.Updates())));
            if (!inputDone)
                failures.push_back("the session stopped at update " + std::to_string(play.Updates()) +
                                   " before the script's end at update " +
                                   std::to_string(script.EndUpdate()));
        }
        // The hook refers to hasher, which is destroyed before play, so it must not outlive this
        // block.
        play.RemoveUpdateHook(hook);
        // The plain shutdown, as a player's quit would not: the harness just stops here. The demo
        // file is written when the application goes.
        play.Engine().Kesto::KestoAppBase::Shutdown();
    }
    if (!fs::exists(files.Dmo()))
        failures.push_back("the recorder wrote no " + files.Dmo().string());
    // The digest is written even after earlier failures, with whatever lines were gathered.
    if (!WriteText(files.Digest(), DigestText(files.name, lines)))
        failures.push_back("cannot write " + files.Digest().string());
    // Only the first failure reaches the caller.
    if (!failures.empty() && error)
        *error = failures.front();
    return failures.empty();
}

PlaybackResult PlaySession(const InputScript& script, const SessionFiles& files, const fs::path& actualFolder,
                           bool checkPictures)
{
    PlaybackResult result;
    bool found = false;
    const std::vector<std::string> expected = ReadDigest(files.Digest(), &found);
    if (!found || !fs::exists(files.Dmo())) {
        result.failures.push_back("no recording of " + files.name + " in " + files.folder.string() +
                                  ": record it with tools/e2e-rerecord.sh " + files.name);
        return result;
    }
    const SessionFiles actual{actualFolder, files.name};
    std::vector<std::string> lines;
    // Index of the stored line that the next played line has to equal.
    size_t next = 0;
    bool diverged = false;
    {
        PlayHarness play(script.Options());
        play.Engine().StartDemoPlayback(files.Dmo().string());
        Kesto::DemoState& demo = play.Engine().GetDemo();
        demo.fastForward = true;
        demo.exitAtEnd = true;
        StateHasher hasher(play);
        size_t nextMarker = 0;
        // Compares one line of the playback with the stored digest; false when it diverged.
        auto check = [&](const std::string& line) {
            // Kept before comparing, so the digest written on failure includes the line that
            // differed.
            lines.push_back(line);
            // A line played beyond the stored digest is compared with "(the end)" and so is
            // reported as a difference.
            const std::string want = next < expected.size() ? expected[next] : std::string("(the end)");
            ++next;
            if (line == want)
                return true;
            // A mismatch with a periodic hash on either side is worded as a divergence. Marker
            // against marker returns true, so later differences are still reported.
            if (HashUpdate(line) >= 0 || HashUpdate(want) >= 0) {
                result.failures.push_back("diverged at update " + std::to_string(play.Updates()) +
                                          ": expected \"" + want + "\", got \"" + line + "\"");
                return false;
            }
            result.failures.push_back("at update " + std::to_string(play.Updates()) + ": expected \"" + want +
                                      "\", got \"" + line + "\"");
            return true;
        };
        play.AddUpdateHook([&] {
            // After a divergence further updates add neither lines nor failures.
            if (diverged)
                return;
            const int update = play.Updates();
            if (update % kHashEvery == 0 && !check(hasher.Line()))
                diverged = true;
            const std::vector<Kesto::DemoMarker>& markers = demo.markers;
            // Several markers may share an update, and the comparison also takes up one whose
            // update has already passed. This relies on the list being in update order.
            while (!diverged && nextMarker < markers.size() && markers[nextMarker].update <= update) {
                const Kesto::DemoMarker& marker = markers[nextMarker++];
                check(MarkerLine(play, marker.name));
                if (!checkPictures)
                    continue;
                const std::vector<uint32_t> pixels = Frame(play);
                ImageLib::ImagePtr stored = ImageLib::ReadPng(files.Png(marker.name).string());
                size_t differ = 0;
                size_t first = 0;
                if (!stored || stored->GetWidth() != play.Engine().mWidth ||
                    stored->GetHeight() != play.Engine().mHeight) {
                    // A picture that is unreadable or of another size counts as wholly different,
                    // and its pixels are not read.
                    differ = pixels.size();
                } else {
                    const uint32_t* bits = stored->GetBits();
                    // The post-increment is zero only at the first difference, so first keeps that
                    // index. At width 1024, index 2053 is reported as 5,2.
                    for (size_t i = 0; i < pixels.size(); ++i)
                        if ((bits[i] | 0xFF000000u) != pixels[i] && differ++ == 0)
                            first = i;
                }
                if (differ == 0)
                    continue;
                // Pictures are written only when they differ, so a matching playback leaves the
                // folder uncreated.
                const fs::path written = actual.Png(marker.name);
                WritePicture(written, play, pixels);
                const int width = play.Engine().mWidth;
                result.failures.push_back(
                    "the frame at marker " + marker.name + " (update " + std::to_string(update) +
                    ") differs from " + files.Png(marker.name).string() +
                    (stored ? " in " + std::to_string(differ) + " pixels, the first at " +
                                  std::to_string(first % width) + "," + std::to_string(first / width)
                            : std::string(" (it does not read)")) +
                    "; the frame played is " + written.string());
            }
            // The qualified call runs the base class's Shutdown even if a derived class overrides
            // it.
            if (diverged)
                play.Engine().Kesto::KestoAppBase::Shutdown();
        });
        play.Start();
        // Fast-forward runs the whole recording in as few steps as it can.
        for (int guard = 0; guard < 1000000 && play.Step(); ++guard) {
        }
        // Read while the harness still exists. The step loop may also have ended at its guard
        // count, which the next check reports if the demo has not ended.
        result.updates = play.Updates();
        if (!diverged && !demo.ended)
            result.failures.push_back("the playback stopped at update " + std::to_string(play.Updates()) +
                                      " before the end of the recording");
        if (!diverged && play.Updates() != demo.recordedUpdates)
            result.failures.push_back("the playback ended at update " + std::to_string(play.Updates()) +
                                      ", the recording at " + std::to_string(demo.recordedUpdates));
    }
    // Stored lines left over mean the playback fell short. After a divergence they are expected
    // and not reported.
    if (!diverged && next < expected.size())
        result.failures.push_back("the playback ended at update " + std::to_string(result.updates) +
                                  " before the digest's \"" + expected[next] + "\"");
    // The digest's path is added last, so any comparison that fails returns at least two entries.
    // The early return for a missing recording has just one.
    if (!result.failures.empty()) {
        WriteText(actual.Digest(), DigestText(files.name, lines));
        result.failures.push_back("the digest played is " + actual.Digest().string());
    }
    return result;
}

int RunLive(const InputScript& script, bool drawMarkers)
{
    PlayHarness play(script.Options());
    ScriptPlayer player(play, script);
    // Drawing at the markers repeats the drawing that recording does there, without keeping the
    // picture.
    if (drawMarkers)
        player.onMarker = [&](const std::string&) { play.DrawFrame(); };
    play.Start();
    player.Run();
    return play.Updates();
}

} // namespace E2E
