#pragma once
// Text appended into a fixed buffer the caller owns. The crash handler builds its report with
// it inside a signal handler, where nothing may allocate: no std::string, no printf. Text that
// does not fit is cut off; the buffer always holds a terminating zero.
#include <cstddef>
#include <cstdint>

namespace Kesto::Platform {

class CrashText
{
public:
    CrashText(char* buffer, size_t capacity) : mBuffer(buffer), mCapacity(capacity)
    {
        if (mCapacity > 0)
            mBuffer[0] = '\0';
    }

    CrashText& Append(const char* text)
    {
        while (text && *text)
            AppendChar(*text++);
        return *this;
    }

    CrashText& Append(const char* text, size_t length)
    {
        for (size_t i = 0; i < length; ++i)
            AppendChar(text[i]);
        return *this;
    }

    CrashText& AppendChar(char c)
    {
        if (mLength + 1 < mCapacity) {
            mBuffer[mLength++] = c;
            mBuffer[mLength] = '\0';
        }
        return *this;
    }

    // At least DIGITS hexadecimal digits, leading zeros as needed.
    CrashText& AppendHex(uint64_t value, int digits, bool upperCase = true)
    {
        const char* symbols = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
        char reversed[16];
        int count = 0;
        do {
            reversed[count++] = symbols[value & 0xF];
            value >>= 4;
        } while (value != 0 && count < 16);
        for (int i = count; i < digits && i < 16; ++i)
            AppendChar('0');
        while (count > 0)
            AppendChar(reversed[--count]);
        return *this;
    }

    CrashText& AppendDecimal(int64_t value)
    {
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        if (value < 0)
            AppendChar('-');
        char reversed[20];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        while (count > 0)
            AppendChar(reversed[--count]);
        return *this;
    }

    // Pointer-sized addresses print with all their digits (16 on 64-bit systems).
    CrashText& AppendAddress(uintptr_t address)
    {
        return AppendHex(address, static_cast<int>(2 * sizeof(uintptr_t)));
    }

    const char* Data() const { return mBuffer; }
    size_t Length() const { return mLength; }

private:
    char* mBuffer;
    size_t mCapacity;
    size_t mLength = 0;
};

} // namespace Kesto::Platform
