#!/usr/bin/env bash
# screenshot.sh OUT.png [WINDOW-TITLE] [BUILD-DIR] -- starts the converter under Xvfb and
# captures one of its windows as a PNG, for looking at the program as a user would.
set -euo pipefail
out=$(realpath -m "$1")
title=${2:-FolioEXE}
build=$(realpath "${3:-build/win32}")
here=$(cd "$(dirname "$0")" && pwd)
prefix=$build/wineprefix-display
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  "$0"/wine-prefix.sh start "$1" display
  env LC_ALL="$5" wine "$2"/folioexe.exe >/dev/null 2>&1 &  # code page 936, as scripts/run.sh
  for i in $(seq 1 60); do
    xwininfo -name "$3" >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 2
  xwd -silent -name "$3" > /tmp/folio-shot.xwd
  /usr/bin/convert /tmp/folio-shot.xwd "$4"
  wineserver -k
' "$here" "$prefix" "$build" "$title" "$out" "${FOLIO_LOCALE:-zh_CN.UTF-8}"
echo "$out"
