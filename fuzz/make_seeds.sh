#!/usr/bin/env bash
# Rewrites the seed corpus of fuzz/corpus/ (committed; run after a change of
# a seed maker). Needs the fuzz build (scripts/fuzz.sh builds it first).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
for t in store_container store_xml number_text exif image_memory timecode win_picture dialog_template; do
  mkdir -p "fuzz/corpus/$t"
done
ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_make_seeds" fuzz/corpus
python3 fuzz/make_seeds.py fuzz/corpus
