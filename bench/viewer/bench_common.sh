# Sourced by the viewer's benchmarks: a scratch folder of their own under /tmp with a Wine
# prefix in it (unless WINEPREFIX is given), both removed on exit, and the way an output is
# headed by an earlier stub for a before/after comparison.
#   bench_start NAME  sets here, root and work
bench_start() {
  here=$(cd "$(dirname "${BASH_SOURCE[1]}")" && pwd)
  root=$(cd "$here/../.." && pwd)
  work=$(mktemp -d "/tmp/folio-$1.XXXXXX")
  export WINEPREFIX=${WINEPREFIX:-$work/prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  trap '"$root/scripts/wine-prefix.sh" stop "$WINEPREFIX"; rm -rf "$work"' EXIT
}

#   with_old_stub NEW_STUB OLD_STUB OUTPUT DEST
# DEST: OUTPUT's container behind OLD_STUB (outputs without a replaced icon are the stub
# followed by the container).
with_old_stub() {
  { cat "$2"; tail -c +$(($(stat -c %s "$1") + 1)) "$3"; } > "$4"
}
