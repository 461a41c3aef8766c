#!/usr/bin/env bash
# Whole-process figures of folioexe-cli, from an optimised build:
#   bench/run_cli_bench.sh [path/to/folioexe-cli] [work folder]
# 1. convert of a 256 MiB PDF next to cp of the same file on the same disk (median of RUNS)
# 2. peak resident memory (/usr/bin/time -v) for 1 MiB, 64 MiB and 1 GiB documents
# 3. 1,000 small PDFs at -j1 and at -j2
# The work folder (default: a fresh folder under build/) is deleted at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bench/cli/folioexe-cli}
work=${2:-$(mktemp -d "$here/../build/cli-bench.XXXXXX")}
runs=${RUNS:-5}
[ -x "$cli" ] || { echo "no folioexe-cli at $cli (see bench/CMakeLists.txt for the build)" >&2; exit 2; }
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work   # the working folders too stay on the same disk

seconds() { local start end; start=$(date +%s.%N); "$@" >/dev/null; end=$(date +%s.%N); echo "$end - $start" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "folioexe-cli: $cli"
echo "work folder:  $work ($(df -h --output=source "$work" | tail -1))"
echo "processors:   $(nproc)"
echo

# --- 1. 256 MiB: convert vs cp
python3 "$here/make_carrying_pdf.py" "$work/big.pdf" $((256 << 20))
cat "$work/big.pdf" > /dev/null   # both start from a warm cache
cp_times=() cli_times=() cat_times=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work/copy.pdf"; rm -rf "$work/out"
  cp_times+=("$(seconds cp "$work/big.pdf" "$work/copy.pdf")")
  rm -f "$work/copy.pdf"
  # cp copies inside the kernel (copy_file_range); cat goes through user space as the
  # converter must, to transform the bytes on the way.
  cat_times+=("$(seconds sh -c 'cat "$1" > "$2"' sh "$work/big.pdf" "$work/copy.pdf")")
  cli_times+=("$(seconds "$cli" convert --quiet -j1 "$work/big.pdf" --out "$work/out")")
done
rm -f "$work/copy.pdf"; rm -rf "$work/out"
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
cli_median=$(printf '%s\n' "${cli_times[@]}" | median)
cat_median=$(printf '%s\n' "${cat_times[@]}" | median)
printf '256 MiB document, %d runs\n' "$runs"
printf '  cp:      %s s (runs: %s)\n' "$cp_median" "${cp_times[*]}"
printf '  cat >:   %s s (runs: %s)\n' "$cat_median" "${cat_times[*]}"
printf '  convert: %s s (runs: %s)\n' "$cli_median" "${cli_times[*]}"
printf '  ratio convert / cp: %.3f; convert / cat: %.3f (target <= 1.05)\n\n' \
  "$(echo "$cli_median / $cp_median" | bc -l)" "$(echo "$cli_median / $cat_median" | bc -l)"
rm -f "$work/big.pdf"

# --- 2. peak memory
echo "Peak resident memory (target <= 16 MiB)"
for size in 1M 64M 1G; do
  bytes=$(numfmt --from=iec "$size")
  if [ "$size" = 1G ]; then python3 "$here/make_carrying_pdf.py" "$work/doc-$size.pdf" "$bytes" sparse   # the copy still reads every byte
  else python3 "$here/make_carrying_pdf.py" "$work/doc-$size.pdf" "$bytes"; fi
  kib=$(/usr/bin/time -v "$cli" convert --quiet -j1 "$work/doc-$size.pdf" --out "$work/out" 2>&1 >/dev/null |
        awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  printf '  %-4s document: %6.1f MiB\n' "$size" "$(echo "$kib / 1024" | bc -l)"
  rm -rf "$work/out" "$work/doc-$size.pdf"
done
echo

# --- 3. 1,000 small PDFs
mkdir -p "$work/small"
for ((i = 0; i < 1000; i++)); do python3 "$here/make_carrying_pdf.py" "$work/small/doc$i.pdf" $((16384 + i * 37)); done
declare -A small
for j in 1 2; do
  t=()
  for ((r = 0; r < 3; r++)); do
    rm -rf "$work/out"
    t+=("$(seconds "$cli" convert --quiet -j"$j" "$work"/small/*.pdf --out "$work/out")")
  done
  small[$j]=$(printf '%s\n' "${t[@]}" | median)
  printf '1,000 small PDFs at -j%d: %s s (median of 3: %s)\n' "$j" "${small[$j]}" "${t[*]}"
done
printf '  speed-up -j2 / -j1: %.2f (target >= 1.7)\n' "$(echo "${small[1]} / ${small[2]}" | bc -l)"
