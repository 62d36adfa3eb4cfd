#!/usr/bin/env bash
# Installs what is needed, builds the program and its sample project and runs
# it; "--sample" opens the sample project. Without a display
# it runs on a virtual X server (Xvfb) of its own; a termination signal is
# passed on to the program, which closes as its Close button does.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_TESTS=OFF -DVR_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target VistrelleRizurez sample_project_data
program=build/release/bin/VistrelleRizurez
arguments=()
for argument in "$@"; do
  if [ "$argument" = "--sample" ]; then
    arguments+=("$PWD/build/release/bin/Sample.VXP")
  else
    arguments+=("$argument")
  fi
done
set -- "${arguments[@]}"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program" "$@"
fi

# The first display number that is free.
number=99
while [ -e "/tmp/.X${number}-lock" ] || [ -e "/tmp/.X11-unix/X${number}" ]; do number=$((number + 1)); done
Xvfb ":$number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X${number}" ] && break
  sleep 0.05
done

DISPLAY=":$number" "$program" "$@" &
pid=$!
trap 'kill -TERM "$pid" 2>/dev/null || true' TERM INT
status=0
wait "$pid" || status=$?
# A trapped signal ends the first wait early; the program's own end follows.
while kill -0 "$pid" 2>/dev/null; do
  status=0
  wait "$pid" || status=$?
done
exit "$status"
