/*
 * Saves a frame as the next numbered picture in the screenshot folder. WriteScreenshot makes the
 * folder, asks HighestScreenshotNumber for the largest number in use, makes an opaque copy of the
 * pixels and hands it to the caller's writer. The picture gets its final name only after the
 * writer has succeeded.
 */
#include "engine/diag/Screenshot.h"

#include "engine/core/FileUtils.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace Kesto {
namespace {

bool EndsWithPngNoCase(const std::string& name)
{
    if (name.size() < 4)
        return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
    return tail == ".png";
}

} // namespace

int HighestScreenshotNumber(const std::string& nativeFolder)
{
    int highest = 0;
    const auto entries = Platform::ListDirectory(nativeFolder);
    if (!entries)
        return 0;
    for (const Platform::DirectoryEntry& entry : *entries) {
        if (!EndsWithPngNoCase(entry.mName))
            continue;
        int number = 0;
        // A result of 1 means the number was read, whatever follows it, so "image12.PNG" and
        // "image12b.png" both count as 12. The word "image" itself must be in lower case.
        if (std::sscanf(entry.mName.c_str(), "image%d.png", &number) == 1)
            highest = std::max(highest, number);
    }
    return highest;
}

std::string WriteScreenshot(const std::string& appDataFolder, int width, int height, const uint32_t* frame,
                            const DiagImageWriter& writePng)
{
    if (frame == nullptr || width <= 0 || height <= 0)
        return "";
    const std::string folder = appDataFolder + "_screenshots";
    MakeDirectories(folder);
    const std::string nativeFolder = Platform::NativePath(folder);
    if (!Platform::IsDirectory(nativeFolder)) {
        std::fprintf(stderr, "WARNING: cannot create the screenshot folder %s\n", nativeFolder.c_str());
        return "";
    }
    const int number = HighestScreenshotNumber(nativeFolder);
    // Adding 1 to the largest int would overflow, so the numbering ends here.
    if (number == INT32_MAX) {
        std::fprintf(stderr, "WARNING: no screenshot number is left in %s\n", nativeFolder.c_str());
        return "";
    }
    const std::string path = nativeFolder + "/image" + std::to_string(number + 1) + ".png";

    // A 32-bit screen leaves its top byte undefined: the file is written opaque.
    std::vector<uint32_t> opaque(frame, frame + size_t(width) * size_t(height));
    for (uint32_t& pixel : opaque)
        pixel |= 0xFF000000u;
    // Written aside and renamed: a write that fails (a full disk) leaves no empty or cut picture.
    const std::string temporary = path + ".part";
    std::error_code error;
    // The rename runs only if the writer returned true, and the comma expression then yields its
    // error code. Either failure removes the temporary file, whose ".part" ending also keeps it
    // out of the numbering.
    if (!writePng(temporary, width, height, opaque.data()) || (std::filesystem::rename(temporary, path, error), error)) {
        Platform::RemoveFile(temporary);
        std::fprintf(stderr, "WARNING: cannot write the screenshot %s\n", path.c_str());
        return "";
    }
    return path;
}

} // namespace Kesto
