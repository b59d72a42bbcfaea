#!/bin/sh
# Makes the game sessions' scripts again after an intended change of the game's timing: each
# session of tests/game/play/harness/GameSessions.cpp (all of them, or the names given) is played
# by its players from the start, its input logged, replayed once on a fresh harness to check it
# plays the same game, and written to tests/e2e/sessions/<name>.script. Review the diff, then
# record the sessions' goldens again with tools/e2e-rerecord.sh.
#   tools/e2e-rescript.sh                      every game session
#   tools/e2e-rescript.sh walkout minigame
# BUILD_DIR picks the build folder (default build/test).
set -eu
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_SANITIZE=ON -DKESTO_TESTS=ON
fi
cmake --build "$build" -j3 --target test_game_play
filter="Sessions/GameSessionScript.PlaysByInputToItsEnd/*"
if [ "$#" -gt 0 ]; then
    filter=""
    for name in "$@"; do
        filter="$filter${filter:+:}Sessions/GameSessionScript.PlaysByInputToItsEnd/$name"
    done
fi
cd "$build/tests"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZAVETTE_E2E_RESCRIPT=1 ./test_game_play --gtest_filter="$filter"
