#!/usr/bin/env bash
# Benchmark of turning pages in the viewer (not a test), under Wine on this machine: a
# 300-page manual is converted, and Page Down is pressed PRESSES times, MS apart; the time
# from each key to the next screenful on screen, every tile in view sharp, is read from
# the viewer's own trace (FOLIOVIEWER_TRACE).
#
#   bench/viewer/pagedown_bench.sh BUILD_DIR [PRESSES] [MS]
# BUILD_DIR is a win32 build tree (folioexe-cli and folio_viewer_pagedown_bench are built
# when missing).
set -euo pipefail
build=$(realpath "$1")
presses=${2:-60}
pause=${3:-400}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d /tmp/folio-pagedown-bench.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$work/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$root/scripts/wine-prefix.sh" stop "$WINEPREFIX"; rm -rf "$work"' EXIT

cmake --build "$build" --target folioexe-cli folio_viewer_pagedown_bench >/dev/null
python3 "$here/make_manual_pdf.py" "$work/manual.pdf" 300
"$root/scripts/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
wine "$build/cli/folioexe-cli.exe" convert -q "Z:$work/manual.pdf" --out "Z:$work/out" >/dev/null
echo "Page Down to the next screenful sharp, 300-page manual, $presses presses ${pause} ms apart:"
wine "$build/bench/win32/folio_viewer_pagedown_bench.exe" "Z:$work/out/manual.exe" "$presses" "$pause"
