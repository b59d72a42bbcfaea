#include "game/shell/XmlFileReader.h"

#include <cstdio>

bool XmlReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    std::string path = fileName;
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return true;
}
