#!/usr/bin/env bash
# wine-en-us.sh PREFIX PROGRAM [ARGS...]
#   Runs a Windows program as it runs on an English Windows: in a Wine prefix of its own,
#   made and run under en_US.UTF-8 (ANSI code page 1252), with the null display driver.
#   The program is told the code page to expect (FOLIO_EXPECT_ACP), so that a prefix that
#   came out otherwise fails instead of testing nothing. Exit code: the program's.
set -u
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=en_US.UTF-8 LANG=en_US.UTF-8
if ! locale -a 2>/dev/null | grep -qx 'en_US.utf8'; then
  echo "wine-en-us: the locale en_US.UTF-8 is not generated (scripts/install-deps.sh makes it)" >&2
  exit 1
fi
"$here/wine-prefix.sh" start "$prefix" || exit 1
export WINEPREFIX=$(realpath -m "$prefix") WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
FOLIO_EXPECT_ACP=1252 wine "$@" </dev/null
rc=$?
"$here/wine-prefix.sh" stop "$prefix"
exit $rc
