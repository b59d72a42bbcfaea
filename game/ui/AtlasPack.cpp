/*
 * Reads the index of an atlas pack and the page images it refers to, then answers lookups by name.
 * Both constructors end in Load, which loads the pages first because each entry is checked against
 * the page it names. Entries are trimmed to their page or marked unusable there, so callers of
 * Find get rectangles already corrected wherever the page loaded. Each entry points back to its
 * pack, through which AtlasImageRef reaches the page.
 */
#include "game/ui/AtlasPack.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/StringUtils.h"
#include "engine/display/DDImage.h"
#include "engine/graphics/MemoryImage.h"
#include "engine/graphics/SharedImageRegistry.h"
#include "game/shell/GameLog.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// Narrows a 64-bit sum to the nearest int instead of letting it wrap.
int ClampToInt(int64_t value)
{
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::unique_ptr<Kesto::MemoryImage> LoadAtlasImageFile(const std::string& path)
{
    // The application's loader is used only once it has a display interface; otherwise a local
    // loader reads the file, so this also works without an application.
    Kesto::KestoAppBase* app = Kesto::GetApp();
    if (app != nullptr && app->GetDDInterface() != nullptr)
        return app->LoadImageFile(path, true);
    Kesto::SharedImageLoader plain;
    return plain.LoadImageFile(path);
}

std::string NormaliseAtlasName(const std::string& name)
{
    // Changes ASCII letters only, whatever the locale, and keeps the extension: "Images\Hero.PNG"
    // becomes "images/hero.png".
    std::string result = name;
    for (char& c : result) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return result;
}

AtlasPack::AtlasPack(const std::string& baseName, AtlasImageLoader loader)
    : mBaseName(baseName), mLoader(loader ? std::move(loader) : AtlasImageLoader(LoadAtlasImageFile))
{
    // When the index cannot be opened the pack stays empty, and Find returns null for every name.
    const std::unique_ptr<XmlDocument> document = XmlOpen(mBaseName + "_atlaspack.xml");
    if (document)
        Load(document->document_element());
}

AtlasPack::AtlasPack(const std::string& baseName, XmlNode content, AtlasImageLoader loader)
    : mBaseName(baseName), mLoader(loader ? std::move(loader) : AtlasImageLoader(LoadAtlasImageFile))
{
    Load(content);
}

AtlasPack::~AtlasPack() = default;

void AtlasPack::Load(XmlNode content)
{
    // The caller may pass the atlas_content element itself or a node from which the expression
    // selects it.
    if (std::string(content.name()) != "atlas_content")
        content = XmlSelectNode(content, "atlas_content");
    if (!content)
        return;
    int count = 0;
    XmlGetAttrIntSigned(content, "atlas_count", count);
    if (count < 0)
        count = 0;
    if (count > kMaxPages) {
        Log("WARNING: Atlas pack '%s' has %d pages; only the first %d are read", mBaseName.c_str(), count,
            kMaxPages);
        count = kMaxPages;
    }
    // A page that fails to load still takes its slot, so the atlas numbers of later pages keep
    // matching. Base name "ui/menu" and index 3 ask for "ui/menu_03.png".
    for (int i = 0; i < count; ++i)
        mPages.push_back(mLoader(Kesto::FormatString("%s_%02d.png", mBaseName.c_str(), i)));

    for (XmlNode image : content.children("image")) {
        std::string name;
        XmlGetAttrStringA(image, "name", name);
        AtlasEntry entry;
        entry.pack = this;
        // An image without an "atlas" attribute keeps -1 and so fails the page test below.
        entry.atlas = -1;
        XmlGetAttrIntSigned(image, "atlas", entry.atlas);
        XmlGetAttrIntSigned(image, "offsetX", entry.offsetX);
        XmlGetAttrIntSigned(image, "offsetY", entry.offsetY);
        XmlGetAttrIntSigned(image, "atlasX", entry.atlasX);
        XmlGetAttrIntSigned(image, "atlasY", entry.atlasY);
        XmlGetAttrIntSigned(image, "W", entry.W);
        XmlGetAttrIntSigned(image, "H", entry.H);
        XmlGetAttrIntSigned(image, "origW", entry.origW);
        XmlGetAttrIntSigned(image, "origH", entry.origH);
        name = NormaliseAtlasName(name);
        if (entry.atlas < 0 || entry.atlas >= count) {
            Log("WARNING: Atlas image '%s' is on page %d; pack '%s' has %d", name.c_str(), entry.atlas,
                mBaseName.c_str(), count);
            // Still stored under its name, so that AtlasImageRef::Resolve finds it and does not
            // look for a separate file.
            entry.usable = false;
        } else if (entry.W < 0 || entry.H < 0 || entry.origW < 0 || entry.origH < 0) {
            Log("WARNING: Atlas image '%s' of pack '%s' has a negative size", name.c_str(),
                mBaseName.c_str());
            entry.usable = false;
        } else if (const Kesto::MemoryImage* page = mPages[size_t(entry.atlas)].get()) {
            // Only what lies on the page is drawn; a cut on the left or top moves the rest to
            // where it stood in the frame.
            const int64_t left = std::max<int64_t>(entry.atlasX, 0);
            const int64_t top = std::max<int64_t>(entry.atlasY, 0);
            // Summed in 64 bits, since position and size come from the file and their int sum
            // could overflow.
            const int64_t right = std::min<int64_t>(int64_t(entry.atlasX) + entry.W, page->GetWidth());
            const int64_t bottom = std::min<int64_t>(int64_t(entry.atlasY) + entry.H, page->GetHeight());
            // A rectangle wholly off the page would give a negative width; it becomes 0 and the
            // entry stays usable with nothing to draw.
            const int64_t width = std::max<int64_t>(right - left, 0);
            const int64_t height = std::max<int64_t>(bottom - top, 0);
            if (left != entry.atlasX || top != entry.atlasY || width != entry.W || height != entry.H) {
                Log("WARNING: Atlas image '%s' of pack '%s' reaches beyond its page", name.c_str(),
                    mBaseName.c_str());
                // The offsets must change before atlasX and atlasY are overwritten, as the cut is
                // measured from the old position. With atlasX -4, W 20 and offsetX 3 on a page 256
                // wide, left is 0 and right 16, so atlasX becomes 0, W 16 and offsetX 7.
                entry.offsetX = ClampToInt(int64_t(entry.offsetX) + (left - entry.atlasX));
                entry.offsetY = ClampToInt(int64_t(entry.offsetY) + (top - entry.atlasY));
                entry.atlasX = int(left);
                entry.atlasY = int(top);
                entry.W = int(width);
                entry.H = int(height);
            }
        }
        // A later image with the same normalised name replaces the earlier one. An entry whose
        // page did not load arrives here with its rectangle as read.
        mEntries[name] = entry;
    }
}

const AtlasEntry* AtlasPack::Find(const std::string& normalisedName) const
{
    // Keys are stored normalised, so a raw name with capitals or backslashes is not found; pass it
    // through NormaliseAtlasName first.
    const auto found = mEntries.find(normalisedName);
    return found == mEntries.end() ? nullptr : &found->second;
}

Kesto::Image* AtlasPack::GetPage(int index) const
{
    // Null stands both for an index out of range and for a page that did not load.
    if (index < 0 || index >= int(mPages.size()))
        return nullptr;
    return mPages[size_t(index)].get();
}
