#!/usr/bin/env bash
# Builds in Release only the test binaries whose tests carry the label "balance" (whole-career
# balance runs, too slow for the sanitizer build) and runs those tests. While no test carries the
# label there is nothing to build or run, and the stage passes.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
# One Release tree for this stage and the benchmark check (tools/bench-check.sh).
cmake -S . -B build/release-ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=ON -DKESTO_BENCH=ON \
  -DKESTO_UNITY_LIBS=ON ${KESTO_CMAKE_ARGS:-} >/dev/null
cmake --build build/release-ci -j "$jobs" --target tests_balance
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd build/release-ci
ctest --output-on-failure -j "$jobs" -L balance --no-tests=ignore "$@"
