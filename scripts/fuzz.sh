#!/usr/bin/env bash
# The libFuzzer targets of fuzz/ (built by the `fuzz` preset with clang, ASan and UBSan).
#
#   scripts/fuzz.sh TARGET [SECONDS [LIBFUZZER-FLAGS...]]
#                                      fuzz one target (container, icon, pe, lines, layout,
#                                      document, stream)
#                                      for SECONDS (default 600; 0 = until stopped), e.g.
#                                      scripts/fuzz.sh lines 1800 -runs=10000000
#   scripts/fuzz.sh --ci [SECONDS]     every target: replay its corpus in fuzz/corpus/, then
#                                      fuzz it for SECONDS (default 5); fails on any finding
#   scripts/fuzz.sh --list             the target names
#
# A long run keeps what it learns in build/fuzz/corpus/TARGET (seeded from the repo's
# corpus) and writes any failing input to build/fuzz/artifacts/TARGET/. Every input that
# ever failed belongs in fuzz/corpus/TARGET/ as crash-<what>, so that --ci replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
targets=(container icon pe lines layout document stream)

usage() { sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
[ $# -ge 1 ] || usage
case "$1" in
  --list) printf '%s\n' "${targets[@]}"; exit 0 ;;
  --ci) mode=ci; seconds=${2:-5}; selected=("${targets[@]}") ;;
  -h|--help) usage ;;
  *) mode=run; seconds=${2:-600}; selected=("$1"); extra=("${@:3}")
     [[ " ${targets[*]} " == *" $1 "* ]] || { echo "fuzz.sh: unknown target '$1'" >&2; usage; } ;;
esac

# MuPDF built for this machine with the same instrumentation, for the document and stream
# targets (once; a second run finds its cache).
scripts/build-mupdf.sh --fuzz >/dev/null
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FOLIO_JOBS:-2}" >/dev/null

# Memory: an input of at most a few hundred kilobytes never needs more than this; a larger
# single allocation or resident size is a finding (amplification), not a slow input.
common=(-rss_limit_mb=1024 -malloc_limit_mb=128 -timeout=30 -print_final_stats=1)
# The targets' scratch files go to a folder of this run's own (in memory when /dev/shm
# exists), under FOLIO_FUZZ_TMP when that is set; only that folder is removed afterwards.
base=${FOLIO_FUZZ_TMP:-$( [ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}" )}
scratch=$(mktemp -d "$base/folio-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export FOLIO_FUZZ_TMP=$scratch

dict_for() { [ -f "fuzz/$1.dict" ] && echo "-dict=fuzz/$1.dict" || true; }

status=0
for t in "${selected[@]}"; do
  exe=build/fuzz/fuzz/fuzz_$t
  artifacts=build/fuzz/artifacts/$t/
  mkdir -p "$artifacts"
  if [ "$mode" = ci ]; then
    work=$(mktemp -d)
    # The corpus first, input by input: a regression fails here with its file name.
    if ! "$exe" "${common[@]}" -runs=0 -artifact_prefix="$artifacts" fuzz/corpus/$t >"$work/replay.log" 2>&1; then
      echo "fuzz $t: an input of fuzz/corpus/$t fails:" >&2; tail -40 "$work/replay.log" >&2; status=1; rm -rf "$work"; continue
    fi
    if "$exe" "${common[@]}" $(dict_for "$t") -max_total_time="$seconds" -artifact_prefix="$artifacts" \
         "$work" fuzz/corpus/$t >"$work/fuzz.log" 2>&1; then
      echo "fuzz $t: corpus replayed, $(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/fuzz.log" | grep -o '[0-9]*$') runs in ${seconds}s, no finding"
    else
      echo "fuzz $t: FINDING (input saved in $artifacts):" >&2; tail -40 "$work/fuzz.log" >&2; status=1
    fi
    rm -rf "$work"
  else
    work=build/fuzz/corpus/$t
    mkdir -p "$work"
    time_limit=()
    [ "$seconds" -gt 0 ] && time_limit=(-max_total_time="$seconds")
    nice -n "${FOLIO_NICE:-10}" "$exe" "${common[@]}" $(dict_for "$t") "${time_limit[@]}" "${extra[@]}" \
      -artifact_prefix="$artifacts" "$work" fuzz/corpus/$t || status=$?
  fi
done
exit $status
