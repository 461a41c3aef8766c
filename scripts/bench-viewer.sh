#!/usr/bin/env bash
# Benchmark of the viewer stub (not a test): time from start to the first page on screen
# for a 500-page PDF, next to MuPDF's own `mutool draw` of page 1 of the same file natively,
# and next to the same MuPDF build drawing page 1 under Wine. Also the stub's size.
#
#   scripts/bench-viewer.sh BUILD_DIR [RUNS]     (BUILD_DIR: a win32 build tree)
set -euo pipefail
build=$(realpath "$1")
runs=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/folio-bench.XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$work/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap '"$here/wine-prefix.sh" stop "$WINEPREFIX"; rm -rf "$work"' EXIT

python3 "$here/make_test_pdf.py" "$work/book.pdf" 500
"$here/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
wine "$build/cli/folioexe-cli.exe" convert -q "Z:$work/book.pdf" --out "Z:$work/out" >/dev/null
exe=$work/out/book.exe
[ -f "$exe" ] || { echo "no output built" >&2; exit 1; }

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_ms() { date +%s%3N; }

# Native mutool, page 1 at the viewer's usual scale (96 dpi), wall time.
for _ in $(seq "$runs"); do
  t0=$(now_ms); mutool draw -q -r 96 -o "$work/p1.png" "$work/book.pdf" 1 2>/dev/null; echo $(( $(now_ms) - t0 ))
done | median > "$work/native"

# The same MuPDF build drawing page 1 under Wine (warm server), wall time.
for _ in $(seq "$runs"); do
  t0=$(now_ms); wine "$build/tests/viewer_reference_render.exe" "Z:$work/book.pdf" 1 1.3333 "Z:$work/p1.bmp"; echo $(( $(now_ms) - t0 ))
done | median > "$work/winedraw"

# The viewer: wall time from launch until it reports every page in view drawn, and its
# own measure from process creation.
: > "$work/viewer"; : > "$work/viewer-own"
for _ in $(seq "$runs"); do
  rm -rf "$work/shot"; mkdir -p "$work/shot"
  t0=$(now_ms)
  FOLIOVIEWER_SNAPSHOT="Z:$work/shot" wine "$exe" & pid=$!
  while [ ! -f "$work/shot/view.txt" ]; do sleep 0.005; done
  echo $(( $(now_ms) - t0 )) >> "$work/viewer"
  sed -n 's/^first_page_ms=//p' "$work/shot/view.txt" >> "$work/viewer-own"
  # The prefix is this benchmark's own: ending its server ends the viewer; then warm it again.
  "$here/wine-prefix.sh" stop "$WINEPREFIX"; wait "$pid" 2>/dev/null || true
  "$here/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
done
viewer=$(median < "$work/viewer"); own=$(median < "$work/viewer-own")
native=$(cat "$work/native"); winedraw=$(cat "$work/winedraw")
stub=$(stat -c %s "$build/folioviewer.exe"); packed=$(stat -c %s "$build/head.bin")
echo "500-page PDF, median of $runs runs (ms)"
echo "  mutool draw page 1, native:                 $native"
echo "  MuPDF page 1 under Wine (same build):       $winedraw"
echo "  viewer first page under Wine (wall):        $viewer"
echo "  viewer first page (from process creation):  $own"
awk -v v="$viewer" -v w="$winedraw" -v n="$native" 'BEGIN {printf "  ratio viewer/Wine draw: %.2f   viewer/native mutool: %.2f\n", v/w, v/n}'
echo "stub: $stub bytes, packed (EXEFILE/HEAD): $packed bytes"
