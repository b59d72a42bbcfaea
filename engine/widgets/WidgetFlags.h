#pragma once
// The bits that say what a widget may do in a walk of the tree, the add/remove modifiers
// applied to them on the way down, and the record the update and draw walks carry.
#include <cstdint>

namespace Kesto {

namespace WidgetFlags {
inline constexpr int32_t kUpdate = 0x01;
inline constexpr int32_t kMarkDirty = 0x02;
inline constexpr int32_t kDraw = 0x04;
inline constexpr int32_t kClip = 0x08;
inline constexpr int32_t kAllowMouse = 0x10;
inline constexpr int32_t kAllowFocus = 0x20;
// Everything but marking dirty every frame.
inline constexpr int32_t kDefault = kUpdate | kDraw | kClip | kAllowMouse | kAllowFocus;
} // namespace WidgetFlags

// A pair of masks: applied to a flag set f it gives (f | add) & ~remove.
struct FlagsModifier
{
    int32_t mAdd = 0;
    int32_t mRemove = 0;

    constexpr int32_t Apply(int32_t flags) const { return (flags | mAdd) & ~mRemove; }
    constexpr bool operator==(const FlagsModifier&) const = default;
};

// Passed down the update and draw walks. Widgets at or above the modal base widget use
// mFlags, those below it mBelowModalFlags; mModalReached says which applies now.
struct WidgetFlagsRecord
{
    int32_t mFlags = WidgetFlags::kDefault;
    int32_t mBelowModalFlags = WidgetFlags::kDefault;
    bool mModalReached = true;

    int32_t Current() const { return mModalReached ? mFlags : mBelowModalFlags; }
};

} // namespace Kesto
