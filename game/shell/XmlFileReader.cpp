#include "game/shell/XmlFileReader.h"

#include "engine/pak/PakFile.h"

bool XmlReadWholeFile(const std::string& fileName, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    PakFile* file = PakOpen(fileName, "rb");
    if (file == nullptr) {
        return false;
    }
    long size = -1;
    if (PakSeek(file, 0, 2) == 0) {
        size = PakTell(file);
    }
    bool ok = size >= 0 && PakSeek(file, 0, 0) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        // A file that shrank while being read keeps what could be read.
        bytes.resize(size > 0 ? PakRead(bytes.data(), 1, bytes.size(), file) : 0);
    }
    PakClose(file);
    return ok;
}
