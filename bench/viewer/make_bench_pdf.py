#!/usr/bin/env python3
"""Writes the viewer benchmark's documents.

    make_bench_pdf.py OUTPUT MEGABYTES

Page 1 is a short page of text; when MEGABYTES is more than 0, pages 2, 3, ... follow, each
showing one uncompressed 16 MiB picture, until the file holds about that many megabytes.
Every large object lies beyond page 1, and the cross-reference table at the end is exact,
so that a reader that opens the file needs only its end, its first objects and page 1.
"""
import sys

IMAGE_W, IMAGE_H = 2048, 2731  # RGB, 8 bits: 16,777,... bytes, about 16 MiB


def main() -> None:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    path, megabytes = sys.argv[1], int(sys.argv[2])
    image_size = IMAGE_W * IMAGE_H * 3
    pictures = -(-(megabytes * 1024 * 1024) // image_size)  # at least that many megabytes

    objects = {}  # number -> bytes, written in order of number
    text = b"BT /F1 24 Tf 72 700 Td (Page 1) Tj ET\nBT /F1 12 Tf 72 660 Td 16 TL " + b" ".join(
        b"(Line %d: the quick brown fox jumps over the lazy dog.) '" % i for i in range(1, 30)) + b" ET"
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R >>"
    objects[3] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    objects[4] = b"<< /Length %d >>\nstream\n" % len(text) + text + b"\nendstream"
    objects[5] = b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 3 0 R >> >> >>"
    kids = [5]
    # Pages 2.. come after page 1 in the file, each with its picture.
    n = 6
    big = []
    for i in range(pictures):
        content = b"q 540 0 0 720 36 36 cm /Im0 Do Q"
        objects[n] = b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream"
        objects[n + 1] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                          b"/Resources << /XObject << /Im0 %d 0 R >> >> >>" % (n, n + 2))
        big.append(n + 2)
        kids.append(n + 1)
        n += 3
    objects[2] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids))

    row = bytes((x * 7 + 40) % 256 for x in range(IMAGE_W * 3))
    with open(path, "wb") as f:
        f.write(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
        offsets = {}
        for number in range(1, n):
            offsets[number] = f.tell()
            if number in big:
                header = (b"%d 0 obj\n<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB "
                          b"/BitsPerComponent 8 /Length %d >>\nstream\n" % (number, IMAGE_W, IMAGE_H, image_size))
                f.write(header)
                block = row * 64
                left = image_size
                while left > 0:
                    part = block[:left]
                    f.write(part)
                    left -= len(part)
                f.write(b"\nendstream\nendobj\n")
            else:
                f.write(b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n")
        xref = f.tell()
        f.write(b"xref\n0 %d\n0000000000 65535 f \n" % n)
        for number in range(1, n):
            f.write(b"%010d 00000 n \n" % offsets[number])
        f.write(b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (n, xref))


if __name__ == "__main__":
    main()
