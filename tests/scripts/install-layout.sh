#!/usr/bin/env bash
# The programs alone, as the README installs them: the native-install preset configures without
# any test library and builds an optimised sorvanectl, and cmake --install into a temporary prefix
# puts it, the contrib files, the settings example and the systemd unit where the README says.
# The build is kept in $1 between runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cd "$root"
cmake --preset native-install -B "$build" >/dev/null
if grep -iE '^[^#/]*(gtest|googletest|benchmark)' "$build/CMakeCache.txt"; then
    echo "configuring the programs alone pulled in a test library"; exit 1
fi
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt"
cmake --build "$build" -j2 >/dev/null
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/sorvanectl" --version | grep -q '^sorvanectl '
if readelf -S "$prefix/bin/sorvanectl" | grep -q '\.debug_info'; then
    echo "the installed sorvanectl is a debug build"; exit 1
fi
for file in share/sorvane/prometheus/sorvane-rules.yml share/sorvane/prometheus/prometheus.yml \
    share/sorvane/settings-example.json share/sorvane/systemd/sorvane.service \
    lib/systemd/system/sorvane.service; do
    [ -f "$prefix/$file" ] || { echo "missing: $file" >&2; exit 1; }
done
