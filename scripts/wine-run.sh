#!/usr/bin/env bash
# Runs a Windows program under Wine (CMake's cross-compiling emulator). The prefix comes
# from WINEPREFIX (ctest sets it to the build tree's own prefix).
set -u
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ -z "${WINEPREFIX:-}" ]; then
  echo "wine-run: WINEPREFIX is not set" >&2
  exit 2
fi
exec wine "$@"
