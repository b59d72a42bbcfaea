#include "engine/pak/PakFormat.h"

#include <cstring>

namespace Kesto {

void PakDecodeCopy(uint8_t* destination, const uint8_t* source, size_t count)
{
    // Eight bytes at a time through a word holding the key in every byte; memcpy keeps the
    // unaligned loads and stores well-defined and compiles to plain moves.
    constexpr uint64_t wordKey = 0x0101010101010101ull * kPakKeyByte;
    while (count >= 32) {
        uint64_t words[4];
        std::memcpy(words, source, sizeof words);
        words[0] ^= wordKey;
        words[1] ^= wordKey;
        words[2] ^= wordKey;
        words[3] ^= wordKey;
        std::memcpy(destination, words, sizeof words);
        source += 32;
        destination += 32;
        count -= 32;
    }
    while (count >= 8) {
        uint64_t word;
        std::memcpy(&word, source, sizeof word);
        word ^= wordKey;
        std::memcpy(destination, &word, sizeof word);
        source += 8;
        destination += 8;
        count -= 8;
    }
    while (count-- > 0)
        *destination++ = static_cast<uint8_t>(*source++ ^ kPakKeyByte);
}

} // namespace Kesto
