#!/usr/bin/env bash
# Builds the program (Release) with its sample data and starts it from the build folder.
# Without a display it runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTO_TESTS=OFF
cmake --build build/release
cd build/release/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${SDL_VIDEODRIVER:-}" != "dummy" ]; then
  echo "No display found: running under Xvfb (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1024x768x24" ./zavette-cafe "$@"
fi
exec ./zavette-cafe "$@"
