#pragma once

// The player's file "pref.dat": options (music and sound volume, mute, windowed), two hi-score
// tables of 14 rows and any number of player profiles with their career progress. The store
// keeps the header, both tables and the current player's profile in memory and reads the file
// afresh for every operation. Every write replaces the whole file atomically, so a crash or a
// full disk never leaves a damaged file; a file that fails its checks is kept aside, never
// truncated. When the file cannot be written, everything lives in memory, each save tries again,
// and the first failure of the run leaves a notice for the player.

#include "game/shell/ProfileFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

class LocTable;

// Why a save did not reach the file.
struct SaveProblem
{
    enum class Kind
    {
        None,
        // The disk, or the user's share of it, has no room left.
        DiskFull,
        // The folder (or the file) may not be written to.
        ReadOnly,
        // A folder has the file's name.
        FolderAtName,
        // Something else that is no file (a pipe, a device) has the file's name.
        OtherAtName,
        // The file is there but cannot be read: writing it would lose the players it holds.
        Unreadable,
        // The file was damaged and could not be kept aside: it is left as it is.
        DamagedNotKept,
        // Anything else.
        Failed,
    };
    Kind kind = Kind::None;
    // The system's words for it ("" when there are none).
    std::string detail;
};

// Where the file's bytes live: the disk for the game, memory for tests and fuzzing.
class ProfileStorage
{
public:
    virtual ~ProfileStorage() = default;
    // The whole file, or nullopt when there is none or it cannot be read.
    virtual std::optional<std::vector<uint8_t>> Read() = 0;
    // Whether there is a file, readable or not.
    virtual bool Exists() = 0;
    // Replaces the whole file; false when nothing was written.
    virtual bool Write(const std::vector<uint8_t>& bytes) = 0;
    // Why the last Write failed.
    virtual SaveProblem WhyNotWritten() const { return {SaveProblem::Kind::Failed, ""}; }
    // Why a file that is there cannot be read.
    virtual SaveProblem WhyUnreadable() const { return {SaveProblem::Kind::Unreadable, ""}; }
    // Keeps the current file under another name; its new name, or "" when none was kept.
    virtual std::string MoveAside() = 0;
    // Keeps a copy of these bytes under another name and leaves the file as it is; the copy's
    // name, or "" when none was kept.
    virtual std::string KeepCopy(const std::vector<uint8_t>& bytes) { return ""; }
    // Removes what an interrupted write may have left beside the file.
    virtual void Tidy() {}
    // The native folder the file lies in; "" when it is not on disk.
    virtual std::string Folder() const { return ""; }
};

// The file on disk: created with its folders on the first write, replaced atomically.
class DiskProfileStorage final : public ProfileStorage
{
public:
    // folder: native path of the folder, with or without the trailing '/'.
    explicit DiskProfileStorage(std::string folder);
    std::optional<std::vector<uint8_t>> Read() override;
    bool Exists() override;
    bool Write(const std::vector<uint8_t>& bytes) override;
    SaveProblem WhyNotWritten() const override;
    SaveProblem WhyUnreadable() const override;
    std::string MoveAside() override;
    std::string KeepCopy(const std::vector<uint8_t>& bytes) override;
    void Tidy() override;
    std::string Folder() const override { return mFolder; }
    const std::string& GetPath() const { return mPath; }

private:
    std::string mFolder;
    std::string mPath;
    // The system's reason for the last failed Write.
    std::error_code mWriteError;
};

// The file held in memory.
class MemoryProfileStorage final : public ProfileStorage
{
public:
    std::optional<std::vector<uint8_t>> Read() override { return mBytes; }
    bool Exists() override { return mBytes.has_value(); }
    bool Write(const std::vector<uint8_t>& bytes) override;
    std::string MoveAside() override;
    std::string KeepCopy(const std::vector<uint8_t>& bytes) override;

    std::optional<std::vector<uint8_t>> mBytes;
    std::vector<std::vector<uint8_t>> mMovedAside;
    bool mWritable = true;
};

// Receives the stored options when they are applied: the sound manager, the music streams and
// the application's window mode. Volumes are 0..100.
class ProfileSettingsTarget
{
public:
    virtual ~ProfileSettingsTarget() = default;
    virtual void SetSoundVolume(int volume) = 0;
    virtual void SetMusicVolume(int volume) = 0;
    virtual void SetWindowedMode(bool windowed) = 0;
};

class ProfileStore
{
public:
    static constexpr const char* kFileName = "pref.dat";
    // Suffix of a file kept aside because it failed its checks.
    static constexpr const char* kBackupSuffix = ".bad";
    // The largest file read: the header, both tables and 16384 players. A bigger file (or a
    // device that never ends) is not read and not replaced.
    static constexpr size_t kMaxFileBytes = kProfileRecordsOffset + 16384 * kProfileRecordSize;

    explicit ProfileStore(std::unique_ptr<ProfileStorage> storage);

    // Texts of the default hi-score tables; null (the default) uses the application's table.
    void SetTexts(const LocTable* texts) { mTexts = texts; }
    // Where ApplySettings sends the options; null (the default) sends them nowhere.
    void SetSettingsTarget(ProfileSettingsTarget* target) { mSettingsTarget = target; }

    // Reads the file: a valid header (signature and version 18) brings the options, both
    // hi-score tables and the current profile; any other file is kept aside and the defaults
    // take its place. A file with a valid header that does not end on a whole record (cut
    // short) is copied aside before anything is written; the players it holds whole stay.
    // Then applies the options and saves. When the damaged file could not be kept aside,
    // nothing is written for the rest of the run. tidy: first removes what a save interrupted by
    // a crash left beside the file; only a program that holds the folder's lock may, for such a
    // file may be another running copy's save in flight. Always true.
    bool Load(bool tidy = true);
    // The text telling the player that the last Load set a damaged file aside, once: "" when
    // it did not or the text was already taken.
    std::string TakeDamageNotice() { return std::exchange(mDamageNotice, std::string()); }
    // Writes the header, both tables and, when the current profile belongs to the file, its
    // record (appended when it has no index yet). A save that does not reach the file is logged
    // as an "ERROR: " line and tried again by the next one.
    void Save();
    // Whether the last save (or deletion) did not reach the file; a later one that does clears it.
    bool LastSaveFailed() const { return mLastSaveFailed; }
    // The text telling the player that progress cannot be saved, and why, once a run: taken at
    // the first save that fails; "" otherwise.
    std::string TakeSaveFailureNotice() { return std::exchange(mSaveFailureNotice, std::string()); }
    // Sound and music volume (0 for both while muted) and the window mode to the settings target.
    void ApplySettings();

    // Makes the record at index the current profile and saves; false (nothing changed) when the
    // index names no whole record.
    bool ReadProfile(int index);
    // Saves, starts a new profile of that name ("unknown" when empty), lets the callback fill in
    // the record, and saves again, which appends the record and makes it current.
    void CreateProfile(const std::u16string& name, const std::function<void(PlayerProfile&)>& fill = {});
    // Every whole record of the file, in file order.
    void ListProfiles(std::vector<PlayerProfile>& profiles);
    // Removes the record; later ones move one place forward. The current index follows its
    // profile; when the current one is deleted the first profile becomes current. False for an
    // index that names no record, and when the file cannot be written (nothing changed then).
    bool DeleteProfile(int index);

    // Table 1 (survival) when true, table 0 (career) when false.
    const HiScoreTable& GetHiScoreTable(bool survival) const { return survival ? mSurvival : mCareer; }
    // Places the score in the table and returns its row (0 the top), or 14 when it was not
    // placed: scores of 0 or less, scores below every row, and names that already hold a better
    // row. A name keeps one row; a score equal to an older one goes above it.
    int InsertHiScore(bool survival, const std::u16string& name, int score);

    PlayerProfile& GetProfile() { return mProfile; }
    ProfileHeader& GetHeader() { return mHeader; }
    // True while the current profile is a record of the file (or is to be appended to it).
    bool HasProfile() const { return mHasProfile; }
    ProfileStorage& GetStorage() { return *mStorage; }

private:
    void SetDefaultTables();
    bool TakeProfile(const std::vector<uint8_t>& bytes, int index);
    std::u16string Text(const std::string& id) const;
    // Replaces the file; false (the failure recorded) when it was not written.
    bool WriteFile(const std::vector<uint8_t>& bytes);
    // Records a save that did not reach the file; the first one of the run leaves the notice.
    void SaveFailed(const SaveProblem& problem);

    std::unique_ptr<ProfileStorage> mStorage;
    const LocTable* mTexts = nullptr;
    ProfileSettingsTarget* mSettingsTarget = nullptr;

    ProfileHeader mHeader;
    PlayerProfile mProfile;
    bool mHasProfile = false;
    // A damaged file that could not be kept aside is never overwritten.
    bool mWritesBlocked = false;
    std::string mDamageNotice;
    bool mLastSaveFailed = false;
    // The player has been (or is about to be) told of a failed save this run.
    bool mSaveFailureNoticed = false;
    std::string mSaveFailureNotice;
    HiScoreTable mSurvival{};
    HiScoreTable mCareer{};
};

// The process's store, on "pref.dat" in the app-data folder
// ($XDG_DATA_HOME/Ostrel Games/Zavette Cafe Gloamtide/); in memory only when there is no such
// folder.
ProfileStore& GetProfileStore();
