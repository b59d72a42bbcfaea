/*
 * Keeps one picture in several interchangeable forms (ARGB words, palette with indices, the
 * display's premultiplied words, the host's textures) and converts between them on demand.
 * GetPixels is the way back to ARGB from whichever form is left. A change of the picture ends in
 * MarkBitsChanged, which frees the tables derived from the old pixels and lets
 * UpdateTransparencyFlags scan again. PurgeBits may leave native words or textures as the sole
 * holder, so the methods that drop software caches call GetPixels first. Native words are one per
 * pixel, but one per palette entry in palette form, so a change between those two forms discards
 * them.
 */
#include "engine/graphics/MemoryImage.h"

#include "engine/display/NativeDisplay.h"
#include "engine/graphics/ImageHost.h"
#include "engine/graphics/ImageLib.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace Kesto {

namespace {

// A missing form stays missing in the copy: null gives null, not an empty array. The new array
// starts uninitialised because memcpy fills all of it, so count must not exceed what the source
// holds.
template <typename T> std::unique_ptr<T[]> CopyArray(const T* from, size_t count)
{
    if (from == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique_for_overwrite<T[]>(count);
    std::memcpy(copy.get(), from, count * sizeof(T));
    return copy;
}

// Shifts right by n, or left by -n.
inline uint32_t ShiftRight(uint32_t value, int n)
{
    // Shifting by a negative amount is undefined in C++, hence the two branches.
    return n >= 0 ? value >> n : value << -n;
}

// Transparent is 0, opaque is 1 and everything between is 2. Alpha 10 and alpha 200 therefore
// share a class and can lie in one run.
int AlphaClass(uint32_t argb)
{
    const uint32_t alpha = argb >> 24;
    return alpha == 0 ? 0 : alpha == 255 ? 1 : 2;
}

} // namespace

MemoryImage::MemoryImage() : MemoryImage(nullptr)
{}

namespace {

uint64_t NextContentStamp()
{
    // Relaxed order is enough because only the uniqueness of the number matters, not its order
    // against other memory. The first stamp is 1, so the field's default of 0 never equals one
    // handed out early.
    static std::atomic<uint64_t> stamps{0};
    return stamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

MemoryImage::MemoryImage(ImageHost* host) : mContentStamp(NextContentStamp()), mHost(host ? host : GetImageHost())
{
    mHost->AddMemoryImage(this);
}

// mNativeFormat travels with the native words, since GetPixels could not undo them without it. The
// texture pointer and the 16-bit table are not taken over: they start null, and GetNativeData16
// builds its table again when asked.
MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other), mBitsChangedCount(other.mBitsChangedCount), mContentStamp(NextContentStamp()),
      mTextureFlags(other.mTextureFlags),
      mForcedFlags(other.mForcedFlags), mHasTrans(other.mHasTrans), mHasAlpha(other.mHasAlpha),
      mIsVolatile(other.mIsVolatile), mPurgeBits(other.mPurgeBits), mWantPal(other.mWantPal),
      mBitsChanged(other.mBitsChanged), mHost(other.mHost), mNativeFormat(other.mNativeFormat)
{
    // GetPixels stores the array it builds in the source, hence the cast. Resetting mBits
    // afterwards takes that array away again.
    MemoryImage& source = const_cast<MemoryImage&>(other);
    const size_t count = other.PixelCount();
    const bool hadPixels = other.mBits != nullptr;
    if (!hadPixels && !other.HasPalette()) {
        // Read the picture out of whatever holds it, then give the source its old form back.
        const uint32_t* pixels = source.GetPixels();
        // The extra word carries the guard word along.
        mBits = CopyArray(pixels, count + 1);
        source.mBits.reset();
    } else {
        mBits = CopyArray(other.mBits.get(), count + 1);
    }
    const bool paletteForm = other.HasPalette();
    mPalette = CopyArray(other.mPalette.get(), 256);
    mIndices = CopyArray(other.mIndices.get(), count);
    // Palette form has one native word per palette entry; the run-length tables below are per
    // pixel in both forms.
    mNativeData = CopyArray(other.mNativeData.get(), paletteForm ? 256 : count);
    mRunLengthAlpha = CopyArray(other.mRunLengthAlpha.get(), count);
    mRunLengthAdditive = CopyArray(other.mRunLengthAdditive.get(), count);
    mHost->AddMemoryImage(this);
}

MemoryImage::~MemoryImage()
{
    mHost->RemoveMemoryImage(this);
}

bool MemoryImage::IsSizeAllowed(int width, int height)
{
    // The signs are tested before the conversion to size_t, where a negative side would turn huge.
    // The area limit is tighter than the side limit: 16384 x 4096 is exactly 2^26 and passes,
    // 16384 x 4097 does not. Zero sides pass.
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide &&
           size_t(width) * size_t(height) <= kMaxPixels;
}

// Sources are tried in order: existing pixels, palette, native words, textures, then zeros. The
// array is allocated uninitialised, so each path has to fill all of it.
uint32_t* MemoryImage::GetPixels()
{
    if (mBits) {
        return mBits.get();
    }
    const size_t count = PixelCount();
    mBits = std::make_unique_for_overwrite<uint32_t[]>(count + 1);
    uint32_t* pixels = mBits.get();
    pixels[count] = kGuardWord;

    if (HasPalette()) {
        for (size_t i = 0; i < count; ++i) {
            // An index byte cannot exceed 255 and the palette has 256 entries, so no range check
            // is needed.
            pixels[i] = mPalette[mIndices[i]];
        }
        mIndices.reset();
        mPalette.reset();
        // These native words were one per palette entry; left in place they would be taken for one
        // per pixel.
        ResetNativeData();
        return pixels;
    }

    if (mNativeData) {
        // Undo the premultiplication: each channel is divided by alpha + 1 in its native
        // position, then moved to the top of its 8-bit field.
        const NativeFormat& f = mNativeFormat;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t t = mNativeData[i];
            const uint32_t a = t >> 24;
            uint32_t channel[3];
            for (int c = 0; c < 3; ++c) {
                // Dividing by a + 1 mirrors the multiplication in GetNativeData and cannot divide
                // by zero. The result is rounded: with 8-bit channels, red 200 at alpha 128 was
                // stored as 200 * 129 / 256 = 100 and comes back as 198. At alpha 0 the colour is
                // lost and comes back as 0.
                const uint32_t widened = ((((t & f.masks[c]) << 8) / (a + 1)) & f.masks[c]) << 8;
                channel[c] = ShiftRight(widened, f.shifts[c] + f.bits[c]) & 0xFF;
            }
            pixels[i] = (a << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
        }
        return pixels;
    }

    if (mTextureData != nullptr && mHost->ReadBackTexture(this, pixels)) {
        return pixels;
    }
    // This also overwrites whatever a failed read-back may have left in the array.
    std::fill_n(pixels, count, 0u);
    return pixels;
}

void MemoryImage::SetPixels(const uint32_t* words, int width, int height, bool updateFlags)
{
    // Passing the image's own array does nothing at all, so a caller that has written into it must
    // call MarkBitsChanged itself.
    if (words == mBits.get() || !IsSizeAllowed(width, height)) {
        return;
    }
    mPalette.reset();
    mIndices.reset();
    const size_t count = size_t(width) * size_t(height);
    // With an unchanged size the array is reused, and pointers obtained from GetPixels stay valid.
    if (width != mWidth || height != mHeight || !mBits) {
        mBits = std::make_unique_for_overwrite<uint32_t[]>(count + 1);
        mWidth = width;
        mHeight = height;
    }
    if (count > 0) {
        std::memcpy(mBits.get(), words, count * sizeof(uint32_t));
    }
    mBits[count] = kGuardWord;
    // This must precede the flag update, which returns at once while mBitsChanged is false.
    MarkBitsChanged();
    if (updateFlags) {
        UpdateTransparencyFlags();
    }
}

void MemoryImage::AdoptPixels(ImageLib::Image& decoded, bool updateFlags)
{
    // The size is read before ReleaseBits, which leaves decoded empty.
    const int width = decoded.GetWidth();
    const int height = decoded.GetHeight();
    if (decoded.GetBits() == nullptr || !IsSizeAllowed(width, height)) {
        return;
    }
    mPalette.reset();
    mIndices.reset();
    // The decoder's array has its spare word after the last pixel: the guard word goes there.
    mBits = decoded.ReleaseBits();
    mWidth = width;
    mHeight = height;
    mBits[size_t(width) * size_t(height)] = kGuardWord;
    MarkBitsChanged();
    if (updateFlags) {
        UpdateTransparencyFlags();
    }
}

// Allocates nothing: the array appears at the next GetPixels. Unlike SetPixels, a refused size
// does not keep the old picture but leaves an empty one of 0 by 0.
void MemoryImage::Create(int width, int height)
{
    mBits.reset();
    // The palette form of another size must not be read as this one.
    mPalette.reset();
    mIndices.reset();
    mHasTrans = true;
    mHasAlpha = true;
    if (!IsSizeAllowed(width, height)) {
        width = 0;
        height = 0;
    }
    mWidth = width;
    mHeight = height;
    MarkBitsChanged();
}

void MemoryImage::ClearAll()
{
    // GetPixels also turns a palette picture into ARGB, so the fill reaches every pixel. The guard
    // word lies beyond PixelCount and survives.
    uint32_t* pixels = GetPixels();
    if (pixels != nullptr) {
        std::fill_n(pixels, PixelCount(), 0u);
    }
    MarkBitsChanged();
}

// Call this after writing pixels, once mBits or the palette form holds the picture. It frees the
// native words without rebuilding anything from them, so a picture held only there would be lost.
void MemoryImage::MarkBitsChanged()
{
    ++mBitsChangedCount;
    mContentStamp = NextContentStamp();
    mBitsChanged = true;
    ResetNativeData();
    mRunLengthAlpha.reset();
    mRunLengthAdditive.reset();
}

// mHasTrans means some alpha is 0, mHasAlpha that some alpha lies between 0 and 255. The scan runs
// once per change, and not at all after ForceTransparencyFlags.
void MemoryImage::UpdateTransparencyFlags()
{
    if (!mBitsChanged || mForcedFlags) {
        return;
    }
    mHasAlpha = false;
    auto scan = [this](const uint32_t* words, size_t count) {
        mHasTrans = false;
        for (size_t i = 0; i < count; ++i) {
            const uint32_t alpha = words[i] >> 24;
            if (alpha == 0) {
                mHasTrans = true;
            } else if (alpha != 255) {
                mHasAlpha = true;
            }
        }
    };
    if (mBits) {
        scan(mBits.get(), PixelCount());
    } else if (HasPalette()) {
        scan(mPalette.get(), 256);
    } else {
        // Reached after Create, for instance, whose pixels will read as zeros: transparent, with
        // no partial alpha.
        mHasTrans = true;
    }
    mBitsChanged = false;
}

void MemoryImage::ForceTransparencyFlags(bool hasTransparency, bool hasAlpha)
{
    mForcedFlags = true;
    mHasTrans = hasTransparency;
    mHasAlpha = hasAlpha;
}

void MemoryImage::SetVolatile(bool isVolatile)
{
    mIsVolatile = isVolatile;
}

uint32_t* MemoryImage::GetNativeData(const NativeDisplay& display)
{
    // The display is not compared with the one the words were built for. After a change of display
    // format the caller has to drop them first, for example with DropNativeData.
    if (mNativeData) {
        return mNativeData.get();
    }
    UpdateTransparencyFlags();
    const bool paletteForm = HasPalette();
    const uint32_t* source = paletteForm ? mPalette.get() : GetPixels();
    if (source == nullptr) {
        return nullptr;
    }
    const size_t count = paletteForm ? 256 : PixelCount();

    NativeFormat& f = mNativeFormat;
    f.masks[0] = display.mRedMask;
    f.masks[1] = display.mGreenMask;
    f.masks[2] = display.mBlueMask;
    f.shifts[0] = display.mRedShift;
    f.shifts[1] = display.mGreenShift;
    f.shifts[2] = display.mBlueShift;
    f.bits[0] = display.mRedBits;
    f.bits[1] = display.mGreenBits;
    f.bits[2] = display.mBlueBits;
    static constexpr uint32_t kArgbMasks[3] = {0xFF0000, 0xFF00, 0xFF};
    // The bit just above each ARGB channel. Subtracting the channel's native width gives the shift
    // that leaves its top bits at bit 0.
    static constexpr int kArgbTop[3] = {24, 16, 8};

    auto native = std::make_unique_for_overwrite<uint32_t[]>(count);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t word = source[i];
        const uint32_t a = word >> 24;
        uint32_t packed = a << 24;
        for (int c = 0; c < 3; ++c) {
            // Multiplying by a + 1 keeps opaque colours exact (times 256, then shifted by 8) and
            // fits 32 bits. Red 200 at alpha 128 for a 5-bit channel at shift 11: 200 * 129 / 256
            // is about 100.8, its top five bits are 12, and 12 << 11 is stored.
            const uint32_t premultiplied = ((word & kArgbMasks[c]) * (a + 1)) >> 8;
            packed |= (ShiftRight(premultiplied, kArgbTop[c] - f.bits[c]) << f.shifts[c]) & f.masks[c];
        }
        native[i] = packed;
    }
    mNativeData = std::move(native);
    mNativeData16.reset();
    return mNativeData.get();
}

uint16_t* MemoryImage::GetNativeData16(const NativeDisplay& display)
{
    if (mNativeData16) {
        return mNativeData16.get();
    }
    // The native words are then one per palette entry, not one per pixel.
    if (HasPalette()) {
        return nullptr;
    }
    const uint32_t* native = GetNativeData(display);
    if (native == nullptr) {
        return nullptr;
    }
    const size_t count = PixelCount();
    auto low = std::make_unique_for_overwrite<uint16_t[]>(std::max<size_t>(count, 1));
    for (size_t i = 0; i < count; ++i) {
        // The cast cuts off the alpha byte, which is already multiplied into the colour.
        low[i] = uint16_t(native[i]);
    }
    mNativeData16 = std::move(low);
    return mNativeData16.get();
}

void MemoryImage::ResetNativeData()
{
    mNativeData.reset();
    mNativeData16.reset();
}

namespace {

// Writes, for each entry, how many pixels from it rightwards within its row share its class,
// capped at 255.
template <typename ClassAt> void WriteRunLengths(uint8_t* table, int width, int height, ClassAt classAt)
{
    const size_t w = size_t(width);
    if (width == 1) {
        std::fill_n(table, size_t(height), uint8_t(1));
        return;
    }
    for (size_t y = 0; y < size_t(height); ++y) {
        uint8_t* row = table + y * w;
        const size_t rowStart = y * w;
        int run = 0;
        int nextClass = -1;
        // Going right to left, each entry extends the run of its right neighbour: classes 0 0 1 1
        // 1 give 2 1 3 2 1. The start value -1 matches no class, so the last pixel gets 1. Only
        // the stored value is capped: in a uniform row of 300, entries 0 to 45 hold 255 and entry
        // 46 holds 254.
        for (size_t x = w; x-- > 0;) {
            const int cls = classAt(rowStart + x);
            run = cls == nextClass ? run + 1 : 1;
            nextClass = cls;
            row[x] = uint8_t(std::min(run, 255));
        }
    }
}

} // namespace

uint8_t* MemoryImage::GetRunLengthAlpha()
{
    UpdateTransparencyFlags();
    if (mRunLengthAlpha) {
        return mRunLengthAlpha.get();
    }
    const size_t count = PixelCount();
    auto table = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
    if (HasPalette()) {
        const uint32_t* palette = mPalette.get();
        const uint8_t* indices = mIndices.get();
        WriteRunLengths(table.get(), mWidth, mHeight,
                        [=](size_t i) { return AlphaClass(palette[indices[i]]); });
    } else if (mNativeData) {
        const uint32_t* native = mNativeData.get();
        WriteRunLengths(table.get(), mWidth, mHeight, [=](size_t i) { return AlphaClass(native[i]); });
    } else {
        const uint32_t* pixels = GetPixels();
        if (pixels == nullptr) {
            return nullptr;
        }
        WriteRunLengths(table.get(), mWidth, mHeight, [=](size_t i) { return AlphaClass(pixels[i]); });
    }
    mRunLengthAlpha = std::move(table);
    return mRunLengthAlpha.get();
}

uint8_t* MemoryImage::GetRunLengthAdditive(const NativeDisplay& display)
{
    if (mRunLengthAdditive) {
        return mRunLengthAdditive.get();
    }
    const uint32_t* native = GetNativeData(display);
    if (native == nullptr) {
        return nullptr;
    }
    auto table = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(PixelCount(), 1));
    // Native words are premultiplied, so transparent pixels count as black too.
    if (HasPalette()) {
        const uint8_t* indices = mIndices.get();
        // The mask removes alpha and leaves the colour as the display will get it. A colour that
        // rounds to zero there counts as black: opaque blue 7 in a 5-bit channel becomes 7 >> 3 =
        // 0.
        WriteRunLengths(table.get(), mWidth, mHeight,
                        [=](size_t i) { return (native[indices[i]] & 0xFFFFFF) == 0 ? 0 : 1; });
    } else {
        WriteRunLengths(table.get(), mWidth, mHeight,
                        [=](size_t i) { return (native[i] & 0xFFFFFF) == 0 ? 0 : 1; });
    }
    mRunLengthAdditive = std::move(table);
    return mRunLengthAdditive.get();
}

void MemoryImage::PurgeBits()
{
    // Recorded even if nothing can be freed now, so that ReapplyStorageOptions tries again later.
    mPurgeBits = true;
    if (mHost->Is3DAccelerated()) {
        // The textures hold the picture.
        if (mTextureData != nullptr) {
            mBits.reset();
            mPalette.reset();
            mIndices.reset();
        }
        return;
    }
    if (!mBits && !mIndices) {
        return;
    }
    // Without a display there is no native form to keep the picture in, so the pixels stay.
    const NativeDisplay* display = mHost->GetNativeDisplay();
    // GetNativeData is called for its effect: it builds the words that hold the picture once mBits
    // is gone. A later GetPixels then returns colours rounded by that format.
    if (display == nullptr || GetNativeData(*display) == nullptr) {
        return;
    }
    mBits.reset();
    if (mTextureData != nullptr) {
        mPalette.reset();
        mIndices.reset();
    }
}

void MemoryImage::DropSoftwareCaches()
{
    // After PurgeBits the native words may be the only copy, so the pixels are rebuilt before
    // these are freed. mIndices stands for the palette form, which needs no rebuilding.
    if (!mBits && !mIndices) {
        GetPixels();
    }
    ResetNativeData();
    mRunLengthAlpha.reset();
    mRunLengthAdditive.reset();
}

// The alpha run lengths are kept, as they do not depend on the display's format; the additive ones
// are computed from native words and go with them.
void MemoryImage::DropNativeData()
{
    if (!mBits && !mIndices) {
        GetPixels();
    }
    ResetNativeData();
    mRunLengthAdditive.reset();
}

void MemoryImage::DropTextures()
{
    mHost->ReleaseImage3DData(this);
}

void MemoryImage::DropAllCaches()
{
    // Software caches go first: their GetPixels may have to read the picture back from the
    // textures released next.
    DropSoftwareCaches();
    DropTextures();
}

void MemoryImage::ReapplyStorageOptions()
{
    // Palettizing comes first because it needs the ARGB pixels, which a purge would free and
    // GetPixels would have to rebuild.
    if (mWantPal) {
        Palettize();
    }
    if (mPurgeBits) {
        PurgeBits();
    }
}

bool MemoryImage::Palettize()
{
    // The flags are settled from the pixels while they exist. A later palette scan would cover all
    // 256 entries and take the unused zero ones for transparent pixels.
    UpdateTransparencyFlags();
    if (HasPalette()) {
        return true;
    }
    const uint32_t* pixels = GetPixels();
    if (pixels == nullptr) {
        return false;
    }
    const size_t count = PixelCount();
    // Both tables are built aside, so a picture with too many colours keeps its pixels. Clearing
    // mWantPal then stops ReapplyStorageOptions from trying again.
    auto indices = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(count, 1));
    auto palette = std::make_unique<uint32_t[]>(256);
    if (!PalettizeArgb(pixels, count, indices.get(), palette.get())) {
        mWantPal = false;
        return false;
    }
    mIndices = std::move(indices);
    mPalette = std::move(palette);
    mBits.reset();
    // Per-pixel native words no longer fit the palette form. The run-length tables and the content
    // stamp stay, since every pixel keeps its colour.
    ResetNativeData();
    mWantPal = true;
    return true;
}

// Pixels 9, 4, 9 give the palette 9, 4 and the indices 0, 1, 0, while the sorted list holds 4, 9
// with indices 1, 0. On failure both outputs are left partly filled.
bool PalettizeArgb(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* palette)
{
    std::fill_n(palette, 256, 0u);
    // Colours found so far, sorted by value, each with its palette index.
    uint32_t sortedColors[256];
    uint8_t sortedIndex[256];
    int known = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t color = pixels[i];
        const uint32_t* found = std::lower_bound(sortedColors, sortedColors + known, color);
        const int at = int(found - sortedColors);
        // lower_bound returns the end when all known colours are smaller, so the position is
        // tested before it is read.
        if (at < known && *found == color) {
            indices[i] = sortedIndex[at];
            continue;
        }
        // Tested only after the lookup fails, so a picture with exactly 256 colours succeeds. It
        // also guarantees room for the insertion below and an index that fits a byte.
        if (known == 256) {
            return false;
        }
        // Opens a gap at the insertion point in both arrays, which must stay in step. The ranges
        // overlap, which memmove allows and memcpy does not.
        std::memmove(sortedColors + at + 1, sortedColors + at, size_t(known - at) * sizeof(uint32_t));
        std::memmove(sortedIndex + at + 1, sortedIndex + at, size_t(known - at));
        sortedColors[at] = color;
        sortedIndex[at] = uint8_t(known);
        palette[known] = color;
        indices[i] = uint8_t(known);
        ++known;
    }
    return true;
}

} // namespace Kesto
