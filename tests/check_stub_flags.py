#!/usr/bin/python3
"""Independent check of the viewer stub's PE header, read with pefile: a 32-bit program
marked large-address-aware, so that on 64-bit Windows it may use 4 GB (the stacks of its
MuPDF threads and a large document's store need more than 2 GB of address space)."""
import sys

import pefile

IMAGE_FILE_LARGE_ADDRESS_AWARE = 0x0020
IMAGE_FILE_MACHINE_I386 = 0x014C

pe = pefile.PE(sys.argv[1], fast_load=True)
ok = pe.FILE_HEADER.Machine == IMAGE_FILE_MACHINE_I386
ok = ok and bool(pe.FILE_HEADER.Characteristics & IMAGE_FILE_LARGE_ADDRESS_AWARE)
print("ok" if ok else f"FAIL: machine {pe.FILE_HEADER.Machine:#06x}, characteristics {pe.FILE_HEADER.Characteristics:#06x}")
sys.exit(0 if ok else 1)
