#!/usr/bin/env bash
# wine-cjk-only-fonts.sh PREFIX PROGRAM [ARGS...]
#   Runs a Windows program in a Wine prefix of its own that sees, of the Linux system's
#   fonts, only Droid Sans Fallback (fonts-droid-fallback): a Chinese face without Latin
#   letters, the only face for the script, as on a Linux system without WenQuanYi. The
#   program is told so (FOLIO_EXPECT_CJK_ONLY_FACES=1), so that a prefix that came out
#   otherwise fails instead of testing nothing. Exit code: the program's.
set -u
prefix=$(realpath -m "$1")
shift
here=$(cd "$(dirname "$0")" && pwd)
droid=/usr/share/fonts/truetype/droid
if [ ! -f "$droid/DroidSansFallbackFull.ttf" ]; then
  echo "wine-cjk-only-fonts: Droid Sans Fallback is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
mkdir -p "$prefix"
# Fontconfig, which Wine asks for the system's fonts, reads this file instead of the system's.
conf=$prefix.fonts.conf
cat > "$conf" <<CONF
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>$droid</dir>
  <cachedir>$prefix.fontconfig-cache</cachedir>
</fontconfig>
CONF
export FONTCONFIG_FILE=$conf
"$here/wine-prefix.sh" start "$prefix" || exit 1
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
FOLIO_EXPECT_CJK_ONLY_FACES=1 wine "$@" </dev/null
rc=$?
"$here/wine-prefix.sh" stop "$prefix"
exit $rc
