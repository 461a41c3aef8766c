#!/usr/bin/env bash
# convert_bench.sh BUILD_DIR [N] [null|display|both]
# Runs folio_convert_bench.exe (from BUILD_DIR, a win32 build) under Wine: N small documents
# (default 9) converted through the real main window and progress dialog, with and without
# icon, pictures and watermark, the time of every stage, and a bare program showing one
# modal dialog. "null": Wine's null display driver, as the tests run (default); "display":
# under Xvfb with Wine's X11 driver, as a user without a window manager would run it.
set -eu
build=$(realpath "$1")
n=${2:-9}
modes=${3:-null}
[ "$modes" = both ] && modes="null display"
here=$(cd "$(dirname "$0")" && pwd)
exe=$build/bench/convert/folio_convert_bench.exe
[ -x "$exe" ] || { echo "build it first: cmake --build $1 --target folio_convert_bench" >&2; exit 2; }
data=$(realpath "$here/../../tests/data")
echo "load before: $(uptime)"
for mode in $modes; do
  work=$(mktemp -d /tmp/folio-convert-bench.XXXXXX)
  if [ "$mode" = null ]; then
    prefix=$build/wineprefix
    export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    "$here/../../scripts/wine-prefix.sh" start "$prefix"
    echo "== Wine, null display driver"
    wine "$exe" "$(winepath -w "$work/run")" "$(winepath -w "$data")" "$n" | tr -d '\r'
    "$here/../../scripts/wine-prefix.sh" stop "$prefix"
  else
    prefix=$build/wineprefix-display
    echo "== Wine, X11 driver under Xvfb (no window manager)"
    WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
      xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
        "$0"/wine-prefix.sh start "$1" display
        wine "$2" "$(winepath -w "$3/run")" "$(winepath -w "$4")" "$5" | tr -d "\r"
        "$0"/wine-prefix.sh stop "$1"' "$here/../../scripts" "$prefix" "$exe" "$work" "$data" "$n"
  fi
  rm -rf "$work"
done
echo "load after: $(uptime)"
