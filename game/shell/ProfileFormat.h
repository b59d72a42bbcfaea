#pragma once

// The records of "pref.dat" and their byte layout. All integers are little-endian, texts UTF-16
// code units; padding is written as zeros.
//
//   0      40 bytes   header
//   40     3640 bytes hi-score table 1 (survival): 14 rows of 260 bytes
//   3680   3640 bytes hi-score table 0 (career): 14 rows of 260 bytes
//   7320   920 bytes  each profile record, index i at 7320 + i * 920, to the end of the file

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr int kProfileFormatVersion = 18;
inline constexpr size_t kProfileHeaderSize = 40;
inline constexpr size_t kHiScoreRowSize = 260;
inline constexpr int kHiScoreRows = 14;
inline constexpr size_t kHiScoreTableSize = kHiScoreRowSize * kHiScoreRows;
inline constexpr size_t kSurvivalTableOffset = 40;
inline constexpr size_t kCareerTableOffset = 3680;
inline constexpr size_t kProfileRecordsOffset = 7320;
inline constexpr size_t kProfileRecordSize = 920;

inline constexpr int kNameUnits = 128;
inline constexpr int kUpgradeFlagCount = 29;
inline constexpr int kLevelSlots = 60;
inline constexpr int kTasksPerLevel = 5;
inline constexpr int kBonusKinds = 5;
// Levels of the career; the progress names the newest unlocked one and passes the last by one
// once the career is won.
inline constexpr int kCareerLevels = 59;

inline constexpr std::array<uint8_t, 16> kProfileSignature = {0x0A, 0x61, 0xEA, 0x2B, 0x0D, 0x8E, 0x16, 0x40,
                                                              0x87, 0x2C, 0x04, 0xAB, 0xCE, 0xEE, 0xEA, 0xED};

// A zero-terminated UTF-16 name of at most 127 units.
using ProfileName = std::array<char16_t, kNameUnits>;
std::u16string NameToString(const ProfileName& name);
// Cut to 127 units; the rest of the array zeroed.
void SetName(ProfileName& name, const std::u16string& text);

struct ProfileHeader
{
    std::array<uint8_t, 16> signature = kProfileSignature;
    int32_t version = kProfileFormatVersion;
    int32_t musicVolume = 30; // 0..100
    int32_t soundVolume = 60; // 0..100
    uint8_t windowed = 0;
    uint8_t muted = 0;
    int32_t currentIndex = -1; // -1: no profile
    int32_t reserved = 0;

    bool IsValid() const { return signature == kProfileSignature && version == kProfileFormatVersion; }
};

struct HiScoreRow
{
    ProfileName name{};
    int32_t score = 0;
};
using HiScoreTable = std::array<HiScoreRow, kHiScoreRows>;

struct PlayerProfile
{
    ProfileName name{};
    int32_t reserved = 0;
    std::array<uint8_t, kUpgradeFlagCount> upgrades{}; // 1: bought
    int32_t progress = 1;                              // the newest unlocked career level
    std::array<int32_t, kLevelSlots> bestScores{};
    std::array<uint8_t, 16> reserved16{};
    std::array<uint8_t, kLevelSlots> expert{};
    std::array<std::array<uint8_t, kTasksPerLevel>, kLevelSlots> tasks{};
    std::array<uint8_t, kBonusKinds> bonusIntroduced{}; // set the first time a bonus is applied

    // Progress 1; scores, flags and the reserved bytes cleared; name and reserved int kept.
    void Reset();
    // Developer progress: upgrades 14..28 bought (0..13 not), progress 59, level i's best score
    // i x 100, no expert flags, three preset task flags.
    void FillDebugProgress();
    std::u16string GetName() const { return NameToString(name); }
};

// Reset, reserved int 0 and the name, or "unknown" when it is empty.
void ResetProfile(PlayerProfile& profile, const std::u16string& name);

// Encoders write exactly the record's size at out.
void EncodeHeader(const ProfileHeader& header, uint8_t* out);
void EncodeHiScoreRow(const HiScoreRow& row, uint8_t* out);
void EncodeProfile(const PlayerProfile& profile, uint8_t* out);

// Decoders read exactly the record's size at in. Names are cut at their last unit when the
// stored text has no terminator.
ProfileHeader DecodeHeader(const uint8_t* in);
HiScoreRow DecodeHiScoreRow(const uint8_t* in);
PlayerProfile DecodeProfile(const uint8_t* in);
