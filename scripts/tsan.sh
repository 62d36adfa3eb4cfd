#!/usr/bin/env bash
# Builds the test suites that exercise threads with ThreadSanitizer (which
# cannot share a build with AddressSanitizer) and runs them.
# Usage: scripts/tsan.sh [folder[=gtest filter]...]
# (default: show, effects, media, titles, playback, plugins/wmv, the platform
# suite's tests between threads, of its text engine, of HTTP and of the fake
# capture devices, the progress dialog driven from a worker, the update
# check, the wizard's style sample, its picture page (whose preview draws
# while the page edits) and its voice-over recording and microphone
# detection)
set -euo pipefail
cd "$(dirname "$0")/.."
suppressions=$(pwd)/tests/tsan.supp
if [ $# -eq 0 ]; then
  set -- show effects media titles playback plugins/wmv \
    'platform=*CrossThread*:*Worker*:WindowMessages.Threads*:TextEngine.*:Internet.*:*MediaWriter*:*PictureToYuv*:Dib.LargeHalftone*:FakeCapture*' \
    'shell=ProgressScope.Worker*:UpdateCheck.*:HttpSession.*' \
    'wizard=ProjectSettings.*:Record*:DetectMic*:ImageConfigPage.*'
fi
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVR_WERROR=ON -DVR_TSAN=ON -DVR_BUILD_TESTS=ON -DVR_BUILD_BENCH=OFF >/dev/null
jobs=${VR_JOBS:-$(nproc)}
targets=()
for entry in "$@"; do
  folder=${entry%%=*}
  targets+=("${folder//\//_}_tests")
done
cmake --build build/tsan -j "$jobs" --target "${targets[@]}"
cd build/tsan
status=0
for entry in "$@"; do
  folder=${entry%%=*}
  filter='*'
  if [[ $entry == *=* ]]; then filter=${entry#*=}; fi
  GTEST_FILTER="$filter" \
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1 suppressions=$suppressions" \
    ctest --output-on-failure -R "^${folder//\//_}\$" || status=1
done
exit $status
