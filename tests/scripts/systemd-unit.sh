#!/usr/bin/env bash
# The systemd unit as cmake --install makes it at a prefix other than /usr/local: it names that
# prefix's sorvanectl, passes `systemd-analyze verify` without a warning, and `systemd-analyze
# security` rates its exposure "OK" or better (below 5). The settings file chooses the export (the
# example shipped for it loads cleanly), and every exit status that a restart cannot mend stops the
# restarts.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
prefix=$dir/opt/sorvane
cmake --install "$build" --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/system/sorvane.service
cmp -s "$unit" "$prefix/share/sorvane/systemd/sorvane.service" ||
    { echo "the two installed units differ"; exit 1; }
grep -q "^ExecStartPre=+$prefix/bin/sorvanectl read$" "$unit" ||
    { echo "ExecStartPre does not name $prefix/bin/sorvanectl"; exit 1; }
grep -q "^ExecStart=$prefix/bin/sorvanectl serve " "$unit" ||
    { echo "ExecStart does not name $prefix/bin/sorvanectl"; exit 1; }
if grep -E '^ExecStart=.*--(listen|textfile)' "$unit"; then
    echo "the unit overrides the settings file's export"; exit 1
fi
# The settings example, the unit's settings file once copied into place, loads without a word.
"$prefix/bin/sorvanectl" watch --simulate --count 1 \
    --config "$prefix/share/sorvane/settings-example.json" >/dev/null 2>"$dir/err"
if grep -v 'running on the simulated board' "$dir/err"; then
    echo "the settings example does not load cleanly"; exit 1
fi

# Of sorvanectl's exit statuses, those a restart may mend or that serve and read never give on
# Linux; every other one must stop the restarts, and nothing else is listed.
declare -A restart_may_help=(
    [0]="done"
    [4]="another program holds the bus, and may let go"
    [5]="the regulator did not answer: set alone"
    [8]="the Windows service's commands" [9]="the Windows service's commands"
    [10]="the Windows service's commands"
    [11]="the Windows logon task's commands" [12]="notify test alone"
)
statuses=$(tr -d '\n' <"$root/src/ctl/ExitCode.h" | grep -oE 'kExit[A-Za-z]+ *= *[0-9]+' |
    grep -oE '[0-9]+$' | sort -n)
expected=""
for status in $statuses; do
    [ -n "${restart_may_help[$status]:-}" ] || expected+="$status "
done
listed=$(sed -n 's/^RestartPreventExitStatus=//p' "$unit" | tr ' ' '\n' | sort -n | tr '\n' ' ')
[ "$listed" = "$expected" ] ||
    { echo "RestartPreventExitStatus is '$listed', want '$expected'"; exit 1; }

# Failing starts must reach the start limit: all its starts fit in its interval.
seconds() { case $1 in *min) echo $((${1%min} * 60)) ;; *s) echo "${1%s}" ;; *) echo "$1" ;; esac; }
value() { sed -n "s/^$1=//p" "$unit"; }
burst=$(value StartLimitBurst)
interval=$(seconds "$(value StartLimitIntervalSec)")
restart=$(seconds "$(value RestartSec)")
[ -n "$burst" ] && [ $((burst * restart)) -lt "$interval" ] ||
    { echo "restarts every ${restart}s never reach $burst starts in ${interval}s"; exit 1; }

cd "$(dirname "$unit")"
# Unknown keys and bad values are only warned about: any word from verify fails the test.
warnings=$(systemd-analyze verify sorvane.service 2>&1)
[ -z "$warnings" ] || { echo "$warnings"; exit 1; }
systemd-analyze security --offline=true --threshold=49 sorvane.service | tail -n 1
