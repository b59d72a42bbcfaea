#!/bin/sh
# Records the end-to-end sessions again after an intended change: each script of
# tests/e2e/sessions (all of them, or the names given) is run live on the play harness with the
# demo recorder on; its .dmo, .digest and marker pictures in tests/e2e/golden are replaced, and
# the new recording is played back once to check it. Review the digest diff before committing.
#   tools/e2e-rerecord.sh                      every session
#   tools/e2e-rerecord.sh profiles options_persist
# BUILD_DIR picks the build folder (default build/test).
set -eu
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build/test}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTO_SANITIZE=ON -DKESTO_TESTS=ON
fi
# A new script is picked up by a fresh configure (its CTest entry too).
cmake "$build" > /dev/null
cmake --build "$build" -j3 --target test_e2e
filter="Sessions/E2ESession.PlaysBack/*"
if [ "$#" -gt 0 ]; then
    filter=""
    for name in "$@"; do
        if [ ! -f "tests/e2e/sessions/$name.script" ]; then
            echo "no session tests/e2e/sessions/$name.script" >&2
            exit 1
        fi
        filter="$filter${filter:+:}Sessions/E2ESession.PlaysBack/$name"
    done
fi
cd "$build/tests"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZAVETTE_E2E_RERECORD=1 ./test_e2e --gtest_filter="$filter"
