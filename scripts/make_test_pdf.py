#!/usr/bin/env python3
"""Writes a plain multi-page PDF for the viewer's tests and benchmark: Letter pages with a
coloured band, a large page number and lines of text in the base-14 Helvetica font.

    make_test_pdf.py OUTPUT PAGES
"""
import sys


def page_content(number: int, pages: int) -> bytes:
    hue = [(0.85, 0.2, 0.2), (0.2, 0.6, 0.25), (0.2, 0.35, 0.85)][number % 3]
    ops = [
        "%.2f %.2f %.2f rg 36 700 540 56 re f" % hue,
        "0 0 0 rg BT /F1 48 Tf 72 600 Td (Page %d of %d) Tj ET" % (number, pages),
        "0.2 0.2 0.2 rg BT /F1 12 Tf 72 540 Td 16 TL",
    ]
    for line in range(20):
        ops.append("(Line %d of page %d: the quick brown fox jumps over the lazy dog.) '" % (line + 1, number))
    ops.append("ET")
    ops.append("0 0 1 RG 2 w 72 100 m 540 100 l S")
    return "\n".join(ops).encode("latin-1")


def save_pdf(path: str, objects: list, catalog: int) -> None:
    """Writes the object bodies (object number = index + 1) with their cross-reference table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, catalog, xref)
    with open(path, "wb") as f:
        f.write(out)


def write_pages(path: str, pages: list, faces: tuple = ("Helvetica",)) -> None:
    """Writes pages given as (width, height, content stream) in points, with the base-14
    faces given as their fonts /F1, /F2, ... (Helvetica alone unless told)."""
    objects = []  # bodies, object number = index + 1

    def add(body: bytes) -> int:
        objects.append(body)
        return len(objects)

    catalog = add(b"")
    page_tree = add(b"")
    fonts = b" ".join(b"/F%d %d 0 R" % (i, add(b"<< /Type /Font /Subtype /Type1 /BaseFont /%s /Encoding /WinAnsiEncoding >>" % face.encode()))
                      for i, face in enumerate(faces, start=1))
    kids = []
    for width, height, content in pages:
        stream = add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        kids.append(add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                        b"/Resources << /Font << %s >> >> >>" % (page_tree, width, height, stream, fonts)))
    objects[catalog - 1] = b"<< /Type /Catalog /Pages %d 0 R >>" % page_tree
    objects[page_tree - 1] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (
        len(pages), b" ".join(b"%d 0 R" % k for k in kids))
    save_pdf(path, objects, catalog)


def write_pdf(path: str, pages: int) -> None:
    write_pages(path, [(612, 792, page_content(n, pages)) for n in range(1, pages + 1)])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    write_pdf(sys.argv[1], int(sys.argv[2]))
