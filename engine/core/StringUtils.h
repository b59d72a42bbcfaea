#pragma once

// Text helpers shared by the engine and the game: printf-style formatting into strings,
// narrow/wide conversions, number parsing with an explicit success flag and case-insensitive
// comparison. Narrow strings hold Latin-1 bytes, wide strings 16-bit units. Nothing here throws
// or touches the C locale.

#include <cstdarg>
#include <cstdint>
#include <string>

#if defined(__GNUC__) || defined(__clang__)
#define KESTO_PRINTF_FORMAT(formatIndex, firstArg) __attribute__((format(printf, formatIndex, firstArg)))
#else
#define KESTO_PRINTF_FORMAT(formatIndex, firstArg)
#endif

namespace Kesto {

// Longest text the formatters return; longer results are cut to it.
inline constexpr size_t kMaxFormattedLength = 1310720;

// printf-style formatting into a narrow string.
std::string FormatString(const char* format, ...) KESTO_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args) KESTO_PRINTF_FORMAT(1, 0);

// printf-style formatting into a wide string, counted in 16-bit units. In the format, %s, %ls,
// %ws and %c take wide text (const char16_t*, char16_t); %hs, %S, %hc and %C take narrow
// Latin-1 text (const char*, char).
std::u16string FormatWideString(const char16_t* format, ...);
std::u16string FormatWideStringV(const char16_t* format, va_list args);

// Formats like FormatWideString and sends the (narrowed) text to the debug output.
void DebugPrintWide(const char16_t* format, ...);

// ASCII letters to upper case; every other byte unchanged.
std::string ToUpper(const std::string& text);
// Lower-case letters of basic Latin, Latin-1, Latin Extended-A, Greek and Cyrillic to upper case.
std::u16string ToUpperWide(const std::u16string& text);
char16_t ToUpperWideChar(char16_t unit);

// Each byte zero-extended to 16 bits.
std::u16string WidenString(const std::string& text);
// Each unit to one byte, up to the first zero unit; the whole result is "" when any unit is
// above 255.
std::string NarrowString(const std::u16string& text);
std::u16string WideFromText(const std::u16string& text);

// Without leading and trailing white space (space, \t, \n, \v, \f, \r).
std::string Trim(const std::string& text);

// Decimal digits with "," between groups of three: 1234567 -> "1,234,567". A negative number
// gives "".
std::u16string CommaSeparate(int32_t number);

// Replaces &lt; &amp; &gt; &quot; &apos; &nbsp; (a plain space) and &cr; (a line feed); any other
// name between '&' and ';' becomes a single '&'. A '&' with no ';' after it stays.
std::u16string DecodeXmlEntities(const std::u16string& text);

// First index where pattern occurs in text, ignoring ASCII case; -1 when there is none.
int FindNoCase(const char* text, const char* pattern);
// Case-insensitive "a < b" (ASCII letters compared as lower case, bytes unsigned).
bool LessNoCase(const std::string& a, const std::string& b);

// Ordering for case-insensitive maps and sets.
struct LessNoCaseOrder
{
    bool operator()(const std::string& a, const std::string& b) const { return LessNoCase(a, b); }
};

// Number parsing: each sets *value to 0 first and returns true on success. ParseInt accepts an
// optional leading '-' and decimal digits, or hexadecimal after an 'x'/'X' at index 1 ("0x1F");
// a value too big for 32 bits wraps.
bool ParseInt(const std::string& text, int32_t* value);
bool ParseIntWide(const std::u16string& text, int32_t* value);
// Optional leading '-', digits, optional '.' and fraction digits; no exponent, no spaces.
bool ParseDoubleWide(const std::u16string& text, double* value);
// One to eight hexadecimal digits with no prefix; "" gives 0. On a bad character the value of
// the digits before it is left in *value; more than eight digits give false and 0.
bool HexToInt(const std::string& text, uint32_t* value);
bool HexToInt(const std::string& text, int32_t* value);

} // namespace Kesto
