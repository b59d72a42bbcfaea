#include "game/shell/GameFiles.h"

#include "engine/app/KestoAppBase.h"
#include "engine/core/FileUtils.h"
#include "game/shell/PlayUrl.h"

#include <cstdint>
#include <vector>

bool GameFileExists(const std::string& path)
{
    Kesto::KestoAppBase* app = Kesto::GetApp();
    return app ? app->PlainFileExists(path) : Kesto::FileExists(path);
}

std::string GameReadPlainFile(const std::string& path, size_t maxBytes)
{
    Kesto::KestoAppBase* app = Kesto::GetApp();
    if (!app) {
        std::string text = ReadSmallPlainFile(path);
        return text.size() > maxBytes ? text.substr(0, maxBytes) : text;
    }
    std::vector<uint8_t> data;
    if (!app->ReadPlainFileToBuffer(path, data, maxBytes))
        return "";
    return std::string(data.begin(), data.end());
}
