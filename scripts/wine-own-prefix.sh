#!/usr/bin/env bash
# wine-own-prefix.sh PREFIX PROGRAM [ARGS...]
#   Runs a Windows program in a Wine prefix of its own (the null display driver), for tests
#   that change what every program in the prefix sees (the screen's DPI). Exit code: the
#   program's.
set -u
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
"$here/wine-prefix.sh" start "$prefix" || exit 1
export WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine "$@" </dev/null
rc=$?
"$here/wine-prefix.sh" stop "$prefix"
exit $rc
