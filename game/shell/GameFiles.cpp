/*
 * Each call asks for the running application first and goes to the disk directly only when there
 * is none. Both ways of reading give an empty string on failure, so a caller cannot tell a missing
 * file from an empty one.
 */
#include "game/shell/GameFiles.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/FileUtils.h"
#include "platform/PlainFile.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The first maxBytes bytes of a plain file in the working folder; "" when it is missing or
// unreadable.
std::string ReadPlainFileStart(const std::string& path, size_t maxBytes)
{
    std::FILE* file = Kesto::Platform::OpenPlainFile(path, "rb");
    if (!file)
        return "";
    std::string text;
    char buffer[1024];
    size_t got = 0;
    // Whole blocks are read, so the text can overshoot and is trimmed below: a limit of 1500 reads
    // up to 2048 bytes.
    while (text.size() < maxBytes && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    if (text.size() > maxBytes)
        text.resize(maxBytes);
    return text;
}

} // namespace

bool GameFileExists(const std::string& path)
{
    Kesto::KestoAppBase* app = Kesto::GetApp();
    return app ? app->PlainFileExists(path) : Kesto::FileExists(path);
}

std::string GameReadPlainFile(const std::string& path, size_t maxBytes)
{
    Kesto::KestoAppBase* app = Kesto::GetApp();
    if (!app)
        return ReadPlainFileStart(path, maxBytes);
    std::vector<uint8_t> data;
    if (!app->ReadPlainFileToBuffer(path, data, maxBytes))
        return "";
    // Bytes are copied unchanged, including zero bytes.
    return std::string(data.begin(), data.end());
}
