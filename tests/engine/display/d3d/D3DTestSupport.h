#pragma once

#include "engine/display/D3DInterface.h"
#include "engine/graphics/MemoryImage.h"
#include "platform/display/RecordingRenderDevice.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace Kesto::Testing {

using Platform::RecordingRenderDevice;
using Call = RecordingRenderDevice::Call;

// An image of the given size whose pixel (x, y) is fill(x, y).
template <typename Fill>
std::unique_ptr<MemoryImage> MakeImage(int width, int height, Fill fill, int textureFlags = 8)
{
    std::vector<uint32_t> pixels(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[size_t(y) * size_t(width) + size_t(x)] = fill(x, y);
        }
    }
    auto image = std::make_unique<MemoryImage>();
    if (width == 0 || height == 0) {
        image->Create(width, height);
    } else {
        image->SetPixels(pixels.data(), width, height, true);
    }
    image->mTextureFlags = textureFlags;
    return image;
}

inline std::unique_ptr<MemoryImage> MakeSolidImage(int width, int height, uint32_t color = 0xFF102030u,
                                                   int textureFlags = 8)
{
    return MakeImage(
        width, height, [color](int, int) { return color; }, textureFlags);
}

// A renderer started on a recording device (max 2048 x 2048, min 1 x 1, no aspect limit, every
// format).
class RendererFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(renderer.Init(&device)); }
    void TearDown() override { renderer.Cleanup(); }

    std::vector<const RecordingRenderDevice::Event*> Draws() const
    {
        return device.EventsOf(Call::DrawPrimitive);
    }
    // Keeps an image alive until the renderer has cleaned up.
    MemoryImage* Keep(std::unique_ptr<MemoryImage> image)
    {
        images.push_back(std::move(image));
        return images.back().get();
    }

    RecordingRenderDevice device;
    std::vector<std::unique_ptr<MemoryImage>> images;
    D3DInterface renderer;
};

} // namespace Kesto::Testing
