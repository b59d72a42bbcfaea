#!/usr/bin/env bash
# Builds the program (Release) with its sample data and starts it from the build folder.
# Without a display it runs under Xvfb, invisible, until Ctrl+C.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=OFF
cmake --build build/release
cd build/release/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != "dummy" ]; then
  echo "No display found: the game runs under Xvfb (xvfb-run), so its window shows nowhere;"
  echo "it runs until you press Ctrl+C (ZAVETTE_EXIT_AFTER_MS=3000 ./run.sh ends it after three seconds)."
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./zavette-cafe "$@"
fi
exec ./zavette-cafe "$@"
