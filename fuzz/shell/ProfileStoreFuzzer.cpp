// Loads the input as "pref.dat" and runs every profile operation over it, checking after each
// that the file the store writes keeps its layout: header, two tables, whole records.
#include "game/shell/LocTable.h"
#include "game/shell/ProfileStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// The texts the default hi-score tables are made of, as the sample data has them, with a name
// longer than a name field holds, a value with trailing text, a negative one and one that is
// no number at all.
const LocTable& DefaultTableTexts()
{
    static const LocTable texts = [] {
        std::string xml = "<root>";
        for (int row = 1; row <= kHiScoreRows; ++row) {
            char number[16];
            std::snprintf(number, sizeof number, "%02d", row);
            const std::string name = row == 3 ? std::string(3 * kNameUnits, 'W') : "Guest " + std::string(number);
            const std::string value = row == 5 ? "120 points" : row == 6 ? "-40" : row == 7 ? "many"
                                                                                           : std::to_string(1500 - 100 * row);
            for (const char* table : {"career", "survival"}) {
                xml += std::string("<loc id='record_") + table + "_name_" + number + "' text='" + name + "'/>";
                xml += std::string("<loc id='record_") + table + "_value_" + number + "' text='" + value + "'/>";
            }
        }
        xml += "</root>";
        XmlDocument document;
        document.load_string(xml.c_str());
        LocTable table;
        table.LoadFromDocument(document);
        return table;
    }();
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto owned = std::make_unique<MemoryProfileStorage>();
    owned->mBytes = std::vector<uint8_t>(data, data + size);
    MemoryProfileStorage& storage = *owned;
    ProfileStore store(std::move(owned));
    store.SetTexts(&DefaultTableTexts());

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
