#!/usr/bin/env bash
# Benchmark of turning pages in the viewer (not a test), under Wine on this machine: a
# 300-page manual is converted, and Page Down is pressed PRESSES times, MS apart; the time
# from each key to the next screenful on screen, every tile in view sharp, is read from
# the viewer's own trace (FOLIOVIEWER_TRACE).
#
#   bench/viewer/pagedown_bench.sh BUILD_DIR [PRESSES] [MS] [OLD_STUB]
# BUILD_DIR is a win32 build tree (folioexe-cli and folio_viewer_pagedown_bench are built
# when missing). With OLD_STUB (an earlier folioviewer.exe) the same output headed by it is
# measured too, the two taking turns, RUNS (3) times each.
set -euo pipefail
build=$(realpath "$1")
presses=${2:-60}
pause=${3:-400}
old_stub=${4:+$(realpath "$4")}
runs=${RUNS:-3}
source "$(dirname "$0")/bench_common.sh"
bench_start pagedown-bench

cmake --build "$build" --target folioexe-cli folio_viewer_pagedown_bench >/dev/null
python3 "$here/make_manual_pdf.py" "$work/manual.pdf" 300
"$root/scripts/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
wine "$build/cli/folioexe-cli.exe" convert -q "Z:$work/manual.pdf" --out "Z:$work/out" >/dev/null
kinds="new"
if [ -n "$old_stub" ]; then
  # The same container behind the earlier stub.
  with_old_stub "$build/folioviewer.exe" "$old_stub" "$work/out/manual.exe" "$work/out/manual-old.exe"
  kinds="new old"
fi
echo "Page Down to the next screenful sharp, 300-page manual, $presses presses ${pause} ms apart:"
for run in $(seq "$runs"); do
  for kind in $kinds; do
    exe="$work/out/manual.exe"; [ "$kind" = old ] && exe="$work/out/manual-old.exe"
    printf "  run %d %-3s  " "$run" "$kind"
    wine "$build/bench/win32/folio_viewer_pagedown_bench.exe" "Z:$exe" "$presses" "$pause"
  done
done
