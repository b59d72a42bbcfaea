/*
 * Decodes UTF-8 by hand into 16-bit units and builds the in-memory clipboard on it. Both setters
 * convert into one UTF-8 string and both getters convert back from it, so narrow and wide text
 * share the same state.
 */
#include "platform/Clipboard.h"

#include "platform/MessageBox.h"
#include "platform/PlainFile.h"

#include <cstdint>

namespace Kesto::Platform {

std::u16string Utf8ToUtf16(const std::string& utf8)
{
    std::u16string out;
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i++]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        int extra = 0;
        uint32_t cp = 0;
        // The smallest value that needs this sequence length. A lower result is an overlong form:
        // C0 80 decodes to 0, below 0x80, and is dropped.
        uint32_t least = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
            least = 0x10000;
        } else {
            continue; // a stray continuation byte or an invalid lead byte
        }
        // A sequence cut short ends where the next lead byte starts.
        int taken = 0;
        while (taken < extra && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
            // Each continuation byte adds six low bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i]) & 0x3F);
            ++i;
            ++taken;
        }
        // The bytes are already consumed here, so a rejected four-byte character vanishes whole.
        if (taken < extra || cp < least || cp > 0xFFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        out += static_cast<char16_t>(cp);
    }
    return out;
}

bool MemoryClipboard::SetText(const std::string& latin1)
{
    utf8 = Latin1ToUtf8(latin1);
    ++setCount;
    return true;
}

std::string MemoryClipboard::GetText()
{
    return Utf8ToLatin1(utf8);
}

bool MemoryClipboard::SetWideText(const std::u16string& text)
{
    utf8 = Utf16ToUtf8(text);
    ++setCount;
    return true;
}

std::u16string MemoryClipboard::GetWideText()
{
    return Utf8ToUtf16(utf8);
}

} // namespace Kesto::Platform
