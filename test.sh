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
# One entry a core: the tests of the real program and of an X server of their own look idle but
# are not (the program under the sanitizers draws, the server serves the test's screenshots), so
# running some of them beside the cores' entries made the whole stage slower, not shorter.
ctest --output-on-failure -j "$jobs" "$@"
