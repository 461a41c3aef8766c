#!/usr/bin/env bash
# Builds what is missing and opens the converter window under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display. Start one, for example:  xvfb-run -a -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
  echo "     (or run this from a desktop session / with ssh -X)." >&2
  exit 1
fi
# MuPDF for the viewer stub: an explicit step, before the win32 preset is configured (a
# second run finds its cache and does nothing).
scripts/build-mupdf.sh >/dev/null
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target folioexe
prefix=build/win32/wineprefix-display
scripts/wine-prefix.sh start "$prefix" display
# The converter writes its option files in the system's ANSI code page, as the viewer reads
# them. Wine takes that code page from the locale: run it as a simplified Chinese system
# (code page 936), so that Chinese titles and watermarks reach the outputs instead of "?".
# Wine also converts Linux file names with that locale, which install-deps.sh (above)
# generates when it is missing: without it Chinese file names come out garbled.
WINEPREFIX=$(realpath "$prefix") WINEDEBUG=-all LC_ALL=${FOLIO_LOCALE:-zh_CN.UTF-8} exec wine build/win32/folioexe.exe "$@"
