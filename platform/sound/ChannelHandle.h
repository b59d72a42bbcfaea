#pragma once
// Channel handles of the SDL2_mixer sound library: the mixer's channel index in the low byte
// and the slot's play generation above it. Every play of a slot raises its generation, so a
// handle kept from an earlier play of a reused mixer channel no longer matches and reads as
// stopped. Handles are always positive.

#include <cstdint>

namespace Kesto::Platform {

inline constexpr int kMaxMixerChannels = 255;
inline constexpr std::uint32_t kGenerationMask = 0x7FFFFF; // keeps handles positive

inline int MakeChannelHandle(int index, std::uint32_t generation)
{
    return static_cast<int>(((generation & kGenerationMask) << 8) | static_cast<std::uint32_t>(index + 1));
}

// The mixer channel index of a handle, or -1 for a value no handle has.
inline int ChannelHandleIndex(int handle)
{
    if (handle <= 0)
        return -1;
    int low = handle & 0xFF;
    return low == 0 ? -1 : low - 1;
}

inline std::uint32_t ChannelHandleGeneration(int handle)
{
    return (static_cast<std::uint32_t>(handle) >> 8) & kGenerationMask;
}

// The generation after this one; 0 is never used so that a fresh slot matches no handle.
inline std::uint32_t NextGeneration(std::uint32_t generation)
{
    std::uint32_t next = (generation + 1) & kGenerationMask;
    return next == 0 ? 1 : next;
}

} // namespace Kesto::Platform
