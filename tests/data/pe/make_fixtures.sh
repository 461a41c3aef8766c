#!/bin/sh
# Rebuilds the PE test fixtures (the binaries are committed so native tests need no mingw).
# three.ico: three 24-bit images (16, 16, 32 pixels) made with icotool -c -b 24.
set -e
cd "$(dirname "$0")"
for name in with_icon without_icon; do
  i686-w64-mingw32-windres $name.rc -O coff -o $name.res.o
  i686-w64-mingw32-gcc-posix -Os -s -o $name.exe tiny.c $name.res.o
  rm -f $name.res.o
done
# ../four.ico (16, 32, 48 and 256 pixels, the 256 image PNG-compressed):
#   /usr/bin/convert -size 256x256 gradient:red-blue -define icon:auto-resize=256,48,32,16 four.ico
