#pragma once
// The typed settings file that holds what a Windows program kept in its registry key.
//
// One file per key: $XDG_CONFIG_HOME/<key, '\' as '/'>/settings.ini. Values of the key
// itself come first; each sub-key is a [section] named by its path below the key. Every
// value keeps the registry type it was written with:
//
//   # Kesto settings 1
//   MusicVolume=dword:85
//   [Test3D]
//   RuntimeError=sz:"CreateDevice: E_FAIL"
//   # end
//
// The first and last lines are required: a file cut short loses its last line and is
// seen as damaged, and so is anything but a regular file (a pipe, a device). A damaged file is
// kept aside as settings.ini.corrupt (.corrupt1, 2... after that), one WARNING line is written
// to stderr and the settings start empty (the program's defaults apply).
// Saving is atomic: a temporary file in the same folder, flushed, synced and renamed; loading
// removes what a save killed half-way left behind.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kesto::Platform {

// Registry value types, with the registry's numbers.
enum SettingType : uint32_t
{
    kSettingString = 1,  // REG_SZ
    kSettingBinary = 3,  // REG_BINARY
    kSettingInteger = 4, // REG_DWORD (4 bytes, little-endian)
};

struct SettingValue
{
    uint32_t type = kSettingBinary;
    std::vector<uint8_t> data;

    bool operator==(const SettingValue&) const = default;
};

class SettingsFile
{
public:
    enum class LoadResult
    {
        Loaded,
        Missing,
        Corrupt
    };

    // The file of a registry key ("Company\Product") in the configuration folder of the XDG
    // rules (see XdgFolders.h), or "" when there is none. The key is Latin-1; the path is UTF-8.
    static std::string PathForKey(const std::string& registryKey);

    explicit SettingsFile(std::string path) : mPath(std::move(path)) {}

    const std::string& Path() const { return mPath; }

    // Replaces the values by the file's. A missing file gives no values; a damaged one
    // gives no values, is renamed aside and reported on one WARNING line.
    LoadResult Load();
    // Writes every value atomically. False when any step fails (the old file then stays).
    bool Save() const;

    // Section "" is the key itself; "A\B" is the sub-key path. Names compare without
    // regard to ASCII case, as registry names do.
    const SettingValue* Find(const std::string& section, const std::string& name) const;
    void Set(const std::string& section, const std::string& name, SettingValue value);
    bool Erase(const std::string& section, const std::string& name);
    void Clear() { mSections.clear(); }

    // The file's text for the current values (what Save writes).
    std::string Serialize() const;
    // Parses text as written by Serialize; false (and nothing changed) when it is damaged,
    // with the reason in error.
    bool Parse(const std::string& text, std::string& error);

private:
    struct NoCaseLess
    {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Values = std::map<std::string, SettingValue, NoCaseLess>;

    // Removes the temporary files ("settings.ini.tmp<pid>") of saves whose process is gone.
    void RemoveStaleTemporaries() const;

    std::string mPath;
    std::map<std::string, Values, NoCaseLess> mSections;
};

} // namespace Kesto::Platform
