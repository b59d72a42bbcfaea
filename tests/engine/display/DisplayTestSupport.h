#pragma once
// A display on the fake host, initialised windowed in the asked format, and small helpers to
// build images for it.
#include "engine/display/DDImage.h"
#include "engine/display/DDInterface.h"
#include "platform/display/DisplayHost.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace Kesto::DisplayTest {

enum class Format
{
    Rgb565,
    Rgb555,
    Xrgb8888,
};

inline const char* FormatName(Format format)
{
    return format == Format::Rgb565 ? "565" : format == Format::Rgb555 ? "555" : "888";
}

struct TestDisplay
{
    Platform::FakeDisplayHost host;
    std::unique_ptr<DDInterface> display;

    explicit TestDisplay(Format format = Format::Xrgb8888, bool initialise = true)
    {
        host.desktop.bitsPerPixel = format == Format::Xrgb8888 ? 32 : 16;
        if (format == Format::Rgb555) {
            host.sixteenBitFormat = Platform::SurfacePixelFormat::Rgb555();
        }
        display = std::make_unique<DDInterface>(nullptr, &host);
        display->mRequest.width = 64;
        display->mRequest.height = 48;
        if (initialise) {
            EXPECT_EQ(display->Init(nullptr, true), RESULT_OK) << display->GetErrorText();
        }
    }

    // An image of the given ARGB words that already lives in a surface (its pixels freed).
    std::unique_ptr<DDImage> SurfaceImage(int width, int height, const std::vector<uint32_t>& words)
    {
        auto image = std::make_unique<DDImage>(display.get());
        image->SetPixels(words.data(), width, height, true);
        EXPECT_TRUE(image->GenerateSurface());
        image->FreeMemoryCopies();
        return image;
    }

    // A surface image of one colour.
    std::unique_ptr<DDImage> Filled(int width, int height, uint32_t argb)
    {
        return SurfaceImage(width, height, std::vector<uint32_t>(size_t(width) * height, argb));
    }
};

inline std::unique_ptr<MemoryImage> Sprite(int width, int height, const std::vector<uint32_t>& words)
{
    auto image = std::make_unique<MemoryImage>();
    image->SetPixels(words.data(), width, height, true);
    return image;
}

inline uint32_t SurfacePixel(DDImage& image, int x, int y)
{
    return image.GetSurface() ? image.GetSurface()->GetPixel(x, y) : 0xDEADBEEF;
}

} // namespace Kesto::DisplayTest
