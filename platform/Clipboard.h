#pragma once
// The system clipboard, holding text. The real clipboard holds UTF-8 and the conversion
// happens inside: narrow texts are Latin-1 (characters beyond it read back as '?'), wide texts
// UTF-16 (characters beyond 16 bits read back dropped, as the engine's text input has them).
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
    // The same for UTF-16 text.
    virtual bool SetWideText(const std::u16string& text) = 0;
    virtual std::u16string GetWideText() = 0;
};

// UTF-8 to UTF-16 as the clipboard reads it: malformed bytes, encoded surrogates and
// characters beyond 16 bits are dropped.
std::u16string Utf8ToUtf16(const std::string& utf8);

// A clipboard of its own, for tests and runs without a display. Like the real one it keeps
// UTF-8, so a text written in one form reads back in the other.
class MemoryClipboard final : public Clipboard
{
public:
    bool SetText(const std::string& latin1) override;
    std::string GetText() override;
    bool SetWideText(const std::u16string& text) override;
    std::u16string GetWideText() override;

    std::string utf8;
    int setCount = 0;
};

} // namespace Kesto::Platform
