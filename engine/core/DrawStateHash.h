#pragma once
// A running 64-bit FNV-1a hash of the values a widget's drawing reads (positions, transforms,
// alphas, frame indexes, texts). Two equal hashes mean the widget would draw the same pixels, so
// a repaint can be skipped; the values are folded in by their bytes, floats exactly.
#include "engine/core/Matrix3.h"
#include "engine/core/Rect.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

class DrawStateHash
{
public:
    template <typename T> DrawStateHash& Add(const T& value)
    {
        static_assert(std::is_arithmetic_v<T> || std::is_pointer_v<T>, "plain values only");
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        return AddBytes(bytes, sizeof(T));
    }
    DrawStateHash& Add(const Kesto::IntRect& rect)
    {
        return Add(rect.mX).Add(rect.mY).Add(rect.mWidth).Add(rect.mHeight);
    }
    DrawStateHash& Add(const Kesto::Matrix3& m)
    {
        return Add(m.m00).Add(m.m01).Add(m.m02).Add(m.m10).Add(m.m11).Add(m.m12).Add(m.m20).Add(m.m21).Add(m.m22);
    }
    DrawStateHash& Add(const std::u16string& text)
    {
        Add(text.size());
        return AddBytes(text.data(), text.size() * sizeof(char16_t));
    }

    DrawStateHash& Add(const std::string& text)
    {
        Add(text.size());
        return AddBytes(text.data(), text.size());
    }

    uint64_t Value() const { return mValue; }

private:
    DrawStateHash& AddBytes(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            mValue ^= bytes[i];
            mValue *= 0x100000001B3ull;
        }
        return *this;
    }

    uint64_t mValue = 0xCBF29CE484222325ull;
};
