#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/seed-*): small valid
inputs of every kind each target reads. Inputs that once made a target fail are kept beside
them as crash-* files and are never rewritten by this script."""
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(ROOT, "..", "tests", "data")
KEY = b"Kestrix#Fol9"


def write(target, name, data):
    folder = os.path.join(ROOT, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


def read(*parts):
    with open(os.path.join(DATA, *parts), "rb") as f:
        return f.read()


def crlf(lines, codepage="gbk"):
    return b"".join(l.encode(codepage) + b"\r\n" for l in lines)


def output(stub, document, entries):
    """An Output EXE: stub, transformed document, length word, archive, trailer filler."""
    doc = bytes(b ^ (KEY[i % 12] & 0x0F) for i, b in enumerate(document))
    out = bytearray(stub + doc + struct.pack("<I", len(doc) + 4))
    start = len(out)
    directory = b""
    for name, data in entries:
        entry = struct.pack("<I", len(data)) + zlib.compress(data, 6)
        out += entry
        directory += name.encode("gbk") + b"|" + str(len(entry)).encode() + b"\r\n"
    out += directory + struct.pack("<I", len(directory)) + b"zsf\x01"
    out += struct.pack("<I", len(out) - start)
    out += b"\x0e" * 256
    return bytes(out)


FONT = "00808000FFFFFFF0000C006008610004" + "宋体"
MAIN = crlf(["~~~~~.pdf", "1", "0"])
WINDOW = crlf(["手册-为您提供有用的知识", "0", "1", "https://example.org/", "1", "2"])
TEXT_MARK = crlf(["1", "https://example.org/", "草稿 Draft", "10", "20", "5", "3", "0", FONT, "0000FFFF",
                  "1", "1", "1", "2"])
IMAGE_MARK = crlf(["2", "", "5", "6", "40"])
SPLASH = crlf(["option\\1.png", "1", "1", "3", "0", "1"])
PDF = b"%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n"
TINY_STUB = b"MZ" + bytes(62)


def containers():
    full = [("option\\winsetbrower.dll", MAIN), ("option\\wateroptions.dll", TEXT_MARK),
            ("option\\winoptions.dll", WINDOW), ("option\\trmack1.dll", SPLASH), ("option\\1.png", b"\x89PNG\r\n")]
    write("container", "full", output(TINY_STUB, PDF, full))
    write("container", "image-mark", output(TINY_STUB, PDF, [("option\\winsetbrower.dll", MAIN),
                                                              ("option\\wateroptions.dll", IMAGE_MARK),
                                                              ("option\\winoptions.dll", WINDOW)]))
    write("container", "empty", output(b"", b"", []))
    write("container", "pe-stub", output(read("pe", "with_icon.exe"), PDF, full[:3]))


def icons():
    write("icon", "three", read("pe", "three.ico"))
    write("icon", "none", struct.pack("<HHH", 0, 1, 0))
    one = bytes(range(40))
    write("icon", "one", struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 16, 16, 0, 0, 1, 32, len(one), 22) + one)


def pes():
    write("pe", "with-icon", read("pe", "with_icon.exe"))
    write("pe", "without-icon", read("pe", "without_icon.exe"))


def lines():
    write("lines", "font", b"\x01" + FONT.encode("gbk"))
    write("lines", "font-arial", b"\x00" + b"00000000FFFFFFF40009006000110005Arial")
    write("lines", "colour", b"\x00" + b"FF00000F")
    write("lines", "main", b"\x01" + MAIN)
    write("lines", "window", b"\x01" + WINDOW)
    write("lines", "text-mark", b"\x01" + TEXT_MARK)
    write("lines", "image-mark", b"\x01" + IMAGE_MARK)
    write("lines", "splash", b"\x00" + SPLASH.replace(b"\r\n", b"\n"))


def layouts():
    def layout(zoom, width, height, scroll, pages):
        return struct.pack("<fiii", zoom, width, height, scroll) + b"".join(struct.pack("<ff", w, h) for w, h in pages)
    write("layout", "letter", layout(1.0, 1000, 700, 0, [(612, 792)] * 3))
    write("layout", "mixed", layout(2.5, 800, 600, 1500, [(612, 792), (842, 595), (100, 5000)]))
    write("layout", "tall", layout(8.0, 1000, 700, 2000000000, [(612, 1e8)] * 3))


if __name__ == "__main__":
    containers()
    icons()
    pes()
    lines()
    layouts()
    sys.exit(0)
