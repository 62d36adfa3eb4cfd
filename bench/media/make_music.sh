#!/usr/bin/env bash
# Makes the benchmark music (music.mp3, music-5min.mp3) without the photos:
# runs the music part of the shared corpus script. Needs sox and lame.
# Usage: bench/media/make_music.sh [OUTDIR]   (default: ../shared/bench/corpus
# when writable, else build/corpus)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
corpus_script="$root/../shared/bench/make_corpus.sh"
out=${1:-$root/build/corpus}
mkdir -p "$out"
part=$(mktemp)
trap 'rm -f "$part"' EXIT
{
  echo 'set -euo pipefail'
  echo "OUT='$out'"
  # From the music header to the last encode; the checksum line lists photos too.
  sed -n '/^# -* music/,/music-5min.mp3"$/p' "$corpus_script"
} > "$part"
bash "$part"
echo "music written to $out"
