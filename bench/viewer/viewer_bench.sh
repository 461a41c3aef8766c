#!/usr/bin/env bash
# Benchmark of the viewer stub (not a test), all under Wine on this machine in one run:
#  - time from start to the first page on screen for a 1-page PDF and for a 1 GiB PDF whose
#    large objects lie beyond page 1 (the viewer reads the document straight from its own
#    file, so the two should take about as long), and the bytes it read from its own file
#    by then, runs of the two interleaved;
#  - time from closing the window (Alt+F4) to the after picture, with MuPDF busy drawing
#    the 1 GiB document's large pictures at 8 times the size;
#  - the stub's size.
#
#   bench/viewer/viewer_bench.sh BUILD_DIR [RUNS] [OLD_STUB]
# BUILD_DIR is a win32 build tree (folioexe-cli and folio_viewer_close_bench are built when
# missing). With OLD_STUB (an earlier folioviewer.exe) the same outputs headed by it are
# measured as well, for a before/after comparison: each run starts the new and the old
# output one after the other, and the ratio new / old of each run is given (its median and
# quartiles), which a machine's slow spells, hitting both of a pair alike, disturb far less
# than the medians of each. FIRST_PAGE_ONLY=1 leaves out the closing benchmark. Needs about
# 3.3 GB (6.5 GB with OLD_STUB) in /tmp.
set -euo pipefail
build=$(realpath "$1")
runs=${2:-9}
old_stub=${3:+$(realpath "$3")}
source "$(dirname "$0")/bench_common.sh"
bench_start viewer-bench

cmake --build "$build" --target folioexe-cli folio_viewer_close_bench >/dev/null
python3 "$here/make_bench_pdf.py" "$work/one.pdf" 0
python3 "$here/make_bench_pdf.py" "$work/big.pdf" 1024
"$root/scripts/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
cli() { wine "$build/cli/folioexe-cli.exe" "$@" >/dev/null; }
cli convert -q "Z:$work/one.pdf" "Z:$work/big.pdf" --out "Z:$work/out"
cp "$work/big.pdf" "$work/closing.pdf"
cli convert -q "Z:$work/closing.pdf" --after "Z:$root/tests/data/logo/before.jpg" --after-seconds 3 --out "Z:$work/out"
kinds="new"
if [ -n "$old_stub" ]; then
  # The same container behind the earlier stub.
  for name in one big closing; do
    with_old_stub "$build/folioviewer.exe" "$old_stub" "$work/out/$name.exe" "$work/out/$name-old.exe"
  done
  kinds="new old"
fi

median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
now_ms() { date +%s%3N; }

# One start of a viewer: wall time from launch until its snapshot (every page in view drawn),
# its own time from process creation, and the bytes it read from its file by then.
first_page() {  # exe tag
  rm -rf "$work/shot"; mkdir -p "$work/shot"
  local t0; t0=$(now_ms)
  FOLIOVIEWER_SNAPSHOT="Z:$work/shot" wine "$1" & local pid=$!
  while [ ! -f "$work/shot/view.txt" ]; do sleep 0.005; done
  echo $(( $(now_ms) - t0 )) >> "$work/$2.wall"
  sed -n 's/^first_page_ms=//p' "$work/shot/view.txt" >> "$work/$2.own"
  sed -n 's/^bytes_read=//p' "$work/shot/view.txt" >> "$work/$2.bytes"
  # The prefix is this benchmark's own: ending its server ends the viewer; then warm it again.
  "$root/scripts/wine-prefix.sh" stop "$WINEPREFIX"; wait "$pid" 2>/dev/null || true
  "$root/scripts/wine-prefix.sh" start "$WINEPREFIX" >/dev/null 2>&1
}

# Run by run, each kind in turn: a machine that slows down meanwhile slows both alike.
for _ in $(seq "$runs"); do
  for kind in $kinds; do
    suffix=""; [ "$kind" = old ] && suffix="-old"
    first_page "$work/out/one$suffix.exe" "one-$kind"
    first_page "$work/out/big$suffix.exe" "big-$kind"
  done
done

echo "First page on screen under Wine, median of $runs runs, interleaved (ms)"
for kind in $kinds; do
  for name in one big; do
    bytes="(not counted: that viewer copies the whole document first)"
    [ -s "$work/$name-$kind.bytes" ] && bytes=$(median < "$work/$name-$kind.bytes")
    printf "  %-4s %-24s wall %6s   from process creation %8s   bytes read from its file %s\n" "$kind" \
      "$name ($(stat -c %s "$work/$name.pdf") B PDF)" \
      "$(median < "$work/$name-$kind.wall")" "$(median < "$work/$name-$kind.own")" "$bytes"
  done
  awk -v b="$(median < "$work/big-$kind.own")" -v o="$(median < "$work/one-$kind.own")" \
    -v bw="$(median < "$work/big-$kind.wall")" -v ow="$(median < "$work/one-$kind.wall")" \
    -v k="$kind" 'BEGIN {printf "  %s ratio 1 GiB / 1 page: %.2f (from process creation), %.2f (wall)\n", k, b/o, bw/ow}'
done

# The ratio new / old of each run: its median and quartiles.
paired() {  # NAME METRIC
  paste "$work/$1-new.$2" "$work/$1-old.$2" | awk '{print $1 / $2}' | sort -n |
    awk '{a[NR]=$1} END {printf "%.3f (quartiles %.3f to %.3f)", a[int((NR+1)/2)], a[int((NR+3)/4)], a[int((3*NR+1)/4)]}'
}
if [ -n "$old_stub" ]; then
  echo "new / old, run by run ($runs pairs):"
  for name in one big; do
    echo "  $name: from process creation $(paired "$name" own), wall $(paired "$name" wall)"
  done
fi
[ "${FIRST_PAGE_ONLY:-0}" = 1 ] && exit 0

echo "Close (Alt+F4) to the after picture, MuPDF busy drawing, median of $runs runs (ms)"
for kind in $kinds; do
  suffix=""; [ "$kind" = old ] && suffix="-old"
  printf "  %-4s %s\n" "$kind" "$(wine "$build/bench/win32/folio_viewer_close_bench.exe" "Z:$work/out/closing$suffix.exe" "$runs" 1500 | tail -1)"
done
echo "stub: $(stat -c %s "$build/folioviewer.exe") bytes${old_stub:+ (earlier stub: $(stat -c %s "$old_stub") bytes)}"
