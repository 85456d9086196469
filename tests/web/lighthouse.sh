#!/usr/bin/env bash
# Lighthouse (web/package.json pins it) on the live page as a phone meets it: Debian's Chromium,
# headless, against `sorvanectl serve --simulate` on a loopback port; prints the performance,
# accessibility and best-practices scores (0-100) and the machine's load. Performance is
# load-sensitive: measure on a quiet machine with a Release build (the native-release preset).
# Not part of scripts/test (it takes about a minute and its figure moves with the load).
# Usage: tests/web/lighthouse.sh [SORVANECTL]   (build/native-release/src/sorvanectl by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sorvanectl=$(readlink -f "${1:-$root/build/native-release/src/sorvanectl}")
lighthouse=$root/web/node_modules/.bin/lighthouse
[ -x "$lighthouse" ] || { echo "no $lighthouse: (cd web && npm ci --ignore-scripts)"; exit 1; }
work=$(mktemp -d)
serve=
stop() {
    [ -z "$serve" ] || { kill "$serve" 2>/dev/null && wait "$serve" 2>/dev/null || true; }
    rm -rf "$work"
}
trap stop EXIT
echo '{}' >"$work/settings.json"
"$sorvanectl" serve --simulate --listen 127.0.0.1:0 --config "$work/settings.json" \
    </dev/null 2>"$work/serve.err" >/dev/null &
serve=$!
origin=
for _ in $(seq 100); do
    origin=$(grep -o 'http://127\.0\.0\.1:[0-9]*' "$work/serve.err" | head -1 || true)
    [ -n "$origin" ] && curl -sf "$origin/state.json" | grep -q '"time":[0-9]' && break
    sleep 0.1
done
[ -n "$origin" ] || { cat "$work/serve.err"; exit 1; }

load=$(cut -d' ' -f1-3 /proc/loadavg)
CHROME_PATH=/usr/bin/chromium "$lighthouse" "$origin/" --quiet \
    --only-categories=performance,accessibility,best-practices \
    --chrome-flags="--headless=new --no-sandbox --disable-gpu --user-data-dir=$work/browser" \
    --output=json --output-path="$work/report.json"
node -e '
const report = require(process.argv[1]);
for (const [id, category] of Object.entries(report.categories)) {
  console.log(`${id}: ${Math.round(category.score * 100)}`);
  if (category.score < 1) {
    for (const ref of category.auditRefs) {
      const audit = report.audits[ref.id];
      if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
        console.log(`  ${ref.id}: ${audit.displayValue || audit.score}`);
      }
    }
  }
}' "$work/report.json"
echo "load average (1, 5, 15 min) before the run: $load"
