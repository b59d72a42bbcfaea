// PNG: the layout the game's own pictures use goes to the direct reader; everything else, and
// whatever the direct reader is unsure of, goes through libpng. Every colour type and bit
// depth becomes 8-bit BGRA, which is the little-endian ARGB word. Palette and low-bit grey are
// expanded, transparency chunks become alpha, images without alpha get 255, 16-bit channels
// are reduced to 8 and interlaced files are read through all their passes.
//
// libpng reports errors by a long jump. The functions that set the jump point hold no C++
// objects of their own: everything they fill lives in a state record owned by the caller.
#include "engine/graphics/ImageLibSource.h"
#include "engine/graphics/PngDirectReader.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <vector>

namespace ImageLib {

namespace {

struct PngReadState
{
    ImageSource* source = nullptr;
    std::string error;
    ImagePtr image;
    std::vector<png_bytep> rows;
    bool sizeRefused = false;
    int width = 0;
    int height = 0;
};

void PngError(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
    state->error = message ? message : "unknown error";
    png_longjmp(png, 1);
}

void PngIgnoreWarning(png_structp, png_const_charp)
{}

void PngReadData(png_structp png, png_bytep data, png_size_t length)
{
    auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
    if (state->source->Read(data, length) != length)
        png_error(png, "Read Error");
}

// True when the whole image was read into state->image.
bool RunPngRead(png_structp png, png_infop info, PngReadState* state)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    png_set_user_limits(png, kMaxSide, kMaxSide);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A fuzzer cannot guess checksums: take chunks whatever their CRC says, so its inputs
    // reach the decoder.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
    png_set_read_fn(png, state, PngReadData);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    state->width = int(width);
    state->height = int(height);
    if (!Image::IsSizeAllowed(int(width), int(height))) {
        state->sizeRefused = true;
        return false;
    }

    png_set_expand(png);
    png_set_strip_16(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size after the transformations");

    state->image = std::make_unique<Image>();
    if (!state->image->Allocate(int(width), int(height)))
        png_error(png, "no memory for the pixels");
    state->rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        state->rows[y] = reinterpret_cast<png_bytep>(state->image->GetBits() + size_t(y) * width);
    png_read_image(png, state->rows.data());
    png_read_end(png, nullptr);
    return true;
}

struct PngWriteState
{
    std::FILE* file = nullptr;
    const Image* image = nullptr;
};

void PngWriteError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

bool RunPngWrite(png_structp png, png_infop info, PngWriteState* state, int compressionLevel)
{
    if (setjmp(png_jmpbuf(png)))
        return false;

    const Image& image = *state->image;
    png_init_io(png, state->file);
    if (compressionLevel >= 0) {
        png_set_compression_level(png, compressionLevel);
        // At the fastest levels one cheap filter for every row: trying all five per row costs
        // more than the deflate itself.
        if (compressionLevel <= 1)
            png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    }
    png_color_8 significant{};
    significant.red = significant.green = significant.blue = significant.alpha = 8;
    png_set_sBIT(png, info, &significant);
    png_set_IHDR(png, info, png_uint_32(image.mWidth), png_uint_32(image.mHeight), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Each word's bytes are blue, green, red, alpha; the BGR transform writes them as RGBA.
    png_set_bgr(png);
    for (int y = 0; y < image.mHeight; ++y) {
        const uint32_t* row = image.GetBits() + size_t(y) * size_t(image.mWidth);
        png_write_row(png, reinterpret_cast<png_const_bytep>(row));
    }
    png_write_end(png, info);
    return true;
}

ImagePtr DecodePngWithLibpng(ImageSource& source, const std::string& name)
{
    PngReadState state;
    state.source = &source;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngIgnoreWarning);
    if (png == nullptr) {
        WarnImage(name, "libpng could not start");
        return nullptr;
    }
    png_infop info = png_create_info_struct(png);
    bool done = info != nullptr && RunPngRead(png, info, &state);
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!done) {
        if (state.sizeRefused)
            WarnImage(name, "PNG size %d x %d is refused", state.width, state.height);
        else
            WarnImage(name, "PNG cannot be read: %s",
                      state.error.empty() ? "no memory" : state.error.c_str());
        return nullptr;
    }
    return std::move(state.image);
}

// Files up to this size are read whole, so the common layout can be decoded without libpng.
constexpr long kWholeFileLimit = 64L << 20;

} // namespace

ImagePtr DecodePngFrom(ImageSource& source, const std::string& name)
{
    const long position = source.Tell();
    const long size = source.Size();
    if (position < 0 || size < position || size - position > kWholeFileLimit)
        return DecodePngWithLibpng(source, name);
    std::vector<uint8_t> bytes(size_t(size - position));
    bytes.resize(source.Read(bytes.data(), bytes.size()));
    // A small file announcing a huge picture would have libpng take and clear the memory of
    // all its pixels before it finds the data missing.
    // (Sizes beyond the limits libpng refuses by itself, before it takes any memory.)
    const PngDataFigures figures = MeasurePngData(bytes.data(), bytes.size());
    if (figures.width <= uint64_t(kMaxSide) && figures.height <= uint64_t(kMaxSide) &&
        Image::IsSizeAllowed(int(figures.width), int(figures.height)) && PngDataTooShort(figures)) {
        WarnImage(name, "PNG cannot be read: %llu x %llu pixels need %llu bytes of rows, its image data holds %llu",
                  static_cast<unsigned long long>(figures.width), static_cast<unsigned long long>(figures.height),
                  static_cast<unsigned long long>(figures.needed),
                  static_cast<unsigned long long>(figures.compressed));
        return nullptr;
    }
    if (ImagePtr image = DecodeDirectPng(bytes.data(), bytes.size()))
        return image;
    MemoryImageSource memory(bytes.data(), bytes.size());
    return DecodePngWithLibpng(memory, name);
}

bool WritePng(const std::string& path, const Image& image, int compressionLevel)
{
    if (image.GetBits() == nullptr || !Image::IsSizeAllowed(image.mWidth, image.mHeight))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    PngWriteState state{file, &image};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, PngWriteError, PngIgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info != nullptr && RunPngWrite(png, info, &state, compressionLevel);
    if (png != nullptr)
        png_destroy_write_struct(&png, info ? &info : nullptr);
    if (std::fclose(file) != 0)
        written = false;
    return written;
}

} // namespace ImageLib
