#!/usr/bin/env bash
# Builds MuPDF and the libraries it needs as static 32-bit Windows libraries for the
# viewer stub, from Debian's source packages, and caches the result outside the source
# tree. A second run with the same script finds the stamp and does nothing.
#
#   scripts/build-mupdf.sh            -> prints the install prefix on stdout
#   scripts/build-mupdf.sh --native   -> the same MuPDF for this machine (gcc, optimised), over
#                                        Debian's freetype, jbig2dec, openjpeg, libjpeg, for
#                                        the native conversion pipeline (folioexe-cli, tests)
#   scripts/build-mupdf.sh --fuzz     -> the same MuPDF for this machine, built by clang with
#                                        the fuzzer's coverage and ASan (for fuzz/),
#                                        over the same Debian libraries
#
# Environment: FOLIO_CACHE_DIR (default /var/cache/folioexe), JOBS (default nproc).
# Needs root only when the deb-src entries are missing or the cache folder cannot be
# created; on a fresh Debian 12 machine run it once as root (CMake does this for you).
set -euo pipefail

MUPDF_VERSION=1.21.1
CACHE_ROOT=${FOLIO_CACHE_DIR:-/var/cache/folioexe}
MODE=i686
case "${1:-}" in
  --fuzz) MODE=fuzz ;;
  --native) MODE=native ;;
  "") ;;
  *) echo "build-mupdf: unknown option $1" >&2; exit 2 ;;
esac
PREFIX=$CACHE_ROOT/mupdf-$MUPDF_VERSION-$MODE
STAMP=$PREFIX/stamp
JOBS=${JOBS:-$(nproc)}
SELF=$(readlink -f "${BASH_SOURCE[0]}")
SCRIPT_HASH=$(sha256sum "$SELF" | cut -c1-16)

log() { echo "build-mupdf: $*" >&2; }

if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$SCRIPT_HASH" ]; then
  echo "$PREFIX"
  exit 0
fi

mkdir -p "$CACHE_ROOT"
# Other builds on the same machine may ask for the libraries at the same moment.
exec 9>"$CACHE_ROOT/.mupdf-$MODE.lock"
flock 9
if [ -f "$STAMP" ] && [ "$(cat "$STAMP")" = "$SCRIPT_HASH" ]; then
  echo "$PREFIX"
  exit 0
fi

start=$(date +%s)
CC=i686-w64-mingw32-gcc-posix
CXX=i686-w64-mingw32-g++-posix
AR=i686-w64-mingw32-ar
[ "$MODE" = fuzz ] && CC=clang CXX=clang++ AR=ar
[ "$MODE" = native ] && CC=gcc CXX=g++ AR=ar
for tool in $CC $CXX $AR dpkg-source cmake make python3; do
  command -v "$tool" >/dev/null || { log "missing tool $tool (run scripts/install-deps.sh)"; exit 1; }
done

# ---------------------------------------------------------------- source entries
# apt-get source needs deb-src entries for the archive this machine already uses.
have_deb_src() {
  grep -rqsE '^(deb-src[[:space:]]|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/
}
if ! have_deb_src; then
  [ "$(id -u)" -eq 0 ] || { log "no deb-src entries and not root: cannot add them"; exit 1; }
  out=/etc/apt/sources.list.d/folioexe-deb-src
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$out.sources"
  elif [ -f /etc/apt/sources.list ]; then
    sed -n 's/^deb[[:space:]]/deb-src /p' /etc/apt/sources.list > "$out.list"
  else
    log "cannot find the machine's Debian archive entries"; exit 1
  fi
  log "added deb-src entries in $out.*"
  apt-get update -o Acquire::Retries=3 >/dev/null || true
fi

WORK=$CACHE_ROOT/work-mupdf-$MUPDF_VERSION-$MODE
rm -rf "$WORK"
mkdir -p "$WORK/src"
cd "$WORK/src"

# A security update's source can be missing from a mirror that serves its binaries, so
# fall back to the other versions that the archive lists. With FOLIO_DEBIAN_SOURCES (a
# folder of source packages: .dsc and the files it lists, as a release's source archive
# carries them) those exact packages are unpacked instead, and nothing is downloaded.
fetch() {
  local pkg=$1
  if [ -n "${FOLIO_DEBIAN_SOURCES:-}" ]; then
    local dsc
    dsc=$(find "$FOLIO_DEBIAN_SOURCES" -maxdepth 1 -name "${pkg}_*.dsc" | head -n1)
    [ -n "$dsc" ] || { log "no source package of $pkg in $FOLIO_DEBIAN_SOURCES"; exit 1; }
    # Copied beside the others first, as apt-get source leaves them, for the cache to keep.
    cp "$dsc" .
    sed -n '/^Files:/,/^[^ ]/{s/^ [0-9a-f]* [0-9]* //p}' "$dsc" | while read -r part; do
      cp "$FOLIO_DEBIAN_SOURCES/$part" .
    done
    dpkg-source -q -x "$(basename "$dsc")" >/dev/null 2>"$WORK/fetch-$pkg.log" && return 0
    log "could not unpack $dsc"; cat "$WORK/fetch-$pkg.log" >&2; exit 1
  fi
  if apt-get source -qq "$pkg" >/dev/null 2>"$WORK/fetch-$pkg.log"; then return 0; fi
  local v
  for v in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -rV); do
    if apt-get source -qq "$pkg=$v" >/dev/null 2>>"$WORK/fetch-$pkg.log"; then return 0; fi
  done
  log "could not fetch the source of $pkg"; cat "$WORK/fetch-$pkg.log" >&2; exit 1
}
packages=(mupdf freetype jbig2dec openjpeg2 libjpeg-turbo harfbuzz)
[ "$MODE" != i686 ] && packages=(mupdf)
for pkg in "${packages[@]}"; do
  fetch "$pkg"
done
srcdir() { find "$WORK/src" -maxdepth 1 -type d -name "$1-*" | head -n1; }
MUPDF=$(srcdir mupdf)
FREETYPE=$(srcdir freetype)
JBIG2DEC=$(srcdir jbig2dec)
OPENJPEG=$(srcdir openjpeg2)
LIBJPEG=$(srcdir libjpeg-turbo)
HARFBUZZ=$(srcdir harfbuzz)
case "$MUPDF" in *mupdf-$MUPDF_VERSION*) ;; *) log "unexpected MuPDF source $MUPDF"; exit 1 ;; esac

# The HTML5 parser (gumbo) has no Debian source package here and HTML documents are
# switched off: the one function that would use it becomes an error that is never reached.
python3 - "$MUPDF/source/fitz/xml.c" <<'EOF'
import re, sys
p = sys.argv[1]
s = open(p, encoding="utf-8").read()
s = s.replace("#include <gumbo.h>\n", "")
start = s.index("/*\n\tParse the contents of buffer into a tree of XML nodes, using the HTML5 syntax.")
m = re.compile(r"\nfz_xml \*\nfz_parse_xml_from_html5\(fz_context \*ctx, fz_buffer \*buf\)\n\{.*?\n\}\n", re.S).search(s, start)
s = s[:start] + ("fz_xml *\nfz_parse_xml_from_html5(fz_context *ctx, fz_buffer *buf)\n{\n"
                 "\tfz_throw(ctx, FZ_ERROR_GENERIC, \"HTML5 parsing is not built in\");\n}\n") + s[m.end():]
open(p, "w", encoding="utf-8").write(s)
EOF

# MuPDF 1.21 returns the page object from pdf_lookup_page_obj with a reference its callers
# never give back when the page map is loaded (as its outline loader and the viewer do), and a
# borrowed one otherwise: every caller treats it as borrowed, so the page objects outlived the
# document. Borrowed in both cases here (the cross-reference table keeps the object).
python3 - "$MUPDF/source/pdf/pdf-page.c" <<'EOF'
import sys
p = sys.argv[1]
s = open(p, encoding="utf-8").read()
old = "\t\treturn pdf_load_object(ctx, doc, doc->fwd_page_map[needle]);\n"
new = ("\t\t{\n\t\t\tpdf_obj *obj = pdf_load_object(ctx, doc, doc->fwd_page_map[needle]);\n"
       "\t\t\tpdf_drop_obj(ctx, obj);\n\t\t\treturn obj;\n\t\t}\n")
if old not in s:
    sys.exit("pdf_lookup_page_obj is not as expected")
open(p, "w", encoding="utf-8").write(s.replace(old, new))
EOF

# The source package carries the base-14 fonts only as generated C arrays (the font files
# themselves were taken out), so the list of fonts to compile is given from those.
FONT_GEN=$(cd "$MUPDF" && ls generated/resources/fonts/urw/*.cff.c | tr '\n' ' ')
[ -n "$FONT_GEN" ] || { log "the base-14 fonts are missing from the MuPDF source"; exit 1; }

FEATURES="-DFZ_ENABLE_JS=0 -DFZ_ENABLE_XPS=0 -DFZ_ENABLE_SVG=0 -DFZ_ENABLE_CBZ=0 -DFZ_ENABLE_IMG=0"
FEATURES+=" -DFZ_ENABLE_HTML=0 -DFZ_ENABLE_EPUB=0 -DFZ_ENABLE_OCR_OUTPUT=0"
FEATURES+=" -DFZ_ENABLE_DOCX_OUTPUT=0 -DFZ_ENABLE_ODT_OUTPUT=0 -DFZ_ENABLE_ICC=0"
# The source package keeps the base-14 fonts but not the Noto/Droid/CJK ones; CJK text is
# drawn with the fonts of the Windows machine, loaded by the viewer.
FEATURES+=" -DTOFU -DTOFU_CJK -DTOFU_SIL -DTOFU_EMOJI -DTOFU_HISTORIC -DTOFU_SYMBOL"

install_common() {  # the headers and licence into $PREFIX.new
  mkdir -p "$PREFIX.new/lib" "$PREFIX.new/include" "$PREFIX.new/licences"
  cp -r "$MUPDF/include/mupdf" "$PREFIX.new/include/"
  cp "$MUPDF/COPYING" "$PREFIX.new/licences/mupdf-COPYING"
}
finish() {
  echo "$SCRIPT_HASH" > "$PREFIX.new/stamp"
  rm -rf "$PREFIX"
  mv "$PREFIX.new" "$PREFIX"
  rm -rf "$WORK"
  log "done in $(( $(date +%s) - start )) s -> $PREFIX"
  echo "$PREFIX"
}

if [ "$MODE" != i686 ]; then
  # Built for this machine over Debian's own image and font libraries. For fuzzing only MuPDF
  # itself carries the fuzzer's instrumentation. ASan, not UBSan: MuPDF's idioms (the address
  # of a member of a null object handed to a function that checks for null) are undefined
  # behaviour UBSan reports on every run; our own code keeps UBSan (the fuzz preset's flags).
  if [ "$MODE" = fuzz ]; then
    BUILD=debug XFLAGS="-fsanitize=fuzzer-no-link,address -g -O1"
  else
    BUILD=release XFLAGS="-fPIC"
  fi
  log "MuPDF $MUPDF_VERSION for this machine, $MODE ($CC, $JOBS jobs)"
  (cd "$MUPDF" && make -j"$JOBS" build=$BUILD FONT_GEN="$FONT_GEN" CC=$CC CXX=$CXX \
    HAVE_OBJCOPY=no HAVE_GLUT=no HAVE_X11=no HAVE_CURL=no HAVE_LIBCRYPTO=no HAVE_TESSERACT=no \
    USE_SYSTEM_LIBS=yes USE_SYSTEM_GUMBO=yes SYS_GUMBO_CFLAGS= SYS_GUMBO_LIBS= \
    USE_SYSTEM_LCMS2=yes SYS_LCMS2_CFLAGS= SYS_LCMS2_LIBS= USE_SYSTEM_MUJS=yes SYS_MUJS_CFLAGS= SYS_MUJS_LIBS= \
    USE_SYSTEM_LEPTONICA=no USE_SYSTEM_TESSERACT=no USE_SYSTEM_EXTRACT=no \
    XCFLAGS="$FEATURES $XFLAGS" libs >"$WORK/mupdf.log" 2>&1) \
    || { grep -E "error|Error" "$WORK/mupdf.log" | head -40 >&2; tail -20 "$WORK/mupdf.log" >&2; exit 1; }
  rm -rf "$PREFIX.new"
  install_common
  cp "$(find "$MUPDF/build" -name libmupdf.a | head -n1)" "$PREFIX.new/lib/"
  third=$(find "$MUPDF/build" -name libmupdf-third.a | head -n1)
  [ -n "$third" ] && cp "$third" "$PREFIX.new/lib/"
  echo "$(basename "$MUPDF") ($MODE build)" > "$PREFIX.new/versions.txt"
  finish
  exit 0
fi

# ---------------------------------------------------------------- size of the i686 build
# Every output carries the viewer stub, so the libraries under it are built small: each
# function and table in a section of its own, for the stub's link to drop what nothing
# calls (--gc-sections: the output writers, the image-document loaders); no unwind tables
# for C code, which never throws (MuPDF unwinds with longjmp); no overprint simulation or
# CMYK plotters, as the viewer draws into RGB only.
I686_SIZE_CFLAGS="-ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables"
I686_FEATURES="-DFZ_ENABLE_SPOT_RENDERING=0 -DFZ_PLOTTERS_CMYK=0"

# The CJK CMaps are some 840 KB of tables in every output: kept deflated instead (as
# differences, field by field, some 250 KB), each unpacked on its first use.
python3 - "$MUPDF" <<'EOF'
import glob, os, re, struct, sys, zlib
src = sys.argv[1]
cmapdir = os.path.join(src, "source/pdf/cmaps")
layout = {"pdf_range": "<HHH", "pdf_xrange": "<III", "pdf_mrange": "<II", "int": "<i"}
field = {"ranges": "ranges", "xranges": "xranges", "mranges": "mranges", "table": "dict"}
array = re.compile(r"static const (pdf_range|pdf_xrange|pdf_mrange|int) (cmap_(\w+?)_(ranges|xranges|mranges|table))\[\] = \{\n(.*?)\n\};\n", re.S)
packs = []
for path in sorted(glob.glob(os.path.join(cmapdir, "*.h"))):
    s = open(path, encoding="utf-8").read()
    parts, blob = [], bytearray()
    def take(m):
        ctype, name, cmap, kind, body = m.groups()
        fmt = layout[ctype]
        count = struct.calcsize(fmt) // struct.calcsize(fmt[:2])
        values = [int(v, 0) for v in re.findall(r"0x[0-9a-fA-F]+|-?\d+", body)]
        if len(values) % count:
            sys.exit(f"{path}: {name} is not as expected")
        while len(blob) % 4:
            blob.append(0)
        parts.append((cmap, field[kind], len(blob), ctype))
        # Field by field, each value as the difference from the one before, a byte plane
        # at a time: the tables' runs of near numbers then deflate to a third.
        width = struct.calcsize(fmt[:2])
        mask = (1 << (8 * width)) - 1
        n = len(values) // count
        for j in range(count):
            deltas, prev = [], 0
            for i in range(n):
                v = values[i * count + j] & mask
                deltas.append((v - prev) & mask)
                prev = v
            for b in range(width):
                blob.extend((d >> (8 * b)) & 0xFF for d in deltas)
        return ""
    s = array.sub(take, s)
    for cmap, f, _, ctype in parts:
        old = f"({ctype}*)cmap_{cmap}_{[k for k, v in field.items() if v == f][0]}"
        if old not in s:
            sys.exit(f"{path}: no reference {old}")
        s = s.replace(old, "NULL")
    if parts:
        cmap = parts[0][0]
        packs.append((cmap, zlib.compress(bytes(blob), 9), len(blob), [(f, off) for _, f, off, _ in parts]))
    open(path, "w", encoding="utf-8").write(s)

out = ["", "/* The builtin CMaps' tables are kept deflated, each unpacked on its first use. */",
       "#include <pthread.h>", "#include <stdlib.h>", "#include <zlib.h>", ""]
for cmap, z, size, _ in packs:
    out.append(f"static const unsigned char cmap_{cmap}_z[] = {{")
    for i in range(0, len(z), 24):
        out.append("".join(f"{b}," for b in z[i:i + 24]))
    out.append("};")
out += ["", "typedef struct { pdf_cmap *cmap; const unsigned char *z; unsigned int zlen, size; int ranges, xranges, mranges, dict; } builtin_cmap_pack;",
        "static const builtin_cmap_pack builtin_cmap_packs[] = {"]
for cmap, z, size, fields in packs:
    off = {f: -1 for f in ("ranges", "xranges", "mranges", "dict")}
    off.update(dict(fields))
    out.append(f"\t{{ &cmap_{cmap}, cmap_{cmap}_z, {len(z)}, {size}, {off['ranges']}, {off['xranges']}, {off['mranges']}, {off['dict']} }},")
out += ["};", "",
"static pthread_mutex_t builtin_cmap_lock = PTHREAD_MUTEX_INITIALIZER;",
"",
"/* n records of k little-endian fields of w bytes, from planes of differences. */",
"static void",
"undelta_planes(unsigned char *out, const unsigned char *in, int n, int k, int w)",
"{",
"\tint i, j, b;",
"\tfor (j = 0; j < k; j++)",
"\t{",
"\t\tunsigned int v = 0;",
"\t\tfor (i = 0; i < n; i++)",
"\t\t{",
"\t\t\tunsigned int d = 0;",
"\t\t\tfor (b = 0; b < w; b++)",
"\t\t\t\td |= (unsigned int)in[(j * w + b) * n + i] << (8 * b);",
"\t\t\tv += d;",
"\t\t\tfor (b = 0; b < w; b++)",
"\t\t\t\tout[(i * k + j) * w + b] = (v >> (8 * b)) & 0xFF;",
"\t\t}",
"\t}",
"}",
"",
"/* The tables stay for the process, as they did when they were static data. */",
"static int",
"unpack_builtin_cmap(pdf_cmap *cmap)",
"{",
"\tsize_t i;",
"\tint ok = 1;",
"\tfor (i = 0; i < nelem(builtin_cmap_packs); i++)",
"\t{",
"\t\tconst builtin_cmap_pack *p = &builtin_cmap_packs[i];",
"\t\tunsigned char *data;",
"\t\tuLongf size;",
"\t\tif (p->cmap != cmap)",
"\t\t\tcontinue;",
"\t\tpthread_mutex_lock(&builtin_cmap_lock);",
"\t\tif (!cmap->ranges && !cmap->xranges && !cmap->mranges && !cmap->dict)",
"\t\t{",
"\t\t\tunsigned char *planes = malloc(p->size);",
"\t\t\tsize = p->size;",
"\t\t\tdata = malloc(p->size);",
"\t\t\tif (!planes || !data || uncompress(planes, &size, p->z, p->zlen) != Z_OK || size != p->size)",
"\t\t\t{",
"\t\t\t\tfree(data);",
"\t\t\t\tok = 0;",
"\t\t\t}",
"\t\t\telse",
"\t\t\t{",
"\t\t\t\tif (p->ranges >= 0) undelta_planes(data + p->ranges, planes + p->ranges, cmap->rlen, 3, 2);",
"\t\t\t\tif (p->xranges >= 0) undelta_planes(data + p->xranges, planes + p->xranges, cmap->xlen, 3, 4);",
"\t\t\t\tif (p->mranges >= 0) undelta_planes(data + p->mranges, planes + p->mranges, cmap->mlen, 2, 4);",
"\t\t\t\tif (p->dict >= 0) undelta_planes(data + p->dict, planes + p->dict, cmap->dlen, 1, 4);",
"\t\t\t}",
"\t\t\tfree(planes);",
"\t\t\tif (ok)",
"\t\t\t{",
"\t\t\t\tif (p->ranges >= 0) cmap->ranges = (pdf_range *)(data + p->ranges);",
"\t\t\t\tif (p->xranges >= 0) cmap->xranges = (pdf_xrange *)(data + p->xranges);",
"\t\t\t\tif (p->mranges >= 0) cmap->mranges = (pdf_mrange *)(data + p->mranges);",
"\t\t\t\tif (p->dict >= 0) cmap->dict = (int *)(data + p->dict);",
"\t\t\t}",
"\t\t}",
"\t\tpthread_mutex_unlock(&builtin_cmap_lock);",
"\t\tbreak;",
"\t}",
"\treturn ok;",
"}", ""]
p = os.path.join(src, "source/pdf/pdf-cmap-load.c")
s = open(p, encoding="utf-8").read()
anchor = "pdf_cmap *\npdf_load_builtin_cmap(fz_context *ctx, const char *name)\n{\n\tint r = nelem(table)-1;"
found = "\t\telse\n\t\t\treturn table[m];\n"
if anchor not in s or found not in s:
    sys.exit("pdf_load_builtin_cmap is not as expected")
s = s.replace(anchor, "\n".join(out) + "\n" + anchor)
s = s.replace(found, "\t\telse\n\t\t{\n\t\t\tif (!unpack_builtin_cmap(table[m]))\n"
              "\t\t\t\tfz_throw(ctx, FZ_ERROR_MEMORY, \"cannot unpack the builtin cmap %s\", name);\n"
              "\t\t\treturn table[m];\n\t\t}\n")
open(p, "w", encoding="utf-8").write(s)
EOF

# Pictures of the image-file formats (PNG, GIF, BMP, TIFF, PNM, JPEG XR) come only from
# image documents, which are switched off: a PDF carries its pictures through its own
# filters. The two switches that would link their decoders (some 45 KB) lose those cases.
python3 - "$MUPDF/source/fitz/image.c" <<'EOF'
import re, sys
p = sys.argv[1]
s = open(p, encoding="utf-8").read()
s, n = re.subn(r"\tcase FZ_IMAGE_(PNG|GIF|BMP|TIFF|PNM|JXR):\n\t\t[^\n]+\n\t\tbreak;\n", "", s)
if n != 12:
    sys.exit(f"image.c is not as expected ({n} cases)")
open(p, "w", encoding="utf-8").write(s)
EOF

# The base-14 fonts (Nimbus, Standard Symbols, Dingbats) are some 640 KB of CFF in every
# output: kept deflated instead, behind a 4-byte size, each unpacked on its first use.
python3 - "$MUPDF" <<'EOF'
import codecs, glob, os, re, struct, sys, zlib
src = sys.argv[1]
for path in sorted(glob.glob(os.path.join(src, "generated/resources/fonts/urw/*.cff.c"))):
    text = open(path, encoding="latin-1").read()
    m = re.search(r"const unsigned char (_binary_\w+)\[\] =\n(.*?)\n;\nconst unsigned int (\1_size) = sizeof\(\1\) - 1;", text, re.S)
    if not m:
        sys.exit(f"{path} is not as expected")
    name, body = m.group(1), m.group(2)
    data = b"".join(codecs.escape_decode(piece.encode("latin-1"))[0] for piece in re.findall(r'"((?:[^"\\]|\\.)*)"', body))
    packed = struct.pack("<I", len(data)) + zlib.compress(data, 9)
    rows = [",".join(str(b) for b in packed[i:i + 24]) for i in range(0, len(packed), 24)]
    open(path, "w", encoding="latin-1").write(
        "// Deflated from the generated font: a 4-byte size, then the zlib stream.\n"
        f"const unsigned char {name}[] = {{\n" + ",\n".join(rows) + "\n};\n"
        f"const unsigned int {name}_size = {len(packed)};\n")
p = os.path.join(src, "source/fitz/noto.c")
s = open(p, encoding="utf-8").read()
helper = """
#include <pthread.h>
#include <stdlib.h>
#include <zlib.h>

/* The inbuilt fonts are kept deflated (a 4-byte size, then the zlib stream): each is
   unpacked on its first use and kept for the rest of the run. */
static pthread_mutex_t inbuilt_font_lock = PTHREAD_MUTEX_INITIALIZER;
static const unsigned char *unpacked_fonts[nelem(inbuilt_fonts)];
static int unpacked_sizes[nelem(inbuilt_fonts)];

static const unsigned char *
unpack_inbuilt_font(font_entry *e, int *size)
{
	size_t i = (size_t)(e - inbuilt_fonts);
	const unsigned char *z = e->data;
	int zlen = INBUILT_SIZE(e);
	pthread_mutex_lock(&inbuilt_font_lock);
	if (!unpacked_fonts[i] && z && zlen > 4)
	{
		uLongf full = (uLongf)z[0] | ((uLongf)z[1] << 8) | ((uLongf)z[2] << 16) | ((uLongf)z[3] << 24);
		unsigned char *data = malloc(full);
		uLongf got = full;
		if (data && uncompress(data, &got, z + 4, (uLong)(zlen - 4)) == Z_OK && got == full)
		{
			unpacked_fonts[i] = data;
			unpacked_sizes[i] = (int)full;
		}
		else
			free(data);
	}
	*size = unpacked_sizes[i];
	pthread_mutex_unlock(&inbuilt_font_lock);
	return unpacked_fonts[i];
}
"""
anchor = "static const unsigned char *\nsearch_by_script_lang_strict("
found = "\t\t*size = INBUILT_SIZE(e);\n\t\tif (subfont)\n\t\t\t*subfont = e->subfont;\n\t\treturn e->data;\n"
found2 = "\t\t\t*size = INBUILT_SIZE(e);\n\t\t\treturn e->data;\n"
if anchor not in s or found not in s or found2 not in s or "#ifdef HAVE_OBJCOPY\n#define INBUILT_SIZE" not in s and "INBUILT_SIZE" not in s:
    sys.exit("noto.c is not as expected")
s = s.replace(anchor, helper + "\n" + anchor, 1)
s = s.replace(found, "\t\tif (subfont)\n\t\t\t*subfont = e->subfont;\n\t\treturn unpack_inbuilt_font(e, size);\n")
s = s.replace(found2, "\t\t\treturn unpack_inbuilt_font(e, size);\n")
open(p, "w", encoding="utf-8").write(s)
EOF

# ---------------------------------------------------------------- libjpeg-turbo
# The SIMD code needs nasm and gains little for a page viewer: plain C.
log "libjpeg-turbo"
cmake -S "$LIBJPEG" -B "$WORK/jpeg" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=i686 \
  -DCMAKE_C_COMPILER=$CC -DCMAKE_RC_COMPILER=i686-w64-mingw32-windres \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-Os $I686_SIZE_CFLAGS" -DCMAKE_INSTALL_PREFIX="$WORK/jpeg-install" \
  -DWITH_SIMD=OFF -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
  >"$WORK/jpeg.log" 2>&1 || { cat "$WORK/jpeg.log" >&2; exit 1; }
cmake --build "$WORK/jpeg" --target jpeg-static -j"$JOBS" >>"$WORK/jpeg.log" 2>&1 || { tail -40 "$WORK/jpeg.log" >&2; exit 1; }
mkdir -p "$WORK/jpeg-inc"
cp "$LIBJPEG"/{jpeglib.h,jmorecfg.h,jerror.h} "$WORK/jpeg/jconfig.h" "$WORK/jpeg-inc/"

# ---------------------------------------------------------------- MuPDF's third-party tree
# MuPDF's own makefiles know the file lists and flags for freetype, jbig2dec and openjpeg;
# Debian's sources of the same versions go where MuPDF expects its bundled copies.
cd "$MUPDF"
ln -sfn "$FREETYPE" thirdparty/freetype
ln -sfn "$JBIG2DEC" thirdparty/jbig2dec
ln -sfn "$OPENJPEG" thirdparty/openjpeg

# openjpeg's CMake build generates these two; MuPDF's copy carries them.
cat > "$OPENJPEG/src/lib/openjp2/opj_config.h" <<'EOF'
#define OPJ_HAVE_STDINT_H 1
#define OPJ_HAVE_INTTYPES_H 1
#define OPJ_VERSION_MAJOR 2
#define OPJ_VERSION_MINOR 5
#define OPJ_VERSION_BUILD 0
EOF
cat > "$OPENJPEG/src/lib/openjp2/opj_config_private.h" <<'EOF'
#define OPJ_PACKAGE_VERSION "2.5.0"
#define OPJ_HAVE_FSEEKO 0
#define OPJ_HAVE_MALLOC_H 1
#define OPJ_HAVE__ALIGNED_MALLOC 1
#define OPJ_HAVE_MEMALIGN 0
#define OPJ_HAVE_POSIX_MEMALIGN 0
#define OPJ_BIG_ENDIAN 0
EOF


log "MuPDF $MUPDF_VERSION (OS=mingw32-cross build=small, $JOBS jobs)"
make -j"$JOBS" OS=mingw32-cross build=small FONT_GEN="$FONT_GEN" \
  CC=$CC CXX=$CXX LD=$CC AR=$AR \
  HAVE_OBJCOPY=no HAVE_GLUT=no HAVE_X11=no HAVE_CURL=no HAVE_LIBCRYPTO=no HAVE_TESSERACT=no \
  USE_SYSTEM_LIBJPEG=yes SYS_LIBJPEG_CFLAGS="-I$WORK/jpeg-inc" SYS_LIBJPEG_LIBS= \
  USE_SYSTEM_ZLIB=yes SYS_ZLIB_CFLAGS= SYS_ZLIB_LIBS= \
  USE_SYSTEM_HARFBUZZ=yes SYS_HARFBUZZ_CFLAGS="-I$HARFBUZZ/src" SYS_HARFBUZZ_LIBS= \
  USE_SYSTEM_GUMBO=yes SYS_GUMBO_CFLAGS= SYS_GUMBO_LIBS= \
  USE_SYSTEM_LCMS2=yes SYS_LCMS2_CFLAGS= SYS_LCMS2_LIBS= \
  USE_SYSTEM_MUJS=yes SYS_MUJS_CFLAGS= SYS_MUJS_LIBS= \
  JBIG2DEC_BUILD_CFLAGS="-Iinclude -DHAVE_STDINT_H -DJBIG_EXTERNAL_MEMENTO_H=\\\"mupdf/memento.h\\\"" \
  XCFLAGS="$FEATURES $I686_FEATURES $I686_SIZE_CFLAGS -Dinline=__inline__" \
  libs >"$WORK/mupdf.log" 2>&1 || { grep -E "error|Error" "$WORK/mupdf.log" | head -40 >&2; tail -20 "$WORK/mupdf.log" >&2; exit 1; }

OUT=$(dirname "$(find build -name libmupdf.a | head -n1)")

# ---------------------------------------------------------------- install into the cache
rm -rf "$PREFIX.new"
install_common
cp "$OUT/libmupdf.a" "$OUT/libmupdf-third.a" "$PREFIX.new/lib/"
cp "$WORK/jpeg/libjpeg.a" "$PREFIX.new/lib/"
cp "$FREETYPE/docs/FTL.TXT" "$PREFIX.new/licences/freetype-FTL.TXT"
cp "$JBIG2DEC/LICENSE" "$PREFIX.new/licences/jbig2dec-LICENSE" 2>/dev/null || cp "$JBIG2DEC/COPYING" "$PREFIX.new/licences/jbig2dec-COPYING"
cp "$OPENJPEG/LICENSE" "$PREFIX.new/licences/openjpeg-LICENSE"
cp "$LIBJPEG/LICENSE.md" "$PREFIX.new/licences/libjpeg-turbo-LICENSE.md"
# The exact source packages the stub was built from, kept for the release's source archive
# (the stub links MuPDF, AGPL: whoever receives an output may ask for all of it).
mkdir -p "$PREFIX.new/sources"
for dsc in "$WORK"/src/*.dsc; do
  cp "$dsc" "$PREFIX.new/sources/"
  sed -n '/^Files:/,/^[^ ]/{s/^ [0-9a-f]* [0-9]* //p}' "$dsc" | while read -r part; do
    cp "$WORK/src/$part" "$PREFIX.new/sources/"
  done
done
cat > "$PREFIX.new/versions.txt" <<EOF
$(basename "$MUPDF")
$(basename "$FREETYPE")
$(basename "$JBIG2DEC")
$(basename "$OPENJPEG")
$(basename "$LIBJPEG")
$(basename "$HARFBUZZ") (headers only)
EOF
finish
