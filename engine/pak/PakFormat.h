#pragma once

// Layout of the archive files (all integers little-endian; every byte of the file is stored
// XOR-ed with kPakKeyByte):
//   magic u32, version u32,
//   directory entries: flags u8 (bit 7 clear), name length u8, name (path with '\'),
//                      size u32, file time u64 (Windows file time, low word first),
//   end marker: one flags byte with bit 7 set,
//   the files' data, one after another in directory order.

#include <cstddef>
#include <cstdint>

namespace Kesto {

inline constexpr uint32_t kPakMagic = 0xBAC04AC0u;
inline constexpr uint32_t kPakVersion = 0;
inline constexpr uint8_t kPakKeyByte = 0xF7;
inline constexpr uint8_t kPakEndFlag = 0x80;
inline constexpr size_t kPakMaxNameLength = 255;

// Copies COUNT bytes from SOURCE to DESTINATION, applying the archive's key byte on the way
// (the same operation encodes and decodes). The buffers must not overlap.
void PakDecodeCopy(uint8_t* destination, const uint8_t* source, size_t count);

} // namespace Kesto
