#pragma once

#include "engine/fonts/FontData.h"
#include "engine/fonts/FontHost.h"
#include "engine/graphics/ImageLib.h"
#include "engine/graphics/MemoryImage.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Kesto {

// Hands out images registered by path and records every error box.
class FontTestHost : public FontHost
{
public:
    // An image of width x height, every pixel the given ARGB value.
    void AddImage(const std::string& path, int width, int height, uint32_t argb = 0xFFFFFFFF)
    {
        auto image = std::make_shared<MemoryImage>();
        image->Create(width, height);
        uint32_t* pixels = image->GetPixels();
        std::fill(pixels, pixels + size_t(width) * size_t(height), argb);
        image->MarkBitsChanged();
        mImages[path] = image;
    }
    SharedImageHandle GetSharedImage(const std::string& file, const std::string& /*variant*/,
                                     bool* created) override
    {
        mRequested.push_back(file);
        SharedImageHandle handle;
        auto found = mImages.find(file);
        if (found != mImages.end()) {
            handle.Assign(new MemoryImage(*found->second));
        } else if (ImageLib::ImagePtr png = ImageLib::ReadPng(file)) {
            // Unregistered names are read from disk.
            auto* image = new MemoryImage();
            image->SetPixels(png->GetBits(), png->GetWidth(), png->GetHeight(), true);
            handle.Assign(image);
        }
        if (created)
            *created = false;
        return handle;
    }
    void ErrorBoxWide(const std::u16string& text) override { mErrors.push_back(text); }

    std::map<std::string, std::shared_ptr<MemoryImage>> mImages;
    std::vector<std::string> mRequested;
    std::vector<std::u16string> mErrors;
};

// Font data loaded from descriptor text in memory.
inline bool LoadFontText(FontData& data, FontTestHost& host, const std::u16string& text,
                         const std::string& path = "fonts/test.txt")
{
    data.mHost = &host;
    data.mSourcePath = path;
    data.mErrorPrefix = u"Font Descriptor Error in " + std::u16string(path.begin(), path.end()) + u"\r\n";
    data.mLoaded = data.LoadDescriptorText(text);
    return data.mLoaded;
}

} // namespace Kesto

#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace Kesto {

// Writes text as a UTF-16LE descriptor file in a scratch folder of this process; returns its path.
inline std::string WriteDescriptorFile(const std::string& name, const std::u16string& text)
{
    const auto folder = std::filesystem::temp_directory_path() / ("kesto-fonts-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    for (char16_t c : text) {
        const unsigned char bytes[2] = {uint8_t(c & 0xFF), uint8_t(c >> 8)};
        std::fwrite(bytes, 1, 2, file);
    }
    std::fclose(file);
    return path;
}

} // namespace Kesto
