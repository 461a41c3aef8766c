#!/usr/bin/env python3
"""Writes the viewer's navigation fixtures into a folder:

  nav.pdf          6 pages with a two-level outline, links inside the document and to the
                   outside (web, a registered non-web protocol, a file), Chinese text in an
                   embedded subset of the WenQuanYi font (drawn by cairo through ctypes)
  zh_system.pdf    Chinese text in a font that is not embedded (SimSun, GBK-EUC-H), one line
                   of it with its glyphs set apart
  zh_latin.pdf     one page of Latin letters, digits and Chinese in Chinese fonts that are not
                   embedded (SimSun and a name no system has, GB1 ordering): two lines per
                   font that differ only in their Latin letters and digits
  long.pdf         3000 plain pages, for a search that runs long enough to be stopped
  select.pdf       one page of English and Chinese lines at known places (embedded fonts),
                   for selecting and copying; one Chinese line with a blank after every glyph
  select_nocopy.pdf  the same, encrypted by mutool with an owner password only, its
                   permissions forbidding copying

    make_nav_pdfs.py OUTDIR
"""
import ctypes
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_test_pdf  # noqa: E402

CHINESE_FONT = b"WenQuanYi Micro Hei"


def cairo_lib():
    """cairo through ctypes, with the signatures of the calls the fixtures make."""
    c = ctypes.CDLL("libcairo.so.2")
    c.cairo_pdf_surface_create.restype = ctypes.c_void_p
    c.cairo_pdf_surface_create.argtypes = [ctypes.c_char_p, ctypes.c_double, ctypes.c_double]
    c.cairo_create.restype = ctypes.c_void_p
    c.cairo_create.argtypes = [ctypes.c_void_p]
    for name, args in {
        "cairo_select_font_face": [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int],
        "cairo_set_font_size": [ctypes.c_void_p, ctypes.c_double],
        "cairo_move_to": [ctypes.c_void_p, ctypes.c_double, ctypes.c_double],
        "cairo_show_text": [ctypes.c_void_p, ctypes.c_char_p],
        "cairo_set_source_rgb": [ctypes.c_void_p, ctypes.c_double, ctypes.c_double, ctypes.c_double],
        "cairo_rectangle": [ctypes.c_void_p, ctypes.c_double, ctypes.c_double, ctypes.c_double, ctypes.c_double],
        "cairo_fill": [ctypes.c_void_p],
        "cairo_tag_begin": [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_char_p],
        "cairo_tag_end": [ctypes.c_void_p, ctypes.c_char_p],
        "cairo_show_page": [ctypes.c_void_p],
        "cairo_destroy": [ctypes.c_void_p],
        "cairo_surface_finish": [ctypes.c_void_p],
        "cairo_surface_destroy": [ctypes.c_void_p],
        "cairo_pdf_surface_add_outline": [ctypes.c_void_p, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int],
    }.items():
        getattr(c, name).argtypes = args
    return c


def cairo_nav(path: str) -> None:
    c = cairo_lib()
    surface = c.cairo_pdf_surface_create(path.encode(), 612, 792)
    cr = c.cairo_create(surface)

    def text(x, y, size, s, font=b"DejaVu Sans"):
        c.cairo_select_font_face(cr, font, 0, 0)
        c.cairo_set_font_size(cr, size)
        c.cairo_move_to(cr, x, y)
        c.cairo_show_text(cr, s.encode())

    def link(attributes, x, y, w, h, label):
        # A blue box with its label; the link covers the box.
        c.cairo_set_source_rgb(cr, 0.85, 0.9, 1.0)
        c.cairo_rectangle(cr, x, y, w, h)
        c.cairo_fill(cr)
        c.cairo_set_source_rgb(cr, 0.0, 0.0, 0.6)
        c.cairo_tag_begin(cr, b"Link", attributes + b" rect=[%d %d %d %d]" % (x, y, w, h))
        text(x + 6, y + h - 9, 14, label)
        c.cairo_tag_end(cr, b"Link")
        c.cairo_set_source_rgb(cr, 0, 0, 0)

    # Outline: top-level entries closed, children below them.
    def outline(parent, title, page, y):
        return c.cairo_pdf_surface_add_outline(surface, parent, title.encode(), b"page=%d pos=[0 %d]" % (page, y), 0)

    ch1 = outline(0, "Chapter 1 Links", 1, 0)
    outline(ch1, "Section 1.1", 2, 400)
    outline(ch1, "Section 1.2", 3, 0)
    ch2 = outline(0, "Chapter 2 第二章", 4, 0)
    outline(ch2, "Section 2.1 中文", 5, 300)
    outline(0, "Chapter 3 Last", 6, 0)

    for page in range(1, 7):
        c.cairo_set_source_rgb(cr, 0, 0, 0)
        text(72, 72, 36, "Page %d" % page)
        if page == 1:
            # Link boxes at fixed places (points from the top-left), which the test clicks.
            link(b"dest='section21'", 72, 100, 240, 32, "Go to section 2.1")
            link(b"uri='http://example.invalid/nav'", 72, 160, 240, 32, "Web page")
            link(b"uri='foliotestweb://example.invalid/nav'", 72, 220, 240, 32, "Other protocol")
            link(b"uri='file:///C:/folio-nav-test.foliotest'", 72, 280, 240, 32, "A file")
        text(72, 420, 14, "Needle in a haystack on page %d." % page)
        if page in (3, 5):
            text(72, 300, 20, "中文搜索测试：第%d页" % page, CHINESE_FONT)
        if page == 5:
            # A named destination, which the link on page 1 goes to.
            c.cairo_tag_begin(cr, b"cairo.dest", b"name='section21' x=0 y=320")
            c.cairo_set_source_rgb(cr, 0.8, 0.1, 0.1)
            text(72, 340, 18, "Section 2.1 starts here")
            c.cairo_tag_end(cr, b"cairo.dest")
        c.cairo_show_page(cr)
    c.cairo_destroy(cr)
    c.cairo_surface_finish(surface)
    c.cairo_surface_destroy(surface)


# The lines of select.pdf: (x, baseline, size, text, font), in points from the top-left.
SELECT_LINES = [
    (72, 100, 20, "Select this English line", b"DejaVu Sans"),
    (72, 130, 20, "and the second one.", b"DejaVu Sans"),
    (72, 200, 24, "选择中文文本测试", CHINESE_FONT),
    (72, 240, 24, "第二行：复制", CHINESE_FONT),
    (72, 300, 24, "逐 字 分 开", CHINESE_FONT),
]


def cairo_select(path: str) -> None:
    c = cairo_lib()
    surface = c.cairo_pdf_surface_create(path.encode(), 612, 792)
    cr = c.cairo_create(surface)
    for x, y, size, s, font in SELECT_LINES:
        c.cairo_select_font_face(cr, font, 0, 0)
        c.cairo_set_font_size(cr, size)
        c.cairo_move_to(cr, x, y)
        c.cairo_show_text(cr, s.encode())
    c.cairo_show_page(cr)
    c.cairo_destroy(cr)
    c.cairo_surface_finish(surface)
    c.cairo_surface_destroy(surface)


def forbid_copying(source: str, path: str) -> None:
    """Encrypted with an owner password only (it opens without one), copying not permitted:
    every permission bit but the one for copying (bit 5)."""
    permissions = -4 & ~16
    subprocess.run(["mutool", "clean", "-E", "aes-128", "-O", "folio-owner", "-P", str(permissions), source, path],
                   check=True, stdout=subprocess.DEVNULL)


class PdfObjects:
    """The objects of a hand-made PDF: the catalog and the page tree first, then whatever is added."""

    def __init__(self):
        self.objects = [b"", b""]
        self.catalog, self.tree = 1, 2

    def add(self, body: bytes) -> int:
        self.objects.append(body)
        return len(self.objects)

    def chinese_font(self, name: bytes) -> int:
        """A Type0 font of the GB1 collection named `name`, not embedded (GBK-EUC-H: one byte
        for ASCII, two for Chinese); every glyph advances 1000 units."""
        descriptor = self.add(b"<< /Type /FontDescriptor /FontName /%s /Flags 6 /FontBBox [0 -141 1000 859] "
                              b"/ItalicAngle 0 /Ascent 859 /Descent -141 /CapHeight 683 /StemV 80 >>" % name)
        descendant = self.add(b"<< /Type /Font /Subtype /CIDFontType0 /BaseFont /%s "
                              b"/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> "
                              b"/FontDescriptor %d 0 R /DW 1000 >>" % (name, descriptor))
        return self.add(b"<< /Type /Font /Subtype /Type0 /BaseFont /%s /Encoding /GBK-EUC-H "
                        b"/DescendantFonts [%d 0 R] >>" % (name, descendant))

    def page(self, ops: list, fonts: list) -> int:
        """A US Letter page drawn by the content operators `ops`, its fonts named F1, F2 ..."""
        content = "\n".join(ops).encode()
        stream = self.add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        names = b" ".join(b"/F%d %d 0 R" % (i + 1, f) for i, f in enumerate(fonts))
        return self.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                        b"/Resources << /Font << %s >> >> >>" % (self.tree, stream, names))

    def save(self, path: str, kids: list) -> None:
        self.objects[self.catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % self.tree
        self.objects[self.tree - 1] = (b"<< /Type /Pages /Count %d /Kids [%s] >>"
                                       % (len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
        make_test_pdf.save_pdf(path, self.objects, self.catalog)


def zh_system(path: str) -> None:
    """Two pages of Chinese text in SimSun, not embedded: the reader's system supplies it."""
    lines = {1: ["第一页", "中文搜索测试"], 2: ["第二页", "没有嵌入字体的中文", "中文搜索测试结束"]}
    pdf = PdfObjects()
    font = pdf.chinese_font(b"SimSun")
    kids = []
    for page, texts in lines.items():
        ops = ["BT /F1 28 Tf 72 700 Td 40 TL"]
        for t in texts:
            ops.append("<%s> Tj T*" % t.encode("gbk").hex())
        if page == 2:
            # Glyphs set apart, as some producers place Chinese text: MuPDF reads a blank
            # between each two of them.
            ops.append("[%s] TJ T*" % " -700 ".join("<%s>" % ch.encode("gbk").hex() for ch in "分开的文字"))
        ops.append("ET")
        kids.append(pdf.page(ops, [font]))
    pdf.save(path, kids)


# The lines of zh_latin.pdf: every pair differs only in its Latin letters and digits, whose
# glyphs all advance by the same width (DW 1000), so the Chinese stands at the same place.
ZH_LATIN_LINES = ["ABC abc 123 中文", "XYZ xyz 789 中文"]


def zh_latin(path: str) -> None:
    """Latin and Chinese text in two Chinese fonts that the document does not embed: SimSun,
    then a name no system has; the lines start at (72, 740), 40 points apart, a blank line
    between the fonts."""
    pdf = PdfObjects()
    fonts = [pdf.chinese_font(b"SimSun"), pdf.chinese_font(b"FolioUnknownSong")]
    ops = ["BT 40 TL 72 740 Td"]
    for index in range(len(fonts)):
        ops.append("/F%d 28 Tf" % (index + 1))
        for line in ZH_LATIN_LINES:
            ops.append("<%s> Tj T*" % line.encode("gbk").hex())
        ops.append("T*")
    ops.append("ET")
    pdf.save(path, [pdf.page(ops, fonts)])


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    cairo_nav(os.path.join(out, "nav.pdf"))
    zh_system(os.path.join(out, "zh_system.pdf"))
    zh_latin(os.path.join(out, "zh_latin.pdf"))
    cairo_select(os.path.join(out, "select.pdf"))
    forbid_copying(os.path.join(out, "select.pdf"), os.path.join(out, "select_nocopy.pdf"))
    make_test_pdf.write_pdf(os.path.join(out, "long.pdf"), 3000)
