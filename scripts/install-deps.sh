#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent and quiet; safe to run on every build.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev
  libfreeimage-dev libjpeg62-turbo-dev libtiff-dev libpng-dev zlib1g-dev libpugixml-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev libswscale-dev libavfilter-dev
  libasound2-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2 fonts-droid-fallback
  libcurl4-openssl-dev libpixman-1-dev libopencv-imgproc-dev libseccomp-dev locales
  sox lame xvfb xauth
  # The benchmark corpus's photos (../shared/bench/make_corpus.sh).
  imagemagick libimage-exiftool-perl
  clang-14 libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
