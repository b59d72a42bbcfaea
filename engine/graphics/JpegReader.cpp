// JPEG through libjpeg: grey, RGB (from YCbCr) and CMYK files become opaque ARGB. A file that
// ends early keeps the rows the decoder could still produce. The decoder's memory and the
// number of progressive scans are bounded, and a picture larger than the file's bytes can
// describe is refused, so a hostile file cannot make it work without end.
//
// libjpeg reports errors by a long jump. The functions that set the jump point hold no C++
// objects of their own: everything they fill lives in a state record owned by the caller.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// jerror.h needs what jpeglib.h declares, so their order is fixed.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/graphics/ImageLibSource.h"

namespace ImageLib {

namespace {

constexpr size_t kSourceBufferSize = 4096;
// Far more than the largest image we accept needs, far less than a runaway decoder takes.
constexpr long kMaxDecoderMemory = 512L * 1024 * 1024;
// Progressive files split the image into scans; real encoders use about ten.
constexpr int kMaxScans = 1000;

struct JpegErrorManager
{
    jpeg_error_mgr library{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
    bool endedEarly = false;
    int warnings = 0;
};

void JpegErrorExit(j_common_ptr info)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    errors->library.format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// Warnings are counted, not printed: the reader writes one line for the whole file.
void JpegEmitMessage(j_common_ptr info, int level)
{
    auto* errors = reinterpret_cast<JpegErrorManager*>(info->err);
    if (level < 0) {
        if (errors->warnings++ == 0)
            errors->library.format_message(info, errors->message);
        if (errors->library.msg_code == JWRN_JPEG_EOF)
            errors->endedEarly = true;
    }
}

void JpegCountScans(j_common_ptr info)
{
    auto* decompressor = reinterpret_cast<j_decompress_ptr>(info);
    if (decompressor->is_decompressor && decompressor->input_scan_number > kMaxScans) {
        std::snprintf(reinterpret_cast<JpegErrorManager*>(info->err)->message, JMSG_LENGTH_MAX,
                      "more than %d scans", kMaxScans);
        std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
    }
}

// The source manager: the file in 4096-byte pieces; a file that ends early gets a fake
// end-of-image marker so the decoder finishes with what it has.
struct JpegSource
{
    jpeg_source_mgr library{};
    ImageSource* source = nullptr;
    JOCTET buffer[kSourceBufferSize] = {};
    bool startOfFile = true;
};

void JpegInitSource(j_decompress_ptr info)
{
    reinterpret_cast<JpegSource*>(info->src)->startOfFile = true;
}

boolean JpegFillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    size_t count = source->source->Read(source->buffer, kSourceBufferSize);
    if (count == 0) {
        if (source->startOfFile)
            ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        count = 2;
    }
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = count;
    source->startOfFile = false;
    return TRUE;
}

void JpegSkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<JpegSource*>(info->src);
    if (count <= 0)
        return;
    while (count > long(source->library.bytes_in_buffer)) {
        count -= long(source->library.bytes_in_buffer);
        JpegFillInputBuffer(info);
    }
    source->library.next_input_byte += count;
    source->library.bytes_in_buffer -= size_t(count);
}

void JpegTermSource(j_decompress_ptr)
{}

struct JpegReadState
{
    JpegErrorManager errors;
    jpeg_decompress_struct decompressor{};
    jpeg_progress_mgr progress{};
    JpegSource* source = nullptr;
    ImageSource* input = nullptr;
    ImagePtr image;
    bool created = false;
    bool sizeRefused = false;
    bool tooSmall = false;
    long fileSize = -1;
    int width = 0;
    int height = 0;
};

// Adobe writes CMYK inverted (0 is full ink); other writers do not.
uint32_t CmykToArgb(const JSAMPLE* cmyk, bool inverted)
{
    uint32_t c = cmyk[0], m = cmyk[1], y = cmyk[2], k = cmyk[3];
    if (!inverted) {
        c = 255 - c;
        m = 255 - m;
        y = 255 - y;
        k = 255 - k;
    }
    uint32_t red = (c * k + 127) / 255;
    uint32_t green = (m * k + 127) / 255;
    uint32_t blue = (y * k + 127) / 255;
    return 0xFF000000u | (red << 16) | (green << 8) | blue;
}

// True when decoding ran to its end (possibly over a file that ended early).
bool RunJpegRead(JpegReadState* state)
{
    jpeg_decompress_struct* info = &state->decompressor;
    if (setjmp(state->errors.jump))
        return false;

    jpeg_create_decompress(info);
    state->created = true;
    info->mem->max_memory_to_use = kMaxDecoderMemory;
    state->progress.progress_monitor = JpegCountScans;
    info->progress = &state->progress;

    state->source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    new (state->source) JpegSource();
    state->source->source = state->input;
    state->source->library.init_source = JpegInitSource;
    state->source->library.fill_input_buffer = JpegFillInputBuffer;
    state->source->library.skip_input_data = JpegSkipInputData;
    state->source->library.resync_to_restart = jpeg_resync_to_restart;
    state->source->library.term_source = JpegTermSource;
    info->src = &state->source->library;

    jpeg_read_header(info, TRUE);
    state->width = int(info->image_width);
    state->height = int(info->image_height);
    if (!Image::IsSizeAllowed(state->width, state->height)) {
        state->sizeRefused = true;
        return false;
    }
    // The decoder takes the memory of the whole picture (a progressive file: its coefficients,
    // six bytes a pixel) before it finds the data missing.
    state->fileSize = state->input->Size();
    if (!PixelsFitBytes(state->width, state->height, state->fileSize)) {
        state->tooSmall = true;
        return false;
    }
    const bool cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    if (info->num_components == 1)
        info->out_color_space = JCS_GRAYSCALE;
    else if (cmyk)
        info->out_color_space = JCS_CMYK;
    else
        info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);

    const int components = info->output_components;
    const int width = int(info->output_width);
    const int height = int(info->output_height);
    const bool expected = (components == 1 && info->out_color_space == JCS_GRAYSCALE) ||
                          (components == 3 && info->out_color_space == JCS_RGB) ||
                          (components == 4 && info->out_color_space == JCS_CMYK);
    if (!expected || !Image::IsSizeAllowed(width, height))
        ERREXIT(info, JERR_CONVERSION_NOTIMPL);

    JSAMPARRAY row = (*info->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                JDIMENSION(components * width), 1);
    state->image = std::make_unique<Image>();
    if (!state->image->Allocate(width, height))
        ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
    uint32_t* bits = state->image->GetBits();
    const bool inverted = info->saw_Adobe_marker;
    while (info->output_scanline < info->output_height) {
        size_t y = info->output_scanline;
        if (jpeg_read_scanlines(info, row, 1) != 1)
            break;
        uint32_t* target = bits + y * size_t(width);
        const JSAMPLE* sample = row[0];
        for (int x = 0; x < width; ++x, sample += components) {
            if (components == 1)
                target[x] = 0xFF000000u | uint32_t(sample[0]) * 0x010101u;
            else if (components == 3)
                target[x] =
                    0xFF000000u | (uint32_t(sample[0]) << 16) | (uint32_t(sample[1]) << 8) | sample[2];
            else
                target[x] = CmykToArgb(sample, inverted);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

struct JpegWriteState
{
    JpegErrorManager errors;
    jpeg_compress_struct compressor{};
    std::FILE* file = nullptr;
    const Image* image = nullptr;
    JSAMPLE* row = nullptr;
    bool created = false;
};

bool RunJpegWrite(JpegWriteState* state)
{
    jpeg_compress_struct* info = &state->compressor;
    if (setjmp(state->errors.jump))
        return false;

    jpeg_create_compress(info);
    state->created = true;
    const Image& image = *state->image;
    info->image_width = JDIMENSION(image.mWidth);
    info->image_height = JDIMENSION(image.mHeight);
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    jpeg_set_defaults(info);
    jpeg_set_quality(info, 80, TRUE);
    jpeg_stdio_dest(info, state->file);
    jpeg_start_compress(info, TRUE);
    JSAMPROW rowPointer[1] = {state->row};
    for (int y = 0; y < image.mHeight; ++y) {
        const uint32_t* pixels = image.GetBits() + size_t(y) * size_t(image.mWidth);
        for (int x = 0; x < image.mWidth; ++x) {
            state->row[x * 3] = JSAMPLE(pixels[x] >> 16);
            state->row[x * 3 + 1] = JSAMPLE(pixels[x] >> 8);
            state->row[x * 3 + 2] = JSAMPLE(pixels[x]);
        }
        jpeg_write_scanlines(info, rowPointer, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

void InstallErrorManager(JpegErrorManager& errors)
{
    jpeg_std_error(&errors.library);
    errors.library.error_exit = JpegErrorExit;
    errors.library.emit_message = JpegEmitMessage;
}

} // namespace

ImagePtr DecodeJpegFrom(ImageSource& source, const std::string& name)
{
    auto state = std::make_unique<JpegReadState>();
    state->input = &source;
    InstallErrorManager(state->errors);
    state->decompressor.err = &state->errors.library;
    bool done = RunJpegRead(state.get());
    if (state->created)
        jpeg_destroy_decompress(&state->decompressor);

    if (!done) {
        if (state->sizeRefused)
            WarnImage(name, "JPEG size %d x %d is refused", state->width, state->height);
        else if (state->tooSmall)
            WarnImage(name, "JPEG of %ld bytes cannot hold %d x %d pixels", state->fileSize, state->width,
                      state->height);
        else
            WarnImage(name, "JPEG cannot be read: %s", state->errors.message);
        return nullptr;
    }
    if (state->errors.endedEarly)
        WarnImage(name, "JPEG ends early; the rows it holds are kept");
    else if (state->errors.warnings > 0)
        WarnImage(name, "JPEG is damaged (%s); what could be decoded is kept", state->errors.message);
    return std::move(state->image);
}

bool WriteJpeg(const std::string& path, const Image& image)
{
    if (image.GetBits() == nullptr || !Image::IsSizeAllowed(image.mWidth, image.mHeight))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    auto state = std::make_unique<JpegWriteState>();
    std::vector<JSAMPLE> row(size_t(image.mWidth) * 3);
    state->file = file;
    state->image = &image;
    state->row = row.data();
    InstallErrorManager(state->errors);
    state->compressor.err = &state->errors.library;
    bool written = RunJpegWrite(state.get());
    if (state->created)
        jpeg_destroy_compress(&state->compressor);
    if (std::fclose(file) != 0)
        written = false;
    return written;
}

} // namespace ImageLib
