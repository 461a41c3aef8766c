#!/usr/bin/env bash
# Printing 50 pages at the printer's resolution (300 dpi: the PDF printer's default) next to
# MuPDF drawing the same 50 pages at that resolution, in the same Wine prefix, against the
# tests' own CUPS PDF printer (scripts/print-server.sh; needs root). MuPDF draws with its
# default anti-aliasing, and also without, as printing draws (about a fifth faster).
#
#   bench/print/print_bench.sh [BUILD_DIR] [PAGES] [RUNS] [plain|manual]
#
# The document is the tests' plain page (a coloured band and twenty lines) or the page-turning
# benchmark's manual (two faces, tables, diagrams). Printing goes to the PDF printer as the
# viewer sends it (PostScript of its own to a PostScript printer) and, for comparison, as
# bitmaps (FOLIOVIEWER_PRINT_BITMAPS=1, what a printer that takes no PostScript gets).
# Prints each run's lines (seconds, peak commit, largest band) and the ratios of the medians.
# Printing is timed to EndDoc: the spooler has the whole job then; the PDF printer's own
# conversion runs afterwards in CUPS.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build/win32}" && pwd)
pages=${2:-50}
runs=${3:-3}
doc=${4:-plain}
exe=$build/bench/print/folio_print_bench.exe
[ -x "$exe" ] || { echo "build it first: cmake --build $build --target folio_print_bench" >&2; exit 1; }
work=$(mktemp -d)
trap '"$root/scripts/print-server.sh" stop "$work/server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/scripts/print-server.sh" start "$work/server" >/dev/null
export CUPS_SERVER=$work/server/cups.sock
export WINEPREFIX=${WINEPREFIX:-$build/wineprefix} WINEDEBUG=-all
case $doc in
  plain) python3 "$root/scripts/make_test_pdf.py" "$work/bench.pdf" "$pages" ;;
  manual) python3 "$root/bench/viewer/make_manual_pdf.py" "$work/bench.pdf" "$pages" >/dev/null ;;
  *) echo "document: plain or manual" >&2; exit 2 ;;
esac
# One wineserver for every run: none starts or stops beside a timing.
wineserver -p
trap '"$root/scripts/print-server.sh" stop "$work/server" >/dev/null 2>&1 || true; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
wine "$exe" draw "Z:$work/bench.pdf" FolioPDF "$pages" >/dev/null 2>&1 || true  # warm: fonts, caches
draws=() crisps=() prints=() bitmaps=()
# The PDF printer converts each job after it has it: wait for that before the next timing.
settle() { for _ in $(seq 300); do [ -z "$(lpstat -o 2>/dev/null)" ] && return; sleep 0.2; done; }
seconds() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p' <<<"$1"; }
for _ in $(seq "$runs"); do
  line=$(wine "$exe" draw "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r'); echo "$line"
  draws+=("$(seconds "$line")")
  line=$(wine "$exe" crisp "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r'); echo "$line"
  crisps+=("$(seconds "$line")")
  line=$(wine "$exe" print "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r'); echo "$line"
  prints+=("$(seconds "$line")")
  settle
  line=$(FOLIOVIEWER_PRINT_BITMAPS=1 wine "$exe" print "Z:$work/bench.pdf" FolioPDF "$pages" 2>/dev/null | tr -d '\r')
  echo "$line (bitmaps)"
  bitmaps+=("$(seconds "$line")")
  settle
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v p="$1" -v d="$2" 'BEGIN {printf "%.2f", p / d}'; }
d=$(median "${draws[@]}") c=$(median "${crisps[@]}") p=$(median "${prints[@]}") b=$(median "${bitmaps[@]}")
echo "median ($doc): MuPDF draw ${d}s, print ${p}s (ratio $(ratio "$p" "$d")), as bitmaps ${b}s (ratio $(ratio "$b" "$d"))"
echo "  against MuPDF drawing without anti-aliasing, as printing draws: ${c}s (print $(ratio "$p" "$c"), bitmaps $(ratio "$b" "$c"))"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
