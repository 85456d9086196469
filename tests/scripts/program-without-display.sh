#!/usr/bin/env bash
# The program ends with a non-zero exit code when it cannot create its window.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
env -u DISPLAY timeout 120 "$root/scripts/wine-run" "$1" --simulate >/dev/null 2>&1
code=$?
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || { echo "exit code $code"; exit 1; }
echo "exit code $code"
