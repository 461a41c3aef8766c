#!/usr/bin/env bash
# wine-prefix.sh start|stop PREFIX [display]
#   start: create the prefix once (fonts for Chinese captions; with no "display" argument
#          also the null graphics driver, so windows work without an X server), then keep
#          one wineserver running so every test program starts warm.
#   stop:  end that wineserver (it writes the registry to disk).
set -eu
action=$1
prefix=$(realpath -m "$2")
mode=${3:-null}
here=$(cd "$(dirname "$0")" && pwd)
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

case "$action" in
start)
  if [ ! -f "$prefix/.folio-ready" ]; then
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    wineboot -i </dev/null >/dev/null 2>&1 || true
    wineserver -w
    if [ "$mode" = null ]; then
      wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1
    fi
    # Chinese captions: map the Chinese and MS fonts to WenQuanYi Micro Hei.
    reg=$(mktemp --suffix=.reg)
    iconv -f UTF-8 -t UTF-16LE "$here/wine-fonts.reg" | { printf '\xff\xfe'; cat; } > "$reg"
    wine regedit /S "$(winepath -w "$reg")" </dev/null >/dev/null 2>&1
    rm -f "$reg"
    wineserver -w
    touch "$prefix/.folio-ready"
  fi
  # A persistent server, started with every stream redirected so that ctest does not wait
  # on the pipes it inherited.
  # A server left running for this prefix (an interrupted run) is simply reused.
  wineserver -p </dev/null >/dev/null 2>&1 || true
  wine wineboot </dev/null >/dev/null 2>&1 || true
  # A program that crashes is a failed test with Wine's backtrace on stderr, never a crash
  # dialog that waits for a click nobody gives (under Xvfb it held a whole run).
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
  ;;
stop)
  wineserver -k </dev/null >/dev/null 2>&1 || true
  ;;
*)
  echo "usage: $0 start|stop PREFIX [display]" >&2; exit 2 ;;
esac
