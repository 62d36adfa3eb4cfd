#!/usr/bin/env bash
# Fails when a binary needs, directly or through the libraries it loads, a
# shared object whose name matches one of the patterns (shell patterns).
# Usage: scripts/check_links.sh <binary> <pattern>...
set -euo pipefail
binary=$1
shift
needed=$(ldd "$binary" | awk '{print $1}')
if [ -z "$needed" ]; then
  echo "$binary: ldd lists no library" >&2
  exit 1
fi
status=0
for name in $needed; do
  for pattern in "$@"; do
    # shellcheck disable=SC2053 # the pattern is matched as a pattern
    if [[ ${name##*/} == $pattern ]]; then
      echo "$binary needs $name"
      status=1
    fi
  done
done
if [ "$status" = 0 ]; then echo "$(basename "$binary") needs none of: $*"; fi
exit "$status"
