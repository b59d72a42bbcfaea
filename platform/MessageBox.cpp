/*
 * Decodes a box style into a list of answers, picks the default or Escape answer from that list,
 * and lets the console box answer without waiting for anyone. Both pickers take their answer by
 * position from MessageBoxButtons, so its order carries meaning: the first entry is the fallback
 * default, and the last is what Escape gives.
 */
#include "platform/MessageBox.h"

#include <cstdio>

namespace Kesto::Platform {

std::vector<int> MessageBoxButtons(uint32_t style)
{
    switch (style & 0xF) {
    case kMbOkCancel:
        return {kIdOk, kIdCancel};
    case kMbYesNoCancel:
        return {kIdYes, kIdNo, kIdCancel};
    case kMbYesNo:
        return {kIdYes, kIdNo};
    case kMbRetryCancel:
        return {kIdRetry, kIdCancel};
    default:
        return {kIdOk};
    }
}

int MessageBoxDefaultAnswer(uint32_t style)
{
    std::vector<int> buttons = MessageBoxButtons(style);
    // The flag for the third button is tested first and wins when both are set. A style that asks
    // for a button its set lacks falls back to the first one: 0x204 is Yes/No with index 2, which
    // gives Yes.
    size_t index = (style & kMbDefButton3) ? 2 : (style & kMbDefButton2) ? 1 : 0;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int MessageBoxEscapeAnswer(uint32_t style)
{
    std::vector<int> buttons = MessageBoxButtons(style);
    return buttons.back();
}

int ConsoleMessageBox::Show(WindowHandle, const std::u16string& text, const std::u16string& caption,
                            uint32_t style)
{
    std::string line = Utf16ToUtf8(caption) + ": " + Utf16ToUtf8(text);
    for (char& c : line) {
        // Each character is replaced on its own, so "\r\n" becomes two spaces.
        if (c == '\r' || c == '\n')
            c = ' ';
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    return MessageBoxDefaultAnswer(style);
}

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace Kesto::Platform
