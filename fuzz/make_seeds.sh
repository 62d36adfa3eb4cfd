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
ASAN_OPTIONS=detect_leaks=0 "$build/bin/fuzz_make_seeds" fuzz/corpus
python3 fuzz/make_seeds.py fuzz/corpus
python3 fuzz/make_card_scan_seeds.py fuzz/corpus
# The damaged files the tests keep, each in the corpus of its reader.
cp tests/data/show/*.vxp fuzz/corpus/project_file/
cp tests/data/show/*.vxp fuzz/corpus/project_draw/
cp tests/data/show/*.sty fuzz/corpus/style_file/
# Linked names that are no local files: the damaged projects that name a
# device or an address, and projects naming the target's own ("$0".."$9").
mkdir -p fuzz/corpus/project_links
cp tests/data/show/project-picture-is-a-device.vxp tests/data/show/project-sound-is-a-device.vxp \
  tests/data/show/project-sound-is-a-url.vxp fuzz/corpus/project_links/
links() {
  local out="<Project><Resources>" n=0 kind name
  for pair in "$@"; do
    kind=${pair%%=*} name=${pair#*=} n=$((n + 1))
    if [ "$kind" = picture ]; then
      out+="<R$n ResID=\"{11EEF6EB-B8E7-40A7-98CD-F96AF9FD17$((10 + n))}\" ResImgName=\"$name\" ResourceType=\"1\"/>"
    else
      out+="<R$n ResID=\"{11EEF6EB-B8E7-40A7-98CD-F96AF9FD17$((10 + n))}\" ResourceType=\"3\" AudioName=\"$name\"/>"
    fi
  done
  printf '%s</Resources></Project>' "$out"
}
links 'picture=$3' 'sound=$4' >fuzz/corpus/project_links/fifos.vxp
links 'picture=$0' 'sound=$5' 'sound=$6' 'sound=$7' >fuzz/corpus/project_links/protocols.vxp
links 'picture=$2' 'sound=$8' 'sound=$9' 'sound=$1' >fuzz/corpus/project_links/lists.vxp
cp tests/data/media/*.wav fuzz/corpus/sound_file/
cp tests/data/imaging/*.psd tests/data/imaging/*.tga tests/data/imaging/*.cut tests/data/imaging/*.wbmp \
  tests/data/imaging/*.iff tests/data/imaging/*.jng fuzz/corpus/image_memory/
cp tests/data/imaging/*.psd tests/data/imaging/*.cut tests/data/imaging/*.wbmp tests/data/imaging/*.iff \
  fuzz/corpus/win_picture/
# Pictures of the formats read in the program whose headers claim more
# than their bytes hold, or that the bounds once read unlike the decoder.
# The PNG of sixteen compressed texts (125 KB) goes to the window layer's
# target only; a small one of the same layout is among the layouts below,
# as are small ones of the JPEGs of many blocks, many scans and a damaged
# scan (100 KB to 6 MB). A flat 16384 x 16384 Zstandard picture of 9 KB is
# one its bytes hold: it decodes in 20 s and 2 GB, so only the bounds'
# target reads it.
honest_large=tests/data/imaging/picture-tiff-zstd-9kb-claims-16384x16384-costs-2gb.tif
bounded=$(ls tests/data/imaging/picture-bmp-*.bmp tests/data/imaging/picture-*jpeg-*.jpg \
  tests/data/imaging/picture-png-*.png tests/data/imaging/picture-tiff-*.tif tests/data/imaging/picture-bigtiff-*.tif |
  grep -v -e texts -e holds-a-load -e slows-the-exif-read -e damaged-scan -e "$honest_large")
for t in image_memory win_picture; do cp $bounded fuzz/corpus/$t/; done
cp tests/data/imaging/picture-png-*texts*.png fuzz/corpus/win_picture/
# The layouts that made the bounds read another picture than the decoder
# (fuzz/make_seeds.py writes them among image_memory's seeds): to every
# other picture target as well.
layouts=$(ls fuzz/corpus/image_memory/layout-*)
cp $layouts fuzz/corpus/win_picture/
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
# Cancelled picture loads: a byte for the reports before the cancel and one
# for the format (its number in fuzz/picture_cancel.cpp, 0x80: from a file)
# before each picture.
mkdir -p fuzz/corpus/picture_cancel
seed() { { printf "\\$(printf %o "$2")\\$(printf %o "$3")"; cat "$1"; } >"fuzz/corpus/picture_cancel/$4"; }
seed fuzz/corpus/image_memory/rgb.jpg 1 1 jpeg-memory
seed fuzz/corpus/image_memory/rgb.jpg 2 129 jpeg-file
seed fuzz/corpus/image_memory/rgba.png 1 2 png
seed fuzz/corpus/image_memory/rgb.bmp 1 3 bmp
seed fuzz/corpus/image_memory/rgba.tif 1 4 tiff
seed fuzz/corpus/image_memory/rgb.tga 1 133 targa-file
seed fuzz/corpus/image_memory/rgba.png 3 0 png-by-content
for f in tests/data/imaging/*.psd; do seed "$f" 1 7 "$(basename "$f")"; done
seed tests/data/imaging/picture-targa-1500mb.tga 1 5 picture-targa-1500mb.tga
seed tests/data/imaging/picture-cut-heap-write.cut 0 8 picture-cut-heap-write.cut
seed tests/data/imaging/picture-wbmp-cancel-hang.wbmp 0 6 picture-wbmp-cancel-hang.wbmp
seed tests/data/imaging/picture-wbmp-cancel-hang.wbmp 1 134 picture-wbmp-cancel-hang-file
seed tests/data/imaging/picture-iff-30000x30000.iff 2 11 picture-iff-30000x30000.iff
seed tests/data/imaging/picture-iff-30000x30000.iff 2 139 picture-iff-30000x30000-file
for f in tests/data/imaging/*zeros-claims*; do seed "$f" 0 0 "$(basename "$f")"; done
seed tests/data/imaging/picture-targa-262k-zeros-claims-16384x16384.tga 0 5 targa-zeros-by-name
seed tests/data/imaging/picture-iff-262k-zeros-claims-16384x16384.iff 1 139 iff-zeros-file
seed tests/data/imaging/picture-jng-17k-zeros-claims-16384x16384.jng 0 15 jng-zeros-by-name
seed tests/data/imaging/picture-wbmp-10-bytes-claims-65535x65535.wbmp 0 6 picture-wbmp-10-bytes-claims-65535x65535.wbmp
# Pictures of the reader's formats: a byte for the format (its place in
# fuzz/reader_formats.cpp) before each picture.
mkdir -p fuzz/corpus/reader_formats
reader_seed() { { printf "\\$(printf %o "$2")"; cat "$1"; } >"fuzz/corpus/reader_formats/$3"; }
reader_seed fuzz/corpus/image_memory/rgb.tga 0 rgb.tga
reader_seed fuzz/corpus/image_memory/grey.iff 6 grey.iff
reader_seed fuzz/corpus/image_memory/grey.mng 9 grey.mng
reader_seed fuzz/corpus/image_memory/rgb.jng 10 rgb.jng
for f in tests/data/imaging/*.psd; do reader_seed "$f" 1 "$(basename "$f")"; done
reader_seed tests/data/imaging/picture-targa-1500mb.tga 0 picture-targa-1500mb.tga
reader_seed tests/data/imaging/picture-targa-262k-zeros-claims-16384x16384.tga 0 targa-zeros.tga
reader_seed tests/data/imaging/picture-cut-heap-write.cut 2 picture-cut-heap-write.cut
reader_seed tests/data/imaging/picture-wbmp-cancel-hang.wbmp 3 picture-wbmp-cancel-hang.wbmp
reader_seed tests/data/imaging/picture-wbmp-10-bytes-claims-65535x65535.wbmp 3 wbmp-10-bytes.wbmp
reader_seed tests/data/imaging/picture-iff-30000x30000.iff 6 picture-iff-30000x30000.iff
reader_seed tests/data/imaging/picture-iff-262k-zeros-claims-16384x16384.iff 6 iff-zeros.iff
reader_seed tests/data/imaging/picture-jng-17k-zeros-claims-16384x16384.jng 10 jng-zeros.jng
for f in $bounded $layouts; do seed "$f" 1 0 "$(basename "$f")"; seed "$f" 0 128 "$(basename "$f")-file"; done
# A JNG whose JPEG has a stuffed pair before its frame (fuzz/make_seeds.py).
reader_seed fuzz/corpus/image_memory/jng-stuffed-pair.jng 10 jng-stuffed-pair.jng
# The bounds alone: a byte for the format (its place in
# fuzz/decode_bounds.cpp) before each file.
mkdir -p fuzz/corpus/decode_bounds
bounds_seed() { { printf "\\$(printf %o "$2")"; cat "$1"; } >"fuzz/corpus/decode_bounds/$(basename "$1")"; }
for f in $bounded $layouts $honest_large fuzz/corpus/image_memory/rgb.* fuzz/corpus/image_memory/rgba.* \
  fuzz/corpus/image_memory/*.jng fuzz/corpus/image_memory/*.mng fuzz/corpus/image_memory/*.iff \
  tests/data/imaging/*.wbmp tests/data/imaging/*.cut tests/data/imaging/*.pcx; do
  case $f in
    *.jpg) n=0 ;; *.png) n=1 ;; *.bmp) n=2 ;; *.tif) n=3 ;; *.wbmp) n=4 ;; *.iff) n=5 ;; *.mng) n=6 ;; *.jng) n=7 ;;
    *.cut) n=8 ;; *.pcx) n=10 ;; *) continue ;;
  esac
  bounds_seed "$f" $n
done
# Our BMP reader alone: every BMP of the window layer's target (those the
# tests keep, the program writes and fuzz/make_seeds.py makes).
mkdir -p fuzz/corpus/bmp_decode
cp fuzz/corpus/win_picture/*.bmp fuzz/corpus/bmp_decode/
# The PCX whole and cut, and the Sun raster, through the reader.
reader_seed tests/data/imaging/picture-pcx-447x144-whole.pcx 4 picture-pcx-447x144-whole.pcx
reader_seed tests/data/imaging/picture-pcx-447x144-cut-after-130-data-bytes.pcx 4 picture-pcx-cut.pcx
reader_seed tests/data/imaging/picture-ras-1bit-set-bits-are-black.ras 5 picture-ras-1bit.ras
# TIFF grey with alpha, read by our own reader in the picture reader.
for f in tests/data/imaging/picture-tiff-*grey-*alpha*.tif; do reader_seed "$f" 14 "$(basename "$f")"; done
# Fax pages larger than a scanner's, and LZMA and Zstandard strips, each
# coding bounded by its own ratio.
for f in tests/data/imaging/picture-tiff-g4-*costs-2gb.tif tests/data/imaging/picture-tiff-lzma-*.tif \
  tests/data/imaging/picture-tiff-zstd-64x48-*.tif; do reader_seed "$f" 14 "$(basename "$f")"; done
# Projects whose pictures are read without a progress: the damaged ones the
# tests keep with embedded pictures, and one scene with an embedded picture
# of each rarer format (its stored format number after the colon).
mkdir -p fuzz/corpus/project_pictures
cp tests/data/show/project-embedded-*.vxp tests/data/show/project-named-embedded-*.vxp \
  tests/data/show/project-xml-save-loses-photos.vxp \
  tests/data/show/project-snow-picture-fails.vxp fuzz/corpus/project_pictures/
python3 fuzz/make_picture_project_seeds.py fuzz/corpus/project_pictures fuzz/corpus/image_memory/rgb.tga:17 \
  fuzz/corpus/image_memory/rgba.tif:18 fuzz/corpus/image_memory/rgba.png:13 fuzz/corpus/image_memory/rgb.bmp:0 \
  tests/data/imaging/picture-psd-crash.psd:20 tests/data/imaging/picture-targa-1500mb.tga:17 \
  tests/data/imaging/picture-wbmp-cancel-hang.wbmp:19 tests/data/imaging/picture-cut-heap-write.cut:21 \
  tests/data/imaging/picture-targa-262k-zeros-claims-16384x16384.tga:17 \
  tests/data/imaging/picture-iff-262k-zeros-claims-16384x16384.iff:5 \
  tests/data/imaging/picture-jng-17k-zeros-claims-16384x16384.jng:3 \
  tests/data/imaging/picture-wbmp-10-bytes-claims-65535x65535.wbmp:19
# A flat arithmetic-coded photo codes 12 megapixels in 208 bytes and a blank
# fax page 15.5 in 762: real pictures, whose frames take longer than the
# target allows an input in the instrumented build.
for f in $bounded $layouts; do
  case $f in *arithmetic* | *g4-blank*) continue ;; *.bmp) n=0 ;; *.jpg) n=2 ;; *.png) n=13 ;; *) n=18 ;; esac
  python3 fuzz/make_picture_project_seeds.py fuzz/corpus/project_pictures "$f:$n"
done
