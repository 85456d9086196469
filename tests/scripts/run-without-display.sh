#!/usr/bin/env bash
# scripts/run without a display: one line saying why there is no window, then live readings in
# the terminal until stopped.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
env -u DISPLAY setsid "$root/scripts/run" >"$out" 2>"$err" &
pid=$!
for _ in $(seq 600); do
    [ "$(grep -c 'RPM' "$out")" -ge 2 ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -TERM -- "-$pid" 2>/dev/null || true
wait "$pid" || true
grep -q "needs a display" "$err" || { echo "no explanation on stderr:"; cat "$err"; exit 1; }
grep -q "xvfb-run -a scripts/run" "$err" || { echo "no way to get a display named"; exit 1; }
[ "$(grep -c 'RPM' "$out")" -ge 2 ] || { echo "no live readings:"; cat "$out" "$err"; exit 1; }
echo "ok"
