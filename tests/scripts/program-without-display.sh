#!/usr/bin/env bash
# The program ends with a non-zero exit code when it cannot create its window. It runs in a Wine
# prefix of its own, so that a server started without a display serves no other test.
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
export SORVANE_WINEPREFIX="$(dirname "$1")/wineprefix-nodisplay"
env -u DISPLAY timeout 120 "$root/scripts/wine-run" "$1" --simulate >/dev/null 2>&1
code=$?
WINEPREFIX="$SORVANE_WINEPREFIX" wineserver -k 2>/dev/null
[ "$code" -ne 0 ] && [ "$code" -ne 124 ] || { echo "exit code $code"; exit 1; }
echo "exit code $code"
