#!/usr/bin/env bash
# scan_bench.sh BUILD_DIR [FILES]
# Makes two trees of FILES files (default 100000) in 1,000 folders three levels deep, one
# in which one file in a hundred is a PDF and one in which every file is, and runs the
# converter's folder scan on each under Wine (folio_scan_bench.exe from BUILD_DIR, a win32
# build): the whole scan next to a bare FindFirstFileExW walk of the same tree in the same
# run (five rounds, walk and scan back to back; the ratio of the fastest of each, and each
# round's own), how long the dialog takes to close after Cancel, and selecting and
# scrolling in the list it filled. `find` over the tree is shown for scale. The scan's time
# is the user's: from the command to the dialog closed, the dialog's 100 ms start timer
# included.
set -eu
build=$(realpath "$1")
files=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
exe=$build/bench/scan/folio_scan_bench.exe
[ -x "$exe" ] || { echo "build it first: cmake --build $1 --target folio_scan_bench" >&2; exit 2; }

work=$(mktemp -d /tmp/folio-scan-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/../../scripts/wine-prefix.sh" start "$WINEPREFIX"
echo "load before: $(uptime)"

for every in 100 1; do
  tree=$work/tree$every
  python3 - "$tree" "$files" "$every" <<'PY'
import os, sys
root, total, every = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
leaves = [os.path.join(root, f"d{a}", f"d{b}", f"d{c}") for a in range(10) for b in range(10) for c in range(10)]
per_leaf = total // len(leaves)
for leaf in leaves:
    os.makedirs(leaf)
    for i in range(per_leaf):
        name = f"doc{i}.pdf" if i % every == 0 else f"file{i}.dat"
        open(os.path.join(leaf, name), "wb").close()
PY
  entries=$(find "$tree" -type f | wc -l)
  pdfs=$(find "$tree" -type f -iname '*.pdf' | wc -l)
  t0=$(date +%s.%N); find "$tree" -type f -iname '*.pdf' >/dev/null; t1=$(date +%s.%N)
  out=$(wine "$exe" "$(winepath -w "$tree")" 5 | tr -d '\r')
  get() { echo "$out" | sed -n "s/^$1=//p"; }
  target=1.5; [ "$every" = 1 ] && target=2.0
  echo
  printf 'tree: %d files in 1,111 folders, %d PDF\n' "$entries" "$pdfs"
  printf '  find:                       %.3f s\n' "$(echo "$t1 - $t0" | bc -l)"
  printf '  bare FindFirstFileExW walk: %s s (%s files)\n' "$(get walk_seconds)" "$(get walked_files)"
  printf '  folder scan (TForm8):       %s s, %s entries added\n' "$(get scan_seconds)" "$(get entries)"
  printf '  ratio scan / walk:          %s (target <= %s); per round: %s\n' "$(get ratio)" "$target" "$(get round_ratios)"
  printf '  processor time of the process: walk %s s, scan %s s, ratio %s (for a shared machine; leaves out the Wine server)\n' \
    "$(get walk_cpu_seconds)" "$(get scan_cpu_seconds)" "$(get cpu_ratio)"
  echo "$out" | grep '^cancel_after' | sed 's/^/  /'
  printf '  Cancel to dialog closed:    median %s ms, max %s ms (target <= 100 ms)\n' "$(get cancel_ms_median)" "$(get cancel_ms_max)"
  printf '  select + scroll a row of the full list: %s ms\n' "$(get select_scroll_ms)"
  rm -rf "$tree"
done
"$here/../../scripts/wine-prefix.sh" stop "$WINEPREFIX"
echo "load after: $(uptime)"
