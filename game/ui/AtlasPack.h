#pragma once

// An atlas pack: a few large pages ("BASE_00.png", "BASE_01.png"...) holding many trimmed
// pictures, and an index document "BASE_atlaspack.xml" saying where each picture lies on which
// page and how it was trimmed. Cutscene pictures and masks are looked up here first.

#include "game/shell/XmlHelpers.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {
class Image;
class MemoryImage;
} // namespace Kesto

class AtlasPack;

// Where one picture of a pack lies. A picture whose page index or size is unusable is kept
// (so a later entry of its name still replaces it) but marked unusable.
struct AtlasEntry
{
    const AtlasPack* pack = nullptr;
    int atlas = 0;
    int offsetX = 0;
    int offsetY = 0;
    int W = 0;
    int H = 0;
    int atlasX = 0;
    int atlasY = 0;
    int origW = 0;
    int origH = 0;
    bool usable = true;
};

// Decodes an image file into a new image; null when it does not load.
using AtlasImageLoader = std::function<std::unique_ptr<Kesto::MemoryImage>(const std::string& path)>;

// The application's image loading: a surface image on the display once there is one, a plain
// memory image before (and without an application).
std::unique_ptr<Kesto::MemoryImage> LoadAtlasImageFile(const std::string& path);

// File names as packs index them: every '\' becomes '/', every letter A to Z lower case.
std::string NormaliseAtlasName(const std::string& name);

class AtlasPack
{
public:
    // At most this many pages are loaded.
    static constexpr int kMaxPages = 100;

    // Reads "<baseName>_atlaspack.xml" and its pages through the loader (the application's when
    // empty). A missing index leaves the pack empty.
    explicit AtlasPack(const std::string& baseName, AtlasImageLoader loader = {});
    // A pack from an index document already read; pages are still loaded by name.
    AtlasPack(const std::string& baseName, XmlNode content, AtlasImageLoader loader = {});
    ~AtlasPack();
    AtlasPack(const AtlasPack&) = delete;
    AtlasPack& operator=(const AtlasPack&) = delete;

    // The entry of a normalised name, or null.
    const AtlasEntry* Find(const std::string& normalisedName) const;
    // Page index, or null when the index is outside the pages or the page did not load.
    Kesto::Image* GetPage(int index) const;
    int GetPageCount() const { return int(mPages.size()); }
    size_t GetEntryCount() const { return mEntries.size(); }
    const std::string& GetBaseName() const { return mBaseName; }

private:
    void Load(XmlNode content);

    std::string mBaseName;
    AtlasImageLoader mLoader;
    std::vector<std::unique_ptr<Kesto::MemoryImage>> mPages;
    std::map<std::string, AtlasEntry> mEntries;
};
