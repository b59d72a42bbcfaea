#!/usr/bin/env bash
# Builds the board's tests (those of the level and those of the board inside the application)
# with ThreadSanitizer and runs those that load levels on the loading thread (starts, restarts
# during a load, shutdown while loading) on fixtures and on the sample data's archives.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
# The libraries are compiled in batches here (the tree serves these few tests only), and only
# the files that hold the board's suites make the test binaries (test_game_board_loading and
# test_game_app_loading). Each suite keeps an entry of its own, as the suites are picked by the
# entries' names below.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_THREAD_SANITIZE=ON -DKESTO_TESTS=ON \
  -DKESTO_UNITY_LIBS=ON -DKESTO_CTEST_SHORT_SUITE_SECONDS=0 ${KESTO_CMAKE_ARGS:-}
# The tests read the sample data's archives beside the program. The sanitizer tree of ./test.sh
# (which CI runs first) makes the same archives, with a data generator and a packer that are
# not built with ThreadSanitizer: when that tree is there, the archives are brought up to date
# in it (nothing to do after ./test.sh) and copied, so this tree builds no data tools of its own.
targets=(test_game_board_loading test_game_app_loading)
if [ -f build/test/build.ninja ]; then
  cmake --build build/test -j "$jobs" --target data_archives
  mkdir -p build/tsan/bin
  for archive in data loc mod; do
    cp build/test/bin/$archive.pak build/tsan/bin/$archive.pak.new
    mv build/tsan/bin/$archive.pak.new build/tsan/bin/$archive.pak
  done
else
  targets+=(data_archives)
fi
cmake --build build/tsan -j "$jobs" --target "${targets[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd build/tsan
ctest --output-on-failure --no-tests=error -j "$jobs" -R '^test_game_(board|app)_loading/KtBoard_Game' "$@"
