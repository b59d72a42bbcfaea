#pragma once
// Latin-1 <-> UTF-16 for the application base's own texts (the registry key, box texts).
#include <string>

namespace Kesto::AppText {

inline std::u16string Widen(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<unsigned char>(text[i]);
    return wide;
}

// Characters beyond Latin-1 become '?'.
inline std::string Narrow(const std::u16string& text)
{
    std::string narrow(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        narrow[i] = text[i] < 0x100 ? static_cast<char>(text[i]) : '?';
    return narrow;
}

} // namespace Kesto::AppText
