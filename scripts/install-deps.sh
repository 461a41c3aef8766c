#!/usr/bin/env bash
# Installs every package the build and the tests need on Debian 12 (run as root).
# Quick when everything is already there: it only calls apt-get for what is missing.
set -euo pipefail

pkgs=(
  cmake make g++ ninja-build pkg-config zlib1g-dev libbenchmark-dev googletest
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb xauth x11-apps xdotool imagemagick
  fonts-wqy-microhei icoutils python3-pefile mupdf-tools dpkg-dev libcairo2
  locales fp-utils libchm-bin
  nsis groff-base bash-completion x11-utils
  fonts-wqy-microhei icoutils python3-pefile mupdf-tools dpkg-dev
  clang libclang-rt-14-dev
  libfreetype-dev libjbig2dec0-dev libopenjp2-7-dev libjpeg62-turbo-dev libharfbuzz-dev
  fonts-droid-fallback osslsigncode openssl qpdf
  cups cups-client printer-driver-cups-pdf ghostscript libcups2:i386 poppler-utils
)

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
  need_update=1
fi

missing=()
for p in "${pkgs[@]}"; do
  name=${p%%:*}; arch=${p#*:}; [ "$arch" = "$p" ] && arch=""
  q=$name; [ -n "$arch" ] && q="$name:$arch"
  if ! dpkg-query -W -f='${Status}' "$q" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}" >&2
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Third-party lists on some machines cannot be reached; the Debian archive is what matters.
  apt-get update -o Acquire::Retries=3 || true
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Wine converts Linux file names with the locale it runs in. scripts/run.sh (and the tests
# that need it) run the converter as a simplified Chinese system; without that locale
# generated, Chinese file names come out garbled in the dialogs and the folder scans.
# The viewer's code page test also runs it as an English system (en_US.UTF-8, code page
# 1252), in a Wine prefix of its own.
for locale_name in "${FOLIO_LOCALE:-zh_CN.UTF-8}" en_US.UTF-8; do
  # "locale -a" spells the code set in lower case without hyphens: zh_CN.UTF-8 is zh_CN.utf8.
  base=${locale_name%%.*}
  codeset=${locale_name#"$base"}
  codeset=${codeset,,}
  normalised=$base${codeset//-/}
  if ! locale -a 2>/dev/null | grep -qxF "$normalised"; then
    line=$(grep -m1 -E "^${locale_name//./\\.} " /usr/share/i18n/SUPPORTED || true)
    if [ -z "$line" ]; then
      echo "install-deps: unknown locale $locale_name (not in /usr/share/i18n/SUPPORTED)" >&2
      exit 1
    fi
    if [ "$(id -u)" -ne 0 ]; then
      echo "install-deps: the locale $locale_name is missing and generating it needs root" >&2
      exit 1
    fi
    echo "install-deps: generating the locale $locale_name" >&2
    if grep -qE "^# *${line//./\\.}\$" /etc/locale.gen; then
      sed -i -E "s/^# *(${line//./\\.})\$/\1/" /etc/locale.gen
    elif ! grep -qxF "$line" /etc/locale.gen; then
      echo "$line" >> /etc/locale.gen
    fi
    locale-gen >/dev/null
  fi
done
