#!/usr/bin/env bash
# The service under Wine's service control manager, in a Wine prefix of its own (a test here ends
# its wineserver): installed from a folder with spaces in its path, started, scraped from Linux,
# given new alarm limits by a parameter change (and a bad file, which changes nothing), stopped
# within 2 s with the log's last row whole, uninstalled. Installed without --config: a settings
# file serving on loopback is written where none is (and an existing one is kept), and the service
# serves as that file says. Then the reboot: installed, the prefix's wineserver ended, any program
# started in the prefix, and the service serves again by itself. `service status` tells what the
# running service does apart from what its settings file asks for.
# Arguments: sorvanectl.exe service_probe.exe
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
sorvanectl=$(readlink -f "$1")
probe=$(readlink -f "$2")
export WINEPREFIX="$(dirname "$sorvanectl")/../wineprefix-service"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix" "$WINEPREFIX"

drive="$WINEPREFIX/drive_c"
program="$drive/Program Files/Sorvane Test"
data="$drive/sorvane service test"
rm -rf "$program" "$data"
mkdir -p "$program" "$data"
cp "$sorvanectl" "$program/sorvanectl.exe"
cp "$probe" "$program/service_probe.exe"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
metrics="http://127.0.0.1:$port/metrics"
winData='C:\sorvane service test'
json_data='C:\\sorvane service test'

# Wine's output goes through a file, never a pipe: a command that boots the prefix hands its
# streams to the prefix's services, which would hold a pipe open for good.
in_wine() {
    local code=0
    wine "$@" >"$data/wine.out" 2>&1 </dev/null || code=$?
    tr -d '\r' <"$data/wine.out"
    return $code
}
ctl() { in_wine "$program/sorvanectl.exe" "$@"; }
probe() { in_wine "$program/service_probe.exe" "$@"; }
fail() { echo "FAILED: $*"; exit 1; }
# Settings with the given CPU temperature limits; the export on the free port. In the file $3, by
# default the test's own.
settings() {
    cat >"${3:-$data/settings.json}" <<JSON
{
  "alarms": { "cpu_temp": { "high": $1, "clear": $2 } },
  "log": { "enabled": true, "directory": "$json_data\\\\log", "interval_seconds": 1 },
  "export": { "listen": "127.0.0.1:$port", "textfile": "$json_data\\\\prom" }
}
JSON
}
# Waits up to $1 seconds until the metrics hold the line $2.
await_metric() {
    local deadline=$((SECONDS + $1))
    while [ $SECONDS -lt $deadline ]; do
        curl -sf --max-time 2 "$metrics" 2>/dev/null | grep -qxF "$2" && return 0
        sleep 0.2
    done
    fail "no '$2' at $metrics within $1 s"
}
# One long-lived process keeps the prefix from going cold (a cold start boots it and starts
# automatic services behind the test's back).
hold() {
    touch "$data/hold"
    wine "$program/service_probe.exe" hold "$winData\\hold" 300 >/dev/null 2>&1 </dev/null &
}
cleanup() {
    rm -f "$data/hold"
    ctl service uninstall >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

hold
settings 70 65
# The first command in a booting prefix can meet a locked service database (exit 10): retry it.
# A service left by an interrupted run goes first.
ctl service uninstall >/dev/null || true
for attempt in 1 2 3 4 5 6 7 8 9 10; do
    code=0
    ctl service install --simulate --config "$winData\\settings.json" || code=$?
    [ $code -eq 10 ] && [ $attempt -lt 10 ] || break
    sleep 2
done
[ $code -eq 0 ] || fail "install exits $code"
image=$(in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' /v ImagePath)
echo "$image" | grep -qF "\"C:\\Program Files\\Sorvane Test\\sorvanectl.exe\" service run --simulate --config \"$winData\\settings.json\"" \
    || fail "command line not quoted: $image"
again=0
ctl service install --simulate >/dev/null 2>&1 || again=$?
[ $again -eq 9 ] || fail "a second install exits $again, not 9"

ctl service start
await_metric 30 'sorvane_simulated 1'
ctl service status >"$data/status"
cat "$data/status"
grep -q '^Sorvane: running (process [0-9]*)$' "$data/status" || fail "status does not say running"
grep -A1 '^now:$' "$data/status" | grep -qxF "  http: http://127.0.0.1:$port/" \
    || fail "status does not say what it serves"
! grep -q '^the settings file' "$data/status" || fail "status tells a file that asks for the same apart"
# A file changed but not read yet: what runs and what the file asks for are told apart.
sed -i "s/127.0.0.1:$port/127.0.0.1:$((port + 1))/" "$data/settings.json"
ctl service status >"$data/status"
cat "$data/status"
grep -A1 '^now:$' "$data/status" | grep -qxF "  http: http://127.0.0.1:$port/" \
    || fail "status tells the file's address as the running one"
grep -A1 '^the settings file, at the next reload or start:$' "$data/status" \
    | grep -qxF "  http: http://127.0.0.1:$((port + 1))/" || fail "status does not tell the file's address"
await_metric 5 'sorvane_alarm{sensor="cpu",kind="high"} 0'

# The simulated CPU runs near 50 °C: a limit of 30 raises the alarm once the change is read.
settings 30 25
probe paramchange
await_metric 10 'sorvane_alarm{sensor="cpu",kind="high"} 1'
# A file that is not JSON keeps the settings in force.
echo '{ "alarms": ' >"$data/settings.json"
probe paramchange
sleep 1.5
curl -sf "$metrics" | grep -qxF 'sorvane_alarm{sensor="cpu",kind="high"} 1' \
    || fail "a bad file changed the settings in force"

stop_ms=$(probe stop)
echo "stopped in $stop_ms ms"
[ "$stop_ms" -le 2000 ] || fail "the stop took $stop_ms ms"
log=$(ls "$data/log"/sorvane-*.csv)
tail -c 2 "$log" | od -An -c | grep -q '\\r  *\\n' || fail "the log's last row is not whole"
last=$(tail -n 1 "$log" | tr -d '\r')
[ "$(echo "$last" | tr -cd ',' | wc -c)" -eq 8 ] || fail "the log's last row: $last"
grep -q '^sorvane_ticks_total ' "$data/prom/sorvane.prom" || fail "no textfile"
ctl service uninstall
ctl service status | grep -qx 'Sorvane: not installed' || fail "still installed"
! in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' >/dev/null \
    || fail "the service's key is still there"

# Without --config: the service's own file in the system's ProgramData folder.
own="$drive/ProgramData/Sorvane"
rm -rf "$own"
ctl service install --simulate >/dev/null
grep -qF '"listen": "127.0.0.1:9310"' "$own/settings.json" \
    || fail "install wrote no settings file serving on loopback: $(cat "$own/settings.json" 2>&1)"
ctl service uninstall >/dev/null
settings 70 65 "$own/settings.json"
cp "$own/settings.json" "$data/own-settings.json"
ctl service install --simulate >/dev/null
cmp -s "$own/settings.json" "$data/own-settings.json" || fail "install replaced a settings file"
ctl service start >/dev/null
await_metric 30 'sorvane_simulated 1'
ctl service uninstall >/dev/null

# The reboot.
settings 70 65
ctl service install --simulate --config "$winData\\settings.json" >/dev/null
rm -f "$data/hold"
wait
wineserver -k
! curl -sf --max-time 2 "$metrics" >/dev/null 2>&1 || fail "still serving after the prefix ended"
hold
await_metric 60 'sorvane_simulated 1'
ctl service uninstall
echo "service lifecycle: all steps passed"
