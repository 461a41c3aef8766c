#!/usr/bin/env bash
# Installs every package the build and the tests need on Debian 12 (run as root).
# Quick when everything is already there: it only calls apt-get for what is missing.
set -euo pipefail

pkgs=(
  cmake make g++ ninja-build pkg-config zlib1g-dev libbenchmark-dev googletest
  mingw-w64 g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  libz-mingw-w64-dev
  wine wine32:i386 wine64 xvfb xauth x11-apps imagemagick
  fonts-wqy-microhei icoutils python3-pefile mupdf-tools dpkg-dev
  clang libclang-rt-14-dev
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

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}" >&2
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Third-party lists on some machines cannot be reached; the Debian archive is what matters.
apt-get update -o Acquire::Retries=3 || true
apt-get install -y --no-install-recommends "${missing[@]}"
