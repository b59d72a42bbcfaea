/*
 * Expands a printf-style 16-bit format by walking it once: plain units are copied, and each
 * conversion is parsed into a Spec before its argument is fetched and written. Numbers go through
 * snprintf with a rebuilt narrow spec, while strings and characters are padded and copied here.
 * The helpers share one va_list by pointer, so arguments must be taken strictly in format order:
 * '*' width, '*' precision, then the value. Output passes through a Sink, which enforces the
 * length limit and whose cut flag ends the walk and decides the result.
 */
#include "engine/core/WideFormat.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace Kesto {

namespace {

// Collects output up to a fixed length and remembers whether anything fell off the end.
class Sink
{
public:
    Sink(std::u16string& out, size_t maxLength) : mOut(out), mMaxLength(maxLength) {}

    // The limit counts what out held before the call, so out may already be past it; the test
    // keeps the unsigned subtraction from wrapping.
    size_t Room() const { return mOut.size() < mMaxLength ? mMaxLength - mOut.size() : 0; }
    bool Cut() const { return mCut; }

    void Put(char16_t unit) { Put(unit, 1); }
    void Put(char16_t unit, size_t count)
    {
        size_t fits = std::min(count, Room());
        mOut.append(fits, unit);
        // Sticky, and set only when something was really dropped: text that exactly fills the room
        // is not a cut.
        mCut |= fits < count;
    }
    void PutNarrow(const char* text, size_t length)
    {
        size_t fits = std::min(length, Room());
        // Going through unsigned char keeps byte 0xE9 as U+00E9; a signed char would sign-extend
        // it to 0xFFE9.
        for (size_t i = 0; i < fits; ++i)
            mOut.push_back(char16_t(static_cast<unsigned char>(text[i])));
        mCut |= fits < length;
    }
    void PutWide(const char16_t* text, size_t length)
    {
        size_t fits = std::min(length, Room());
        mOut.append(text, fits);
        mCut |= fits < length;
    }

private:
    std::u16string& mOut;
    size_t mMaxLength;
    bool mCut = false;
};

enum class Length
{
    None,
    Char,
    Short,
    Long,
    LongLong,
    LongDouble,
    Size,
    IntMax,
    PtrDiff,
    Int32,
    Int64
};

struct Spec
{
    bool mLeft = false;
    bool mPlus = false;
    bool mSpace = false;
    bool mZero = false;
    bool mAlternate = false;
    int mWidth = 0;
    int mPrecision = -1; // -1: none given
    Length mLength = Length::None;
    bool mWideLength = false; // 'l' or 'w' given: wide text for s, S, c, C
    char mConversion = 0;
};

constexpr int kMaxNumber = 0x7FFFFFFF;

// Reads a decimal field, saturating instead of overflowing.
int ReadNumber(const char16_t*& p)
{
    int64_t value = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Before each step value is at most 2147483647, so the product fits 64 bits. A field of
        // 99999999999 gives 2147483647, and one without digits gives 0.
        value = std::min<int64_t>(value * 10 + (*p - u'0'), kMaxNumber);
        ++p;
    }
    return int(value);
}

// The narrow conversion text for snprintf: flags, width, precision and the given length and
// conversion letters. Width and precision are already clamped, so the text stays small.
std::string NarrowSpec(const Spec& spec, const char* length, char conversion)
{
    std::string text = "%";
    if (spec.mLeft)
        text += '-';
    if (spec.mPlus)
        text += '+';
    if (spec.mSpace)
        text += ' ';
    if (spec.mZero)
        text += '0';
    if (spec.mAlternate)
        text += '#';
    // A width of 0 is left out because its digit would read as the '0' flag.
    if (spec.mWidth > 0)
        text += std::to_string(spec.mWidth);
    // A precision of 0 must be written: "%.0f" and "%f" print different digits.
    if (spec.mPrecision >= 0)
        text += '.' + std::to_string(spec.mPrecision);
    text += length;
    text += conversion;
    return text;
}

template <typename Value> void PutNumber(Sink& sink, const std::string& narrowSpec, Value value)
{
    char local[128];
    int length = std::snprintf(local, sizeof local, narrowSpec.c_str(), value);
    if (length < 0)
        return;
    // snprintf returns the full length without the terminator, so 127 characters fit the local
    // buffer and 128 need a second pass into 129 bytes.
    if (size_t(length) < sizeof local) {
        sink.PutNarrow(local, size_t(length));
        return;
    }
    std::string big(size_t(length) + 1, '\0');
    std::snprintf(big.data(), big.size(), narrowSpec.c_str(), value);
    sink.PutNarrow(big.data(), size_t(length));
}

// Takes a pointer so that the caller's list advances too. Small types arrive promoted to int and
// are narrowed again: 300 under hh becomes 44.
int64_t FetchSigned(va_list* args, Length length)
{
    switch (length) {
    case Length::Char:
        return static_cast<signed char>(va_arg(*args, int));
    case Length::Short:
        return static_cast<short>(va_arg(*args, int));
    case Length::Long:
        return va_arg(*args, long);
    case Length::LongLong:
    case Length::Int64:
        return va_arg(*args, long long);
    case Length::Size:
    case Length::PtrDiff:
        return va_arg(*args, ptrdiff_t);
    case Length::IntMax:
        return va_arg(*args, intmax_t);
    default:
        return va_arg(*args, int);
    }
}

// Keeps the argument's own width before widening: int -1 under %x gives ffffffff rather than
// sixteen f digits, and under %hhx gives ff.
uint64_t FetchUnsigned(va_list* args, Length length)
{
    switch (length) {
    case Length::Char:
        return static_cast<unsigned char>(va_arg(*args, unsigned));
    case Length::Short:
        return static_cast<unsigned short>(va_arg(*args, unsigned));
    case Length::Long:
        return va_arg(*args, unsigned long);
    case Length::LongLong:
    case Length::Int64:
        return va_arg(*args, unsigned long long);
    case Length::Size:
    case Length::PtrDiff:
        return va_arg(*args, size_t);
    case Length::IntMax:
        return va_arg(*args, uintmax_t);
    default:
        return va_arg(*args, unsigned);
    }
}

// Pads text of the given length to the field width; strings and characters pad with spaces,
// or zeros when the '0' flag asks for them.
template <typename PutText> void PutPadded(Sink& sink, const Spec& spec, size_t length, PutText putText)
{
    // ParseSpec turns a negative '*' width into left alignment, so this cast never sees a negative
    // number. A width of 5 around 3 units pads by 2.
    size_t width = size_t(spec.mWidth);
    size_t padding = width > length ? width - length : 0;
    if (!spec.mLeft)
        sink.Put(spec.mZero ? u'0' : u' ', padding);
    putText();
    if (spec.mLeft)
        sink.Put(u' ', padding);
}

// The limit is tested before the unit is read, so text with a precision needs no terminator within
// that many units.
template <typename Unit> size_t BoundedLength(const Unit* text, int precision)
{
    size_t length = 0;
    size_t limit = precision < 0 ? SIZE_MAX : size_t(precision);
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

// The null replacement happens before measuring, so a precision applies to it too: "%.3s" with
// null prints "(nu".
void PutString(Sink& sink, const Spec& spec, bool wide, va_list* args)
{
    if (wide) {
        const char16_t* text = va_arg(*args, const char16_t*);
        if (!text)
            text = u"(null)";
        size_t length = BoundedLength(text, spec.mPrecision);
        PutPadded(sink, spec, length, [&] { sink.PutWide(text, length); });
    } else {
        const char* text = va_arg(*args, const char*);
        if (!text)
            text = "(null)";
        size_t length = BoundedLength(text, spec.mPrecision);
        PutPadded(sink, spec, length, [&] { sink.PutNarrow(text, length); });
    }
}

void PutChar(Sink& sink, const Spec& spec, bool wide, va_list* args)
{
    int value = va_arg(*args, int);
    char16_t unit = wide ? char16_t(value) : char16_t(static_cast<unsigned char>(value));
    PutPadded(sink, spec, 1, [&] { sink.Put(unit); });
}

// Parses one conversion after its '%' (p points past it); returns the conversion letter, or 0
// when the format ends inside the conversion.
char ParseSpec(const char16_t*& p, Spec& spec, va_list* args)
{
    // Flags may come in any order and repeat. Leading zeros are consumed here, so "%08d" is the
    // '0' flag and width 8.
    for (;; ++p) {
        if (*p == u'-')
            spec.mLeft = true;
        else if (*p == u'+')
            spec.mPlus = true;
        else if (*p == u' ')
            spec.mSpace = true;
        else if (*p == u'0')
            spec.mZero = true;
        else if (*p == u'#')
            spec.mAlternate = true;
        else
            break;
    }

    if (*p == u'*') {
        ++p;
        int width = va_arg(*args, int);
        if (width < 0) {
            spec.mLeft = true;
            // Negating INT32_MIN would overflow int, so it saturates.
            width = width == INT32_MIN ? kMaxNumber : -width;
        }
        spec.mWidth = width;
    } else {
        spec.mWidth = ReadNumber(p);
    }

    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            int precision = va_arg(*args, int);
            spec.mPrecision = precision < 0 ? -1 : precision;
        } else {
            // A dot with no digits gives precision 0, which is different from none given.
            spec.mPrecision = ReadNumber(p);
        }
    }

    switch (*p) {
    case u'h':
        ++p;
        spec.mLength = Length::Short;
        if (*p == u'h') {
            ++p;
            spec.mLength = Length::Char;
        }
        break;
    case u'l':
        ++p;
        spec.mLength = Length::Long;
        spec.mWideLength = true;
        if (*p == u'l') {
            ++p;
            spec.mLength = Length::LongLong;
        }
        break;
    case u'w':
        ++p;
        spec.mWideLength = true;
        break;
    case u'L':
        ++p;
        spec.mLength = Length::LongDouble;
        break;
    case u'z':
        ++p;
        spec.mLength = Length::Size;
        break;
    case u'j':
        ++p;
        spec.mLength = Length::IntMax;
        break;
    case u't':
        ++p;
        spec.mLength = Length::PtrDiff;
        break;
    case u'I':
        ++p;
        if (p[0] == u'6' && p[1] == u'4') {
            p += 2;
            spec.mLength = Length::Int64;
        } else if (p[0] == u'3' && p[1] == u'2') {
            p += 2;
            spec.mLength = Length::Int32;
        } else {
            spec.mLength = Length::Size;
        }
        break;
    default:
        break;
    }

    // p stays on the conversion letter; the caller steps over it. Units beyond ASCII become '?',
    // an unhandled letter, because truncating to char could fake a real one: 0x0164 would turn
    // into 'd'.
    if (*p == 0 || *p > 0x7F)
        return *p == 0 ? 0 : '?';
    return char(*p);
}

} // namespace

bool AppendFormattedWide(std::u16string& out, size_t maxLength, const char16_t* format, va_list argList)
{
    Sink sink(out, maxLength);
    if (!format)
        return true;

    // The copy leaves the caller's list unread. It also gives &args the right type where va_list
    // is an array and the parameter has decayed to a pointer.
    va_list args;
    va_copy(args, argList);

    const char16_t* p = format;
    while (*p != 0 && !sink.Cut()) {
        if (*p != u'%') {
            sink.Put(*p++);
            continue;
        }
        const char16_t* start = p++;
        Spec spec;
        char conversion = ParseSpec(p, spec, &args);
        // The format ended inside a conversion: its partial text is dropped, and p must not step
        // past the terminator.
        if (conversion == 0)
            break;
        ++p;

        // Fields wider or more precise than the room left are cut anyway; clamping them keeps
        // the scratch text small. Floating-point precision keeps enough digits to round as a
        // full-length conversion would.
        int room = int(std::min<size_t>(sink.Room(), kMaxNumber - 1)) + 1;
        // room is one more than really fits, so an oversized field still overruns and sets the cut
        // flag: with 10 units left, width 500 becomes 11.
        spec.mWidth = std::min(spec.mWidth, room);
        // A missing precision stays -1 through both clamps. With 10 units left, a precision of
        // 2000 becomes 11 for an integer and 1100 for a floating-point value.
        int integerPrecision = std::min(spec.mPrecision, room);
        int floatPrecision = std::min(spec.mPrecision, std::max(room, 1100));

        switch (conversion) {
        case '%':
            sink.Put(u'%');
            break;
        case 'd':
        case 'i': {
            Spec numberSpec = spec;
            numberSpec.mPrecision = integerPrecision;
            // FetchSigned has widened the value to 64 bits, so "ll" fits whatever length the
            // format gave.
            PutNumber(sink, NarrowSpec(numberSpec, "ll", 'd'),
                      static_cast<long long>(FetchSigned(&args, spec.mLength)));
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            Spec numberSpec = spec;
            numberSpec.mPrecision = integerPrecision;
            numberSpec.mPlus = numberSpec.mSpace = false;
            PutNumber(sink, NarrowSpec(numberSpec, "ll", conversion),
                      static_cast<unsigned long long>(FetchUnsigned(&args, spec.mLength)));
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            Spec numberSpec = spec;
            numberSpec.mPrecision = floatPrecision;
            if (spec.mLength == Length::LongDouble)
                PutNumber(sink, NarrowSpec(numberSpec, "L", conversion), va_arg(args, long double));
            else
                PutNumber(sink, NarrowSpec(numberSpec, "", conversion), va_arg(args, double));
            break;
        }
        case 'p': {
            // Pointers print as upper-case hex digits, two per byte, with no prefix.
            Spec numberSpec;
            // A fresh Spec keeps the caller's flags and width away from the digits; they shape the
            // outer padding, which uses spaces. With 8-byte pointers, "%20p" of 0x1234 gives four
            // spaces, then 0000000000001234.
            numberSpec.mZero = true;
            numberSpec.mWidth = int(2 * sizeof(void*));
            char digits[64];
            int length = std::snprintf(digits, sizeof digits, NarrowSpec(numberSpec, "ll", 'X').c_str(),
                                       static_cast<unsigned long long>(uintptr_t(va_arg(args, void*))));
            size_t count = size_t(std::max(length, 0));
            Spec padSpec = spec;
            padSpec.mZero = false;
            PutPadded(sink, padSpec, count, [&] { sink.PutNarrow(digits, count); });
            break;
        }
        case 's':
            PutString(sink, spec, spec.mLength != Length::Short, &args);
            break;
        case 'S':
            PutString(sink, spec, spec.mWideLength, &args);
            break;
        case 'c':
            PutChar(sink, spec, spec.mLength != Length::Short, &args);
            break;
        case 'C':
            PutChar(sink, spec, spec.mWideLength, &args);
            break;
        // The pointer is still taken from the list, or the next conversion would read it as its
        // own argument.
        case 'n':
            // Writing through a caller's pointer from a format string is never wanted.
            (void)va_arg(args, void*);
            break;
        // p is already past the letter, so "%5q" comes out as those three units. No value argument
        // is taken for it.
        default:
            // Unknown conversions are copied as they stand, so the mistake shows in the text.
            sink.PutWide(start, size_t(p - start));
            break;
        }
    }

    // Each va_copy needs its va_end, so code added inside the loop must leave it by break, not by
    // return.
    va_end(args);
    return !sink.Cut();
}

} // namespace Kesto
