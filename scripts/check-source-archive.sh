#!/usr/bin/env bash
# check-source-archive.sh ARCHIVE STUB [WORK-DIR] -- shows that a release's source archive
# (FolioEXE-<version>-source.tar.xz, from scripts/release.sh) rebuilds the viewer stub that
# every output carries, byte for byte: the archive is unpacked into an empty folder, MuPDF
# is built from the Debian source packages inside it (nothing downloaded, a cache of its
# own), the stub is built with the release preset, and its SHA-256 is compared with STUB
# (the release's build/release-win32/folioviewer.exe). Exit code 0 when they are equal.
# Takes one MuPDF build and one viewer build (about 5-10 minutes on two cores).
set -euo pipefail
archive=$(realpath "$1")
stub=$(realpath "$2")
work=$(realpath -m "${3:-$(dirname "$0")/../build/source-check}")
rm -rf "$work"
mkdir -p "$work"
tar -xJf "$archive" -C "$work"
tree=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'FolioEXE-*' | head -n1)
[ -n "$tree" ] || { echo "check-source-archive: no FolioEXE-<version> folder in $archive" >&2; exit 1; }
# The release's dates are the commit's time, which the archive gives every file.
SOURCE_DATE_EPOCH=$(stat -c %Y "$tree/CMakeLists.txt")
export SOURCE_DATE_EPOCH
export FOLIO_CACHE_DIR=$work/cache FOLIO_DEBIAN_SOURCES=$tree/debian-sources
cd "$tree"
echo "check-source-archive: MuPDF from $(ls debian-sources/*.dsc | wc -l) source packages"
scripts/build-mupdf.sh >/dev/null
cmake --preset release-win32 >/dev/null
cmake --build --preset release-win32 --target folioviewer >/dev/null
rebuilt=$(sha256sum build/release-win32/folioviewer.exe | cut -d' ' -f1)
shipped=$(sha256sum "$stub" | cut -d' ' -f1)
echo "check-source-archive: rebuilt $rebuilt"
echo "check-source-archive: shipped $shipped"
if [ "$rebuilt" = "$shipped" ]; then
  echo "check-source-archive: the source archive rebuilds the stub byte for byte"
  rm -rf "$work/cache"
else
  echo "check-source-archive: the rebuilt stub differs (trees kept in $work)" >&2
  exit 1
fi
