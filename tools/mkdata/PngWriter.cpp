/*
 * Turns pictures into PNG bytes and back, all in memory, with libpng moving data through callbacks
 * that find their byte vector behind its io pointer. Encoding first looks for transparency, which
 * settles the bytes per pixel for both the row buffer and the header, then packs and writes one
 * row at a time. Decoding has libpng bring its input to 8-bit RGBA, so that rows copy straight
 * into the pixels. libpng reports errors by jumping back to a setjmp point; encoding then yields
 * an empty vector and decoding yields false.
 */
#include "tools/mkdata/PngWriter.h"

#include <cstring>
#include <png.h>

namespace Mkdata {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passing null instead would select libpng's stdio flush, which takes the io pointer for a FILE*,
// while here it points to a vector.
void NoFlush(png_structp)
{}

struct ReadCursor
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

void ReadBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* cursor = static_cast<ReadCursor*>(png_get_io_ptr(png));
    // png_error does not return but jumps to the setjmp in DecodePng, so the copy below runs only
    // when length bytes remain.
    if (cursor->position + length > cursor->bytes->size())
        png_error(png, "truncated");
    std::memcpy(data, cursor->bytes->data() + cursor->position, length);
    cursor->position += length;
}

bool IsOpaque(const Picture& picture)
{
    for (const Rgba& p : picture.pixels)
        if (p.a != 255)
            return false;
    return true;
}

// The libpng part, apart so nothing it changes lives across the error jump.
void WriteRows(png_structp png, png_infop info, const Picture& picture, const bool opaque,
               std::vector<uint8_t>& row, std::vector<uint8_t>& out)
{
    if (setjmp(png_jmpbuf(png))) {
        // A failing libpng call below lands here; dropping the partial file leaves EncodePng an
        // empty vector to return.
        out.clear();
        return;
    }
    const int channels = opaque ? 3 : 4;
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, picture.width, picture.height, 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Rows go to deflate unfiltered: the drawn art's long runs of equal pixels become long
    // matches on their own, so the files come out smaller than with libpng's per-row filter
    // choice and the game inflates them faster and has no filter to undo.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 6);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgba& p = picture.At(x, y);
            uint8_t* d = &row[static_cast<size_t>(x) * channels];
            d[0] = p.r;
            d[1] = p.g;
            d[2] = p.b;
            if (!opaque)
                d[3] = p.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
}

} // namespace

std::vector<uint8_t> EncodePng(const Picture& picture)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool opaque = IsOpaque(picture);
    // The 3 or 4 must agree with channels in WriteRows: 100 opaque pixels need 300 bytes,
    // otherwise 400.
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * (opaque ? 3 : 4));
    WriteRows(png, info, picture, opaque, row, out);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Picture& picture)
{
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Starts at 0 because libpng reads the signature again itself.
    ReadCursor cursor{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, ReadBytes);
    png_read_info(png, info);
    // Whatever the file holds, the four transforms give four bytes per pixel: a gray 128 without
    // transparency becomes 128, 128, 128, 255.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Up to here a failure leaves the caller's picture untouched; an error in the rows below
    // returns false with it already replaced.
    picture = Picture(width, height);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        std::memcpy(&picture.At(0, y), row.data(), row.size());
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace Mkdata
