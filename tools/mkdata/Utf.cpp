/*
 * Converts text between UTF-8 and UTF-16 one code point at a time, with no state kept between
 * calls. Both directions first assemble the full code point, then split it into units of the
 * target encoding.
 */
#include "tools/mkdata/Utf.h"

namespace Mkdata {

std::u16string Utf8To16(const std::string& text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // These defaults cover a byte that cannot start a sequence: it becomes U+FFFD and one byte
        // is consumed.
        char32_t code = 0xFFFD;
        size_t length = 1;
        if (c < 0x80) {
            code = c;
        } else if ((c & 0xE0) == 0xC0) {
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4;
        }
        if (length > 1) {
            // When the text ends inside a sequence, only the lead byte is replaced; the bytes
            // after it are examined on their own.
            if (i + length > text.size()) {
                length = 1;
            } else {
                // Keeps the payload bits of the lead: E2 82 AC has length 3, so the mask is 0x0F
                // and the value grows from 0x2 through 0x82 to 0x20AC.
                code = c & (0xFF >> (length + 1));
                for (size_t k = 1; k < length; ++k) {
                    const unsigned char d = static_cast<unsigned char>(text[i + k]);
                    if ((d & 0xC0) != 0x80) {
                        code = 0xFFFD;
                        // Consumes only the bytes that fitted, so the one that broke the sequence
                        // is read again as a possible lead.
                        length = k;
                        break;
                    }
                    code = (code << 6) | (d & 0x3F);
                }
            }
        }
        if (code >= 0x10000) {
            // For example 0x1F600 leaves 0xF600, which gives the pair D83D DE00.
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        i += length;
    }
    return out;
}

std::string Utf16To8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

} // namespace Mkdata
