#!/usr/bin/env python3
"""Writes the printing tests' PDF: pages that can be told apart in a coarse picture of the
printed page. Each page has a black frame along its edges and, below the top, five large
squares that spell its number in binary (filled = 1, most significant first), with a small
square marking the top-left corner; the last page is landscape (to be turned on portrait
paper). With --heavy, page 1 also carries a path of 100,000 edges across its lower third, so
that drawing it at a printer's resolution takes long enough to be cancelled halfway.

    make_print_pdf.py OUTPUT PAGES [--heavy]
"""
import sys

sys.path.insert(0, __file__.rsplit("/", 1)[0])
from make_test_pdf import write_pages  # noqa: E402

BITS = 5


def page_content(number: int, width: int, height: int, heavy: bool) -> bytes:
    ops = ["0 0 0 rg 0 0 0 RG 12 w 6 6 %d %d re S" % (width - 12, height - 12)]
    ops.append("30 %d 30 30 re f" % (height - 60))  # the top-left marker
    size = (width - 120) / BITS
    for bit in range(BITS):
        x = 60 + bit * size
        y = height - 80 - size
        if number >> (BITS - 1 - bit) & 1:
            ops.append("%.1f %.1f %.1f %.1f re f" % (x + 6, y, size - 12, size - 12))
        else:
            ops.append("2 w %.1f %.1f %.1f %.1f re S" % (x + 6, y, size - 12, size - 12))
    ops.append("BT /F1 36 Tf 60 %d Td (Page %d) Tj ET" % (height // 3, number))
    if heavy:
        # One path zigzagging between the bottom and the top 100,000 times: every scanline
        # meets every edge, so its cost grows with the resolution it is drawn at.
        segments = 100000
        step = (width - 80) / segments
        points = ["%.3f %d l" % (40 + i * step, 40 if i % 2 else height // 3) for i in range(1, segments)]
        ops.append("0.85 g 40 %d m %s h f" % (height // 3, " ".join(points)))
    return "\n".join(ops).encode("latin-1")


def main() -> None:
    path, count = sys.argv[1], int(sys.argv[2])
    heavy = "--heavy" in sys.argv[3:]
    pages = []
    for n in range(1, count + 1):
        width, height = (792, 612) if n == count and count > 1 else (612, 792)
        pages.append((width, height, page_content(n, width, height, heavy and n == 1)))
    write_pages(path, pages)

if __name__ == "__main__":
    main()
