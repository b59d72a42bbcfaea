#!/usr/bin/env bash
# Builds in Release only the test binaries whose tests carry the label "balance" (balance runs of
# the sample data, too slow for the sanitizer build) and runs those tests. While no test carries
# the label there is nothing to build or run, and the stage passes. KESTO_BALANCE_LABEL picks
# another label.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
label=${KESTO_BALANCE_LABEL:-balance}
# One Release tree for this stage and the benchmark check (tools/bench-check.sh).
cmake -S . -B build/release-ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=ON -DKESTO_BENCH=ON \
  -DKESTO_UNITY_LIBS=ON ${KESTO_CMAKE_ARGS:-} >/dev/null
cmake --build build/release-ci -j "$jobs" --target "tests_$label"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd build/release-ci
ctest --output-on-failure -j "$jobs" -L "^$label\$" --no-tests=ignore "$@"
