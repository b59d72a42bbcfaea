// Reading files through the archive layer against reading the same files as plain files with
// fread. Both sides read every byte into a buffer of the file's size; the archive side is a
// map lookup and a decoding copy out of the mapped archive, the plain side opens, reads and
// closes each file through the C library. The ratio of the two is printed at the end.
#include "bench/common/BenchRunner.h"
#include "engine/pak/PakFile.h"
#include "engine/pak/PakInterface.h"
#include "engine/pak/PakWriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Kesto;

namespace {

namespace fs = std::filesystem;

// One set of files, present both in an archive and as plain files.
struct FileSet
{
    std::string prefix;
    std::vector<std::string> archiveNames;
    std::vector<std::string> plainPaths;
    size_t fileSize = 0;
};

class BenchData
{
public:
    BenchData()
    {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("kesto-bench-pak-" + std::to_string(seed()));
        fs::create_directories(root_);
        std::vector<PakWriterEntry> entries;
        large_ = MakeSet("big", 400, 128 * 1024, entries);  // 50 MiB
        small_ = MakeSet("small", 2000, 4 * 1024, entries); // many small files
        std::string archive = (root_ / "bench.pak").string();
        auto bytes = BuildPakArchive(entries);
        if (!bytes || !WritePakBytes(archive, *bytes) || !pak_.AddPakFile(archive)) {
            std::fprintf(stderr, "ERROR: cannot build the benchmark archive in %s\n", root_.c_str());
            std::exit(1);
        }
    }
    ~BenchData()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    const FileSet& Large() const { return large_; }
    const FileSet& Small() const { return small_; }

private:
    FileSet MakeSet(const std::string& prefix, int count, size_t size, std::vector<PakWriterEntry>& entries)
    {
        FileSet set;
        set.prefix = prefix;
        set.fileSize = size;
        fs::create_directories(root_ / prefix);
        std::mt19937 random(static_cast<unsigned>(count));
        for (int i = 0; i < count; ++i) {
            std::vector<uint8_t> data(size);
            for (uint8_t& byte : data)
                byte = static_cast<uint8_t>(random());
            std::string name = prefix + "\\file" + std::to_string(i) + ".bin";
            fs::path plain = root_ / prefix / ("file" + std::to_string(i) + ".bin");
            std::FILE* out = std::fopen(plain.c_str(), "wb");
            if (out == nullptr || std::fwrite(data.data(), 1, size, out) != size) {
                std::fprintf(stderr, "ERROR: cannot write %s\n", plain.c_str());
                std::exit(1);
            }
            std::fclose(out);
            set.archiveNames.push_back(name);
            set.plainPaths.push_back(plain.string());
            entries.push_back(PakWriterEntry{name, 0, std::move(data)});
        }
        return set;
    }

    fs::path root_;
    PakInterface pak_; // registered: the pak-aware functions read from it
    FileSet large_;
    FileSet small_;
};

BenchData& Data()
{
    static BenchData data;
    return data;
}

void ReadThroughArchive(benchmark::State& state, const FileSet& set)
{
    std::vector<uint8_t> buffer(set.fileSize);
    for (auto _ : state) {
        for (const std::string& name : set.archiveNames) {
            PakFile* file = PakOpen(name, "rb");
            if (file == nullptr || PakRead(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
                state.SkipWithError("archive read failed");
                return;
            }
            PakClose(file);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(set.fileSize * set.archiveNames.size()));
}

void ReadPlainFiles(benchmark::State& state, const FileSet& set)
{
    std::vector<uint8_t> buffer(set.fileSize);
    for (auto _ : state) {
        for (const std::string& path : set.plainPaths) {
            std::FILE* file = std::fopen(path.c_str(), "rb");
            if (file == nullptr || std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size()) {
                state.SkipWithError("plain read failed");
                return;
            }
            std::fclose(file);
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(set.fileSize * set.plainPaths.size()));
}

} // namespace

int main(int argc, char** argv)
{
    // The test data is built on the first run, so listing or filtering costs nothing.
    benchmark::RegisterBenchmark("ReadAll50MB/ours", [](benchmark::State& state) {
        ReadThroughArchive(state, Data().Large());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadAll50MB/fread", [](benchmark::State& state) {
        ReadPlainFiles(state, Data().Large());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Read2000Files4KB/ours", [](benchmark::State& state) {
        ReadThroughArchive(state, Data().Small());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Read2000Files4KB/fread", [](benchmark::State& state) {
        ReadPlainFiles(state, Data().Small());
    })->Unit(benchmark::kMillisecond);

    return Kesto::Bench::RunBenchmarks(argc, argv);
}
