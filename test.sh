#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer and runs them with ctest.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_SANITIZE=ON -DKESTO_TESTS=ON ${KESTO_CMAKE_ARGS:-}
cmake --build build/test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd build/test
# ctest starts the longest tests first when it knows their times from an earlier run; a fresh
# tree starts from the times kept in tests/ctest-costs.txt, so the cores stay busy to the end
# instead of waiting on a long suite that happened to start last.
if [ ! -f Testing/Temporary/CTestCostData.txt ]; then
  mkdir -p Testing/Temporary
  cp ../../tests/ctest-costs.txt Testing/Temporary/CTestCostData.txt
fi
# Each CTest entry takes one of the machine's cores (RESOURCE_GROUPS cores:1), but those of the
# tests that mostly wait on a program or an X server of their own (KESTO_WAITING_SUITES in
# cmake/BuildSpeed.cmake): ctest runs as many core-taking entries at a time as there are cores,
# and up to three waiting ones beside them.
printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' "$jobs" \
  >cores.json
ctest --output-on-failure -j "$((jobs + 3))" --resource-spec-file cores.json "$@"
