#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from the style of the root's
# .clang-format (the whole tree: it takes a few seconds). Fix with
#   clang-format -i <file>...
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
patterns=('*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Tracked files and new ones that are not ignored (build trees are), as
  # they stand in the working tree.
  git ls-files -z -co --exclude-standard -- "${patterns[@]}" |
    while IFS= read -r -d '' file; do if [ -f "$file" ]; then printf '%s\0' "$file"; fi; done
else
  find . -path './build*' -prune -o -path './.*' -prune -o -type f \
    \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print0
fi | xargs -0 -r "$clang_format" --dry-run --Werror
