// Loads the input as "pref.dat" and runs every profile operation over it, checking after each
// that the file the store writes keeps its layout: header, two tables, whole records.
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void CheckFile(MemoryProfileStorage& storage)
{
    Check(storage.mBytes.has_value());
    const std::vector<uint8_t>& bytes = *storage.mBytes;
    Check(bytes.size() >= kProfileRecordsOffset);
    Check((bytes.size() - kProfileRecordsOffset) % kProfileRecordSize == 0);
    Check(DecodeHeader(bytes.data()).IsValid());
}

void CheckName(const ProfileName& name)
{
    Check(name[kNameUnits - 1] == u'\0');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto owned = std::make_unique<MemoryProfileStorage>();
    owned->mBytes = std::vector<uint8_t>(data, data + size);
    MemoryProfileStorage& storage = *owned;
    static const LocTable texts;
    ProfileStore store(std::move(owned));
    store.SetTexts(&texts);

    store.Load();
    CheckFile(storage);
    CheckName(store.GetProfile().name);
    Check(store.GetProfile().progress >= 1 && store.GetProfile().progress <= kCareerLevels + 1);
    for (bool survival : {false, true}) {
        for (const HiScoreRow& row : store.GetHiScoreTable(survival)) {
            CheckName(row.name);
        }
    }

    std::vector<PlayerProfile> profiles;
    store.ListProfiles(profiles);
    Check(profiles.size() == (storage.mBytes->size() - kProfileRecordsOffset) / kProfileRecordSize);
    for (const PlayerProfile& profile : profiles) {
        CheckName(profile.name);
    }
    const int count = int(profiles.size());
    for (int index = -1; index <= count && index < 8; ++index) {
        Check(store.ReadProfile(index) == (index >= 0 && index < count));
        CheckFile(storage);
    }

    const int row = store.InsertHiScore(true, store.GetProfile().GetName(), 1 + int(size % 5000));
    Check(row >= 0 && row <= kHiScoreRows);
    store.CreateProfile(u"fuzz");
    CheckFile(storage);
    Check(store.DeleteProfile(0));
    CheckFile(storage);
    store.Save();
    CheckFile(storage);
    return 0;
}
