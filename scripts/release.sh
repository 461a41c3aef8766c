#!/usr/bin/env bash
# release.sh [--out DIR] [--check] -- builds every release file of this commit:
#   FolioEXE-<version>-setup.exe     Windows installer (NSIS)
#   FolioEXE-<version>-portable.zip  the converter, the Windows CLI, Help.chm, licences
#   folioexe-cli_<version>_<arch>.deb  the Linux CLI with its manual page and completion
#   FolioEXE-<version>-source.tar.xz  this commit and the Debian source packages the viewer
#                                    stub was built from (every output links MuPDF, AGPL)
# into DIR (default build/release), with their SHA256SUMS. The programs come from the
# release-win32 and release-native presets (build/release-win32, build/release-native);
# the native CLI embeds the viewer stub of the release-win32 tree. Dates inside the files
# are the last commit's time (SOURCE_DATE_EPOCH), so the same commit gives the same bytes
# (scripts/check-reproducible.sh shows it).
# --check then tests the files: the deb unpacked and run, the installer installed, run and
# uninstalled under Wine (tests/release/).
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/release
check=false
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --check) check=true; shift ;;
    *) echo "usage: $0 [--out DIR] [--check]" >&2; exit 2 ;;
  esac
done
scripts/install-deps.sh
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
fi
export SOURCE_DATE_EPOCH
jobs=$(nproc)

# MuPDF for the viewer stub and the converter, and for this machine's folioexe-cli: an
# explicit step, configuring only checks for it.
mupdf_prefix=$(scripts/build-mupdf.sh)
scripts/build-mupdf.sh --native >/dev/null
cmake --preset release-win32 >/dev/null
cmake --build --preset release-win32 -j"$jobs" --target folio_installer folio_portable_zip
cmake --preset release-native >/dev/null
cmake --build --preset release-native -j"$jobs" --target folio_deb

version=$(sed -n 's/^#define FOLIO_VERSION "\(.*\)"$/\1/p' build/release-win32/generated/folio_version.h)
arch=$(dpkg --print-architecture)
setup=build/release-win32/dist/FolioEXE-$version-setup.exe
zip=build/release-win32/dist/FolioEXE-$version-portable.zip
deb=build/release-native/dist/folioexe-cli_${version}_$arch.deb
mkdir -p "$out"
rm -f "$out"/FolioEXE-*-setup.exe "$out"/FolioEXE-*-portable.zip "$out"/folioexe-cli_*.deb "$out"/FolioEXE-*-source.tar.xz
cp "$setup" "$zip" "$deb" "$out/"
source_archive=FolioEXE-$version-source.tar.xz
scripts/make-source-archive.py "$out/$source_archive" "FolioEXE-$version" HEAD "$mupdf_prefix/sources"
(cd "$out" && sha256sum "$(basename "$setup")" "$(basename "$zip")" "$(basename "$deb")" "$source_archive" > SHA256SUMS)
if [ ! -f build/release-win32/Help.chm ]; then
  echo "release: NOTE: no Help.chm yet: the installer and the zip were made without it" >&2
fi
echo "release: FolioEXE $version (commit time $SOURCE_DATE_EPOCH) in $out:"
cat "$out/SHA256SUMS"

if $check; then
  tests/release/check_deb.sh "$deb" "$version" build/release-win32/folioviewer.exe
  tests/release/check_windows.sh "$setup" "$zip" "$version" build/release-win32
fi
