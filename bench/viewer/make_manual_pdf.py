#!/usr/bin/env python3
"""Writes a 300-page manual for the page-turning benchmark: A4 pages like a printed manual's,
each with a running head, a section heading, about fifty lines of body text in two base-14
faces, a table drawn with rules, and on every third page a small diagram of filled shapes.

    make_manual_pdf.py OUTPUT [PAGES]
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_test_pdf  # noqa: E402

WORDS = ("the viewer opens each page of the document as it is needed and keeps what it has drawn "
         "so that turning back costs nothing while memory stays bounded by the window").split()


def body_line(page: int, line: int) -> str:
    start = (page * 7 + line * 3) % len(WORDS)
    words = [WORDS[(start + i) % len(WORDS)] for i in range(13)]
    return " ".join(words).capitalize() + "."


def page_content(number: int, pages: int) -> bytes:
    ops = [
        "0.4 g BT /F1 9 Tf 56 806 Td (Reference manual, chapter %d) Tj ET" % (number // 20 + 1),
        "0.4 g BT /F1 9 Tf 520 806 Td (%d) Tj ET" % number,
        "0.6 G 0.5 w 56 798 m 539 798 l S",
        "0 g BT /F1 16 Tf 56 770 Td (%d.%d  Section on page %d of %d) Tj ET" % (number // 20 + 1, number % 20, number, pages),
        "0.1 g BT /F2 10.5 Tf 56 744 Td 13 TL",
    ]
    for line in range(36):
        ops.append("(%s) '" % body_line(number, line))
    ops.append("ET")
    # A table of four columns and six rows, ruled.
    top, left, width, row = 262, 56, 483, 18
    ops.append("0.5 G 0.6 w")
    for r in range(7):
        ops.append("%d %d m %d %d l S" % (left, top - r * row, left + width, top - r * row))
    for c in range(5):
        x = left + c * width // 4
        ops.append("%d %d m %d %d l S" % (x, top, x, top - 6 * row))
    ops.append("0.1 g BT /F1 9 Tf")
    for r in range(6):
        for c in range(4):
            ops.append("1 0 0 1 %d %d Tm (Cell %d.%d) Tj" % (left + 6 + c * width // 4, top - r * row - 13, r + 1, c + 1))
    ops.append("ET")
    if number % 3 == 0:
        ops += [
            "0.85 0.9 1 rg 300 60 120 70 re f 0.2 0.35 0.85 RG 1.5 w 300 60 120 70 re S",
            "1 0.9 0.8 rg 440 60 m 500 130 l 539 60 l h f",
            "0.2 0.6 0.25 RG 2 w 56 95 m 120 130 l 180 70 l 260 120 l S",
        ]
    return "\n".join(ops).encode("latin-1")


def main() -> None:
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    pages = int(sys.argv[2]) if len(sys.argv) == 3 else 300
    content = [page_content(n, pages) for n in range(1, pages + 1)]
    make_test_pdf.write_pages(sys.argv[1], [(595, 842, c) for c in content], ("Helvetica", "Times-Roman"))


if __name__ == "__main__":
    main()
