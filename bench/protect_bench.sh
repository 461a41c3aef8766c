#!/usr/bin/env bash
# Encrypting a large document, side by side in one run (a benchmark, not a test):
#   bench/protect_bench.sh [path/to/folioexe-cli] [RUNS]
# folioexe-cli convert --open-password-file of a 256 MiB PDF (the document rewritten with
# AES-256 straight into the output, the stub and archive included) next to
# qpdf --encrypt ... 256 of the same file to the same folder; medians of RUNS, interleaved.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli=${1:-$here/../build/bench/cli/folioexe-cli}
runs=${2:-5}
work=$(mktemp -d "$here/../build/protect-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work
python3 "$here/make_carrying_pdf.py" "$work/big.pdf" $((256 << 20))
printf 'bench password\n' > "$work/pw.txt"
cat "$work/big.pdf" > /dev/null
seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
q=() c=()
for ((i = 0; i < runs; i++)); do
  rm -rf "$work/out" "$work/q.pdf"
  q+=("$(seconds qpdf --encrypt 'bench password' owner 256 -- "$work/big.pdf" "$work/q.pdf")")
  rm -f "$work/q.pdf"
  c+=("$(seconds "$cli" convert --quiet -j1 --open-password-file "$work/pw.txt" "$work/big.pdf" --out "$work/out")")
done
qm=$(printf '%s\n' "${q[@]}" | median); cm=$(printf '%s\n' "${c[@]}" | median)
printf 'qpdf --encrypt 256:          %s s (runs: %s)\n' "$qm" "${q[*]}"
printf 'convert --open-password-file: %s s (runs: %s)\n' "$cm" "${c[*]}"
printf 'ratio convert / qpdf: %.3f (target <= 1.0)\n' "$(echo "$cm / $qm" | bc -l)"
