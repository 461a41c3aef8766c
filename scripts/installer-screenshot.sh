#!/usr/bin/env bash
# installer-screenshot.sh OUT.png [SETUP.exe] [LOCALE] -- starts the installer (not silent)
# under Xvfb and Wine and captures its first page as a PNG. The pages follow the system's
# language: LOCALE zh_CN.UTF-8 (the default) shows them in simplified Chinese,
# en_US.UTF-8 in English.
set -euo pipefail
out=$(realpath -m "$1")
setup=$(realpath "${2:-$(ls build/release-win32/dist/FolioEXE-*-setup.exe | tail -1)}")
locale=${3:-zh_CN.UTF-8}
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(dirname "$(dirname "$setup")")/wineprefix-release
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Inside a Wine desktop window, which draws the installer's title bar and frame.
xvfb-run -a -s '-screen 0 1280x1024x24' bash -c '
  "$0"/wine-prefix.sh start "$1" display
  env LC_ALL="$3" LANG="$3" wine explorer /desktop=folio-setup,700x480 "$2" >/dev/null 2>&1 &
  desktop=""
  for i in $(seq 1 60); do
    tree=$(xwininfo -root -tree 2>/dev/null)
    desktop=$(grep "\"folio-setup - Wine desktop\"" <<<"$tree" | awk "{ print \$1 }" | head -1)
    [ -n "$desktop" ] && grep -q "FolioEXE" <<<"$tree" && break
    desktop=""
    sleep 0.5
  done
  [ -n "$desktop" ] || { echo "installer-screenshot: no installer window" >&2; wineserver -k; exit 1; }
  sleep 2
  shot=$(mktemp --suffix=.xwd)
  xwd -silent -id "$desktop" > "$shot"
  /usr/bin/convert "$shot" "$4"
  rm -f "$shot"
  wineserver -k
' "$here" "$prefix" "$setup" "$locale" "$out"
echo "$out"
