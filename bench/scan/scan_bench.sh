#!/usr/bin/env bash
# scan_bench.sh BUILD_DIR [FILES]
# Makes a tree of FILES files (default 100000; one in a hundred a PDF) in 1,000 folders three
# levels deep, times `find` over it, then runs the converter's folder scan on it under Wine
# (folio_scan_bench.exe from BUILD_DIR, a win32 build) and reports files per second for both
# and how long the scan dialog takes to close after Cancel.
set -eu
build=$(realpath "$1")
files=${2:-100000}
here=$(cd "$(dirname "$0")" && pwd)
exe=$build/bench/scan/folio_scan_bench.exe
[ -x "$exe" ] || { echo "build it first: cmake --build $1 --target folio_scan_bench" >&2; exit 2; }

work=$(mktemp -d /tmp/folio-scan-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
python3 - "$tree" "$files" <<'PY'
import os, sys
root, total = sys.argv[1], int(sys.argv[2])
leaves = [os.path.join(root, f"d{a}", f"d{b}", f"d{c}") for a in range(10) for b in range(10) for c in range(10)]
per_leaf = total // len(leaves)
n = 0
for leaf in leaves:
    os.makedirs(leaf)
    for i in range(per_leaf):
        name = f"doc{i}.pdf" if i % 100 == 0 else f"file{i}.dat"
        open(os.path.join(leaf, name), "wb").close()
        n += 1
print(f"tree: {n} files, {sum(1 for _ in os.walk(root))} folders", file=sys.stderr)
PY
entries=$(( $(find "$tree" -type f | wc -l) ))
pdfs=$(find "$tree" -type f -iname '*.pdf' | wc -l)

# find, warm: the same walk over every entry, then the PDF filter.
find "$tree" >/dev/null
t0=$(date +%s.%N); find "$tree" -type f -iname '*.pdf' >/dev/null; t1=$(date +%s.%N)
find_seconds=$(echo "$t1 - $t0" | bc -l)

export WINEPREFIX=$build/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$here/../../scripts/wine-prefix.sh" start "$WINEPREFIX"
out=$(wine "$exe" "$(winepath -w "$tree")" 5 | tr -d '\r')
"$here/../../scripts/wine-prefix.sh" stop "$WINEPREFIX"

get() { echo "$out" | sed -n "s/^$1=//p"; }
scan_seconds=$(get scan_seconds)
echo "$out" | grep '^cancel_after' || true
printf 'files in tree:            %d (%d PDF)\n' "$entries" "$pdfs"
printf 'entries added by scan:    %s\n' "$(get entries)"
printf 'find:                     %.3f s  %10.0f files/s\n' "$find_seconds" "$(echo "$entries / $find_seconds" | bc -l)"
printf 'folder scan under Wine:   %.3f s  %10.0f files/s\n' "$scan_seconds" "$(echo "$entries / $scan_seconds" | bc -l)"
printf 'Cancel to dialog closed:  median %s ms, max %s ms\n' "$(get cancel_ms_median)" "$(get cancel_ms_max)"
