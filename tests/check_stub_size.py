#!/usr/bin/python3
"""Every output carries the viewer stub: fails when the stub grows past its bound.

    check_stub_size.py STUB BOUND_BYTES
The stub of this tree is built as the shipped one is (optimised, stripped); prints its
size and its largest sections, read with pefile, so that a failure shows where it grew."""
import os
import sys

import pefile

stub, bound = sys.argv[1], int(sys.argv[2])
size = os.path.getsize(stub)
pe = pefile.PE(stub, fast_load=True)
sections = sorted(((s.SizeOfRawData, s.Name.rstrip(b"\0").decode()) for s in pe.sections), reverse=True)
print(f"stub {size} bytes (bound {bound}); " + ", ".join(f"{name} {raw}" for raw, name in sections[:5]))
if size > bound:
    print(f"FAIL: the stub is {size - bound} bytes over its bound")
    sys.exit(1)
