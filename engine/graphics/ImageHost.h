#pragma once

#include <cstdint>

namespace Kesto {

class MemoryImage;
class NativeDisplay;

// What memory images need of the application they live in: a register of every memory image
// (walked after a display reset), the 512-entry add-clamp table of the additive blends, the
// display's native pixel format and its Direct3D texture services. The application base
// implements it; until one is set, a default host stands in that registers nothing, has no
// display and no 3D, and gives the standard add-clamp table.
class ImageHost
{
public:
    virtual ~ImageHost() = default;

    // Called by every memory image's constructors and destructor.
    virtual void AddMemoryImage(MemoryImage* image);
    // Also releases the image's Direct3D textures.
    virtual void RemoveMemoryImage(MemoryImage* image);

    // 512 bytes, entry i = min(i, 255).
    virtual const uint8_t* GetAddClampTable() const;

    // The display's pixel format, or null while there is no display.
    virtual const NativeDisplay* GetNativeDisplay() const;

    // True while images are drawn through Direct3D textures.
    virtual bool Is3DAccelerated() const;
    // Deletes the image's Direct3D textures.
    virtual void ReleaseImage3DData(MemoryImage* image);
    // Reads the image's textures back into width * height pixels; false when it cannot.
    virtual bool ReadBackTexture(MemoryImage* image, uint32_t* pixels);
};

// The standard add-clamp table: 512 bytes, entry i = min(i, 255).
const uint8_t* StandardAddClampTable();

// The host images register with when none is given: the one set with SetImageHost, else the
// default host.
ImageHost* GetImageHost();
// Sets the process-wide host; null restores the default. Images keep the host they were
// constructed with.
void SetImageHost(ImageHost* host);

} // namespace Kesto
