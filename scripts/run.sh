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
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$(nproc)" --target folioexe
prefix=build/win32/wineprefix-display
scripts/wine-prefix.sh start "$prefix" display
WINEPREFIX=$(realpath "$prefix") WINEDEBUG=-all exec wine build/win32/folioexe.exe "$@"
