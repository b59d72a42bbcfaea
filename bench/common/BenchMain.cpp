// The main() of benchmark binaries that register their benchmarks statically. A binary that
// defines its own main() (to register at run time) calls RunBenchmarks itself and this object
// is never linked in.
#include "bench/common/BenchRunner.h"

int main(int argc, char** argv)
{
    return Kesto::Bench::RunBenchmarks(argc, argv);
}
