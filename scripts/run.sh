#!/usr/bin/env bash
# Installs what is needed, builds the program and runs it. Without a display
# it runs under a virtual X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_TESTS=OFF -DVR_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target VistrelleRizurez
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/bin/VistrelleRizurez "$@"
fi
exec xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
  build/release/bin/VistrelleRizurez "$@"
