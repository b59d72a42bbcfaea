#pragma once

namespace Kesto::Bench {

// Runs every registered benchmark. The console format (the default) gets the usual table and
// then, for each operation measured as OPERATION/ours beside OPERATION/<reference>, the time of
// ours against each reference. Any other format (--benchmark_format=json or csv) is left exactly
// as Google Benchmark writes it, so machine-read output on stdout stays parseable.
// Returns the process exit code: 1 when a benchmark skipped (SkipWithError) in the console or JSON
// output, each such run named on stderr, so a benchmark that cannot reach what it measures fails
// wherever it runs.
int RunBenchmarks(int argc, char** argv);

} // namespace Kesto::Bench
