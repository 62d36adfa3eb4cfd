#!/usr/bin/env bash
# Installs what is needed, checks the include order and the style of the
# sources, builds everything with warnings as errors and AddressSanitizer +
# UndefinedBehaviorSanitizer, and runs every test; then runs the suites that
# exercise threads again under ThreadSanitizer, and the fuzz targets over
# their seed corpus (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
# The fast checks of the sources first: every include follows the layer
# order, and the tree keeps the style of .clang-format.
./scripts/check_layers.py
./scripts/check_format.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVR_WERROR=ON -DVR_SANITIZE=ON -DVR_BUILD_TESTS=ON -DVR_BUILD_BENCH=ON >/dev/null
jobs=${VR_JOBS:-$(nproc)}
cmake --build build/test -j "$jobs"
(cd build/test && ctest --output-on-failure -j "$jobs")
./scripts/tsan.sh
./scripts/fuzz.sh
