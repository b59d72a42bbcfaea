/*
 * Checks how the player store reads, repairs, saves and refuses to save its one file. The layout
 * is a header, two hi-score tables and then one record per player, and the tests compare raw bytes
 * and file sizes with it. Many tests start a store on a scratch folder, change it, and start
 * another there to see what reached the disk; others plug in a storage that fails in a set way.
 * Damaged bytes are kept under another name, or the file is left alone. The write hook is
 * process-wide and has to be cleared after use.
 */
#include "game/shell/ProfileStore.h"

#include "game/shell/LocTable.h"
#include "platform/AtomicFile.h"
#include "tests/game/shell/LogLines.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces the whole content, so a shorter vector leaves nothing of a longer old file.
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads four bytes with the lowest first, whatever the machine's own order: 78 05 00 00 gives
// 1400. The offset must leave four bytes in the vector.
int32_t IntAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    return int32_t(uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
                   uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24);
}

// The reverse of IntAt; going through uint32_t makes -77 come out as its two's complement bytes,
// B3 FF FF FF.
void PutInt(std::vector<uint8_t>& bytes, size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
    }
}

// Stands in for the sound and window settings and remembers the last value set. -1 means never
// set, which no value applied in these tests equals.
struct RecordingSettings : ProfileSettingsTarget
{
    int sound = -1;
    int music = -1;
    int windowed = -1;
    void SetSoundVolume(int volume) override { sound = volume; }
    void SetMusicVolume(int volume) override { music = volume; }
    void SetWindowedMode(bool value) override { windowed = value ? 1 : 0; }
};

// Texts for the default hi-score tables: names "S1".."S14" and "C1".."C14", scores falling by 100.
LocTable MakeTexts()
{
    std::string xml = "<root>";
    for (int i = 1; i <= 14; ++i) {
        char id[64];
        std::snprintf(id, sizeof id, "%02d", i);
        xml += "<loc id='record_survival_name_" + std::string(id) + "' text='S" + std::to_string(i) + "'/>";
        // Row 1 gets 1500 - 100 = 1400 and row 14 gets 100.
        xml += "<loc id='record_survival_value_" + std::string(id) + "' text='" +
               std::to_string(1500 - 100 * i) + "'/>";
        xml += "<loc id='record_career_name_" + std::string(id) + "' text='C" + std::to_string(i) + "'/>";
        // The leading space and the pts suffix show that only the number counts: row 1 is stored
        // as 2800, row 14 as 200.
        xml += "<loc id='record_career_value_" + std::string(id) + "' text=' " +
               std::to_string(3000 - 200 * i) + "pts'/>";
    }
    xml += "</root>";
    XmlDocument document;
    EXPECT_TRUE(XmlLoadBuffer(xml.data(), xml.size(), document));
    LocTable texts;
    texts.LoadFromDocument(document);
    return texts;
}

// Gives each test an empty place on disk, the texts for the default tables and a settings
// recorder. A test may call Start several times; each store then reads what the one before it left
// in the same folder.
class ProfileStoreTest : public ::testing::Test
{
protected:
    ProfileStoreTest()
        : mFolder(UniqueScratchFolder("shellcore-profile") / "Ostrel Games" / "Zavette Cafe Gloamtide"),
          mTexts(MakeTexts())
    {
        // mFolder lies two levels below the scratch folder, so going up twice removes all of it.
        // The folder is not made here, which leaves its creation to the store.
        fs::remove_all(mFolder.parent_path().parent_path());
    }
    ~ProfileStoreTest() override { fs::remove_all(mFolder.parent_path().parent_path()); }

    // A store as the game starts it: on the disk folder, loaded.
    std::unique_ptr<ProfileStore> Start()
    {
        auto store = std::make_unique<ProfileStore>(std::make_unique<DiskProfileStorage>(mFolder.string()));
        // Texts and settings must be in place before Load, which builds the default tables from
        // the one and applies volumes and window mode to the other.
        store->SetTexts(&mTexts);
        store->SetSettingsTarget(&mSettings);
        EXPECT_TRUE(store->Load());
        return store;
    }

    fs::path File() const { return mFolder / "pref.dat"; }

    // Finds files kept aside by their common start, so pref.dat.bad and pref.dat.bad1000 both
    // match. The order is whatever the directory gives, and no folder means no backups.
    std::vector<fs::path> Backups() const
    {
        std::vector<fs::path> found;
        if (fs::exists(mFolder)) {
            for (const auto& entry : fs::directory_iterator(mFolder)) {
                if (entry.path().filename().string().rfind("pref.dat.bad", 0) == 0) {
                    found.push_back(entry.path());
                }
            }
        }
        return found;
    }

    fs::path mFolder;
    LocTable mTexts;
    RecordingSettings mSettings;
};

} // namespace

TEST_F(ProfileStoreTest, FirstStartWritesTheDefaultFile)
{
    auto store = Start();
    const std::vector<uint8_t> bytes = ReadBytes(File());
    // 40 bytes of header and two tables of 14 rows at 260 bytes: 40 + 2 * 3640 = 7320. No player
    // record follows yet.
    ASSERT_EQ(bytes.size(), 7320u);

    // Sixteen signature bytes, then little-endian integers: version 18 at 16, music volume 30 at
    // 20, sound volume 60 at 24 and the current player -1 at 32.
    const std::vector<uint8_t> header = {0x0A, 0x61, 0xEA, 0x2B, 0x0D, 0x8E, 0x16, 0x40, 0x87, 0x2C,
                                         0x04, 0xAB, 0xCE, 0xEE, 0xEA, 0xED, 18,   0,    0,    0,
                                         30,   0,    0,    0,    60,   0,    0,    0,    0,    0,
                                         0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 40), header);

    // Table 1 (survival) at 40, table 0 (career) at 3680; row i at 260 * i.
    const struct
    {
        size_t offset;
        const char* name;
        int32_t score;
    } rows[] = {
        {40, "S1", 1400},         {40 + 13 * 260, "S14", 100},   {3680, "C1", 2800},
        {3680 + 260, "C2", 2600}, {3680 + 13 * 260, "C14", 200},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A name fills 256 bytes as 16-bit characters, low byte first, with the unused rest zero;
        // the score follows at 256.
        std::vector<uint8_t> name(256, 0);
        for (size_t i = 0; row.name[i]; ++i) {
            name[2 * i] = uint8_t(row.name[i]);
        }
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(row.offset),
                                       bytes.begin() + std::ptrdiff_t(row.offset) + 256),
                  name);
        EXPECT_EQ(IntAt(bytes, row.offset + 256), row.score);
    }
    EXPECT_EQ(store->GetHiScoreTable(true)[0].score, 1400);
    EXPECT_EQ(NameToString(store->GetHiScoreTable(false)[13].name), u"C14");

    // Without a player the store still hands out a usable profile, named unknown, and the default
    // settings are applied.
    EXPECT_FALSE(store->HasProfile());
    EXPECT_EQ(store->GetProfile().GetName(), u"unknown");
    EXPECT_EQ(mSettings.sound, 60);
    EXPECT_EQ(mSettings.music, 30);
    EXPECT_EQ(mSettings.windowed, 0);
}

TEST_F(ProfileStoreTest, CreateDeleteAndRestartKeepProfilesAndHiScores)
{
    {
        auto store = Start();
        store->CreateProfile(u"Anna", [](PlayerProfile& profile) { profile.bestScores[3] = 111; });
        EXPECT_EQ(store->GetHeader().currentIndex, 0);
        // An empty name becomes unknown, and the new player takes the next index and becomes
        // current.
        store->CreateProfile(u"");
        EXPECT_EQ(store->GetProfile().GetName(), u"unknown");
        store->GetProfile().progress = 7;
        store->GetProfile().upgrades[28] = 1;
        store->GetProfile().tasks[59][4] = 1;
        SetName(store->GetProfile().name, u"Bea");
        store->Save();
        EXPECT_EQ(store->GetHeader().currentIndex, 1);
        EXPECT_EQ(fs::file_size(File()), 7320u + 2 * 920u);

        EXPECT_EQ(store->InsertHiScore(false, u"Bea", 5000), 0);
        // 1450 beats the survival top of 1400, as 5000 beat the career top of 2800, so both land
        // in row 0.
        EXPECT_EQ(store->InsertHiScore(true, u"Bea", 1450), 0);
        // Set after the last explicit Save; the restart below must still find it, so it has to go
        // out with a later write.
        store->GetHeader().windowed = 1;

        EXPECT_TRUE(store->DeleteProfile(0));
        EXPECT_EQ(fs::file_size(File()), 7320u + 920u);
        // Bea moves from index 1 to 0 as the record before hers goes away, and currentIndex must
        // follow.
        EXPECT_EQ(store->GetHeader().currentIndex, 0);
        EXPECT_EQ(store->GetProfile().GetName(), u"Bea");
        EXPECT_EQ(store->GetProfile().progress, 7);
        EXPECT_FALSE(store->DeleteProfile(1));
        EXPECT_FALSE(store->DeleteProfile(-1));
    }
    // The next start finds Bea current and the hi-scores the last run stored.
    auto store = Start();
    EXPECT_TRUE(store->HasProfile());
    EXPECT_EQ(store->GetHeader().currentIndex, 0);
    EXPECT_EQ(store->GetProfile().GetName(), u"Bea");
    EXPECT_EQ(store->GetProfile().progress, 7);
    EXPECT_EQ(store->GetProfile().upgrades[28], 1);
    EXPECT_EQ(store->GetProfile().tasks[59][4], 1);
    EXPECT_EQ(NameToString(store->GetHiScoreTable(false)[0].name), u"Bea");
    EXPECT_EQ(store->GetHiScoreTable(false)[0].score, 5000);
    EXPECT_EQ(store->GetHiScoreTable(true)[0].score, 1450);
    EXPECT_EQ(store->GetHiScoreTable(true)[1].score, 1400);
    EXPECT_EQ(mSettings.windowed, 1);

    std::vector<PlayerProfile> profiles;
    store->ListProfiles(profiles);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].GetName(), u"Bea");
}

TEST(PlayerProfile, DebugProgressKeepsNameAndSettings)
{
    PlayerProfile profile;
    SetName(profile.name, u"Dev");
    profile.expert[4] = 1;
    profile.tasks[10][2] = 1;
    profile.bonusIntroduced[1] = 1;
    // Gives each score 100 times its index plus one, as index 58 with 5900 shows, and clears the
    // expert and task marks set above. The name and the bonus introductions stay.
    profile.FillDebugProgress();
    EXPECT_EQ(profile.GetName(), u"Dev");
    EXPECT_EQ(profile.progress, 59);
    EXPECT_EQ(profile.upgrades[13], 0);
    EXPECT_EQ(profile.upgrades[14], 1);
    EXPECT_EQ(profile.upgrades[28], 1);
    EXPECT_EQ(profile.bestScores[0], 100);
    EXPECT_EQ(profile.bestScores[58], 5900);
    EXPECT_EQ(profile.expert[4], 0);
    EXPECT_EQ(profile.tasks[10][2], 0);
    EXPECT_EQ(profile.bonusIntroduced[1], 1);
}

TEST_F(ProfileStoreTest, DeletingBeforeOrAfterTheCurrentProfileKeepsItCurrent)
{
    auto store = Start();
    for (const char16_t* name : {u"A", u"B", u"C", u"D"}) {
        store->CreateProfile(name);
    }
    // Makes C current without changing the file's order, so one deletion falls after it and one
    // before.
    ASSERT_TRUE(store->ReadProfile(2)); // C
    EXPECT_TRUE(store->DeleteProfile(3));
    EXPECT_EQ(store->GetHeader().currentIndex, 2);
    EXPECT_EQ(store->GetProfile().GetName(), u"C");
    EXPECT_TRUE(store->DeleteProfile(0));
    // A, at index 0, is gone, so C slides from 2 to 1, and the Save below must write to that new
    // slot.
    EXPECT_EQ(store->GetHeader().currentIndex, 1);
    EXPECT_EQ(store->GetProfile().GetName(), u"C");
    store->GetProfile().progress = 12;
    store->Save();
    std::vector<PlayerProfile> profiles;
    store->ListProfiles(profiles);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].GetName(), u"B");
    EXPECT_EQ(profiles[1].GetName(), u"C");
    EXPECT_EQ(profiles[1].progress, 12);
    // Only indexes 0 and 1 exist now. A failed read leaves the current profile as it was.
    EXPECT_FALSE(store->ReadProfile(2));
    EXPECT_EQ(store->GetProfile().GetName(), u"C");
}

TEST_F(ProfileStoreTest, DeletingTheOnlyProfileDoesNotBringItBack)
{
    auto store = Start();
    store->CreateProfile(u"Solo");
    EXPECT_TRUE(store->DeleteProfile(0));
    EXPECT_FALSE(store->HasProfile());
    // With no current player a Save must write the header and tables alone, 7320 bytes, and not
    // append the player just deleted.
    store->Save();
    EXPECT_EQ(fs::file_size(File()), 7320u);
}

// An equal or higher score takes its row and pushes the rest down, and a player keeps one row. S10
// holds 500 in row 9; with 1050 it goes between S4 at 1100 and S5 at 1000, into row 4, and its old
// row closes, so S14 stays. The name s10 is a different player, so there S14 drops out.
TEST_F(ProfileStoreTest, InsertHiScore)
{
    // The survival table holds S1..S14 with scores 1400, 1300, ... 100.
    const struct
    {
        const char* name;
        std::u16string player;
        int score;
        // 14 means not placed; real rows run from 0 to 13.
        int expectedRow;
        // Expected names of the table afterwards, "" for unchanged.
        std::vector<std::u16string> expected;
    } cases[] = {
        {"zero is never placed", u"New", 0, 14, {}},
        {"negative is never placed", u"New", -5, 14, {}},
        {"below every row", u"New", 99, 14, {}},
        {"new top",
         u"New",
         5000,
         0,
         {u"New", u"S1", u"S2", u"S3", u"S4", u"S5", u"S6", u"S7", u"S8", u"S9", u"S10", u"S11", u"S12",
          u"S13"}},
        {"equal score goes above the older row",
         u"New",
         1300,
         1,
         {u"S1", u"New", u"S2", u"S3", u"S4", u"S5", u"S6", u"S7", u"S8", u"S9", u"S10", u"S11", u"S12",
          u"S13"}},
        {"bottom row",
         u"New",
         100,
         13,
         {u"S1", u"S2", u"S3", u"S4", u"S5", u"S6", u"S7", u"S8", u"S9", u"S10", u"S11", u"S12", u"S13",
          u"New"}},
        {"player moves up and keeps one row",
         u"S10",
         1050,
         4,
         {u"S1", u"S2", u"S3", u"S4", u"S10", u"S5", u"S6", u"S7", u"S8", u"S9", u"S11", u"S12", u"S13",
          u"S14"}},
        {"player improves in place",
         u"S10",
         550,
         9,
         {u"S1", u"S2", u"S3", u"S4", u"S5", u"S6", u"S7", u"S8", u"S9", u"S10", u"S11", u"S12", u"S13",
          u"S14"}},
        {"player already better", u"S2", 1000, 14, {}},
        {"names compare exactly",
         u"s10",
         1050,
         4,
         {u"S1", u"S2", u"S3", u"S4", u"s10", u"S5", u"S6", u"S7", u"S8", u"S9", u"S10", u"S11", u"S12",
          u"S13"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileStore store(std::make_unique<MemoryProfileStorage>());
        store.SetTexts(&mTexts);
        store.Load();
        const HiScoreTable before = store.GetHiScoreTable(true);
        EXPECT_EQ(store.InsertHiScore(true, c.player, c.score), c.expectedRow);
        const HiScoreTable& after = store.GetHiScoreTable(true);
        for (int row = 0; row < kHiScoreRows; ++row) {
            const std::u16string expected =
                c.expected.empty() ? NameToString(before[row].name) : c.expected[row];
            EXPECT_EQ(NameToString(after[row].name), expected) << "row " << row;
        }
        if (c.expectedRow < 14) {
            EXPECT_EQ(after[c.expectedRow].score, c.score);
        }
        for (int row = 1; row < kHiScoreRows; ++row) {
            EXPECT_GE(after[row - 1].score, after[row].score);
        }
        // The career table is untouched.
        EXPECT_EQ(NameToString(store.GetHiScoreTable(false)[0].name), u"C1");
    }
}

// Each case damages one good file, starts a store on it and checks the player, the file afterwards
// and the backup. A bad header condemns the whole file, a short one loses just the players that
// are not whole, and an odd value inside a whole file is corrected on reading without a notice.
// The progress field lies 292 bytes into a record: 9999 and 0 become 1, while 60 is kept.
TEST_F(ProfileStoreTest, DamagedFiles)
{
    // A good file with two profiles and a changed hi-score table to start from.
    std::vector<uint8_t> good;
    {
        ProfileStore store(std::make_unique<MemoryProfileStorage>());
        store.SetTexts(&mTexts);
        store.Load();
        store.CreateProfile(u"First");
        store.CreateProfile(u"Second");
        // A name the defaults do not have, so finding it later proves the tables came from the
        // file.
        store.InsertHiScore(false, u"Keep", 9999);
        store.Save();
        // The storage is the memory one made above, so the cast holds; the bytes are copied out
        // before the store goes.
        good = *static_cast<MemoryProfileStorage&>(store.GetStorage()).mBytes;
    }
    ASSERT_EQ(good.size(), 7320u + 2 * 920u);
    // Start of the second record, 8240. The second player was made last, so the good file has
    // index 1 as current.
    const size_t second = 7320 + 920;

    enum class Outcome
    {
        KeptAside, // moved aside, the defaults take its place
        Copied,    // cut short: a copy kept aside, every whole player stays
        Loaded
    };
    const struct
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        Outcome outcome;
        bool hasProfile;
        std::u16string profileName;
        int progress;
        // Size after the start, which may already have rewritten the file. 9160 less one byte
        // holds one whole player, so 7320 + 920 = 8240 remain.
        int fileSize;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, Outcome::KeptAside, false, u"unknown", 1, 7320},
        {"cut inside the header", [](auto& b) { b.resize(39); }, Outcome::KeptAside, false, u"unknown", 1,
         7320},
        {"wrong signature", [](auto& b) { b[15] ^= 1; }, Outcome::KeptAside, false, u"unknown", 1, 7320},
        {"wrong version", [](auto& b) { PutInt(b, 16, 17); }, Outcome::KeptAside, false, u"unknown", 1, 7320},
        {"huge current index", [](auto& b) { PutInt(b, 32, 0x7FFFFFFF); }, Outcome::Loaded, false, u"unknown",
         1, 7320 + 2 * 920},
        {"negative current index", [](auto& b) { PutInt(b, 32, -77); }, Outcome::Loaded, false, u"unknown", 1,
         7320 + 2 * 920},
        {"current record cut short", [](auto& b) { b.resize(7320 + 920 + 500); }, Outcome::Copied, false,
         u"unknown", 1, 7320 + 920},
        {"last byte missing", [](auto& b) { b.pop_back(); }, Outcome::Copied, false, u"unknown", 1, 7320 + 920},
        {"last byte missing, first player current",
         [](auto& b) {
             b.pop_back();
             // The first record is still whole, so with index 0 this player stays current although
             // the second one is lost.
             PutInt(b, 32, 0);
         },
         Outcome::Copied, true, u"First", 1, 7320 + 920},
        {"cut inside the career table", [](auto& b) { b.resize(7000); }, Outcome::Copied, false, u"unknown", 1,
         7320},
        {"unterminated name",
         [&](auto& b) {
             // Fills all 128 characters and leaves no end mark; reading keeps 127 of them, which
             // leaves room for one.
             for (size_t i = 0; i < 256; i += 2) {
                 b[second + i] = 'Z';
                 b[second + i + 1] = 0;
             }
         },
         Outcome::Loaded, true, std::u16string(127, u'Z'), 1, 7320 + 2 * 920},
        {"progress 9999", [&](auto& b) { PutInt(b, second + 292, 9999); }, Outcome::Loaded, true, u"Second",
         1, 7320 + 2 * 920},
        {"progress 0", [&](auto& b) { PutInt(b, second + 292, 0); }, Outcome::Loaded, true, u"Second", 1,
         7320 + 2 * 920},
        {"progress after the last level", [&](auto& b) { PutInt(b, second + 292, 60); }, Outcome::Loaded,
         true, u"Second", 60, 7320 + 2 * 920},
        {"header and tables only",
         [](auto& b) {
             b.resize(7320);
             // Index 0 points at a record that is not there, which counts as no player and not as
             // damage.
             PutInt(b, 32, 0);
         },
         Outcome::Loaded, false, u"unknown", 1, 7320},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        std::vector<uint8_t> damaged = good;
        c.damage(damaged);
        WriteBytes(File(), damaged);

        auto store = Start();
        EXPECT_EQ(store->HasProfile(), c.hasProfile);
        EXPECT_EQ(store->GetProfile().GetName(), c.profileName);
        EXPECT_EQ(store->GetProfile().progress, c.progress);
        EXPECT_EQ(int(fs::file_size(File())), c.fileSize);
        const std::vector<fs::path> backups = Backups();
        // Taking the notice also clears it, so it is read once into a variable for the checks
        // below.
        const std::string notice = store->TakeDamageNotice();
        EXPECT_EQ(store->TakeDamageNotice(), "") << "the player is told once";
        if (c.outcome == Outcome::KeptAside) {
            // The damaged file is kept byte for byte and the game starts from the defaults.
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(ReadBytes(backups[0]), damaged);
            EXPECT_EQ(NameToString(store->GetHiScoreTable(false)[0].name), u"C1");
            EXPECT_NE(notice.find(backups[0].string()), std::string::npos) << notice;
        } else if (c.outcome == Outcome::Copied) {
            // The damaged file is kept byte for byte; the rewritten one holds every whole player.
            ASSERT_EQ(backups.size(), 1u);
            EXPECT_EQ(ReadBytes(backups[0]), damaged);
            EXPECT_NE(notice.find(backups[0].string()), std::string::npos) << notice;
            const std::vector<uint8_t> now = ReadBytes(File());
            ASSERT_EQ(now.size(), size_t(c.fileSize));
            // The player records after the tables are the good file's own bytes, with just the
            // incomplete one left off.
            EXPECT_TRUE(std::equal(now.begin() + 7320, now.end(), good.begin() + 7320));
            // From 7320 bytes on both tables were whole, so the changed score must survive; a cut
            // inside them gives no such promise.
            if (damaged.size() >= 7320) {
                EXPECT_EQ(NameToString(store->GetHiScoreTable(false)[0].name), u"Keep");
            }
        } else {
            EXPECT_EQ(notice, "");
            EXPECT_TRUE(backups.empty());
            EXPECT_EQ(NameToString(store->GetHiScoreTable(false)[0].name), u"Keep");
            // An index that names no record is put back to -1; otherwise Second, at 1, is current
            // in this branch.
            EXPECT_EQ(store->GetHeader().currentIndex, c.hasProfile ? 1 : -1);
        }
    }
}

TEST_F(ProfileStoreTest, BackupsNeverReplaceEachOther)
{
    fs::create_directories(mFolder);
    for (int run = 0; run < 3; ++run) {
        // A hundred equal bytes are longer than the header but have no valid signature, so each
        // start sets the file aside; the value tells the runs apart.
        WriteBytes(File(), std::vector<uint8_t>(100, uint8_t(run)));
        Start();
    }
    const std::vector<fs::path> backups = Backups();
    EXPECT_EQ(backups.size(), 3u);
    std::set<uint8_t> firstBytes;
    for (const auto& backup : backups) {
        firstBytes.insert(ReadBytes(backup).at(0));
    }
    EXPECT_EQ(firstBytes, (std::set<uint8_t>{0, 1, 2}));
}

TEST_F(ProfileStoreTest, MutedProfileAppliesSilenceButKeepsItsVolumes)
{
    {
        auto store = Start();
        store->GetHeader().muted = 1;
        store->GetHeader().soundVolume = 45;
        store->GetHeader().musicVolume = 80;
        store->Save();
    }
    auto store = Start();
    // Muting reaches the settings as volume 0, while the header keeps 45 and 80 for when it is
    // switched off.
    EXPECT_EQ(mSettings.sound, 0);
    EXPECT_EQ(mSettings.music, 0);
    EXPECT_EQ(store->GetHeader().soundVolume, 45);
    EXPECT_EQ(store->GetHeader().musicVolume, 80);
    const std::vector<uint8_t> bytes = ReadBytes(File());
    EXPECT_EQ(IntAt(bytes, 20), 80);
    EXPECT_EQ(IntAt(bytes, 24), 45);
    EXPECT_EQ(bytes[29], 1);
}

TEST_F(ProfileStoreTest, UnwritableFileKeepsEverythingInMemory)
{
    auto storage = std::make_unique<MemoryProfileStorage>();
    storage->mWritable = false;
    ProfileStore store(std::move(storage));
    store.SetTexts(&mTexts);
    EXPECT_TRUE(store.Load());
    store.CreateProfile(u"Ghost");
    EXPECT_EQ(store.GetProfile().GetName(), u"Ghost");
    EXPECT_TRUE(store.HasProfile());
    EXPECT_EQ(store.InsertHiScore(true, u"Ghost", 2000), 0);
    std::vector<PlayerProfile> profiles;
    store.ListProfiles(profiles);
    // ListProfiles answers from the storage, which never took the write, while HasProfile and the
    // scores come from memory.
    EXPECT_TRUE(profiles.empty());
}

namespace {

// A file that is there but cannot be read.
struct UnreadableStorage : ProfileStorage
{
    std::optional<std::vector<uint8_t>> Read() override { return std::nullopt; }
    // No value from Read together with true here is what tells an unreadable file from a first
    // start.
    bool Exists() override { return true; }
    bool Write(const std::vector<uint8_t>&) override
    {
        ++writes;
        return true;
    }
    // An empty name means the file was not moved.
    std::string MoveAside() override
    {
        ++movedAside;
        return "";
    }
    int writes = 0;
    int movedAside = 0;
};

} // namespace

TEST_F(ProfileStoreTest, UnreadableFileIsNeverOverwritten)
{
    auto storage = std::make_unique<UnreadableStorage>();
    // Taken before the move; the object stays at the same address and lives as long as the store.
    UnreadableStorage& raw = *storage;
    ProfileStore store(std::move(storage));
    store.SetTexts(&mTexts);
    store.Load();
    store.CreateProfile(u"Lost?");
    store.Save();
    EXPECT_EQ(raw.writes, 0);
    // It is not moved aside either: a file that cannot be read is not taken for a damaged one.
    EXPECT_EQ(raw.movedAside, 0);
    // Nothing was saved, and the player is to hear it.
    EXPECT_TRUE(store.LastSaveFailed());
    EXPECT_NE(store.TakeSaveFailureNotice().find("cannot be read"), std::string::npos);
}

namespace {

// A file cut short inside its only player, with nowhere to keep a copy.
struct CutFileWithoutCopies : ProfileStorage
{
    std::optional<std::vector<uint8_t>> Read() override { return bytes; }
    bool Exists() override { return true; }
    bool Write(const std::vector<uint8_t>&) override
    {
        ++writes;
        return true;
    }
    // Setting the file aside fails, so rewriting it would lose the cut player's bytes for good.
    std::string MoveAside() override { return ""; }
    std::vector<uint8_t> bytes;
    int writes = 0;
};

} // namespace

TEST_F(ProfileStoreTest, CutFileThatCannotBeCopiedIsNeverOverwritten)
{
    std::vector<uint8_t> cut;
    {
        ProfileStore store(std::make_unique<MemoryProfileStorage>());
        store.SetTexts(&mTexts);
        store.Load();
        store.CreateProfile(u"Only");
        // CreateProfile saves by itself, so the stored bytes already hold the player.
        cut = *static_cast<MemoryProfileStorage&>(store.GetStorage()).mBytes;
    }
    cut.pop_back();
    auto storage = std::make_unique<CutFileWithoutCopies>();
    storage->bytes = cut;
    CutFileWithoutCopies& raw = *storage;
    ProfileStore store(std::move(storage));
    store.SetTexts(&mTexts);
    store.Load();
    store.CreateProfile(u"New");
    store.Save();
    // A deletion would rewrite the file, so it is refused as well.
    EXPECT_FALSE(store.DeleteProfile(0));
    EXPECT_EQ(raw.writes, 0);
    // There is no backup to name, so the damage notice stays empty and the save failure notice
    // carries the news.
    EXPECT_EQ(store.TakeDamageNotice(), "");
    // Nothing is saved this run, and the player is to hear it, without a promise of another try.
    EXPECT_TRUE(store.LastSaveFailed());
    const std::string notice = store.TakeSaveFailureNotice();
    EXPECT_NE(notice.find("could not be set aside"), std::string::npos) << notice;
    EXPECT_NE(notice.find("Nothing is saved until the game starts again."), std::string::npos) << notice;
    // The block lasts for the whole run, unlike a failed rename, after which the next Save tries
    // again.
    EXPECT_EQ(notice.find("tries again"), std::string::npos) << notice;
}

TEST_F(ProfileStoreTest, PipesAndDevicesAreNeitherReadNorReplaced)
{
    // A pipe would block the start for ever; /dev/zero would be read until memory runs out.
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"link to /dev/zero", [](const fs::path& file) { fs::create_symlink("/dev/zero", file); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        c.make(File());
        // symlink_status looks at the name itself, so the link counts as a link and not as the
        // device behind it.
        const fs::file_type type = fs::symlink_status(File()).type();

        auto store = Start();
        EXPECT_FALSE(store->HasProfile());
        store->CreateProfile(u"Someone");
        // CreateProfile tries to save; a rename onto the name would have turned it into a regular
        // file.
        EXPECT_EQ(fs::symlink_status(File()).type(), type);
        EXPECT_TRUE(Backups().empty());
    }
}

TEST_F(ProfileStoreTest, FileLargerThanAnyProfileFileIsNotRead)
{
    fs::create_directories(mFolder);
    {
        auto store = Start();
        store->CreateProfile(u"Big");
    }
    // Grows the file to one record past the limit; the added bytes are zeros, so the header and
    // the player in it are still good and the size alone decides.
    fs::resize_file(File(), ProfileStore::kMaxFileBytes + kProfileRecordSize);
    const auto size = fs::file_size(File());
    auto store = Start();
    EXPECT_FALSE(store->HasProfile());
    EXPECT_EQ(fs::file_size(File()), size);
}

TEST_F(ProfileStoreTest, SaveKilledBeforeTheRenameLeavesTheOldFile)
{
    std::vector<uint8_t> before;
    {
        auto store = Start();
        store->CreateProfile(u"Safe");
        before = ReadBytes(File());
    }
    ASSERT_EQ(before.size(), 7320u + 920u);
    // The statement runs in a child process on the same folder, and its hook dies with it. The
    // hook is set after CreateProfile, so that save lands, while the next one is killed with its
    // temporary file written and not yet renamed. Reaching exit would fail the test.
    EXPECT_EXIT(
        {
            auto store = Start();
            store->CreateProfile(u"Half written");
            Kesto::Platform::SetAtomicWriteHook([](const std::string&) { std::raise(SIGKILL); });
            store->InsertHiScore(true, u"Half written", 99999);
            store->Save();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // The child wrote its first saves; whatever it reached, the file is one complete version.
    const std::vector<uint8_t> after = ReadBytes(File());
    ASSERT_EQ(after.size(), 7320u + 2 * 920u);
    auto leftovers = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(mFolder)) {
            count += entry.path().filename().string().rfind("pref.dat.tmp-", 0) == 0;
        }
        return count;
    };
    // A killed process cannot tidy up, so its temporary file is still there until the next start
    // removes it.
    EXPECT_EQ(leftovers(), 1);
    auto store = Start();
    EXPECT_EQ(leftovers(), 0);
    EXPECT_EQ(store->GetProfile().GetName(), u"Half written");
    EXPECT_EQ(store->GetHiScoreTable(true)[0].score, 1400); // the killed save never landed
    std::vector<PlayerProfile> profiles;
    store->ListProfiles(profiles);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[0].GetName(), u"Safe");
}

TEST_F(ProfileStoreTest, CopyOfACutFileKilledAtItsWriteLeavesNoPartOfIt)
{
    fs::create_directories(mFolder);
    {
        auto store = Start();
        store->CreateProfile(u"Cut");
    }
    std::vector<uint8_t> cut = ReadBytes(File());
    // One byte short, so the only player is cut and the start has to keep a copy.
    cut.pop_back();
    WriteBytes(File(), cut);
    // A copy kept on an earlier run, which the player may rely on.
    const std::vector<uint8_t> earlier(100, 7);
    WriteBytes(fs::path(File().string() + ".bad"), earlier);
    // The first file write beyond one byte ends the child (SIGXFSZ), as a kill at that moment.
    EXPECT_EXIT(
        {
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 1;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            Start();
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGXFSZ), "");
    // The copy died while being written, so no backup name may hold a part of it, and the cut file
    // is untouched.
    EXPECT_EQ(Backups(), std::vector<fs::path>{fs::path(File().string() + ".bad")});
    EXPECT_EQ(ReadBytes(File()), cut);

    // The next start keeps the copy whole under the next free name.
    auto store = Start();
    EXPECT_EQ(ReadBytes(File().string() + ".bad"), earlier);
    EXPECT_EQ(ReadBytes(File().string() + ".bad1"), cut);
    EXPECT_EQ(Backups().size(), 2u);
    for (const auto& entry : fs::directory_iterator(mFolder)) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
}

// Every numbered name for a damaged file's copy is taken (a thousand runs each met a damaged file):
// the damaged file is still kept, under a name past them, and the game saves as ever, so a day won
// in this run is on disk for the next one.
TEST_F(ProfileStoreTest, EveryBackupNameTakenStillKeepsTheFileAndSaves)
{
    std::vector<uint8_t> good;
    {
        auto store = Start();
        store->CreateProfile(u"Player", [](PlayerProfile& profile) { profile.progress = 6; });
        good = ReadBytes(File());
    }
    const struct
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"cut short (copied aside)", [](auto& b) { b.pop_back(); }},
        {"not a profile file (moved aside)", [](auto& b) { b[0] ^= 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
        for (int n = 0; n < 1000; ++n) {
            // One byte holding n modulo 256 is enough to notice an overwritten backup later.
            WriteBytes(fs::path(File().string() + ".bad" + (n > 0 ? std::to_string(n) : "")), {uint8_t(n)});
        }
        std::vector<uint8_t> damaged = good;
        c.damage(damaged);
        WriteBytes(File(), damaged);
        {
            auto store = Start();
            // Names up to .bad999 are taken, so the next one is .bad1000 and the notice names it.
            EXPECT_NE(store->TakeDamageNotice().find("pref.dat.bad1000"), std::string::npos);
            // The cut took the last byte of the only player, and the other file gives the
            // defaults, so the player is made anew.
            if (!store->HasProfile()) {
                store->CreateProfile(u"Player");
            }
            // The day is won: the progress goes to the file.
            store->GetProfile().progress = 7;
            store->Save();
        }
        EXPECT_EQ(ReadBytes(File().string() + ".bad1000"), damaged);
        EXPECT_EQ(ReadBytes(File().string() + ".bad999"), std::vector<uint8_t>{uint8_t(999 % 256)});
        EXPECT_EQ(Backups().size(), 1001u);
        auto store = Start();
        ASSERT_TRUE(store->HasProfile());
        EXPECT_EQ(store->GetProfile().GetName(), u"Player");
        EXPECT_EQ(store->GetProfile().progress, 7);
    }
}

// A save whose temporary file is taken away before its rename (another program tidying the folder)
// did not reach the file: it is logged as an error and counted as failed, and the player is to hear
// of it once. The next save tries again; once one lands, the store counts its saves as working.
TEST_F(ProfileStoreTest, ASaveWhoseRenameFailsIsLoggedAndCountedAsFailed)
{
    auto store = Start();
    store->CreateProfile(u"Won");
    const std::vector<uint8_t> before = ReadBytes(File());
    ASSERT_FALSE(store->LastSaveFailed());
    ASSERT_EQ(store->TakeSaveFailureNotice(), "");

    ShellTest::LogLines log;
    Kesto::Platform::SetAtomicWriteHook([](const std::string& temporary) { fs::remove(temporary); });
    store->GetProfile().progress = 2;
    store->Save();
    EXPECT_TRUE(store->LastSaveFailed());
    EXPECT_EQ(log.Count("ERROR: pref.dat could not be saved"), 1) << (log.lines.empty() ? "" : log.lines[0]);
    EXPECT_EQ(ReadBytes(File()), before);
    const std::string notice = store->TakeSaveFailureNotice();
    EXPECT_EQ(notice.rfind("Your progress cannot be saved:", 0), 0u) << notice;
    EXPECT_NE(notice.find(File().string()), std::string::npos) << notice;
    store->Save();
    EXPECT_EQ(log.Count("ERROR: pref.dat could not be saved"), 2);
    EXPECT_EQ(store->TakeSaveFailureNotice(), "") << "the player is told once a run";

    Kesto::Platform::SetAtomicWriteHook({});
    store->Save();
    EXPECT_FALSE(store->LastSaveFailed());
    // A second store reads the file afresh, so 2 comes from disk and not from the memory of the
    // first.
    EXPECT_EQ(Start()->GetProfile().progress, 2);
    EXPECT_EQ(store->TakeSaveFailureNotice(), "");
}

// A deletion that cannot be written changes nothing: the file keeps the player, and so does the
// store, with the same current player.
TEST_F(ProfileStoreTest, ADeletionThatCannotBeWrittenChangesNothing)
{
    auto store = Start();
    store->CreateProfile(u"Anna");
    store->CreateProfile(u"Bea");
    const std::vector<uint8_t> before = ReadBytes(File());
    ASSERT_EQ(store->GetHeader().currentIndex, 1);

    Kesto::Platform::SetAtomicWriteHook([](const std::string& temporary) { fs::remove(temporary); });
    EXPECT_FALSE(store->DeleteProfile(0));
    Kesto::Platform::SetAtomicWriteHook({});
    EXPECT_TRUE(store->LastSaveFailed());
    EXPECT_EQ(ReadBytes(File()), before);
    // Whatever the store changes for a deletion must not outlast the failed write: Anna stays at 0
    // and Bea at 1, as in the file.
    EXPECT_EQ(store->GetHeader().currentIndex, 1);
    EXPECT_EQ(store->GetProfile().GetName(), u"Bea");
    // Had the index slipped to 0, this Save would put Bea over Anna's record.
    store->Save();
    std::vector<PlayerProfile> profiles;
    store->ListProfiles(profiles);
    ASSERT_EQ(profiles.size(), 2u);
    EXPECT_EQ(profiles[1].GetName(), u"Bea");

    EXPECT_TRUE(store->DeleteProfile(0));
    EXPECT_FALSE(store->LastSaveFailed());
    EXPECT_EQ(store->GetHeader().currentIndex, 0);
    EXPECT_EQ(store->GetProfile().GetName(), u"Bea");
}
