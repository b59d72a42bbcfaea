/*
 * Turns XML attributes into colours and names, and supplies a texture library even when the
 * services hold none.
 */
#include "game/ui/KtControlXml.h"

#include "game/shell/TextureLibrary.h"
#include "game/ui/KtUiServices.h"

#include <cctype>
#include <cstdint>
#include <cstring>

namespace KtControlXml {

bool ReadHexColor(XmlNode element, const char* name, Kesto::ColorRgba& color)
{
    char text[128] = {};
    if (!XmlGetAttr(element, name, text, sizeof(text)))
        return false;
    const char* digits = text;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits += 2;
    // Digits beyond the eighth shift the earlier ones out, as a 32-bit value would.
    uint32_t value = 0;
    // Parsing stops at the first character that is not a hex digit; an attribute without digits
    // therefore gives value 0 and still returns true.
    for (; std::isxdigit(static_cast<unsigned char>(*digits)); ++digits) {
        const int c = std::tolower(static_cast<unsigned char>(*digits));
        value = value << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    color = Kesto::ColorRgba(value);
    return true;
}

TextureLibrary& Textures(const KtUiServices& services)
{
    if (services.textures)
        return *services.textures;
    // One shared instance, built on first use and kept until the program ends, so the returned
    // reference stays valid.
    static TextureLibrary empty;
    return empty;
}

std::string NameOf(XmlNode element)
{
    char name[128] = {};
    XmlGetAttr(element, "name", name, sizeof(name));
    return name;
}

} // namespace KtControlXml
