/*
 * Keeps the settings, both hi-score tables and the current player in memory, and the other players
 * only in the file. Load has to come first: it reads the file, sets damaged data aside, applies
 * the settings and saves. A save reads the file again for the other players' records, puts the
 * current one in its place and writes the whole file anew. Switching, creating and deleting
 * players work on the same records, while a new hi-score stays in memory until the next save.
 * Failures end in SaveFailed, which prepares the player's notice.
 */
#include "game/shell/ProfileStore.h"

#include "engine/core/StringUtils.h"
#include "game/shell/GameLog.h"
#include "game/shell/LocTable.h"
#include "platform/AtomicFile.h"
#include "platform/PlainFile.h"
#include "platform/XdgFolders.h"

#include <filesystem>
#include <system_error>

namespace {

// The two names select the application-data folder. With a changed spelling the game would look in
// another folder and not find its existing players.
constexpr const char* kCompany = "Ostrel Games";
constexpr const char* kProduct = "Zavette Cafe Gloamtide";

size_t WholeRecords(const std::vector<uint8_t>& bytes)
{
    // The comparison keeps the unsigned subtraction from wrapping on a short file. A cut record is
    // not counted: 9260 bytes leave 1940 after the tables, which makes 2 records.
    return bytes.size() > kProfileRecordsOffset ? (bytes.size() - kProfileRecordsOffset) / kProfileRecordSize
                                                : 0;
}

const uint8_t* RecordAt(const std::vector<uint8_t>& bytes, size_t index)
{
    // Does no range check: the index must be below WholeRecords. Record 1 starts at 7320 + 920 =
    // 8240.
    return bytes.data() + kProfileRecordsOffset + index * kProfileRecordSize;
}

// The rows of a table that the file holds whole; the others keep their zeros.
HiScoreTable ReadTable(const std::vector<uint8_t>& bytes, size_t offset)
{
    HiScoreTable table{};
    for (int row = 0; row < kHiScoreRows; ++row) {
        const size_t at = offset + size_t(row) * kHiScoreRowSize;
        if (at + kHiScoreRowSize <= bytes.size()) {
            table[row] = DecodeHiScoreRow(bytes.data() + at);
        }
    }
    return table;
}

// The runtime's decimal reading of a text: leading white space, an optional sign, digits.
int WideTextToInt(const std::u16string& text)
{
    size_t pos = 0;
    while (pos < text.size() && (text[pos] == u' ' || (text[pos] >= u'\t' && text[pos] <= u'\r'))) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == u'-' || text[pos] == u'+')) {
        negative = text[pos] == u'-';
        ++pos;
    }
    // Unsigned arithmetic lets an overlong number wrap instead of overflowing a signed int. "
    // -12x" gives -12, and a text without leading digits gives 0, as does the "$" form of an id
    // missing from the table.
    uint32_t value = 0;
    for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
        value = value * 10u + uint32_t(text[pos] - u'0');
    }
    return int(negative ? 0u - value : value);
}

bool SameName(const ProfileName& a, const ProfileName& b)
{
    // Compared as texts up to the terminator, so units behind it do not matter; upper and lower
    // case differ.
    return NameToString(a) == NameToString(b);
}

// What is at the path when it is no regular file: a folder, something else, or nothing known
// (a regular file, or none at all).
SaveProblem::Kind WhatTakesTheName(const std::string& path)
{
    // Links are followed, so a link to a folder counts as a folder. When the path cannot be
    // examined the answer is None, and the caller falls back on its other evidence.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (error)
        return SaveProblem::Kind::None;
    switch (type) {
    case std::filesystem::file_type::directory:
        return SaveProblem::Kind::FolderAtName;
    case std::filesystem::file_type::regular:
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
        return SaveProblem::Kind::None;
    default:
        return SaveProblem::Kind::OtherAtName;
    }
}

// The player's notice of a save that failed, in the game's words.
std::string SaveFailureText(const SaveProblem& problem, const std::string& folder)
{
    // The folder is expected to end in '/', since the file name is simply appended. For display
    // that slash is dropped, except when the folder is "/" alone.
    const std::string file = folder + ProfileStore::kFileName;
    const std::string shownFolder =
        folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
    std::string why;
    switch (problem.kind) {
    case SaveProblem::Kind::DiskFull:
        why = "the disk is full.";
        break;
    case SaveProblem::Kind::ReadOnly:
        why = "the folder\n\"" + shownFolder + "\"\nis read-only.";
        break;
    case SaveProblem::Kind::FolderAtName:
        why = "a folder has taken the name\n\"" + file + "\".";
        break;
    case SaveProblem::Kind::OtherAtName:
        why = "something that is not a file\nhas taken the name\n\"" + file + "\".";
        break;
    case SaveProblem::Kind::Unreadable:
        why = "the player file\n\"" + file + "\"\ncannot be read.";
        break;
    case SaveProblem::Kind::DamagedNotKept:
        why = "the damaged player file\n\"" + file + "\"\ncould not be set aside.";
        break;
    case SaveProblem::Kind::None:
    case SaveProblem::Kind::Failed:
        why = "the player file\n\"" + file + "\"\ncannot be written" +
              (problem.detail.empty() ? std::string(".") : " (" + problem.detail + ").");
        break;
    }
    // A damaged file that could not be set aside is never written over: the run saves nothing.
    const char* next = problem.kind == SaveProblem::Kind::DamagedNotKept
                           ? "\nNothing is saved until the game starts again."
                           : "\nThe game tries again at every save.";
    return "Your progress cannot be saved:\n" + why + next;
}

} // namespace

// --- Storage -------------------------------------------------------------------------------------

DiskProfileStorage::DiskProfileStorage(std::string folder) : mFolder(std::move(folder))
{
    // An empty folder stays empty, which makes the path relative to the working folder; adding a
    // slash would point it at the root.
    if (!mFolder.empty() && mFolder.back() != '/') {
        mFolder += '/';
    }
    mPath = mFolder + ProfileStore::kFileName;
}

std::optional<std::vector<uint8_t>> DiskProfileStorage::Read()
{
    // An empty result does not say whether the file is missing or unreadable; Save asks Exists to
    // tell the two apart.
    return Kesto::Platform::ReadWholeFile(mPath, ProfileStore::kMaxFileBytes);
}

bool DiskProfileStorage::Exists()
{
    std::error_code error;
    // The link itself is examined, so a link that leads nowhere still counts as something at the
    // name, and Save leaves it alone. If the look itself fails the answer is false.
    return std::filesystem::symlink_status(mPath, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

bool DiskProfileStorage::Write(const std::vector<uint8_t>& bytes)
{
    std::error_code error;
    // A failure here is not reported separately: without the folder the write below fails too, and
    // mWriteError keeps that reason for WhyNotWritten.
    std::filesystem::create_directories(mFolder, error);
    return Kesto::Platform::WriteFileAtomically(mPath, bytes.data(), bytes.size(), &mWriteError);
}

SaveProblem DiskProfileStorage::WhyNotWritten() const
{
    // The most specific cause is tried first, because a folder at the name may show up in the
    // write error only as some general failure. Meaningful after a failed Write, whose error it
    // reads.
    if (const SaveProblem::Kind taken = WhatTakesTheName(mPath); taken != SaveProblem::Kind::None)
        return {taken, mWriteError.message()};
    if (Kesto::Platform::IsNoRoomError(mWriteError))
        return {SaveProblem::Kind::DiskFull, mWriteError.message()};
    if (mWriteError == std::errc::read_only_file_system || mWriteError == std::errc::permission_denied ||
        mWriteError == std::errc::operation_not_permitted)
        return {SaveProblem::Kind::ReadOnly, mWriteError.message()};
    return {SaveProblem::Kind::Failed, mWriteError ? mWriteError.message() : std::string()};
}

SaveProblem DiskProfileStorage::WhyUnreadable() const
{
    if (const SaveProblem::Kind taken = WhatTakesTheName(mPath); taken != SaveProblem::Kind::None)
        return {taken, ""};
    return {SaveProblem::Kind::Unreadable, ""};
}

std::string DiskProfileStorage::MoveAside()
{
    // An empty name means that nothing was set aside; Load then blocks writing for the run.
    return Kesto::Platform::MoveFileAside(mPath, ProfileStore::kBackupSuffix).value_or("");
}

std::string DiskProfileStorage::KeepCopy(const std::vector<uint8_t>& bytes)
{
    return Kesto::Platform::KeepCopyAside(mPath, ProfileStore::kBackupSuffix, bytes).value_or("");
}

void DiskProfileStorage::Tidy()
{
    Kesto::Platform::RemoveAtomicWriteLeftovers(mPath);
}

bool MemoryProfileStorage::Write(const std::vector<uint8_t>& bytes)
{
    if (!mWritable) {
        return false;
    }
    mBytes = bytes;
    return true;
}

std::string MemoryProfileStorage::MoveAside()
{
    if (!mBytes) {
        return "";
    }
    mMovedAside.push_back(std::move(*mBytes));
    // An optional that has been moved from still holds a value, so without the reset an empty file
    // would seem to remain.
    mBytes.reset();
    return std::string(ProfileStore::kFileName) + ProfileStore::kBackupSuffix;
}

std::string MemoryProfileStorage::KeepCopy(const std::vector<uint8_t>& bytes)
{
    mMovedAside.push_back(bytes);
    return std::string(ProfileStore::kFileName) + ProfileStore::kBackupSuffix;
}

// --- Store ---------------------------------------------------------------------------------------

ProfileStore::ProfileStore(std::unique_ptr<ProfileStorage> storage) : mStorage(std::move(storage))
{
    // A placeholder so that the profile can be read before a player exists. Save goes by
    // mHasProfile, not by the name, when it decides whether to store it.
    ResetProfile(mProfile, u"unknown");
}

std::u16string ProfileStore::Text(const std::string& id) const
{
    return (mTexts ? *mTexts : GetLocTable()).GetString(id);
}

void ProfileStore::SetDefaultTables()
{
    // Row 0 takes the texts numbered 01 and row 13 those numbered 14. The rows are not sorted, and
    // InsertHiScore relies on falling scores, so the texts must list the highest first.
    for (int row = 0; row < kHiScoreRows; ++row) {
        const int number = row + 1;
        SetName(mSurvival[row].name, Text(Kesto::FormatString("record_survival_name_%02d", number)));
        mSurvival[row].score = WideTextToInt(Text(Kesto::FormatString("record_survival_value_%02d", number)));
        SetName(mCareer[row].name, Text(Kesto::FormatString("record_career_name_%02d", number)));
        mCareer[row].score = WideTextToInt(Text(Kesto::FormatString("record_career_value_%02d", number)));
    }
}

bool ProfileStore::TakeProfile(const std::vector<uint8_t>& bytes, int index)
{
    // The check precedes every change, so a refused index leaves the current player and the header
    // as they were. Nothing is saved here; that is up to the caller.
    if (index < 0 || size_t(index) >= WholeRecords(bytes)) {
        return false;
    }
    mProfile = DecodeProfile(RecordAt(bytes, size_t(index)));
    // The career map reads per-level tables by the progress, so a value the game never writes
    // starts the career afresh rather than reaching past them.
    if (mProfile.progress < 1 || mProfile.progress > kCareerLevels + 1) {
        Log("WARNING: profile %d has career progress %d; it starts again at 1", index, mProfile.progress);
        mProfile.progress = 1;
    }
    mHeader.currentIndex = index;
    mHasProfile = true;
    return true;
}

bool ProfileStore::Load(bool tidy)
{
    if (tidy)
        mStorage->Tidy();
    const std::optional<std::vector<uint8_t>> bytes = mStorage->Read();
    bool valid = false;
    bool profileRead = false;
    // Cleared first, so that a second Load carries over no rows, write block or notice from the
    // one before.
    mSurvival = {};
    mCareer = {};
    mWritesBlocked = false;
    mDamageNotice.clear();
    if (bytes) {
        if (bytes->size() >= kProfileHeaderSize) {
            mHeader = DecodeHeader(bytes->data());
            valid = mHeader.IsValid();
        }
        if (valid) {
            // A file that ends inside a table or a record was cut short: the next save keeps
            // only whole records, so the bytes go aside first and nothing of the cut player is
            // lost for good.
            const bool whole = bytes->size() >= kProfileRecordsOffset &&
                               (bytes->size() - kProfileRecordsOffset) % kProfileRecordSize == 0;
            // 9160 bytes are whole, the tables and two records. 9200 leave 40 bytes over and count
            // as cut short, and so does a file that ends before 7320.
            if (!whole) {
                const std::string kept = mStorage->KeepCopy(*bytes);
                if (kept.empty()) {
                    mWritesBlocked = true;
                    Log("ERROR: %s is cut short (%zu bytes) and no copy could be kept; nothing is saved this run",
                        kFileName, bytes->size());
                } else {
                    Log("WARNING: %s is cut short (%zu bytes); kept as \"%s\", the whole players stay",
                        kFileName, bytes->size(), kept.c_str());
                    mDamageNotice = "The player file was damaged.\nA copy of it was kept as\n\"" + kept +
                                    "\".\nEvery player that could be read was kept.";
                }
            }
            // The tables come first: nothing may save before they are in memory.
            mSurvival = ReadTable(*bytes, kSurvivalTableOffset);
            mCareer = ReadTable(*bytes, kCareerTableOffset);
            const int stored = mHeader.currentIndex;
            profileRead = TakeProfile(*bytes, stored);
            if (!profileRead) {
                // A stored -1 is the ordinary "no player" and needs no warning. With an index past
                // the records the player is dropped only as the current one; the records
                // themselves stay in the file.
                if (stored != -1) {
                    Log("WARNING: %s names profile %d, which it does not hold", kFileName, stored);
                }
                mHeader.currentIndex = -1;
            }
        } else {
            // Reached with a file shorter than the header or with a wrong signature or version.
            // Here the file itself is moved, not copied, so the save at the end finds the name
            // free and starts a new file.
            const std::string kept = mStorage->MoveAside();
            if (kept.empty()) {
                mWritesBlocked = true;
                Log("ERROR: %s is not a profile file of this game and cannot be set aside; nothing is saved "
                    "this run",
                    kFileName);
            } else {
                Log("WARNING: %s is not a profile file of this game; kept as \"%s\", starting afresh", kFileName,
                    kept.c_str());
                mDamageNotice = "The player file was damaged.\nIt was kept as\n\"" + kept +
                                "\"\nand the game starts with a new one.";
            }
        }
    }
    // A missing file, an unreadable one and a rejected one all come here. The header is replaced
    // because a rejected file may already have filled it with its own values.
    if (!valid) {
        mHeader = ProfileHeader();
        SetDefaultTables();
    }
    if (!profileRead) {
        ResetProfile(mProfile, u"unknown");
    }
    mHasProfile = profileRead;
    ApplySettings();
    // Writes a first file where there was none, and replaces a cut one by its whole records. After
    // a blocked or unreadable file it changes nothing on disk and only raises the notice.
    Save();
    // Damage does not make the result false; callers learn of it from the damage and save-failure
    // notices.
    return true;
}

void ProfileStore::Save()
{
    if (mWritesBlocked) {
        // Said once, when the file was met.
        SaveFailed({SaveProblem::Kind::DamagedNotKept, ""});
        return;
    }
    std::vector<uint8_t> records;
    if (const std::optional<std::vector<uint8_t>> old = mStorage->Read()) {
        // A file shorter than its tables holds no records (and no place past them to point at).
        const size_t count = WholeRecords(*old);
        // The records are carried over as raw bytes, without decoding, so the other players keep
        // exactly what was stored. A cut record at the end is left behind.
        if (count > 0)
            records.assign(old->begin() + std::ptrdiff_t(kProfileRecordsOffset),
                           old->begin() + std::ptrdiff_t(kProfileRecordsOffset + count * kProfileRecordSize));
    } else if (mStorage->Exists()) {
        // A file that is there but cannot be read holds profiles this write would lose.
        Log("ERROR: %s cannot be read; it is left as it is and nothing is saved", kFileName);
        SaveFailed(mStorage->WhyUnreadable());
        return;
    }
    if (mHasProfile) {
        const size_t count = records.size() / kProfileRecordSize;
        // An index of -1 or past the end means a new player: with 3 records stored it becomes 3
        // and a fourth is added. Should the write fail, the next save finds the index past the end
        // again and adds the record then.
        if (mHeader.currentIndex < 0 || size_t(mHeader.currentIndex) >= count) {
            mHeader.currentIndex = int32_t(count);
            records.resize(records.size() + kProfileRecordSize);
        }
        EncodeProfile(mProfile, records.data() + size_t(mHeader.currentIndex) * kProfileRecordSize);
    }

    // Header and tables fill the first 7320 bytes without a gap: 40 + 3640 + 3640.
    std::vector<uint8_t> bytes(kProfileRecordsOffset + records.size());
    EncodeHeader(mHeader, bytes.data());
    for (int row = 0; row < kHiScoreRows; ++row) {
        EncodeHiScoreRow(mSurvival[row], bytes.data() + kSurvivalTableOffset + size_t(row) * kHiScoreRowSize);
        EncodeHiScoreRow(mCareer[row], bytes.data() + kCareerTableOffset + size_t(row) * kHiScoreRowSize);
    }
    std::copy(records.begin(), records.end(), bytes.begin() + std::ptrdiff_t(kProfileRecordsOffset));
    WriteFile(bytes);
}

bool ProfileStore::WriteFile(const std::vector<uint8_t>& bytes)
{
    // Save and DeleteProfile both write through here, so the failure flag reflects the latest
    // attempt of either. The reason is asked for at once, before another write can replace the
    // stored error.
    if (!mStorage->Write(bytes)) {
        const SaveProblem problem = mStorage->WhyNotWritten();
        Log("ERROR: %s could not be saved%s%s", kFileName, problem.detail.empty() ? "" : ": ",
            problem.detail.c_str());
        SaveFailed(problem);
        return false;
    }
    mLastSaveFailed = false;
    return true;
}

void ProfileStore::SaveFailed(const SaveProblem& problem)
{
    mLastSaveFailed = true;
    // The flag above follows each failure, but the notice is built for the first one only, so a
    // disk that stays full does not raise it at every save.
    if (mSaveFailureNoticed)
        return;
    mSaveFailureNoticed = true;
    const std::string folder = mStorage->Folder();
    mSaveFailureNotice = SaveFailureText(problem, folder);
}

void ProfileStore::ApplySettings()
{
    if (mSettingsTarget == nullptr) {
        return;
    }
    // Muting sends zeros to the target but leaves the volumes in the header alone, so 30 and 60
    // come back when the flag is cleared and the settings are applied again.
    if (mHeader.muted) {
        mSettingsTarget->SetSoundVolume(0);
        mSettingsTarget->SetMusicVolume(0);
    } else {
        mSettingsTarget->SetSoundVolume(mHeader.soundVolume);
        mSettingsTarget->SetMusicVolume(mHeader.musicVolume);
    }
    mSettingsTarget->SetWindowedMode(mHeader.windowed != 0);
}

bool ProfileStore::ReadProfile(int index)
{
    const std::optional<std::vector<uint8_t>> bytes = mStorage->Read();
    // The player read replaces the one in memory, whose unsaved changes are dropped; a caller who
    // wants them must save first.
    if (!bytes || !TakeProfile(*bytes, index)) {
        return false;
    }
    // Stores the new current index, so the next start opens the same player.
    Save();
    return true;
}

void ProfileStore::CreateProfile(const std::u16string& name, const std::function<void(PlayerProfile&)>& fill)
{
    // The present player is written before its memory is reused for the new one. The -1 below then
    // makes the second save append a record instead of writing over the old player's.
    Save();
    ResetProfile(mProfile, name);
    mHeader.currentIndex = -1;
    mHasProfile = true;
    if (fill) {
        fill(mProfile);
    }
    Save();
}

void ProfileStore::ListProfiles(std::vector<PlayerProfile>& profiles)
{
    const std::optional<std::vector<uint8_t>> bytes = mStorage->Read();
    if (!bytes) {
        return;
    }
    const size_t count = WholeRecords(*bytes);
    for (size_t i = 0; i < count; ++i) {
        // Added behind whatever the vector already holds, so a position equals a player's index
        // only if it came in empty. The values are those of the file, without changes not yet
        // saved and with the progress unchecked.
        profiles.push_back(DecodeProfile(RecordAt(*bytes, i)));
    }
}

bool ProfileStore::DeleteProfile(int index)
{
    if (mWritesBlocked) {
        SaveFailed({SaveProblem::Kind::DamagedNotKept, ""});
        return false;
    }
    std::optional<std::vector<uint8_t>> bytes = mStorage->Read();
    if (!bytes || index < 0 || size_t(index) >= WholeRecords(*bytes)) {
        return false;
    }
    const size_t count = WholeRecords(*bytes);
    // A cut record at the end is trimmed before the erase, so the file written back holds whole
    // records only.
    bytes->resize(kProfileRecordsOffset + count * kProfileRecordSize);
    const auto first =
        bytes->begin() + std::ptrdiff_t(kProfileRecordsOffset + size_t(index) * kProfileRecordSize);
    bytes->erase(first, first + std::ptrdiff_t(kProfileRecordSize));

    // The store changes only once the file has: a deletion that cannot be written leaves both.
    ProfileHeader header = mHeader;
    const bool followsDeleted = header.currentIndex >= index;
    if (followsDeleted) {
        // With player 2 current, deleting 1 moves the index to 1, since the later records close up
        // by one. Deleting 2 itself selects player 0, and deleting 3 changes nothing.
        header.currentIndex = header.currentIndex == index ? 0 : header.currentIndex - 1;
    }
    // The current profile was the last one: it is gone from the file and must not come back
    // with the next save.
    const bool lastGone = count == 1 && mHasProfile && header.currentIndex == 0;
    if (lastGone) {
        header.currentIndex = -1;
    }
    // Only the first 40 bytes are replaced; the hi-score tables go back as the file had them.
    EncodeHeader(header, bytes->data());
    if (!WriteFile(*bytes)) {
        return false;
    }
    mHeader = header;
    if (lastGone) {
        mHasProfile = false;
        ResetProfile(mProfile, u"unknown");
    }
    if (followsDeleted && mHeader.currentIndex >= 0) {
        // The index may now name another player, or the same one at a new place, so the profile is
        // read from there; ReadProfile saves as well.
        ReadProfile(mHeader.currentIndex);
    }
    return true;
}

int ProfileStore::InsertHiScore(bool survival, const std::u16string& name, int score)
{
    HiScoreTable& table = survival ? mSurvival : mCareer;
    // The result is the row taken, or 14 when the score did not enter. Zero and negative scores
    // are refused before the search, since they could otherwise take a row whose score is 0.
    if (score <= 0) {
        return kHiScoreRows;
    }
    int row = kHiScoreRows;
    // The search climbs from the bottom and passes equal scores, so a tie places the newcomer
    // above. With 900, 500, 500, 100 at the top, a score of 500 takes row 1.
    while (row > 0 && table[row - 1].score <= score) {
        --row;
    }
    if (row == kHiScoreRows) {
        return kHiScoreRows;
    }
    HiScoreRow entry;
    SetName(entry.name, name);
    entry.score = score;

    int same = -1;
    for (int s = kHiScoreRows - 1; s >= 0; --s) {
        if (SameName(table[s].name, entry.name)) {
            same = s;
            break;
        }
    }
    if (same >= 0 && same < row) {
        // The name already holds a better row: the table keeps it and nothing else changes.
        return kHiScoreRows;
    }
    // Rows row..last-1 move down one place; with the name present its old row is the one that
    // disappears, else the bottom row drops out.
    const int last = same >= 0 ? same : kHiScoreRows - 1;
    // Runs from the bottom up so that each row is copied before it is overwritten. With row 2 and
    // the old entry at 5, rows 2..4 move to 3..5 and those below 5 stay. If both are the same row
    // nothing moves and the entry is replaced in place.
    for (int r = last; r > row; --r) {
        table[r] = table[r - 1];
    }
    table[row] = entry;
    return row;
}

ProfileStore& GetProfileStore()
{
    // Built at the first call, which also settles for the whole run whether players go to disk or
    // to memory. It does not load anything: Load has to be called on the store before it is used.
    static ProfileStore store([] {
        const std::string folder = Kesto::Platform::XdgAppDataFolder(kCompany, kProduct);
        if (folder.empty()) {
            Log("WARNING: no application-data folder; profiles and options last for this run only");
            return std::unique_ptr<ProfileStorage>(std::make_unique<MemoryProfileStorage>());
        }
        return std::unique_ptr<ProfileStorage>(
            std::make_unique<DiskProfileStorage>(Kesto::Platform::Latin1ToUtf8(folder)));
    }());
    return store;
}
