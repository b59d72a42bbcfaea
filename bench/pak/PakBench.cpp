// Reading files through the archive layer against reading the same files as plain files with
// fread. Both sides read every byte into a buffer of the file's size; the archive side is a
// map lookup and a decoding copy out of the mapped archive, the plain side opens, reads and
// closes each file through the C library. The ratio of the two is printed at the end.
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

// Wraps the chosen output format and keeps each run's time for the closing ratios.
template <typename Base> class RatioReporter : public Base
{
public:
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const auto& run : runs)
            if (run.run_type == benchmark::BenchmarkReporter::Run::RT_Iteration && !run.error_occurred)
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        Base::ReportRuns(runs);
    }

    // For every OPERATION/ours with an OPERATION/fread beside it: how many times faster ours is.
    void PrintRatios() const
    {
        for (const auto& [name, ours] : times_) {
            const std::string suffix = "/ours";
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string operation = name.substr(0, name.size() - suffix.size());
            auto reference = times_.find(operation + "/fread");
            if (reference == times_.end() || ours <= 0)
                continue;
            std::fprintf(
                stderr, "%s: fread time / ours time = %.2f (ours %.3f, fread %.3f, in the runs' time unit)\n",
                operation.c_str(), reference->second / ours, ours, reference->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv)
{
    bool json = false;
    for (int i = 1; i < argc; ++i)
        json = json || std::strcmp(argv[i], "--benchmark_format=json") == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    const BenchData& data = Data();
    benchmark::RegisterBenchmark("ReadAll50MB/ours", [&data](benchmark::State& state) {
        ReadThroughArchive(state, data.Large());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ReadAll50MB/fread", [&data](benchmark::State& state) {
        ReadPlainFiles(state, data.Large());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Read2000Files4KB/ours", [&data](benchmark::State& state) {
        ReadThroughArchive(state, data.Small());
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Read2000Files4KB/fread", [&data](benchmark::State& state) {
        ReadPlainFiles(state, data.Small());
    })->Unit(benchmark::kMillisecond);

    if (json) {
        RatioReporter<benchmark::JSONReporter> reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    } else {
        RatioReporter<benchmark::ConsoleReporter> reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintRatios();
    }
    benchmark::Shutdown();
    return 0;
}
