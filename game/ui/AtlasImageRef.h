#pragma once

// A cutscene picture's image: either a picture of an atlas pack (the entry, not owned) or a plain
// image file (owned); empty when neither was found.

#include "engine/core/Rect.h"
#include "game/ui/AtlasPack.h"

#include <memory>
#include <string>

class AtlasImageRef
{
public:
    AtlasImageRef();
    ~AtlasImageRef();
    AtlasImageRef(AtlasImageRef&&) noexcept;
    AtlasImageRef& operator=(AtlasImageRef&&) noexcept;

    // The file name normalised (NormaliseAtlasName), looked up in the pack when there is one,
    // else loaded as an image file through the loader (the application's when empty). An entry
    // the pack marked unusable gives an empty reference.
    static AtlasImageRef Resolve(const AtlasPack* pack, const std::string& fileName,
                                 const AtlasImageLoader& loader = {});

    // The reference owns the image from now on.
    void SetImage(std::unique_ptr<Kesto::MemoryImage> image);
    void Clear();

    // No entry and no image.
    bool IsEmpty() const { return mEntry == nullptr && mImage == nullptr; }
    const AtlasEntry* GetEntry() const { return mEntry; }
    // The plain image, or the entry's page (null for a page that did not load).
    Kesto::Image* GetImage() const;
    // The untrimmed size: the plain image's size, the entry's origW and origH, 0 when empty.
    int GetWidth() const;
    int GetHeight() const;
    // What to draw of GetImage: the entry's rectangle on its page, or the whole plain image.
    Kesto::IntRect GetSourceRect() const;
    // Where the source rectangle lies inside the untrimmed frame: (offsetX, offsetY) of an
    // entry, (0, 0) for a plain image.
    int GetOffsetX() const { return mEntry ? mEntry->offsetX : 0; }
    int GetOffsetY() const { return mEntry ? mEntry->offsetY : 0; }

private:
    const AtlasEntry* mEntry = nullptr;
    std::unique_ptr<Kesto::MemoryImage> mImage;
};
