#!/usr/bin/env bash
# cmake --install into a temporary prefix puts sorvanectl, the contrib files and the systemd unit
# where the README says.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
"$prefix/bin/sorvanectl" --version | grep -q '^sorvanectl '
for file in share/sorvane/prometheus/sorvane-rules.yml share/sorvane/prometheus/prometheus.yml \
    share/sorvane/systemd/sorvane.service lib/systemd/system/sorvane.service; do
    [ -f "$prefix/$file" ] || { echo "missing: $file" >&2; exit 1; }
done
