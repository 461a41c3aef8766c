#!/usr/bin/env bash
# jobs_bench.sh [path/to/folioexe-cli] [N]
# folioexe-cli convert of N small PDFs (default 1000) at -j1 and -j2, median of 3, with the
# outputs on the disk of the build tree and on memory-backed storage (/dev/shm), and, for
# the limit of the disk itself, the same number of viewer-stub-sized files written by one
# and by two writers (plain cat, no conversion). Prints wall, user and system time and the
# speed-ups -j2 / -j1.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bench/cli/folioexe-cli}
n=${2:-1000}
[ -x "$cli" ] || { echo "no folioexe-cli at $cli (see bench/CMakeLists.txt for the build)" >&2; exit 2; }
echo "load before: $(uptime)"
echo "processors: $(nproc)"
src=$(mktemp -d "$here/../build/jobs-src.XXXXXX")
trap 'rm -rf "$src" "$here/../build/jobs-disk" /dev/shm/folio-jobs' EXIT
# Documents the converter accepts: a PDF header, then random bytes.
for ((i = 0; i < n; i++)); do { printf '%%PDF-1.4\n'; head -c $((16384 + i * 37)) /dev/urandom; } > "$src/doc$i.pdf"; done
"$cli" convert --quiet -j1 "$src/doc0.pdf" --out "$src/one" && stub_bytes=$(( $(stat -c %s "$src/one/doc0.exe") - $(stat -c %s "$src/doc0.pdf") ))
head -c "$stub_bytes" /dev/urandom > "$src/stub.bin"; rm -rf "$src/one"

# times COMMAND...: "wall user sys" in seconds
times_of() {
  local f; f=$(mktemp); /usr/bin/time -o "$f" -f '%e %U %S' "$@" >/dev/null 2>&1 || true; tail -1 "$f"; rm -f "$f"
}
median3() { sort -g | sed -n 2p; }
write_files() {  # write_files OUT WRITERS: N stub-sized files, split over WRITERS cat loops
  local out=$1 writers=$2
  for ((w = 0; w < writers; w++)); do
    ( for ((i = w; i < n; i += writers)); do cat "$src/stub.bin" > "$out/f$i"; done ) &
  done
  wait
}
export -f write_files; export src n

for place in "$here/../build/jobs-disk" /dev/shm/folio-jobs; do
  kind=disk; [ "$place" = /dev/shm/folio-jobs ] && kind=memory
  echo
  echo "outputs on $kind ($(df --output=source,fstype "$(dirname "$place")" | tail -1 | xargs)):"
  declare -A wall=()
  for j in 1 2; do
    runs=()
    for r in 1 2 3; do
      rm -rf "$place"; mkdir -p "$place"; sync
      runs+=("$(TMPDIR=$place times_of "$cli" convert --quiet -j$j "$src"/doc*.pdf --out "$place/out")")
    done
    wall[$j]=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | median3)
    printf '  convert -j%d: wall %s s (runs, wall user sys: %s)\n' "$j" "${wall[$j]}" "$(printf '[%s] ' "${runs[@]}")"
  done
  printf '  speed-up -j2 / -j1: %.2f (target >= 1.8)\n' "$(echo "${wall[1]} / ${wall[2]}" | bc -l)"
  declare -A cat_wall=()
  for w in 1 2; do
    runs=()
    for r in 1 2 3; do
      rm -rf "$place"; mkdir -p "$place"; sync
      runs+=("$(times_of bash -c "write_files '$place' $w")")
    done
    cat_wall[$w]=$(printf '%s\n' "${runs[@]}" | awk '{print $1}' | median3)
    printf '  %d x %d-byte files by %d writer(s): wall %s s (runs: %s)\n' "$n" "$stub_bytes" "$w" "${cat_wall[$w]}" "$(printf '[%s] ' "${runs[@]}")"
  done
  printf '  the same writes alone, 2 writers / 1: %.2f\n' "$(echo "${cat_wall[1]} / ${cat_wall[2]}" | bc -l)"
  rm -rf "$place"
done
echo "load after: $(uptime)"
