#pragma once
// A texture library over a scratch folder of empty image files, with a loader that counts its
// loads and makes small solid images (a file name with "bad" fails to decode).

#include "engine/graphics/MemoryImage.h"
#include "game/shell/TextureLibrary.h"
#include "tests/game/shell/core/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TextureTest {

class CountingLibrary
{
public:
    // ids: texture ids, each backed by a file "<id>.png" in the scratch folder.
    explicit CountingLibrary(const std::vector<std::string>& ids, int width = 4, int height = 3,
                             uint32_t color = 0xFFFF0000)
        : folder(UniqueScratchFolder("kt-textures"))
    {
        std::filesystem::create_directories(folder);
        std::string xml = "<root>";
        for (const std::string& id : ids) {
            const std::string path = (folder / (id + ".png")).string();
            std::ofstream(path) << "x";
            xml += "<texture id=\"" + id + "\" file=\"" + path + "\"/>";
        }
        xml += "</root>";
        document.load_string(xml.c_str());
        library.SetLoader(
            [this, width, height, color](const std::string& path) -> std::unique_ptr<Kesto::MemoryImage> {
                ++loads;
                if (path.find("bad") != std::string::npos)
                    return nullptr;
                auto image = std::make_unique<Kesto::MemoryImage>();
                image->Create(width, height);
                uint32_t* bits = image->GetPixels();
                for (int i = 0; i < width * height; ++i)
                    bits[i] = color;
                image->MarkBitsChanged();
                return image;
            });
        library.Load(document.child("root"));
    }
    ~CountingLibrary()
    {
        library.Clear();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    XmlDocument document;
    TextureLibrary library;
    int loads = 0;
};

} // namespace TextureTest
