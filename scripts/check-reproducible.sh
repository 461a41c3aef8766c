#!/usr/bin/env bash
# check-reproducible.sh [WORK-DIR] -- shows that the release files are reproducible: the
# committed HEAD is cloned twice, into two different folders, and scripts/release.sh runs
# in each (without the compiler cache, the second one later, in another time zone and
# with another umask); then the installer, the zip, the deb and every program in them and
# in the build trees, and the source archive, are compared by SHA-256. Exit code 0 when all
# are equal.
# Takes two full release builds (about 10-20 minutes on two cores).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(realpath -m "${1:-$repo/build/reproducible}")
commit=$(git -C "$repo" rev-parse HEAD)
[ -z "$(git -C "$repo" status --porcelain --untracked-files=no)" ] ||
  echo "check-reproducible: note: uncommitted changes are not part of the check (it builds $commit)" >&2
rm -rf "$work"
mkdir -p "$work"

build_one() {  # build_one NAME TZ UMASK
  local tree=$work/$1
  git clone -q --no-hardlinks "$repo" "$tree"
  git -C "$tree" checkout -q "$commit"
  echo "check-reproducible: building $commit in $tree (TZ=$2, umask $3)"
  (cd "$tree" && umask "$3" && env -u CMAKE_C_COMPILER_LAUNCHER -u CMAKE_CXX_COMPILER_LAUNCHER \
     CCACHE_DISABLE=1 TZ="$2" scripts/release.sh --out "$tree/release" > "$work/$1.log" 2>&1) ||
    { echo "check-reproducible: the build in $tree failed; see $work/$1.log" >&2; exit 1; }
}

# Every file to compare, as "sum  name" lines, with the programs taken out of the zip and
# the deb (the installer's are the zip's: both take them from the same build tree).
sums() {
  local tree=$1 unpacked
  unpacked=$(mktemp -d)
  (
    cd "$tree/release"
    sha256sum FolioEXE-*-setup.exe FolioEXE-*-portable.zip folioexe-cli_*.deb FolioEXE-*-source.tar.xz
    python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' FolioEXE-*-portable.zip "$unpacked/zip"
    dpkg -x folioexe-cli_*.deb "$unpacked/deb"
    (cd "$unpacked" && find zip deb -type f | LC_ALL=C sort | xargs sha256sum)
    cd "$tree/build"
    sha256sum release-win32/folioexe.exe release-win32/cli/folioexe-cli.exe release-win32/folioviewer.exe \
      release-win32/head.bin release-native/cli/folioexe-cli
  )
  rm -rf "$unpacked"
}

build_one a UTC 022
build_one b Asia/Shanghai 002
sums "$work/a" > "$work/a.sums"
sums "$work/b" > "$work/b.sums"
echo
if diff -u "$work/a.sums" "$work/b.sums"; then
  echo "check-reproducible: the same bytes from both builds of $commit:"
  cat "$work/a.sums"
  rm -rf "$work/a" "$work/b"   # 1.5 GB of build trees; the logs and sums stay
else
  echo "check-reproducible: the builds differ (above; trees kept in $work)" >&2
  exit 1
fi
