#!/usr/bin/env bash
# jobs_bench.sh [path/to/folioexe-cli] [N] [ROUNDS]
# folioexe-cli convert of N small PDFs (default 1000) at -j1 and -j2, ROUNDS times each
# (default 5; the two alternate which goes first), with the outputs on the disk of the build
# tree and on memory-backed storage (/dev/shm). The working folders go to the same place
# (TMPDIR). Use the release CLI (README: "Benchmarks"):
#   bench/jobs_bench.sh build/release-native/cli/folioexe-cli 1000
#
# Every timed run starts from the same state: the previous outputs deleted and everything
# written back (sync), so no run pays for the write-back of the one before. Per run it
# records the wall time, the CLI's own processor time, and the processor time the kernel
# spends for it outside the CLI (kernel threads: write-back, block allocation, completion
# work; and interrupt time), from /proc, so that the whole work W of a run is known:
# two cores can do it in no less than W / 2, which bounds the speed-up -j2 can reach over
# -j1. It also shows how long a sync after the run takes (the write-back the CLI left
# behind). Medians with the spread, the speed-up of the medians and of each round.
# For the limit of the storage itself: the same number of viewer-stub-sized files written
# by one and by two writers (plain cat, no conversion), with the same preparation.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/release-native/cli/folioexe-cli}
n=${2:-1000}
rounds=${3:-5}
[ -x "$cli" ] || { echo "no folioexe-cli at $cli (build the release-native preset, see README)" >&2; exit 2; }
hz=$(getconf CLK_TCK)
echo "load before: $(uptime)"
echo "processors: $(nproc); $n documents; $rounds rounds"
src=$(mktemp -d "$here/../build/jobs-src.XXXXXX")
trap 'rm -rf "$src" "$here/../build/jobs-disk" /dev/shm/folio-jobs' EXIT
# Documents the converter accepts: one-page PDFs that carry random bytes.
for ((i = 0; i < n; i++)); do python3 "$here/make_carrying_pdf.py" "$src/doc$i.pdf" $((16384 + i * 37)); done
"$cli" convert --quiet -j1 "$src/doc0.pdf" --out "$src/one" && stub_bytes=$(( $(stat -c %s "$src/one/doc0.exe") - $(stat -c %s "$src/doc0.pdf") ))
head -c "$stub_bytes" /dev/urandom > "$src/stub.bin"; rm -rf "$src/one"

# Processor time (clock ticks) of the kernel's own threads, summed.
kernel_ticks() {
  local sum=0 f line rest
  for f in /proc/[0-9]*/stat; do
    { read -r line < "$f"; } 2>/dev/null || continue
    rest=${line##*) }
    # shellcheck disable=SC2086
    set -- $rest
    [ "$2" = 2 ] && sum=$((sum + ${12} + ${13}))
  done
  echo "$sum"
}
# Interrupt and soft-interrupt ticks of the whole machine.
irq_ticks() { awk '/^cpu /{print $7 + $8}' /proc/stat; }
seconds() { printf '%.2f' "$(echo "$1 / $hz" | bc -l)"; }

# measure PLACE COMMAND...: runs COMMAND from a clean, written-back PLACE; prints
# "wall user sys kernel irq sync_after" in seconds.
measure() {
  local place=$1; shift
  rm -rf "$place"; mkdir -p "$place"; sync
  local k0 i0 k1 i1 f s0 s1 wall user sys
  f=$(mktemp)
  k0=$(kernel_ticks); i0=$(irq_ticks)
  TMPDIR=$place /usr/bin/time -o "$f" -f '%e %U %S' "$@" >/dev/null 2>&1 || true
  k1=$(kernel_ticks); i1=$(irq_ticks)
  s0=$(date +%s.%N); sync; s1=$(date +%s.%N)
  read -r wall user sys < <(tail -1 "$f"); rm -f "$f"
  echo "$wall $user $sys $(seconds $((k1 - k0))) $(seconds $((i1 - i0))) $(echo "$s1 - $s0" | bc -l | xargs printf '%.2f')"
}
write_files() {  # write_files OUT WRITERS: N stub-sized files, split over WRITERS cat loops
  local out=$1 writers=$2
  for ((w = 0; w < writers; w++)); do
    ( for ((i = w; i < n; i += writers)); do cat "$src/stub.bin" > "$out/f$i"; done ) &
  done
  wait
}
export -f write_files; export src n

# column K of the runs' lines: median (min-max)
stat_of() {
  local k=$1; shift
  printf '%s\n' "$@" | awk -v k="$k" '{print $k}' | sort -g |
    awk '{v[NR] = $1} END {m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR]}'
}
median_of() { stat_of "$@" | cut -d' ' -f1; }

for place in "$here/../build/jobs-disk" /dev/shm/folio-jobs; do
  kind=disk; [ "$place" = /dev/shm/folio-jobs ] && kind=memory
  echo
  echo "outputs on $kind ($(df --output=source,fstype "$(dirname "$place")" | tail -1 | xargs)):"
  runs1=() runs2=() ratios=()
  for ((r = 1; r <= rounds; r++)); do
    order="1 2"; [ $((r % 2)) = 0 ] && order="2 1"
    for j in $order; do
      line=$(measure "$place" "$cli" convert --quiet -j$j "$src"/doc*.pdf --out "$place/out")
      if [ "$j" = 1 ]; then runs1+=("$line"); else runs2+=("$line"); fi
    done
    ratios+=("$(echo "$(echo "${runs1[-1]}" | cut -d' ' -f1) / $(echo "${runs2[-1]}" | cut -d' ' -f1)" | bc -l | xargs printf '%.2f')")
  done
  for j in 1 2; do
    if [ "$j" = 1 ]; then set -- "${runs1[@]}"; else set -- "${runs2[@]}"; fi
    cpu=$(printf '%s\n' "$@" | awk '{print $2 + $3}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}')
    work=$(printf '%s\n' "$@" | awk '{print $2 + $3 + $4 + $5}' | sort -g | awk '{v[NR]=$1} END {print v[int((NR + 1) / 2)]}')
    printf '  convert -j%d: wall %s s | CLI user+sys %.2f s | kernel threads %s s | interrupts %s s | work W %.2f s | sync after %s s\n' \
      "$j" "$(stat_of 1 "$@")" "$cpu" "$(median_of 4 "$@")" "$(median_of 5 "$@")" "$work" "$(median_of 6 "$@")"
    printf '             runs (wall user sys kernel irq sync): %s\n' "$(printf '[%s] ' "$@")"
    eval "work$j=$work"
  done
  wall1=$(median_of 1 "${runs1[@]}"); wall2=$(median_of 1 "${runs2[@]}")
  printf '  speed-up -j2 / -j1: %.2f (target >= 1.8); per round: %s\n' "$(echo "$wall1 / $wall2" | bc -l)" "${ratios[*]}"
  # shellcheck disable=SC2154
  printf '  two cores need at least W(-j2) / 2 = %.2f s, so -j2 can be at most %.2f x -j1 here\n' \
    "$(echo "$work2 / 2" | bc -l)" "$(echo "$wall1 / ($work2 / 2)" | bc -l)"
  cat1=() cat2=()
  for ((r = 1; r <= rounds; r++)); do
    for w in 1 2; do
      line=$(measure "$place" bash -c "write_files '$place' $w")
      if [ "$w" = 1 ]; then cat1+=("$line"); else cat2+=("$line"); fi
    done
  done
  printf '  %d x %d-byte files by 1 writer: wall %s s, by 2 writers: wall %s s\n' "$n" "$stub_bytes" \
    "$(stat_of 1 "${cat1[@]}")" "$(stat_of 1 "${cat2[@]}")"
  printf '  the same writes alone, 2 writers / 1: %.2f\n' \
    "$(echo "$(median_of 1 "${cat1[@]}") / $(median_of 1 "${cat2[@]}")" | bc -l)"
  rm -rf "$place"
done
echo "load after: $(uptime)"
