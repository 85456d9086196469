#!/usr/bin/env bash
# The release built a second time, later, in another folder (the same files, copied), without a
# compiler cache: the programs, the installer, the Debian package and SHA256SUMS are the same
# bytes as the first build's.
# Usage: release-reproducible.sh RELEASE_DIR   (the output of scripts/release from this tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
first=$(readlink -f "$1")
other=$(mktemp -d /tmp/sorvane-rebuilt.XXXXXXXX)
trap 'rm -rf "$other"' EXIT
mkdir "$other/tree"
(cd "$root" && git ls-files -z | tar --null -T - -cf -) | tar -x -C "$other/tree"
# The live page's library as a copy (scripts/setup reinstalls over a link, emptying its target).
cp -a "$root/web/node_modules" "$other/tree/web/"
touch "$other/tree/web/node_modules/.package-lock.json"
epoch=$(git -C "$root" log -1 --format=%ct)
(cd "$other/tree" && SOURCE_DATE_EPOCH=$epoch CCACHE_DISABLE=1 scripts/release "$other/out") \
    >"$other/release.log" 2>&1 || { tail -n 30 "$other/release.log"; echo "FAILED: the second build"; exit 1; }
status=0
for artifact in win32/sorvane.exe win32/sorvanectl.exe $(cd "$first" && ls ./*.msi ./*.deb) SHA256SUMS; do
    if cmp -s "$first/$artifact" "$other/out/$artifact"; then
        echo "reproducible: $artifact"
    else
        echo "FAILED: $artifact differs between the two builds"
        status=1
    fi
done
exit $status
