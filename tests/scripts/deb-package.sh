#!/usr/bin/env bash
# The Debian package as a machine takes it, in a root of its own (dpkg --root; the maintainer
# scripts run outside a chroot, with DPKG_ROOT naming that root, so this machine's systemd and
# dpkg are never touched): lintian says nothing, not even a warning; it installs where Debian's
# policy and the README say, the settings file a conffile; the installed unit passes
# `systemd-analyze verify`; installed again over itself an edited settings file is kept; purged,
# nothing of it is left.
# Usage: deb-package.sh sorvane_VERSION_ARCH.deb
set -euo pipefail
deb=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root verify=$work/verify
mkdir "$root"
fail() { echo "FAILED: $*"; exit 1; }

# Overrides would be listed in the package's own override file, each with its reason.
code=0
report=$(lintian --fail-on error,warning --display-level '>=warning' "$deb" 2>&1) || code=$?
report=$(echo "$report" | grep -vx 'running with root privileges is not recommended!' || true)
[ $code -eq 0 ] && [ -z "$report" ] || fail "lintian: $report"
echo "lintian: no errors, no warnings"

mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/log"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
in_root() {
    dpkg --root="$root" --force-script-chrootless --force-depends --force-not-root \
        --log=/dev/null "$@" >"$root/dpkg.out" 2>&1 || { cat "$root/dpkg.out"; return 1; }
}
in_root -i "$deb" || fail "dpkg -i"
for file in usr/bin/sorvanectl lib/systemd/system/sorvane.service etc/sorvane/settings.json \
    usr/share/sorvane/settings-example.json usr/share/sorvane/prometheus/sorvane-rules.yml \
    usr/share/sorvane/grafana/sorvane.json usr/share/man/man1/sorvanectl.1.gz \
    usr/share/doc/sorvane/copyright usr/share/doc/sorvane/changelog.Debian.gz; do
    [ -f "$root/$file" ] || fail "not installed: /$file"
done
grep -qx '/etc/sorvane/settings.json' "$root/var/lib/dpkg/info/sorvane.conffiles" ||
    fail "the settings file is not a conffile"
grep -q '^ExecStart=/usr/bin/sorvanectl serve ' "$root/lib/systemd/system/sorvane.service" ||
    fail "the unit does not run /usr/bin/sorvanectl"
"$root/usr/bin/sorvanectl" read --simulate --json >/dev/null 2>&1 || fail "the installed sorvanectl"
zcat "$root/usr/share/man/man1/sorvanectl.1.gz" | grep -q '^\.TH SORVANECTL "1"' ||
    fail "the man page is not sorvanectl(1)"
# Installed, not enabled: nothing links the unit into a target.
[ -z "$(find "$root/etc" -name 'sorvane.service' -path '*.wants/*')" ] || fail "the unit is enabled"
# Verified in a copy of the root that has this system's own units and /bin/kill beside it.
cp -a "$root/." "$verify/"
mkdir -p "$verify/usr/lib/systemd" "$verify/bin"
cp -a /usr/lib/systemd/system "$verify/usr/lib/systemd/"
cp /bin/kill "$verify/bin/"
warnings=$(systemd-analyze verify --root="$verify" /lib/systemd/system/sorvane.service 2>&1) ||
    fail "systemd-analyze verify: $warnings"
rm -rf "$verify"
[ -z "$warnings" ] || fail "systemd-analyze verify: $warnings"

# Upgraded over itself: the administrator's edit stays.
sed -i 's/"high": 70/"high": 77/' "$root/etc/sorvane/settings.json"
cp "$root/etc/sorvane/settings.json" "$root/edited.json"
in_root -i "$deb" || fail "dpkg -i over itself"
cmp -s "$root/etc/sorvane/settings.json" "$root/edited.json" ||
    fail "the upgrade lost the edited settings file"

in_root -P sorvane || fail "dpkg -P"
rm -f "$root/dpkg.out" "$root/edited.json"
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
    -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*' -not -path './var/log' -print)
[ -z "$left" ] || fail "left after purging: $left"
echo "deb package: all steps passed"
