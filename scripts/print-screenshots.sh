#!/usr/bin/env bash
# print-screenshots.sh OUTDIR [LOCALE] [BUILD-DIR]
#   Shows the viewer's printing under Xvfb in a Wine prefix made and run under LOCALE
#   (default zh_CN.UTF-8) with the tests' own PDF printer (scripts/print-server.sh, root),
#   and captures OUTDIR/toolbar.png (the document window with its Print button),
#   OUTDIR/dialog.png (the print dialog after Ctrl+P) and OUTDIR/progress.png (the progress
#   window of a running job).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(realpath -m "$1")
locale_name=${2:-zh_CN.UTF-8}
build=$(realpath "${3:-$here/../build/win32}")
mkdir -p "$out"
work=$(mktemp -d)
trap '"$here/print-server.sh" stop "$work/server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$here/print-server.sh" start "$work/server" >/dev/null 2>&1
export CUPS_SERVER=$work/server/cups.sock
prefix=$build/wineprefix-display-${locale_name%%.*}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=$locale_name LANG=$locale_name
fixtures=$build/viewer-fixtures
for name in print6 print_heavy; do
  wine "$build/cli/folioexe-cli.exe" convert --title "$name" --context-menu --watermark text \
    --watermark-text "FolioEXE" --watermark-position relative --watermark-horizontal centre \
    --watermark-vertical bottom --out "Z:$work" "Z:$fixtures/$name.pdf" >/dev/null 2>&1
done
# The conversions ran without a display: their Wine server must not serve the windows.
wineserver -k 2>/dev/null || true
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  set -u
  here=$1 prefix=$2 work=$3 out=$4
  "$here"/wine-prefix.sh start "$prefix" display
  # The window of this title that is viewable, or nothing.
  window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | tail -1; }
  waitwindow() { for _ in $(seq 1 240); do w=$(window "$1"); [ -n "$w" ] && { echo "$w"; return; }; sleep 0.25; done; }
  shot() { xwd -silent -id "$1" > "$work/shot.xwd" && /usr/bin/convert "$work/shot.xwd" "$2"; }
  wine "$work/print6.exe" >/dev/null 2>&1 &
  frame=$(waitwindow print6)
  [ -n "$frame" ] || { echo "no viewer window" >&2; ls "$work" >&2; xwininfo -root -children >&2; exit 1; }
  sleep 4
  shot "$frame" "$out/toolbar.png"
  xdotool windowactivate --sync "$frame" 2>/dev/null || xdotool windowfocus "$frame"
  xdotool key --window "$frame" ctrl+p
  dialog=$(waitwindow "(打印|Print)")
  if [ -n "$dialog" ]; then sleep 1; shot "$dialog" "$out/dialog.png"; else echo "no print dialog" >&2; fi
  wineserver -k
  sleep 1
  "$here"/wine-prefix.sh start "$prefix" display
  FOLIOVIEWER_PRINT="FolioPDF|all|3|1" wine "$work/print_heavy.exe" >/dev/null 2>&1 &
  frame=$(waitwindow print_heavy)
  sleep 6
  xdotool key --window "$frame" ctrl+p
  progress=$(waitwindow "(打印|Print)")
  if [ -n "$progress" ]; then sleep 0.5; shot "$progress" "$out/progress.png"; else echo "no progress window" >&2; fi
  wineserver -k
' bash "$here" "$prefix" "$work" "$out"
ls "$out"
