#!/usr/bin/env bash
# Builds every benchmark in Release and runs each binary briefly the way the README recommends
# measuring (repetitions, random interleaving), so a benchmark that crashes or keeps state across
# its runs fails CI. The figures of this run mean nothing; only a failure does. A benchmark that
# skips (cannot reach the state it measures) makes its binary exit with 1, which fails here too.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${KESTO_JOBS:-$(nproc)}
cmake -S . -B build/release-ci -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=ON -DKESTO_BENCH=ON \
  -DKESTO_UNITY_LIBS=ON ${KESTO_CMAKE_ARGS:-} >/dev/null
cmake --build build/release-ci -j "$jobs" --target benchmarks
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
out=build/release-ci/bench-check
mkdir -p "$out"
rm -f "$out"/*.status

# One binary, its output in <name>.log and its exit status in <name>.status.
run_one() {
  local bench=$1 name status=0 start=$SECONDS
  name=$(basename "$bench")
  timeout 600 "$bench" --benchmark_repetitions=2 --benchmark_enable_random_interleaving=true \
    --benchmark_min_time=0.01 >"$out/$name.log" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$out/$name.status"
}

# Each binary measures on one thread and the figures are not read here: the binaries run side
# by side, as many at a time as there are cores, the longest (whole recorded sessions and
# levels per iteration) first so the others fill the cores beside them.
benches=()
for name in bench_demo bench_board; do
  [ -x build/release-ci/bench/$name ] && benches+=(build/release-ci/bench/$name)
done
for bench in build/release-ci/bench/bench_*; do
  case " ${benches[*]} " in *" $bench "*) ;; *) benches+=("$bench") ;; esac
done
running=0
for bench in "${benches[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$bench" &
  running=$((running + 1))
done
wait

failed=0
for bench in "${benches[@]}"; do
  name=$(basename "$bench")
  read -r status seconds <"$out/$name.status" || status=missing
  if [ "$status" = 0 ]; then
    echo "$name: ok ($seconds s)"
  else
    echo "$name: FAILED (exit $status), last lines of $out/$name.log:"
    tail -20 "$out/$name.log"
    failed=1
  fi
done
exit $failed
