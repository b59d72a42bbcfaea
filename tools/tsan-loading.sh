#!/usr/bin/env bash
# Builds the board tests with ThreadSanitizer and runs those that load levels on the loading
# thread (starts, restarts during a load, shutdown while loading) on fixtures and on the
# sample data's archives.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
# The libraries are compiled in batches here (the tree serves these few tests only).
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_THREAD_SANITIZE=ON -DKESTO_TESTS=ON \
  -DKESTO_UNITY_LIBS=ON ${KESTO_CMAKE_ARGS:-}
cmake --build build/tsan -j "$jobs" --target test_game_board data_archives
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
cd build/tsan
ctest --output-on-failure -j "$jobs" -R '^test_game_board/KtBoard_Game' "$@"
