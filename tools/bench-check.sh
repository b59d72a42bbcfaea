#!/usr/bin/env bash
# Builds every benchmark in Release and runs each binary briefly the way the README recommends
# measuring (repetitions, random interleaving), so a benchmark that crashes or keeps state across
# its runs fails CI. The figures of this run mean nothing; only a failure does.
# The SDL references of bench_raster's full-screen quad are left out: SDL 2.26's software
# renderer crashes inside SDL_RenderGeometry when that work runs a second time in one process.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
cmake -S . -B build/release-ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=ON -DKESTO_BENCH=ON \
  -DKESTO_UNITY_LIBS=ON ${KESTO_CMAKE_ARGS:-} >/dev/null
cmake --build build/release-ci -j "$jobs" --target benchmarks
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
mkdir -p build/release-ci/bench-check
failed=0
for bench in build/release-ci/bench/bench_*; do
  name=$(basename "$bench")
  filter=()
  [ "$name" = bench_raster ] && filter=(--benchmark_filter='-FullScreenQuad.*/sdl$')
  log=build/release-ci/bench-check/$name.log
  start=$SECONDS
  if timeout 600 "$bench" --benchmark_repetitions=2 --benchmark_enable_random_interleaving=true \
       --benchmark_min_time=0.01 "${filter[@]}" >"$log" 2>&1; then
    echo "$name: ok ($((SECONDS - start)) s)"
  else
    echo "$name: FAILED (exit $?), last lines of $log:"
    tail -20 "$log"
    failed=1
  fi
done
exit $failed
