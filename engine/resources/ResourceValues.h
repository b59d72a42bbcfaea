#pragma once
// Reading numbers and flags out of resource attributes: decimal values the way the runtime's
// wide atoi reads them and hexadecimal ones the way a "%x" scan does, both saturating instead
// of overflowing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Kesto::ResourceValues {

// Leading spaces, an optional sign, then decimal digits up to the first other character;
// 0 when there are none. Values beyond the int range stop at its ends.
int ReadDecimal(const std::u16string& text);
// Leading spaces, an optional "0x", then hexadecimal digits; false when there are none.
// Values beyond 32 bits stop at 0xFFFFFFFF.
bool ReadHex(const std::u16string& text, uint32_t* value);
// ReadDecimal at the start and after every ',' (an empty text gives one 0); at most
// maxEntries entries are kept.
std::vector<int> ReadIntList(const std::u16string& text, size_t maxEntries);
// The tags of a font: the pieces between any of ", \r\n\t", empty pieces skipped.
std::vector<std::string> SplitTags(const std::string& text);

} // namespace Kesto::ResourceValues
