#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own, made by packaging/windows/make-msi
# from this build's x64 programs (32-bit programs do not run here; the release's x86 package is
# made from the same sources): a plain `msiexec /i /qn` installs the files, the Start-menu
# shortcut and the uninstall entry, and no service; `/x` removes them all. With INSTALL_SERVICE=1
# SIMULATE=1 LISTEN=127.0.0.1:PORT from a lower version, the service is registered with the same
# command line `sorvanectl service install --simulate --listen` writes and serves on that port;
# an upgrade to this version keeps the edited settings file and the service; a repair restores a
# deleted program; the uninstall leaves the settings and nothing else.
# Arguments: sorvane.exe sorvanectl.exe service_probe.exe
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bindir=$(dirname "$(readlink -f "$1")")
[ "$(dirname "$(readlink -f "$2")")" = "$bindir" ] || { echo "the two programs must share a folder"; exit 2; }
probe=$(readlink -f "$3")
export WINEPREFIX="$bindir/../wineprefix-msi"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$root/scripts/wine-prefix" "$WINEPREFIX"
work=$(mktemp -d)
drive="$WINEPREFIX/drive_c"
program="$drive/Program Files/Sorvane"
# The Start menu of all users on Windows; Wine 8 puts a per-machine package's shortcut into the
# installing user's.
shortcut_of() { find "$drive/ProgramData/Microsoft/Windows/Start Menu" "$drive/users" -name Sorvane.lnk 2>/dev/null; }
settings="$drive/ProgramData/Sorvane/settings.json"
rm -rf "$drive/ProgramData/Sorvane"

version=$(sed -n 's/^project(Sorvane VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
export SOURCE_DATE_EPOCH=1700000000
"$root/packaging/windows/make-msi" x64 "$version" "$bindir" "$work/new.msi"
"$root/packaging/windows/make-msi" x64 0.9.0 "$bindir" "$work/old.msi"
cp "$probe" "$work/probe.exe"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
metrics="http://127.0.0.1:$port/metrics"

# Wine's output through a file, never a pipe (the prefix's services would hold a pipe open).
in_wine() {
    local code=0
    timeout 120 wine "$@" >"$work/wine.out" 2>&1 </dev/null || code=$?
    tr -d '\r' <"$work/wine.out"
    return $code
}
fail() { echo "FAILED: $*"; exit 1; }
timed() {
    local start=$SECONDS
    in_wine msiexec "$@" || fail "msiexec $* exits $?"
    echo "msiexec $1 $(basename "$2") ${*:3}: $((SECONDS - start)) s"
}
hold() {
    touch "$work/hold"
    wine "$work/probe.exe" hold 'Z:'"${work//\//\\}"'\hold' 300 >/dev/null 2>&1 </dev/null &
}
cleanup() {
    rm -f "$work/hold"
    in_wine msiexec /x "$work/new.msi" /qn >/dev/null 2>&1 || true
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
await_metric() {
    local deadline=$((SECONDS + $1))
    while [ $SECONDS -lt $deadline ]; do
        curl -sf --max-time 2 "$metrics" 2>/dev/null | grep -qx 'sorvane_simulated 1' && return 0
        sleep 0.5
    done
    fail "nothing serves $metrics within $1 s"
}
uninstall_key() {
    in_wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s |
        grep -B2 -A20 'DisplayName.*Sorvane' || true
}
installed_files=(sorvane.exe sorvanectl.exe README.txt settings-example.json
    prometheus/sorvane-rules.yml prometheus/prometheus.yml grafana/sorvane.json)
expect_installed() {
    for file in "${installed_files[@]}"; do
        [ -f "$program/$file" ] || fail "not installed: $file"
    done
    [ -n "$(shortcut_of)" ] || fail "no Start-menu shortcut"
    local entry
    entry=$(uninstall_key)
    echo "$entry" | grep -q "DisplayVersion.*$1" || fail "no uninstall entry of version $1: $entry"
    echo "$entry" | grep -q 'Publisher.*The Sorvane developers' || fail "no publisher: $entry"
}
expect_removed() {
    [ ! -e "$program" ] || fail "left after uninstall: $(ls -R "$program")"
    [ -z "$(shortcut_of)" ] || fail "the shortcut is left: $(shortcut_of)"
    [ -z "$(uninstall_key)" ] || fail "the uninstall entry is left"
    ! in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' >/dev/null || fail "the service is left"
    ! in_wine reg query 'HKLM\Software\Sorvane' >/dev/null || fail "the kept properties are left"
}

hold
# Plain: the programs, no service.
timed /i "$work/new.msi" /qn
expect_installed "$version"
! in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' >/dev/null ||
    fail "a service was installed without INSTALL_SERVICE=1"
timed /x "$work/new.msi" /qn
expect_removed

# The service, from the lower version.
timed /i "$work/old.msi" /qn INSTALL_SERVICE=1 SIMULATE=1 "LISTEN=127.0.0.1:$port"
expect_installed 0.9.0
# Windows Installer quotes the program's path; Wine writes it as it is.
image=$(in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' /v ImagePath)
echo "$image" | grep -qE "\"?C:\\\\Program Files\\\\Sorvane\\\\sorvanectl\.exe\"? service run --simulate --listen 127\.0\.0\.1:$port\$" ||
    fail "the service's command line: $image"
in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' /v ObjectName | grep -q LocalSystem ||
    fail "the service does not run as LocalSystem"
in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' /v Start | grep -q '0x2' ||
    fail "the service does not start automatically"
await_metric 60
[ -f "$settings" ] || fail "the service made no settings file"
printf '{ "alarms": { "cpu_temp": { "high": 60, "clear": 55 } } }\n' >"$settings"
cp "$settings" "$work/edited.json"

# The upgrade: same properties, kept from the first install; the edited settings stay.
timed /i "$work/new.msi" /qn
expect_installed "$version"
[ "$(uninstall_key | grep -c 'DisplayName')" = 1 ] || fail "both versions are listed: $(uninstall_key)"
cmp -s "$settings" "$work/edited.json" || fail "the upgrade changed the settings file"
image=$(in_wine reg query 'HKLM\System\CurrentControlSet\Services\Sorvane' /v ImagePath)
echo "$image" | grep -qF "service run --simulate --listen 127.0.0.1:$port" ||
    fail "the upgrade lost the service's arguments: $image"
await_metric 60
curl -sf "$metrics" | grep -qE '^sorvane_alarm_limit\{sensor="cpu",kind="high"\} 60(\.0*)?$' ||
    fail "the upgraded service does not read the edited settings"

# Repair (what `msiexec /fa` asks for; Wine's msiexec takes it only as properties).
rm "$program/sorvane.exe"
timed /i "$work/new.msi" /qn REINSTALL=ALL REINSTALLMODE=amus
[ -f "$program/sorvane.exe" ] || fail "the repair did not restore sorvane.exe"

timed /x "$work/new.msi" /qn
expect_removed
cmp -s "$settings" "$work/edited.json" || fail "the uninstall removed or changed the settings"
echo "msi install: all steps passed"
