#!/usr/bin/env bash
# Designs the PCM converter's low-pass rows and writes media/pcm_lowpass_table.cpp.
# Run once; the output is committed.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=$(mktemp)
trap 'rm -f "$tool"' EXIT
c++ -O2 -std=c++20 -o "$tool" tools/pcm_lowpass/design.cpp
"$tool" | clang-format --assume-filename=media/pcm_lowpass_table.cpp > media/pcm_lowpass_table.cpp
