/*
 * Fills a blit's source view with pointers borrowed from a memory image, which must outlive their
 * use.
 */
#include "engine/graphics/SourcePixels.h"

#include "engine/graphics/MemoryImage.h"

namespace Kesto {

bool SourcePixels::Load(Image* source)
{
    image = dynamic_cast<MemoryImage*>(source);
    if (image == nullptr) {
        return false;
    }
    width = image->mWidth;
    height = image->mHeight;
    if (image->HasPalette()) {
        palette = image->mPalette.get();
        indices = image->mIndices.get();
        pixels = nullptr;
        return true;
    }
    // Cleared so that Visit, which tests palette alone, takes the direct path when a view is
    // loaded again.
    palette = nullptr;
    indices = nullptr;
    pixels = image->GetPixels();
    return pixels != nullptr;
}

} // namespace Kesto
