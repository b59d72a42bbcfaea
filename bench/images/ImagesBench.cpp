// Decoding a 1024 x 768 PNG and JPEG through the archive layer against decoding the same bytes
// from memory with the same reader and library. The archive side opens the entry by name and
// feeds the library through the pak-aware file functions; the memory side hands it the bytes.
// The difference is what the archive layer costs a decode. The plain-file side reads the same
// file from the file system through the same functions.
#include "engine/graphics/ImageLib.h"
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"
#include "tests/engine/graphics/images/ImageFixtures.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Six benchmarks share one lazily built BenchData, which encodes a single generated picture as PNG
// and JPEG, writes both as plain files and packs the same bytes into an archive. Each benchmark
// calls Data() before its timing loop, so building the fixtures is never part of a measurement.
// Inside the loop it decodes one image, lets Check() confirm the result and passes the pointer to
// DoNotOptimize. The archive benchmarks never touch the PakInterface directly: they rely on
// BenchData having added the archive to it before the first read.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A picture that compresses like game art: smooth gradients, a few hard-edged shapes and a
// little noise.
ImageFixtures::Bytes MakeRgb()
{
    // The fixed seed gives the same picture on each run, so timings from separate runs decode
    // equal content.
    std::mt19937 random(1);
    ImageFixtures::Bytes rgb;
    rgb.reserve(size_t(kWidth) * kHeight * 3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // Cells of 96 x 80 pixels form diagonal bands: x = 100, y = 330 gives 1 + 4 = 5, which
            // is a shape, while x = 0, y = 100 gives 1, which is not.
            bool shape = ((x / 96) + (y / 80)) % 5 == 0;
            // One offset from -4 to 4 is shared by the pixel's channels. The clamps are needed at
            // the ends of the gradients: x = 1023 gives 255 and x = 0 gives 0, so noise could push
            // either out of a byte's range.
            int noise = int(random() % 9) - 4;
            rgb.push_back(uint8_t(std::clamp(x / 4 + noise, 0, 255)));
            rgb.push_back(uint8_t(std::clamp(shape ? 230 : y / 3 + noise, 0, 255)));
            rgb.push_back(uint8_t(std::clamp((x + y) / 7 + noise, 0, 255)));
        }
    }
    return rgb;
}

class BenchData
{
public:
    BenchData()
    {
        std::random_device seed;
        // The random suffix keeps runs at the same time from sharing, and later deleting, one
        // directory.
        mRoot = fs::temp_directory_path() / ("kesto-bench-images-" + std::to_string(seed()));
        fs::create_directories(mRoot / "gfx");
        ImageFixtures::Bytes rgb = MakeRgb();
        ImageFixtures::PngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        png.colorType = PNG_COLOR_TYPE_RGB;
        png.rows = rgb;
        mPng = ImageFixtures::MakePng(png);
        mJpeg = ImageFixtures::MakeJpeg(kWidth, kHeight, 3, rgb, 80);
        ImageFixtures::WriteFile(mRoot / "gfx" / "plain.png", mPng);
        ImageFixtures::WriteFile(mRoot / "gfx" / "plain.jpg", mJpeg);

        std::vector<Kesto::PakWriterEntry> entries = {{"gfx\\bench.png", 0, mPng},
                                                      {"gfx\\bench.jpg", 0, mJpeg}};
        std::string archive = (mRoot / "bench.pak").string();
        auto bytes = Kesto::BuildPakArchive(entries);
        // The order matters: the archive must be built, then written to disk, before it can be
        // added by path. The first failure stops the chain and ends the program.
        if (!bytes || !Kesto::WritePakBytes(archive, *bytes) || !mPak.AddPakFile(archive)) {
            std::fprintf(stderr, "ERROR: cannot build the benchmark archive in %s\n", mRoot.c_str());
            std::exit(1);
        }
    }
    ~BenchData()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which matters in a
        // destructor.
        fs::remove_all(mRoot, ignored);
    }

    const ImageFixtures::Bytes& Png() const { return mPng; }
    const ImageFixtures::Bytes& Jpeg() const { return mJpeg; }
    // Joins the path without checking it; the constructor writes only plain.png and plain.jpg
    // there.
    std::string PlainPath(const char* name) const { return (mRoot / "gfx" / name).string(); }

private:
    fs::path mRoot;
    PakInterface mPak;
    ImageFixtures::Bytes mPng;
    ImageFixtures::Bytes mJpeg;
};

// The static is built on the first call, so a run that executes no benchmark here creates no
// files. Its destructor removes the directory at normal exit.
BenchData& Data()
{
    static BenchData data;
    return data;
}

void Check(benchmark::State& state, const ImageLib::ImagePtr& image)
{
    // The null test must come first, as the size tests read through the pointer.
    if (!image || image->mWidth != kWidth || image->mHeight != kHeight)
        state.SkipWithError("decode failed");
}

void DecodePng1024x768_archive(benchmark::State& state)
{
    // Called only for its side effect: the archive has to be in place before the entry is opened
    // by name.
    Data();
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::ReadPng("gfx\\bench.png");
        Check(state, image);
        // Keeps the compiler from discarding the decode. The image pointer is destroyed at the end
        // of each iteration, so that cost is timed too.
        benchmark::DoNotOptimize(image.get());
    }
}

void DecodePng1024x768_plain(benchmark::State& state)
{
    // Built once outside the loop, so joining the path is not timed.
    std::string path = Data().PlainPath("plain.png");
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::ReadPng(path);
        Check(state, image);
        benchmark::DoNotOptimize(image.get());
    }
}

void DecodePng1024x768_memory(benchmark::State& state)
{
    const ImageFixtures::Bytes& png = Data().Png();
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::DecodePng(png.data(), png.size(), "bench.png");
        Check(state, image);
        benchmark::DoNotOptimize(image.get());
    }
}

void DecodeJpeg1024x768_archive(benchmark::State& state)
{
    Data();
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::ReadJpeg("gfx\\bench.jpg");
        Check(state, image);
        benchmark::DoNotOptimize(image.get());
    }
}

void DecodeJpeg1024x768_plain(benchmark::State& state)
{
    std::string path = Data().PlainPath("plain.jpg");
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::ReadJpeg(path);
        Check(state, image);
        benchmark::DoNotOptimize(image.get());
    }
}

void DecodeJpeg1024x768_memory(benchmark::State& state)
{
    // A reference into the static fixture, so no copy is made and the bytes outlive the loop.
    const ImageFixtures::Bytes& jpeg = Data().Jpeg();
    for (auto _ : state) {
        ImageLib::ImagePtr image = ImageLib::DecodeJpeg(jpeg.data(), jpeg.size(), "bench.jpg");
        Check(state, image);
        benchmark::DoNotOptimize(image.get());
    }
}

} // namespace

// The part before the slash is common to the three PNG variants, so one name filter selects them
// together.
BENCHMARK(DecodePng1024x768_archive)->Name("DecodePng1024x768/archive")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePng1024x768_plain)->Name("DecodePng1024x768/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePng1024x768_memory)->Name("DecodePng1024x768/memory")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpeg1024x768_archive)->Name("DecodeJpeg1024x768/archive")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpeg1024x768_plain)->Name("DecodeJpeg1024x768/plain")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpeg1024x768_memory)->Name("DecodeJpeg1024x768/memory")->Unit(benchmark::kMillisecond);
