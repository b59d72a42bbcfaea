#pragma once
// The text of the "Video Stats" box: the 3D mode, the number of images, video memory in use
// and the texture memory by texture format.
#include <cstdint>
#include <string>

namespace Kesto {

class VideoStats
{
public:
    // The four texture formats in the order the box lists them, with their codes.
    static constexpr int kFormatCount = 4;
    static constexpr int kFormatCodes[kFormatCount] = {1, 2, 4, 8};

    bool accelerated = false;
    bool recommended = false;
    bool supported = false;
    int imageCount = 0;
    // Video memory in bytes (both 0 without a display).
    uint32_t videoTotal = 0;
    uint32_t videoFree = 0;

    // One image's texture data of formatCode (1, 2, 4 or 8; others count in the total only).
    void AddTexture(int formatCode, int64_t bytes);

    int64_t GetTextureTotal() const { return mTextureTotal; }
    int GetFormatCount(int index) const { return mCounts[index]; }

    // Lines ending in "\r\n".
    std::string Text() const;

private:
    int64_t mTextureTotal = 0;
    int mCounts[kFormatCount] = {};
    int64_t mBytes[kFormatCount] = {};
};

} // namespace Kesto
