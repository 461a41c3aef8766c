#!/usr/bin/env bash
# compare_identity.sh CLI CASES DATA CONVERTER_OUT
# Builds every case of CASES with the native folioexe-cli, in the ANSI code page the
# converter ran with, and compares each file with the converter's, byte for byte.
set -u
cli=$1 cases=$2 data=$3 converted=$4
if [ ! -x "$cli" ]; then
  echo "compare_identity: no native folioexe-cli at $cli (build the native preset first)" >&2
  exit 77
fi
codepage=$(tr -d '\r\n' < "$converted/codepage.txt") || { echo "no codepage.txt: the converter did not run" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while IFS= read -r line; do
  case "$line" in ''|'#'*) continue ;; esac
  name=$(echo "${line%%|*}" | xargs)
  flags=${line#*|}; flags=${flags#*|}
  flags=${flags//\{data\}/$data}
  eval "args=($flags)"
  # The converter's code page is passed on unless it is the native default, which is then
  # what gets checked.
  [ "$codepage" = 936 ] || args+=(--codepage "$codepage")
  "$cli" convert --quiet "${args[@]}" --out "$work/$name" "$data/cli/Report.final.pdf" || {
    echo "$name: folioexe-cli failed" >&2; status=1; continue; }
  # Every file either side made must be on the other side with the same bytes.
  theirs=$(cd "$converted/$name" 2>/dev/null && find . -type f | sort)
  ours=$(cd "$work/$name" && find . -type f | sort)
  if [ -z "$theirs" ] || [ "$theirs" != "$ours" ]; then
    echo "$name: different files: converter [$theirs] cli [$ours]" >&2; status=1; continue
  fi
  for f in $ours; do
    if cmp "$converted/$name/$f" "$work/$name/$f"; then echo "$name: $f identical"
    else status=1; fi
  done
done < "$cases"
exit $status
