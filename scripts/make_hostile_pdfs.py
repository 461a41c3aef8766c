#!/usr/bin/env python3
"""Writes small documents that once ended or stalled the viewer, for its tests and the fuzz
seeds:

  tall_square.pdf    a 14,400 x 14,400 point page with marks all over, then a 612 x 14,400 one
  deep_outline.pdf   bookmarks nested 30,000 levels deep (each the only child of the one before)
  flat_outline.pdf   30,000 bookmarks over 30,000 pages in one flat page tree
  bad_bookmarks.pdf  good bookmarks around ones whose destination is out of range
  long_links.pdf     web links of 499, 990, 4,100 and 40,000 characters, and a short one
  broken_page.pdf    page 3 of 3 cannot be read
  deep_page_tree.pdf one page under 30,000 nested page-tree nodes (MuPDF's page map recurses
                     once per level)

    make_hostile_pdfs.py OUTDIR
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_test_pdf import save_pdf  # noqa: E402


class Doc:
    def __init__(self):
        self.objects = []

    def add(self, body: bytes) -> int:
        self.objects.append(body)
        return len(self.objects)

    def set(self, number: int, body: bytes) -> None:
        self.objects[number - 1] = body


def text_page(doc, tree, font, width, height, lines, extra=b""):
    content = b"BT /F1 24 Tf 36 %d Td 28 TL " % (height - 60) + b" ".join(b"(%s) '" % l for l in lines) + b" ET"
    stream = doc.add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    return doc.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R "
                   b"/Resources << /Font << /F1 %d 0 R >> >> %s>>" % (tree, width, height, stream, font, extra))


def start(doc):
    catalog = doc.add(b"")
    tree = doc.add(b"")
    font = doc.add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    return catalog, tree, font


def finish(doc, path, catalog, tree, kids, extra=b""):
    doc.set(tree, b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids)))
    doc.set(catalog, b"<< /Type /Catalog /Pages %d 0 R %s>>" % (tree, extra))
    save_pdf(path, doc.objects, catalog)


def tall_square(path):
    doc = Doc()
    catalog, tree, font = start(doc)
    # Coloured squares every 1,200 points and a label in each: every tile has something to draw.
    ops = []
    for y in range(0, 14400, 1200):
        for x in range(0, 14400, 1200):
            ops.append(b"%.2f %.2f 0.6 rg %d %d 600 600 re f" % (x / 14400, y / 14400, x, y))
            ops.append(b"0 0 0 rg BT /F1 72 Tf %d %d Td (%d,%d) Tj ET" % (x + 650, y + 650, x, y))
    content = b"\n".join(ops)
    stream = doc.add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    square = doc.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 14400 14400] /Contents %d 0 R "
                     b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (tree, stream, font))
    narrow = text_page(doc, tree, font, 612, 14400, [b"612 x 14400"])
    finish(doc, path, catalog, tree, [square, narrow])


def outline(doc, catalog_extra_holder, entries):
    """entries: list of (title, dest bytes, parent index or None); returns the Outlines object."""
    root = doc.add(b"")
    numbers = [doc.add(b"") for _ in entries]
    children = {}
    for i, (_, _, parent) in enumerate(entries):
        children.setdefault(parent, []).append(i)
    for i, (title, dest, parent) in enumerate(entries):
        siblings = children[parent]
        at = siblings.index(i)
        parts = [b"/Title (%s) /Parent %d 0 R /Dest %s" % (title, numbers[parent] if parent is not None else root, dest)]
        if at > 0:
            parts.append(b"/Prev %d 0 R" % numbers[siblings[at - 1]])
        if at + 1 < len(siblings):
            parts.append(b"/Next %d 0 R" % numbers[siblings[at + 1]])
        kids = children.get(i, [])
        if kids:
            parts.append(b"/First %d 0 R /Last %d 0 R /Count %d" % (numbers[kids[0]], numbers[kids[-1]], len(kids)))
        doc.set(numbers[i], b"<< " + b" ".join(parts) + b" >>")
    top = children[None]
    doc.set(root, b"<< /Type /Outlines /First %d 0 R /Last %d 0 R /Count %d >>" % (numbers[top[0]], numbers[top[-1]], len(top)))
    return root


def deep_outline(path, levels=30000):
    doc = Doc()
    catalog, tree, font = start(doc)
    kids = [text_page(doc, tree, font, 612, 792, [b"Page %d of a deep outline" % (n + 1)]) for n in range(3)]
    entries = [(b"Level %d" % i, b"[%d 0 R /Fit]" % kids[i % 3], i - 1 if i else None) for i in range(levels)]
    root = outline(doc, None, entries)
    finish(doc, path, catalog, tree, kids, b"/Outlines %d 0 R " % root)


def flat_outline(path, pages=30000):
    doc = Doc()
    catalog, tree, font = start(doc)
    content = b"BT /F1 24 Tf 36 700 Td (one of many pages) Tj ET"
    stream = doc.add(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
    last = b"BT /F1 24 Tf 36 700 Td (needle on the third page) Tj ET"
    needle = doc.add(b"<< /Length %d >>\nstream\n" % len(last) + last + b"\nendstream")
    kids = [doc.add(b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                    b"/Resources << /Font << /F1 %d 0 R >> >> >>" % (tree, needle if n == 2 else stream, font))
            for n in range(pages)]
    entries = [(b"Page %d" % (n + 1), b"[%d 0 R /XYZ 0 792 0]" % kids[n], None) for n in range(pages)]
    root = outline(doc, None, entries)
    finish(doc, path, catalog, tree, kids, b"/Outlines %d 0 R " % root)


def bad_bookmarks(path):
    doc = Doc()
    catalog, tree, font = start(doc)
    kids = [text_page(doc, tree, font, 612, 792, [b"Page %d" % (n + 1)]) for n in range(3)]
    entries = [(b"First page", b"[%d 0 R /Fit]" % kids[0], None), (b"Nowhere before", b"[-1 /Fit]", None),
               (b"Second page", b"[%d 0 R /Fit]" % kids[1], None), (b"Nowhere after", b"[5000 /Fit]", None),
               (b"Third page", b"[2 /Fit]", None)]
    root = outline(doc, None, entries)
    finish(doc, path, catalog, tree, kids, b"/Outlines %d 0 R " % root)


def long_links(path):
    doc = Doc()
    catalog, tree, font = start(doc)
    base = b"http://example.com/"
    rows = [(b"499", base + b"a" * (499 - len(base))), (b"990", base + b"b" * (990 - len(base))),
            (b"4100", base + b"c" * (4100 - len(base))), (b"40000", base + b"d" * (40000 - len(base))),
            (b"short", b"http://example.com/short")]
    annots = []
    for i, (label, uri) in enumerate(rows):
        top = 740 - 60 * i
        annots.append(doc.add(b"<< /Type /Annot /Subtype /Link /Rect [36 %d 336 %d] /Border [0 0 0] "
                              b"/A << /S /URI /URI (%s) >> >>" % (top - 40, top, uri)))
    lines = [b"link of %s characters" % label for label, _ in rows]
    page = text_page(doc, tree, font, 612, 792, lines,
                     b"/Annots [%s] " % b" ".join(b"%d 0 R" % a for a in annots))
    finish(doc, path, catalog, tree, [page])


def broken_page(path):
    doc = Doc()
    catalog, tree, font = start(doc)
    first = text_page(doc, tree, font, 612, 792, [b"Page 1 reads"])
    second = text_page(doc, tree, font, 612, 792, [b"Page 2 reads"])
    # The tree counts three pages and holds two: page 3 cannot be found.
    doc.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    doc.set(tree, b"<< /Type /Pages /Count 3 /Kids [%d 0 R %d 0 R] >>" % (first, second))
    save_pdf(path, doc.objects, catalog)


def deep_page_tree(path, levels=30000):
    doc = Doc()
    catalog, tree, font = start(doc)
    nodes = [tree] + [doc.add(b"") for _ in range(levels - 1)]
    page = text_page(doc, nodes[-1], font, 612, 792, [b"Under 30000 levels of page tree"])
    for i, node in enumerate(nodes):
        kid = nodes[i + 1] if i + 1 < len(nodes) else page
        parent = b"/Parent %d 0 R " % nodes[i - 1] if i else b""
        doc.set(node, b"<< /Type /Pages %s/Count 1 /Kids [%d 0 R] >>" % (parent, kid))
    doc.set(catalog, b"<< /Type /Catalog /Pages %d 0 R >>" % tree)
    save_pdf(path, doc.objects, catalog)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, make in [("tall_square", tall_square), ("deep_outline", deep_outline), ("flat_outline", flat_outline),
                       ("bad_bookmarks", bad_bookmarks), ("long_links", long_links), ("broken_page", broken_page),
                       ("deep_page_tree", deep_page_tree)]:
        make(os.path.join(out, name + ".pdf"))
