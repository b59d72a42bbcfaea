#pragma once

// Our own printf for 16-bit text (the C library's wide printf works on 32-bit wchar_t here).
// Supported: flags - + space 0 #, width, precision, '*' for either, lengths hh h l ll L z j t
// I I32 I64, conversions d i u o x X c C s S f F e E g G a A p %. In the wide form %s, %ls, %ws,
// %c and %lc take wide arguments (const char16_t*, char16_t promoted to int); %hs, %S, %hc and
// %C take narrow Latin-1 ones (const char*, char). A null string prints "(null)". %n writes
// nothing and prints nothing.

#include <cstdarg>
#include <cstddef>
#include <string>

namespace Kesto {

// Appends the formatted text to out, stopping once out holds maxLength units. Returns false
// when the text was cut.
bool AppendFormattedWide(std::u16string& out, size_t maxLength, const char16_t* format, va_list args);

} // namespace Kesto
