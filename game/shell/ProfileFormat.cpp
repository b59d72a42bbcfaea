/*
 * Turns the header, hi-score rows and player profiles into fixed-size byte records and back, and
 * fills profiles with their starting values. Fields are written one at a time at fixed offsets, so
 * the file does not depend on the compiler's struct layout or the machine's byte order. Decoders
 * take the bytes as they stand: checking the signature, version and ranges is left to the caller.
 */
#include "game/shell/ProfileFormat.h"

#include <algorithm>
#include <cstring>

namespace {

void PutInt(uint8_t* out, int32_t value)
{
    // Shifting the unsigned form keeps negatives exact: -1 is written as four 0xFF bytes and
    // GetInt reads it back as -1.
    const auto bits = uint32_t(value);
    out[0] = uint8_t(bits);
    out[1] = uint8_t(bits >> 8);
    out[2] = uint8_t(bits >> 16);
    out[3] = uint8_t(bits >> 24);
}

int32_t GetInt(const uint8_t* in)
{
    return int32_t(uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24);
}

void PutName(uint8_t* out, const ProfileName& name)
{
    for (int i = 0; i < kNameUnits; ++i) {
        out[2 * i] = uint8_t(name[i]);
        out[2 * i + 1] = uint8_t(name[i] >> 8);
    }
}

ProfileName GetName(const uint8_t* in)
{
    ProfileName name{};
    for (int i = 0; i < kNameUnits; ++i) {
        name[i] = char16_t(in[2 * i] | in[2 * i + 1] << 8);
    }
    // A stored name without a terminator loses its last unit here, so later readers find an end
    // inside the array.
    name[kNameUnits - 1] = u'\0';
    return name;
}

template <size_t N> void PutBytes(uint8_t* out, const std::array<uint8_t, N>& bytes)
{
    std::memcpy(out, bytes.data(), N);
}

template <size_t N> void GetBytes(const uint8_t* in, std::array<uint8_t, N>& bytes)
{
    std::memcpy(bytes.data(), in, N);
}

// Offsets inside a profile record.
constexpr size_t kReservedAt = 256;
// The 29 flags end at 289; three padding bytes bring the progress to 292, a multiple of four.
constexpr size_t kUpgradesAt = 260;
constexpr size_t kProgressAt = 292;
constexpr size_t kBestScoresAt = 296;
constexpr size_t kReserved16At = 536;
constexpr size_t kExpertAt = 552;
constexpr size_t kTasksAt = 612;
// The five flags end at 917, and three padding bytes complete the 920 of a record.
constexpr size_t kBonusAt = 912;

} // namespace

std::u16string NameToString(const ProfileName& name)
{
    size_t length = 0;
    // The size test comes first, so an array with no zero in it gives all its 128 units instead of
    // reading past the end.
    while (length < name.size() && name[length] != u'\0') {
        ++length;
    }
    return std::u16string(name.data(), length);
}

void SetName(ProfileName& name, const std::u16string& text)
{
    // Clearing first leaves no remains of a longer old name behind the new one, which would
    // otherwise reach the file.
    name.fill(u'\0');
    const size_t length = text.size() < name.size() - 1 ? text.size() : name.size() - 1;
    std::copy_n(text.begin(), length, name.begin());
}

void PlayerProfile::Reset()
{
    progress = 1;
    bestScores.fill(0);
    expert.fill(0);
    upgrades.fill(0);
    reserved16.fill(0);
    for (auto& level : tasks) {
        level.fill(0);
    }
    bonusIntroduced.fill(0);
}

void PlayerProfile::FillDebugProgress()
{
    // Every upgrade of the last two cafes bought, none of the first's; every level open with a
    // best score that grows with the level; three medals of day 1 to look at on the career map.
    for (int slot = 0; slot < kUpgradeFlagCount; ++slot)
        upgrades[slot] = slot >= 14 ? 1 : 0;
    progress = 59;
    for (int level = 1; level <= kLevelSlots; ++level)
        bestScores[level - 1] = level * 100;
    expert.fill(0);
    for (auto& level : tasks)
        level.fill(0);
    // The first index is the level less one, so these belong to level 1: its tasks 0, 1 and 3.
    tasks[0][0] = tasks[0][1] = tasks[0][3] = 1;
}

void ResetProfile(PlayerProfile& profile, const std::u16string& name)
{
    profile.Reset();
    profile.reserved = 0;
    SetName(profile.name, name.empty() ? u"unknown" : name);
}

void EncodeHeader(const ProfileHeader& header, uint8_t* out)
{
    // Bytes 30 and 31 lie between the two flags and the index and are set by nothing else.
    std::memset(out, 0, kProfileHeaderSize);
    PutBytes(out, header.signature);
    PutInt(out + 16, header.version);
    PutInt(out + 20, header.musicVolume);
    PutInt(out + 24, header.soundVolume);
    out[28] = header.windowed;
    out[29] = header.muted;
    PutInt(out + 32, header.currentIndex);
    PutInt(out + 36, header.reserved);
}

ProfileHeader DecodeHeader(const uint8_t* in)
{
    ProfileHeader header;
    GetBytes(in, header.signature);
    header.version = GetInt(in + 16);
    header.musicVolume = GetInt(in + 20);
    header.soundVolume = GetInt(in + 24);
    header.windowed = in[28];
    header.muted = in[29];
    header.currentIndex = GetInt(in + 32);
    header.reserved = GetInt(in + 36);
    return header;
}

void EncodeHiScoreRow(const HiScoreRow& row, uint8_t* out)
{
    PutName(out, row.name);
    PutInt(out + 256, row.score);
}

HiScoreRow DecodeHiScoreRow(const uint8_t* in)
{
    HiScoreRow row;
    row.name = GetName(in);
    row.score = GetInt(in + 256);
    return row;
}

void EncodeProfile(const PlayerProfile& profile, uint8_t* out)
{
    // The padding at 289..291 and 917..919 gets its zeros here.
    std::memset(out, 0, kProfileRecordSize);
    PutName(out, profile.name);
    PutInt(out + kReservedAt, profile.reserved);
    PutBytes(out + kUpgradesAt, profile.upgrades);
    PutInt(out + kProgressAt, profile.progress);
    for (int i = 0; i < kLevelSlots; ++i) {
        PutInt(out + kBestScoresAt + 4 * size_t(i), profile.bestScores[i]);
    }
    PutBytes(out + kReserved16At, profile.reserved16);
    PutBytes(out + kExpertAt, profile.expert);
    for (int i = 0; i < kLevelSlots; ++i) {
        // Level slot i starts at 612 + 5 * i, so the last, 59, fills 907..911 and ends where the
        // bonus flags begin.
        PutBytes(out + kTasksAt + kTasksPerLevel * size_t(i), profile.tasks[i]);
    }
    PutBytes(out + kBonusAt, profile.bonusIntroduced);
}

PlayerProfile DecodeProfile(const uint8_t* in)
{
    PlayerProfile profile;
    profile.name = GetName(in);
    profile.reserved = GetInt(in + kReservedAt);
    GetBytes(in + kUpgradesAt, profile.upgrades);
    // Taken unchecked; ProfileStore::TakeProfile brings a progress outside the career back to 1.
    profile.progress = GetInt(in + kProgressAt);
    for (int i = 0; i < kLevelSlots; ++i) {
        profile.bestScores[i] = GetInt(in + kBestScoresAt + 4 * size_t(i));
    }
    GetBytes(in + kReserved16At, profile.reserved16);
    GetBytes(in + kExpertAt, profile.expert);
    for (int i = 0; i < kLevelSlots; ++i) {
        GetBytes(in + kTasksAt + kTasksPerLevel * size_t(i), profile.tasks[i]);
    }
    GetBytes(in + kBonusAt, profile.bonusIntroduced);
    return profile;
}
