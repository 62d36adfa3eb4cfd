#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, address and undefined-
# behaviour sanitizers, build/fuzz) and runs each over its seed corpus.
#   scripts/fuzz.sh                  every target, deterministic: seed 1, a fixed run count
#   scripts/fuzz.sh exif timecode    those targets only
#   VR_FUZZ_SECONDS=600 scripts/fuzz.sh [targets]
#                                    a long run of each: random seed, new inputs kept
#                                    in build/fuzz/found/<target>, crashes in build/fuzz/crashes
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/fuzz

targets=(store_container store_xml number_text exif image_memory timecode win_picture dialog_template url_split
  project_file project_draw project_links project_pictures style_file scene_preset sound_file update_answer card_scan
  picture_cancel reader_formats decode_bounds bmp_decode input_bound)
[ $# -gt 0 ] && targets=("$@")
# Runs per target in the deterministic run: about 20 s each at most.
declare -A runs=([store_container]=60000 [store_xml]=80000 [number_text]=1000000 [exif]=40000
  [image_memory]=1000 [timecode]=1000000 [win_picture]=15000 [dialog_template]=300 [url_split]=300000
  [project_file]=6000 [project_draw]=200 [project_links]=20000 [project_pictures]=3000 [style_file]=200
  [scene_preset]=700 [sound_file]=1000 [update_answer]=80000 [card_scan]=600 [picture_cancel]=200 [reader_formats]=300
  [decode_bounds]=40000 [bmp_decode]=40000 [input_bound]=100000)
# card_scan makes a volume on disk for each input; picture_cancel and
# project_pictures start a reader process for each picture of a rarer
# format: they run fewer inputs.

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVR_FUZZ=ON -DVR_WERROR=ON -DVR_BUILD_TESTS=OFF -DVR_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${VR_JOBS:-$(nproc)}" --target fuzz_targets

# Headless and private, as the tests run; allocations above 256 MB fail (as
# on a machine short of memory) instead of being counted as crashes: a
# file of a few bytes may claim gigabytes. The picture targets instead stop
# at any allocation above 512 MB, which no honest decode of an input of a
# fuzzer's size reaches (their pictures are bounded by their bytes), so a
# decode that allocates more than its file can hold is reported. The
# picture reader processes a target starts write to its log too: a
# sanitizer's report there fails the run as one from the target would.
export QT_QPA_PLATFORM=offscreen VR_SOUND_DEVICE=null
export HOME=$build/home XDG_CONFIG_HOME=$build/home/.config XDG_DATA_HOME=$build/home/.local/share
export XDG_CACHE_HOME=$build/home/.cache TMPDIR=$build/tmp
export ASAN_OPTIONS=allocator_may_return_null=1:max_allocation_size_mb=256:detect_leaks=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$HOME" "$TMPDIR" "$build/crashes"
common=(-rss_limit_mb=4096 -timeout=20 -artifact_prefix="$build/crashes/" -print_final_stats=0)
# Targets whose property is a bound on memory: inputs small enough that an
# honest decode stays far below the limit, and any allocation above it is a
# fault reported, not one that fails quietly.
declare -A own_limits=([reader_formats]="-max_len=4096 -malloc_limit_mb=256")
declare -A own_asan=([reader_formats]=allocator_may_return_null=1:detect_leaks=1)
picture_targets=" image_memory win_picture picture_cancel project_pictures "
picture_limits=(-malloc_limit_mb=512 -rss_limit_mb=3072)
picture_asan=${ASAN_OPTIONS/max_allocation_size_mb=256/max_allocation_size_mb=4096}

# What the sanitizers print when they find a fault. A reader whose memory
# ran out at its limit inside the sanitizer's own allocator found none: the
# sanitizer's words ("failed to allocate") are followed by the reader's own,
# and such a pair is no report.
reports='ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:|WARNING: ThreadSanitizer'
at_limit='ERROR: AddressSanitizer(: out of memory:)? failed to allocate'
at_limit_said="picture reader: memory ran out at the reader's limit"
# Whether the log holds a report that is not such a pair.
has_report() {
  local log=$1
  grep -E "$reports" "$log" | grep -qvE "$at_limit" && return 0
  [ "$(grep -cE "$at_limit" "$log")" -gt "$(grep -cF "$at_limit_said" "$log")" ]
}
status=0
for t in "${targets[@]}"; do
  found=$build/found/$t
  if [ -n "${VR_FUZZ_SECONDS:-}" ]; then
    mkdir -p "$found"
    args=(-max_total_time="$VR_FUZZ_SECONDS")
  else
    # A fresh folder for what the run finds keeps it repeatable.
    rm -rf "$found" && mkdir -p "$found"
    args=(-seed=1 -runs="${runs[$t]}" -max_total_time=30)
  fi
  limits=() asan=$ASAN_OPTIONS
  if [[ -n ${own_limits[$t]:-} ]]; then
    # shellcheck disable=SC2206
    limits=(${own_limits[$t]}) asan=${own_asan[$t]}
  elif [[ $picture_targets == *" $t "* ]]; then
    limits=("${picture_limits[@]}") asan=$picture_asan
  fi
  echo "== fuzz_$t"
  if ! ASAN_OPTIONS=$asan "$build/bin/fuzz_$t" "${common[@]}" "${limits[@]}" "${args[@]}" "$found" "fuzz/corpus/$t" \
    2>"$build/$t.log"; then
    tail -n 60 "$build/$t.log"
    echo "fuzz_$t FAILED (log: $build/$t.log)"
    status=1
  elif has_report "$build/$t.log"; then
    grep -E -m 3 -A 30 "$reports" "$build/$t.log"
    echo "fuzz_$t FAILED: a picture reader process reported a fault (log: $build/$t.log)"
    status=1
  else
    grep -E "^Done|DONE" "$build/$t.log" | tail -n 1 || true
  fi
done
exit $status
