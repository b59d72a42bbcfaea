/*
 * Keeps one process-wide image host and falls back to a built-in default when none is installed.
 * The default methods ignore notifications and report no display, acceleration or read-back.
 */
#include "engine/graphics/ImageHost.h"

#include <array>
#include <atomic>

namespace Kesto {

namespace {

std::atomic<ImageHost*> gImageHost{nullptr};

ImageHost& DefaultImageHost()
{
    static ImageHost host;
    return host;
}

} // namespace

void ImageHost::AddMemoryImage(MemoryImage*)
{}

void ImageHost::RemoveMemoryImage(MemoryImage*)
{}

const uint8_t* ImageHost::GetAddClampTable() const
{
    return StandardAddClampTable();
}

const NativeDisplay* ImageHost::GetNativeDisplay() const
{
    return nullptr;
}

bool ImageHost::Is3DAccelerated() const
{
    return false;
}

void ImageHost::ReleaseImage3DData(MemoryImage*)
{}

bool ImageHost::ReadBackTexture(MemoryImage*, uint32_t*)
{
    return false;
}

const uint8_t* StandardAddClampTable()
{
    // Index with the sum of two bytes, at most 510: 200 + 100 gives 255, while 40 + 50 stays 90.
    // Built once, on first use.
    static const std::array<uint8_t, 512> table = [] {
        std::array<uint8_t, 512> t{};
        for (int i = 0; i < 512; ++i) {
            t[size_t(i)] = uint8_t(i < 255 ? i : 255);
        }
        return t;
    }();
    return table.data();
}

ImageHost* GetImageHost()
{
    ImageHost* host = gImageHost.load(std::memory_order_acquire);
    return host ? host : &DefaultImageHost();
}

void SetImageHost(ImageHost* host)
{
    // The pointer is not owned; null brings back the default host. Release pairs with the acquire
    // load in GetImageHost.
    gImageHost.store(host, std::memory_order_release);
}

} // namespace Kesto
