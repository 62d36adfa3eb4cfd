#!/usr/bin/env bash
# Start-up time of the release build under a virtual X server: ten starts
# with a fresh HOME each, with and without the splash. The window layer logs
# each top-level window's first paint (VR_PAINT_LOG); reported are the
# medians from exec to the first painted window (the splash; goal: at most
# 1 s) and to the main window's first paint.
#
# Usage: bench/startup.sh [build folder]   (default: build/release, built
# when missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
runs=${VR_STARTUP_RUNS:-10}
if [ ! -x "$build/bin/VistrelleRizurez" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_TESTS=OFF -DVR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build" --target VistrelleRizurez >/dev/null
fi
program=$(realpath "$build/bin/VistrelleRizurez")
main_title="Vistrelle Rizurez"

work=$(mktemp -d)
display=":$((100 + RANDOM % 800))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1

# One start: prints "<ms to first paint> <ms to the main window's paint>".
measure() {
  local home log start pid first main deadline
  home=$(mktemp -d "$work/home.XXXX")
  log="$home/paint.log"
  start=$(date +%s%N)
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" DISPLAY="$display" VR_PAINT_LOG="$log" "$program" "$@" >/dev/null 2>&1 &
  pid=$!
  deadline=$((start + 30000000000))
  while ! grep -q " $main_title\$" "$log" 2>/dev/null; do
    if [ "$(date +%s%N)" -gt "$deadline" ] || ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.01
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  first=$( (head -n1 "$log" 2>/dev/null || true) | cut -d' ' -f1)
  main=$( (grep " $main_title\$" "$log" 2>/dev/null || true) | head -n1 | cut -d' ' -f1)
  # A start that never showed the main window counts as a failure.
  if [ -z "$main" ]; then
    echo "startup: no main window within 30 s" >&2
    exit 1
  fi
  echo "$(( (${first:-0} - start) / 1000000 )) $(( (${main:-0} - start) / 1000000 ))"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

with_splash="$work/with.txt"
without_splash="$work/without.txt"
for _ in $(seq "$runs"); do measure >>"$with_splash"; done
for _ in $(seq "$runs"); do measure --nosplash >>"$without_splash"; done

first=$(cut -d' ' -f1 "$with_splash" | median)
main=$(cut -d' ' -f2 "$with_splash" | median)
main_alone=$(cut -d' ' -f2 "$without_splash" | median)
echo "startup: $runs runs each, medians"
echo "  exec to first painted window (splash): ${first} ms (goal: at most 1000 ms)"
echo "  exec to main window, with splash:      ${main} ms"
echo "  exec to main window, without splash:   ${main_alone} ms"
