#pragma once
// Opening a web address or a file with the desktop's handler. Nothing passes through a shell.
#include <string>
#include <vector>

namespace Kesto::Platform {

class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // The address is Latin-1. True when the desktop accepted it.
    virtual bool Open(const std::string& url) = 0;
};

// For tests: remembers every address and answers as told.
class RecordingUrlOpener final : public UrlOpener
{
public:
    bool Open(const std::string& url) override
    {
        opened.push_back(url);
        return succeed;
    }

    std::vector<std::string> opened;
    bool succeed = true;
};

} // namespace Kesto::Platform
