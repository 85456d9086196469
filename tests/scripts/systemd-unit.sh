#!/usr/bin/env bash
# contrib/systemd/sorvane.service passes `systemd-analyze verify` without a warning with its programs pointed at the
# build's sorvanectl, and `systemd-analyze security` rates its exposure "OK" or better (below 5).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sorvanectl=$(readlink -f "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sed "s#/usr/local/bin/sorvanectl#$sorvanectl#g" "$root/contrib/systemd/sorvane.service" \
    >"$dir/sorvane.service"
grep -q "^ExecStart=$sorvanectl serve " "$dir/sorvane.service"
cd "$dir"
# Unknown keys and bad values are only warned about: any word from verify fails the test.
warnings=$(systemd-analyze verify sorvane.service 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
systemd-analyze security --offline=true --threshold=49 sorvane.service | tail -n 1
