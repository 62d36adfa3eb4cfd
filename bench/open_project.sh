#!/usr/bin/env bash
# Opening a project of 20 photos and a 10-minute soundtrack
# (bench/show/project_open_bench.cpp), this tree against another revision
# (default fa6cf20): both are built alike with that benchmark (Release, or
# the test build's flags with VR_BENCH_BUILD=test, which the compiler cache
# mostly has), then run in turn, one repetition each, so that both meet the
# same load; the medians and their ratio (this tree's time over the
# revision's) are printed. Usage: bench/open_project.sh [revision] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
revision=${1:-fa6cf20}
rounds=${2:-10}
jobs=${VR_BENCH_JOBS:-3}
root=$(pwd)
work=$root/build/open-bench

mkdir -p "$work"

music=${VR_BENCH_MUSIC:-$root/build/corpus/music-5min.mp3}
if [ ! -f "$music" ]; then
  echo "no music: bench/media/make_music.sh writes music-5min.mp3, or set VR_BENCH_MUSIC" >&2
  exit 1
fi
export VR_BENCH_MUSIC=$music

# The revision's sources, with this tree's benchmark of the open.
commit=$(git rev-parse "$revision^{commit}")
peer_tree=$work/peer-src
if [ "$(cat "$peer_tree/.revision" 2>/dev/null)" != "$commit" ]; then
  rm -rf "$peer_tree"
  mkdir -p "$peer_tree"
  git archive "$commit" | tar -x -C "$peer_tree"
  echo "$commit" >"$peer_tree/.revision"
fi
cp bench/show/project_open_bench.cpp "$peer_tree/bench/show/"

# Each tree builds in its own build/<kind>, so that the cache's relative
# paths are those of every other build of the project.
kind=${VR_BENCH_BUILD:-release}
options=(-DCMAKE_BUILD_TYPE=Release -DVR_BUILD_TESTS=OFF -DVR_BUILD_BENCH=ON)
if [ "$kind" = test ]; then
  options=(-DCMAKE_BUILD_TYPE=Debug -DVR_WERROR=ON -DVR_SANITIZE=ON -DVR_BUILD_TESTS=ON -DVR_BUILD_BENCH=ON)
fi
build() {  # source folder: prints its benchmark program
  cmake -S "$1" -B "$1/build/$kind" -G Ninja "${options[@]}" >/dev/null
  cmake --build "$1/build/$kind" -j "$jobs" --target bench_show >/dev/null
  echo "$1/build/$kind/bin/bench_show"
}
this_program=$(build "$root")
peer_program=$(build "$peer_tree")

# The programs run in a scratch folder outside the repository, with their
# temporary files there too: a build may write into its working folder (an
# older one put its lock file there), and nothing of a run may land in the
# tree.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
once() {  # bench_show program: prints the open's time in ms
  (cd "$scratch" && TMPDIR="$scratch" "$1" --benchmark_filter='^OpenProject' --benchmark_format=csv 2>/dev/null) |
    awk -F, '/^"?OpenProject/ { print $3 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/this.txt"
: >"$work/peer.txt"
for _ in $(seq "$rounds"); do
  once "$this_program" >>"$work/this.txt"
  once "$peer_program" >>"$work/peer.txt"
done
this=$(median <"$work/this.txt")
peer=$(median <"$work/peer.txt")
echo "open of 20 photos and a 10-minute soundtrack, $rounds interleaved rounds, medians:"
echo "  this tree: $this ms"
echo "  $revision:   $peer ms"
awk -v a="$this" -v b="$peer" 'BEGIN { printf "  ratio (this / %s): %.3f\n", "'"$revision"'", a / b }'
