#!/usr/bin/env bash
# The window program's windows at three display scales: a Wine prefix of its own set to 96, 144
# and 192 pixels per inch in turn (HKCU\Control Panel\Desktop LogPixels; the prefix's server is
# restarted to read it), the scale tests of shell_tests run in each. Screenshots go to
# SORVANE_SCREENSHOT_DIR when it is set (BMP, also PNG when ImageMagick is there).
set -uo pipefail
tests=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
export SORVANE_WINEPREFIX="$(dirname "$tests")/wineprefix-dpi"
export WINEPREFIX=$SORVANE_WINEPREFIX WINEDEBUG=-all
status=0
for dpi in 96 144 192; do
    "$root/scripts/wine-prefix" "$WINEPREFIX"
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null; wineserver -w 2>/dev/null
    echo "== $dpi pixels per inch"
    SORVANE_EXPECTED_DPI=$dpi timeout 300 "$root/scripts/wine-run" "$tests" \
        --gtest_filter='*DpiScaleTest.*:BannerScaleTest.*:EnglishTextsTest.*' || status=1
done
wineserver -k 2>/dev/null
if [ -n "${SORVANE_SCREENSHOT_DIR:-}" ] && convert -version >/dev/null 2>&1; then
    for shot in "$SORVANE_SCREENSHOT_DIR"/*.bmp; do convert "$shot" "${shot%.bmp}.png"; done
fi
exit $status
