#pragma once
// The system clipboard, holding text. Texts are Latin-1 narrow strings, as the engine's
// edit fields use them; the real clipboard holds UTF-8 and the conversion happens inside.
#include <string>

namespace Kesto::Platform {

class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // False when the clipboard cannot be used (no display).
    virtual bool SetText(const std::string& latin1) = 0;
    // The clipboard's text, "" when it holds none or cannot be read.
    virtual std::string GetText() = 0;
};

// A clipboard of its own, for tests and runs without a display.
class MemoryClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& latin1) override
    {
        text = latin1;
        ++setCount;
        return true;
    }
    std::string GetText() override { return text; }

    std::string text;
    int setCount = 0;
};

} // namespace Kesto::Platform
