#!/bin/sh
# Prints the folder include graph of the program's own code: one line "from -> to (count)"
# for every folder whose files include a header of another folder. Tests and benchmarks are
# left out; they may use any layer.
#   scripts/include-graph.sh            the graph of the tree this script stands in
#   scripts/include-graph.sh DIR        the graph of another checkout
cd "${1:-$(dirname "$0")/..}" || exit 2
folders="platform forms format pdf convert settings sources customise app viewer cli"
for from in $folders; do
  [ -d "$from" ] || continue
  grep -rhoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/[^"]+"' "$from" \
      --include='*.cpp' --include='*.h' 2>/dev/null |
    sed -E 's/.*"([^"/]+)\/.*/\1/' |
    grep -vx "$from" | sort | uniq -c |
    while read -r count to; do
      case " $folders " in *" $to "*) echo "$from -> $to ($count)" ;; esac
    done
done
