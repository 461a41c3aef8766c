#!/usr/bin/env bash
# make_deb.sh VERSION CLI-PROGRAM OUT.deb -- the Debian package of folioexe-cli: the program,
# its manual page, bash completion and copyright file.
#
# The same program gives the same package bytes: every file carries the commit's time
# (SOURCE_DATE_EPOCH, else the time of the last commit), owner root, fixed modes, and
# dpkg-deb writes its members in name order.
set -euo pipefail
version=$1
cli=$2
out=$(realpath -m "$3")
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    { echo "make_deb: set SOURCE_DATE_EPOCH (not a git checkout)" >&2; exit 1; }
fi
export SOURCE_DATE_EPOCH
arch=$(dpkg --print-architecture)
package=folioexe-cli
maker="Kestrix <support@kestrix.com>"

work="$out.work"
root="$work/root"
rm -rf "$work"
mkdir -p "$root"
umask 022

install -D -m 0755 "$cli" "$root/usr/bin/folioexe-cli"
mkdir -p "$root/usr/share/man/man1"
sed "s/@VERSION@/$version/" "$here/folioexe-cli.1" | gzip -9n > "$root/usr/share/man/man1/folioexe-cli.1.gz"
install -D -m 0644 "$here/folioexe-cli.bash-completion" "$root/usr/share/bash-completion/completions/folioexe-cli"

doc="$root/usr/share/doc/$package"
mkdir -p "$doc"
{
  echo "folioexe-cli, the command line of FolioEXE"
  echo "Copyright (C) 2026 Kestrix <support@kestrix.com>"
  echo
  echo "FolioEXE is licensed under the GNU Affero General Public License, version 3 or"
  echo "later (the full text follows the notices). The viewer program that this package"
  echo "carries and writes into every output links the libraries listed below."
  echo
  cat "$source_dir/THIRD-PARTY-NOTICES"
  echo
  cat "$source_dir/LICENSE"
} > "$doc/copyright"
{
  echo "$package ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- $maker  $(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"

# Depends: the shared libraries the program really uses, as Debian's tools name them.
mkdir -p "$work/shlibs/debian"
printf 'Source: folioexe\n\nPackage: %s\nArchitecture: any\n' "$package" > "$work/shlibs/debian/control"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "$root/usr/bin/folioexe-cli" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make_deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
# convert --sign-pkcs12 runs osslsigncode.
depends="$depends, osslsigncode"

mkdir -p "$root/DEBIAN"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$root/DEBIAN/md5sums"
size_kib=$(find "$root/usr" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')
cat > "$root/DEBIAN/control" <<EOF
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maker
Installed-Size: $size_kib
Depends: $depends
Section: graphics
Priority: optional
Homepage: https://www.kestrix.com/
Description: turn PDF documents into standalone Windows executables
 folioexe-cli builds, for each PDF document, a 32-bit Windows program that carries
 the document and shows it when it is run, with a chosen window title, icon,
 pictures before and after the document, and a text or picture watermark. It
 also describes such programs (inspect). It is the command line of FolioEXE and
 writes the same bytes as its Windows converter.
EOF
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$(dirname "$out")"
dpkg-deb --root-owner-group -Zxz --build "$root" "$out.part" >/dev/null
mv "$out.part" "$out"
rm -rf "$work"
echo "make_deb: $out"
