#!/usr/bin/env bash
# Rewrites the seed corpus of fuzz/corpus/ (committed; run after a change of
# a seed maker). Needs the fuzz build (scripts/fuzz.sh builds it first, with
# the presets its bin folder holds).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
presets=${2:-$build/bin/Presets}
for t in store_container store_xml number_text exif image_memory timecode win_picture dialog_template \
  project_file project_draw style_file scene_preset sound_file update_answer; do
  mkdir -p "fuzz/corpus/$t"
done
mkdir -p fuzz/held/project_draw
ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_make_seeds" fuzz/corpus fuzz/held
python3 fuzz/make_seeds.py fuzz/corpus
# The damaged files the tests keep, each in the corpus of its reader.
cp tests/data/show/*.vxp fuzz/corpus/project_file/
cp tests/data/show/*.vxp fuzz/corpus/project_draw/
cp tests/data/show/*.sty fuzz/corpus/style_file/
cp tests/data/media/*.wav fuzz/corpus/sound_file/
cp tests/data/imaging/*.psd tests/data/imaging/*.tga fuzz/corpus/image_memory/
# What the build writes: the shipped styles, presets of every kind, a tune.
if [ -d "$presets" ]; then
  cp "$presets"/Styles/*.STY fuzz/corpus/style_file/
  for f in Effects/BlurIn.xml Effects/CloudDrift.xml Effects/Sepia.xml Motions/Drift.xml Titles/LowerThird.xml \
    Transitions/FadeThroughBlack.xml Transitions/3DCube.xml Transitions/WipeClock4x3.xml Transitions/PageCurlUp.xml \
    Maps/OvalMask.xml Sounds/Chime.xml; do
    if [ -f "$presets/$f" ]; then cp "$presets/$f" "fuzz/corpus/scene_preset/$(dirname "$f")_$(basename "$f")"; fi
  done
  cp "$presets/Music/ClassicLoop.mp3" fuzz/corpus/sound_file/
fi
