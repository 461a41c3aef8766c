#!/usr/bin/env python3
"""Writes a one-page PDF that carries SIZE bytes in a stream no page uses: a document of any
size that the converter accepts (it opens every source as the viewer will).

    make_carrying_pdf.py OUT SIZE [random|sparse]

random (default): the bytes come from os.urandom; sparse: zeros the file system need not
store, written by extending the file (a 1 GiB document in a moment).
"""
import os
import sys


def main() -> None:
    out, size = sys.argv[1], int(sys.argv[2])
    kind = sys.argv[3] if len(sys.argv) > 3 else "random"
    # The catalog names the stream, so that tools which write only what the document reaches
    # (qpdf) carry it too.
    head = (b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R /FolioPayload 4 0 R >>\nendobj\n"
            b"2 0 obj\n<< /Type /Pages /Count 1 /Kids [3 0 R] >>\nendobj\n"
            b"3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n")
    offsets = [head.index(b"%d 0 obj" % n) for n in (1, 2, 3)] + [len(head)]
    head += b"4 0 obj\n<< /Length %d >>\nstream\n" % size
    with open(out, "wb") as f:
        f.write(head)
        if kind == "sparse":
            f.truncate(len(head) + size)
            f.seek(len(head) + size)
        else:
            left = size
            while left:
                chunk = os.urandom(min(left, 1 << 20))
                f.write(chunk)
                left -= len(chunk)
        xref = len(head) + size + len(b"\nendstream\nendobj\n")
        tail = b"\nendstream\nendobj\nxref\n0 5\n0000000000 65535 f \n"
        tail += b"".join(b"%010d 00000 n \n" % at for at in offsets)
        tail += b"trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
        f.write(tail)


if __name__ == "__main__":
    main()
