// The recorded sessions of sessions/ played back against their recordings in golden/, and the
// runner's own checks on a short session recorded here. With ZAVETTE_E2E_RERECORD=1 each session
// test records its session again (into the source tree's golden folder) and then plays it back.
#include "tests/e2e/E2ESession.h"

#include "engine/graphics/PixelFileWriters.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sstream>

namespace {

using namespace E2E;
using PlayTest::InputScript;

// A file that cannot be opened reads as empty text.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // playback reads it. The folder must already exist.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// ---- The recorded sessions --------------------------------------------------------------

std::vector<std::string> SessionNames()
{
    // The error code makes a missing folder yield an empty list instead of an exception. Sorting
    // is needed because directory order is unspecified.
    std::vector<std::string> names;
    std::error_code ignored;
    for (const fs::directory_entry& entry : fs::directory_iterator(E2E_SESSIONS_DIR, ignored))
        if (entry.path().extension() == ".script")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class E2ESession : public ::testing::TestWithParam<std::string>
{};

TEST_P(E2ESession, PlaysBack)
{
    // The parameter is the script's file name without its extension, and it also names the files
    // in the golden folder.
    const std::string name = GetParam();
    std::string error;
    const std::optional<InputScript> script =
        InputScript::Parse(ReadText(fs::path(E2E_SESSIONS_DIR) / (name + ".script")), &error);
    // Fatal, because the script is dereferenced below.
    ASSERT_TRUE(script) << name << ".script, " << error;
    const SessionFiles golden{E2E_GOLDEN_DIR, name};

    // Only the exact value "1" records again; an unset variable gives null, which must be ruled
    // out before building a string from it.
    const char* rerecord = std::getenv("ZAVETTE_E2E_RERECORD");
    if (rerecord != nullptr && std::string(rerecord) == "1") {
        // Pictures of markers the script no longer has go with the old recording.
        std::error_code ignored;
        for (const fs::directory_entry& entry : fs::directory_iterator(golden.folder, ignored)) {
            const std::string file = entry.path().filename().string();
            // The hyphen keeps a session called "day" from deleting "day2-menu.png". Session names
            // cannot contain one themselves, since they serve as test names.
            if (file.rfind(name + "-", 0) == 0 && entry.path().extension() == ".png")
                fs::remove(entry.path(), ignored);
        }
        // If recording fails the test ends here and nothing is played back.
        ASSERT_TRUE(RecordSession(*script, golden, &error)) << error;
        std::printf("recorded %s into %s\n", name.c_str(), golden.folder.c_str());
    }

    // Also runs straight after a new recording, so a session that does not replay identically
    // fails at once.
    const PlaybackResult result = PlaySession(*script, golden, E2E_ACTUAL_DIR);
    EXPECT_TRUE(result.failures.empty()) << name << ":\n" << Joined(result.failures);
}

// Tests are named after their sessions. GoogleTest accepts only letters, digits and underscores in
// such names, which limits how a script file may be called.
INSTANTIATE_TEST_SUITE_P(Sessions, E2ESession, ::testing::ValuesIn(SessionNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
// With no scripts the suite gets no parameters, which GoogleTest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(E2ESession);

// ---- The runner on a short session ------------------------------------------------------

// The splash skipped, a first player named, a marker on the menu, then a few idle seconds.
constexpr const char* kShortSession = "seed 3\n"
                                      "@1 key Space\n"
                                      "@2 key Space\n"
                                      "@3 key Space\n"
                                      "@60 type Ann\n"
                                      "@70 key Return\n"
                                      "@130 marker named\n"
                                      "@150 move 500 300\n"
                                      "@260 marker idle\n"
                                      "@330 end\n";

// Records the short session once for the whole suite and gives each test its own copy, so a test
// can damage its files without affecting the others.
class E2ERunner : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The random number keeps test processes running at the same time out of each other's
        // folders.
        sFolder = fs::temp_directory_path() / ("kt-e2e-" + std::to_string(std::random_device()()));
        std::string error;
        sScript = *InputScript::Parse(kShortSession, &error);
        // The outcome is only stored here; SetUp turns a failed recording into a failure of each
        // test, with the reason.
        sRecorded = RecordSession(sScript, {sFolder / "golden", "short"}, &sError);
    }
    static void TearDownTestSuite()
    {
        // With an error code, a folder that cannot be removed does not throw.
        std::error_code ignored;
        fs::remove_all(sFolder, ignored);
    }
    // Also called from inside a test to get another fresh copy, so it must stay repeatable: each
    // call draws a new folder name.
    void SetUp() override
    {
        ASSERT_TRUE(sRecorded) << sError;
        // Each test plays a fresh copy of the recording, which it may spoil.
        mCase = sFolder / ("case-" + std::to_string(std::random_device()()));
        // The parent folders must exist first, as copy does not create missing parents of its
        // target.
        fs::create_directories(mCase / "golden");
        fs::copy(sFolder / "golden", mCase / "golden", fs::copy_options::recursive);
    }
    SessionFiles Golden() const { return {mCase / "golden", "short"}; }
    // Not created here, so its existence after a playback shows that something was written.
    fs::path Actual() const { return mCase / "actual"; }

    // Static because GoogleTest builds a new fixture object for each test, while the recording has
    // to last for the suite.
    static fs::path sFolder;
    static InputScript sScript;
    static bool sRecorded;
    static std::string sError;
    fs::path mCase;
};

fs::path E2ERunner::sFolder;
InputScript E2ERunner::sScript;
bool E2ERunner::sRecorded = false;
std::string E2ERunner::sError;

TEST_F(E2ERunner, RecordsTheDemoTheDigestAndAPicturePerMarker)
{
    const SessionFiles golden = Golden();
    EXPECT_TRUE(fs::exists(golden.Dmo()));
    EXPECT_TRUE(fs::exists(golden.Png("named")));
    EXPECT_TRUE(fs::exists(golden.Png("idle")));
    const std::string digest = ReadText(golden.Digest());
    // Hashes every 100 updates, each marker where the script set it, in update order; the first
    // player was written to pref.dat once named.
    const std::vector<std::string> prefixes = {"marker named update 130 screens ", "hash 200 ",
                                               "marker idle update 260 screens ", "hash 300 "};
    // Starting point of the ordered search. Each later prefix is looked for after the line found
    // before it.
    size_t at = digest.find("hash 100 ");
    ASSERT_NE(at, std::string::npos) << digest;
    for (const std::string& prefix : prefixes) {
        // The leading newline ties the match to the start of a line. Moving one past it makes the
        // next search begin within this line, so the order is tested as well as the presence.
        const size_t found = digest.find("\n" + prefix, at);
        ASSERT_NE(found, std::string::npos) << prefix << " in\n" << digest;
        at = found + 1;
    }
    // No level is being played on the menu, so the four board values are zero.
    EXPECT_NE(digest.find("screens menu,main_menu money 0 level 0 day 0 customers 0 pref.dat "),
              std::string::npos)
        << digest;
    // Neither marker may have seen an empty pref.dat.
    EXPECT_EQ(digest.find("pref.dat none"), std::string::npos) << digest;
}

TEST_F(E2ERunner, PlaybackMatchesTheRecording)
{
    const PlaybackResult result = PlaySession(sScript, Golden(), Actual());
    EXPECT_TRUE(result.failures.empty()) << Joined(result.failures);
    // The update of the script's "end" line.
    EXPECT_EQ(result.updates, 330);
    EXPECT_FALSE(fs::exists(Actual()));
}

// A spoilt digest: the first periodic hash that differs stops the playback there; a marker line
// that differs is reported and the playback goes on.
TEST_F(E2ERunner, ADifferingDigestLineFails)
{
    // Each replacement inserts characters and keeps the rest of the line. "hash 200 0" therefore
    // leaves 17 digits, which cannot equal a 16-digit hash whatever its value. The marker case
    // runs on to 330 because such a difference does not stop the playback.
    const struct
    {
        const char* from;
        const char* to;
        std::string failure;
        int stoppedAt;
    } cases[] = {
        {"hash 200 ", "hash 200 0", "diverged at update 200: expected \"hash 200 0", 200},
        {"hash 100 ", "hash 100 f", "diverged at update 100: expected \"hash 100 f", 100},
        {"marker idle update 260 screens ", "marker idle update 260 screens x,",
         "at update 260: expected \"marker idle update 260 screens x,", 330},
    };
    for (const auto& c : cases) {
        // Gives each case an unspoilt digest and a new output folder; without it the previous
        // case's change would still be in place.
        SetUp();
        const SessionFiles golden = Golden();
        std::string digest = ReadText(golden.Digest());
        const size_t at = digest.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        digest.replace(at, std::string(c.from).size(), c.to);
        WriteText(golden.Digest(), digest);
        const PlaybackResult result = PlaySession(sScript, golden, Actual());
        // The difference itself and the closing entry with the digest's path.
        ASSERT_GE(result.failures.size(), 2u) << c.from;
        // Only the beginning is compared, since the rest of the message holds values from the run.
        EXPECT_EQ(result.failures[0].rfind(c.failure, 0), 0u) << result.failures[0];
        EXPECT_EQ(result.updates, c.stoppedAt) << c.from;
        // The digest played is written beside the build and named.
        const SessionFiles played{Actual(), "short"};
        EXPECT_EQ(result.failures.back(), "the digest played is " + played.Digest().string());
        EXPECT_TRUE(fs::exists(played.Digest()));
    }
}

TEST_F(E2ERunner, ADifferingFrameFailsAndIsWrittenOut)
{
    const SessionFiles golden = Golden();
    // The same size as the game's frame, so the pixels are compared instead of the picture being
    // rejected for its dimensions.
    const std::vector<uint32_t> black(1024 * 768, 0xFF000000u);
    ASSERT_TRUE(ImageLib::WritePngPixels(golden.Png("named").string(), 1024, 768, black.data()));
    const PlaybackResult result = PlaySession(sScript, golden, Actual());
    // One entry for the picture and one for the digest's path; the digest lines themselves still
    // match.
    ASSERT_EQ(result.failures.size(), 2u) << Joined(result.failures);
    const fs::path written = SessionFiles{Actual(), "short"}.Png("named");
    EXPECT_EQ(result.failures[0].rfind("the frame at marker named (update 130) differs from " +
                                           golden.Png("named").string() + " in ",
                                       0),
              0u)
        << result.failures[0];
    EXPECT_NE(result.failures[0].find("; the frame played is " + written.string()), std::string::npos);
    EXPECT_TRUE(fs::exists(written));
    // The picture at the other marker matched, so it is not written out.
    EXPECT_FALSE(fs::exists(SessionFiles{Actual(), "short"}.Png("idle")));
}

TEST_F(E2ERunner, AMissingRecordingSaysHowToMakeIt)
{
    const SessionFiles missing{mCase / "nothing", "absent"};
    const PlaybackResult result = PlaySession(sScript, missing, Actual());
    // PlaySession returns before starting a harness, so there is no second entry naming a played
    // digest.
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_NE(result.failures[0].find("record it with tools/e2e-rerecord.sh absent"), std::string::npos);
}

} // namespace
