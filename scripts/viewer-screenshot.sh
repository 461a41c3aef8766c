#!/usr/bin/env bash
# viewer-screenshot.sh OUTPUT.exe OUT.png [LOCALE] [BUILD-DIR] [TITLE] [DPI]
#   Runs an Output EXE under Xvfb in a Wine prefix made and run under LOCALE (default
#   en_US.UTF-8: an English Windows, code page 1252) and captures its document window as a
#   PNG, with the window's title as the X server has it printed beside. With TITLE (may be
#   empty), the window of that title instead (a dialog such as the password prompt). DPI
#   (default 96) is the screen's: 144 shows the viewer at 150 %, 192 at 200 %. FOLIO_SHOT_KEYS,
#   when set, are keys pressed in the window before the capture, in xdotool's names
#   ("ctrl+shift+plus F5"), each followed by a pause for the view to be drawn; with
#   FOLIO_SHOT_POPUP=1 the topmost other window (a menu the keys opened) is captured instead.
set -euo pipefail
exe=$(realpath "$1")
out=$(realpath -m "$2")
locale_name=${3:-en_US.UTF-8}
build=$(realpath "${4:-build/win32}")
title=${5:-}
dpi=${6:-96}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$build/wineprefix-display-${locale_name%%.*}
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=$locale_name LANG=$locale_name
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  "$0"/wine-prefix.sh start "$1" display
  # Wine takes the DPI from LogPixels when a program starts.
  wine reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$5" /f </dev/null >/dev/null 2>&1
  wine "$2" >/dev/null 2>&1 &
  id=""
  for i in $(seq 1 60); do
    if [ -n "$4" ]; then
      id=$(xwininfo -root -tree 2>/dev/null | grep -F "\"$4\"" | awk "{ print \$1 }" | head -n1)
      [ -n "$id" ] && break
      sleep 0.5
      continue
    fi
    # The document window: the largest top-level window on the screen.
    id="" best=0
    for w in $(xwininfo -root -children 2>/dev/null | awk "/^ +0x/ { print \$1 }"); do
      info=$(xwininfo -id "$w" 2>/dev/null) || continue
      grep -q "Map State: IsViewable" <<<"$info" || continue
      area=$(( $(awk "/Width:/ { print \$2 }" <<<"$info") * $(awk "/Height:/ { print \$2 }" <<<"$info") ))
      [ "$area" -gt "$best" ] && [ "$area" -gt 100000 ] && { best=$area; id=$w; }
    done
    [ -n "$id" ] && break
    sleep 0.5
  done
  sleep 3
  [ -n "$id" ] || { echo "viewer-screenshot: no viewer window" >&2; xwininfo -root -tree >&2; wineserver -k; exit 1; }
  for key in ${FOLIO_SHOT_KEYS:-}; do
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    xdotool key "$key"
    sleep 2
  done
  xprop -id "$id" _NET_WM_NAME WM_NAME || true
  if [ -n "${FOLIO_SHOT_POPUP:-}" ]; then
    # (xwd -root shows the menus of Wine black: the window of the menu is captured.)
    for w in $(xwininfo -root -children 2>/dev/null | awk "/^ +0x/ { print \$1 }"); do
      [ "$w" != "$id" ] && xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" && popup=$w
    done
    id=${popup:-$id}
  fi
  xwd -silent -id "$id" > /tmp/folio-viewer-shot.xwd
  /usr/bin/convert /tmp/folio-viewer-shot.xwd "$3"
  wineserver -k
' "$here" "$prefix" "$exe" "$out" "$title" "$dpi"
echo "$out"
