#!/usr/bin/env python3
"""Packs the viewer stub as the converter carries it: a little-endian 32-bit size, then the
stub as one zlib stream at level 6 (window bits 15, memory level 8, default strategy)."""
import struct
import sys
import zlib

def main() -> int:
    src, dst = sys.argv[1], sys.argv[2]
    data = open(src, "rb").read()
    packer = zlib.compressobj(6, zlib.DEFLATED, 15, 8, zlib.Z_DEFAULT_STRATEGY)
    packed = packer.compress(data) + packer.flush()
    with open(dst, "wb") as out:
        out.write(struct.pack("<I", len(data)))
        out.write(packed)
    return 0

if __name__ == "__main__":
    sys.exit(main())
