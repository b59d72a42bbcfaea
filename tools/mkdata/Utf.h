#pragma once

#include <string>

namespace Mkdata {

// UTF-8 to UTF-16 and back (malformed bytes become U+FFFD).
std::u16string Utf8To16(const std::string& text);
std::string Utf16To8(const std::u16string& text);

} // namespace Mkdata
