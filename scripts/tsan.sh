#!/usr/bin/env bash
# Builds the test suites that exercise threads with ThreadSanitizer (which
# cannot share a build with AddressSanitizer) and runs them.
# Usage: scripts/tsan.sh [test folder...]   (default: show, plugins/wmv)
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -eq 0 ] && set -- show plugins/wmv
folders=("$@")
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVR_WERROR=ON -DVR_TSAN=ON -DVR_BUILD_TESTS=ON -DVR_BUILD_BENCH=OFF >/dev/null
jobs=${VR_JOBS:-$(nproc)}
targets=()
for f in "${folders[@]}"; do targets+=("${f//\//_}_tests"); done
cmake --build build/tsan -j "$jobs" --target "${targets[@]}"
cd build/tsan
regex=$(IFS='|'; echo "^(${folders[*]//\//_})\$")
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 allocator_may_return_null=1" ctest --output-on-failure -R "$regex"
