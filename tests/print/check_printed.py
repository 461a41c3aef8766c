#!/usr/bin/env python3
"""Reads back what the viewer printed to the tests' PDF printer (scripts/print-server.sh)
and checks it against what each print job expected (win32.ViewerPrint writes SERVER/expect/
TITLE.expect): the printed PDF of that job (its name starts with the job's title) has the
expected pages in the expected order, pages turned where the document's page lies across
the paper or upside down where the reader had turned the view so, and the watermark's
text; a cancelled job ("none") left no PDF.

Which document page a printed page shows is read from its picture: the test document's
pages spell their numbers in five large squares (scripts/make_print_pdf.py), read at low
resolution relative to the page's black frame.

    check_printed.py SERVER_DIR SOURCE.pdf
"""
import glob
import os
import re
import subprocess
import sys
import tempfile
import time

BITS = 5


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    # P5 header: magic, width, height, maxval, each after whitespace (no comments from pdftoppm)
    parts = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    width, height = int(parts.group(1)), int(parts.group(2))
    pixels = data[parts.end():]
    return width, height, [pixels[y * width:(y + 1) * width] for y in range(height)]


def turned_back(width, height, rows):
    """The picture turned a quarter counter-clockwise: undoes the print's clockwise turn."""
    out = []
    for y in range(width):
        x_src = width - 1 - y
        out.append(bytes(rows[r][x_src] for r in range(height)))
    return height, width, out


def upside_down(width, height, rows):
    """The picture turned half a turn."""
    return width, height, [bytes(reversed(row)) for row in reversed(rows)]


def frame_box(width, height, rows):
    dark_rows = [y for y in range(height) if min(rows[y]) < 100]
    dark_cols = [x for x in range(width) if any(rows[y][x] < 100 for y in dark_rows)]
    return dark_cols[0], dark_rows[0], dark_cols[-1] + 1, dark_rows[-1] + 1


def dark_at(rows, x, y):
    values = [rows[y + dy][x + dx] for dy in (-1, 0, 1) for dx in (-1, 0, 1)]
    return sum(values) / len(values) < 100


def page_number(width, height, rows, page_w, page_h):
    """The number the page spells, or None when its top-left marker is not where it belongs."""
    left, top, right, bottom = frame_box(width, height, rows)
    sx, sy = (right - left) / page_w, (bottom - top) / page_h

    def at(px, py):  # page points from the top-left to pixels
        return int(left + px * sx), int(top + py * sy)

    if not dark_at(rows, *at(45, 45)):
        return None
    size = (page_w - 120) / BITS
    number = 0
    for bit in range(BITS):
        x, y = at(60 + bit * size + size / 2, 80 + size / 2)
        number = number * 2 + (1 if dark_at(rows, x, y) else 0)
    return number


def source_sizes(source):
    info = subprocess.run(["pdfinfo", "-f", "1", "-l", "999", source], capture_output=True, text=True, check=True).stdout
    sizes = {}
    for m in re.finditer(r"Page\s+(\d+) size:\s+([\d.]+) x ([\d.]+) pts", info):
        sizes[int(m.group(1))] = (float(m.group(2)), float(m.group(3)))
    return sizes


def printed_pdf(out_dir, title, wait):
    deadline = time.time() + wait
    while True:
        found = [f for f in glob.glob(os.path.join(out_dir, "*.pdf")) if os.path.basename(f).startswith(title + "_")]
        if found or time.time() > deadline:
            return found
        time.sleep(0.5)


def check_job(out_dir, title, expect, sizes, failures):
    if expect.get("none"):
        time.sleep(3)  # a job that reached the spooler would be written by now
        found = printed_pdf(out_dir, title, 0)
        if found:
            failures.append("%s: cancelled, yet printed %s" % (title, found))
        return
    found = printed_pdf(out_dir, title, 60)
    if len(found) != 1:
        failures.append("%s: %d printed PDFs, expected 1" % (title, len(found)))
        return
    pdf = found[0]
    want = expect["pages"]
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    if pages != len(want):
        failures.append("%s: %d pages printed, expected %d" % (title, pages, len(want)))
        return
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["pdftoppm", "-r", "30", "-gray", pdf, os.path.join(tmp, "p")], check=True)
        pictures = sorted(glob.glob(os.path.join(tmp, "p-*.pgm")), key=lambda p: int(re.search(r"-(\d+)\.pgm$", p).group(1)))
        got = []
        for picture, expected in zip(pictures, want):
            width, height, rows = read_pgm(picture)
            page_w, page_h = sizes[expected]
            paper_portrait = height > width
            page_portrait = page_h > page_w
            if expect.get("turn") == 180:
                # The reader turned the view upside down: the page was printed so.
                width, height, rows = upside_down(width, height, rows)
            if paper_portrait != page_portrait:
                # The page lies across the paper: printed turned clockwise, read it turned back.
                width, height, rows = turned_back(width, height, rows)
            got.append(page_number(width, height, rows, page_w, page_h))
    if got != want:
        failures.append("%s: printed pages %s, expected %s" % (title, got, want))
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True, check=True).stdout
    mark = expect.get("mark")
    if mark and text.count(mark) != len(want):
        failures.append("%s: the watermark %r is on %d pages' text, expected %d" % (title, mark, text.count(mark), len(want)))


def main():
    server, source = sys.argv[1], sys.argv[2]
    out_dir, expect_dir = os.path.join(server, "out"), os.path.join(server, "expect")
    sizes = source_sizes(source)
    jobs = sorted(glob.glob(os.path.join(expect_dir, "*.expect")))
    if not jobs:
        print("no print jobs were expected: did win32.ViewerPrint run?")
        return 1
    failures = []
    for job in jobs:
        title = os.path.basename(job)[:-len(".expect")]
        expect = {}
        for line in open(job, encoding="utf-8"):
            key, _, value = line.rstrip("\n").partition(" ")
            if key == "pages":
                expect["pages"] = [int(v) for v in value.split()]
            elif key == "mark":
                expect["mark"] = value
            elif key == "none":
                expect["none"] = True
            elif key == "turn":
                expect["turn"] = int(value)
        check_job(out_dir, title, expect, sizes, failures)
        print("%s: %s" % (title, "checked" if not any(f.startswith(title + ":") for f in failures) else "FAILED"))
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
