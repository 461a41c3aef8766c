#!/usr/bin/env bash
# Printing 50 pages at the printer's resolution (300 dpi: the PDF printer's default) next to
# MuPDF drawing the same 50 pages at that resolution, in the same Wine prefix, against the
# tests' own CUPS PDF printer (scripts/print-server.sh; needs root).
#
#   bench/print/print_bench.sh [BUILD_DIR] [PAGES] [RUNS]
#
# Prints each run's line (seconds, peak commit, largest band) and the ratio of the medians.
# Printing is timed to EndDoc: the spooler has the whole job then; the PDF printer's own
# conversion runs afterwards in CUPS.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
pages=${2:-50}
runs=${3:-3}
exe=$build/bench/print/folio_print_bench.exe
[ -x "$exe" ] || { echo "build it first: cmake --build $build --target folio_print_bench" >&2; exit 1; }
work=$(mktemp -d)
trap '"$root/scripts/print-server.sh" stop "$work/server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/scripts/print-server.sh" start "$work/server" >/dev/null
export CUPS_SERVER=$work/server/cups.sock
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all
python3 "$root/scripts/make_test_pdf.py" "$work/bench.pdf" "$pages"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$exe" draw "Z:$work/bench.pdf" FolioPDF "$pages" >/dev/null 2>&1 || true  # warm: fonts, caches
draws=() prints=()
for _ in $(seq "$runs"); do
  line=$(wine "$exe" draw "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r'); echo "$line"
  draws+=("$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
  line=$(wine "$exe" print "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r'); echo "$line"
  prints+=("$(sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$line")")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
d=$(median "${draws[@]}"); p=$(median "${prints[@]}")
echo "median: MuPDF draw ${d}s, print ${p}s, ratio $(awk -v p="$p" -v d="$d" 'BEGIN {printf "%.2f", p / d}')"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
