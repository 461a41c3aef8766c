#!/usr/bin/python3
"""Independent reader of PE images for the resource tests, built on pefile.

  pe_check.py EXE         checks the image's layout and prints its resources, one line each
                          in directory order: type|name|language|size|crc32
  pe_check.py --same A B  checks both images and that they hold the same resources; A is
                          the one written by the Windows functions, which leave the
                          checksum as it was, so its checksum is not checked

Layout checks: sections in ascending, adjacent virtual order; raw data aligned and inside the
file; SizeOfImage; the resource directory at the start of its section; every resource's
data inside the image; directory entries in the order the system's lookup needs (names
first, sorted without case, then ids ascending); the checksum when one is set."""
import sys
import zlib

import pefile


def align(value, alignment):
    return (value + alignment - 1) // alignment * alignment


def entry_key(entry):
    return (0, str(entry.name).upper(), 0) if entry.name is not None else (1, "", entry.id)


def check(path, checksum=True):
    problems = []
    data = open(path, "rb").read()
    pe = pefile.PE(data=data)
    oh = pe.OPTIONAL_HEADER
    if oh.Magic != 0x10B:
        problems.append("not PE32")
    sa, fa = oh.SectionAlignment, oh.FileAlignment
    expected_va = None
    for s in pe.sections:
        name = s.Name.rstrip(b"\0").decode("latin-1")
        if expected_va is not None and s.VirtualAddress != expected_va:
            problems.append(f"section {name} at {s.VirtualAddress:#x}, expected {expected_va:#x}")
        expected_va = s.VirtualAddress + align(max(s.Misc_VirtualSize, s.SizeOfRawData), sa)
        if s.SizeOfRawData:
            if s.PointerToRawData % fa or s.SizeOfRawData % fa:
                problems.append(f"section {name} raw data not aligned")
            if s.PointerToRawData + s.SizeOfRawData > len(data):
                problems.append(f"section {name} raw data past the end of the file")
    if oh.SizeOfImage != expected_va:
        problems.append(f"SizeOfImage {oh.SizeOfImage:#x}, expected {expected_va:#x}")
    if checksum and oh.CheckSum and oh.CheckSum != pe.generate_checksum():
        problems.append(f"checksum {oh.CheckSum:#x}, expected {pe.generate_checksum():#x}")
    for w in pe.get_warnings():
        # A statistical hint about mostly-zero files, not a fault of the layout.
        if "makes up" not in w:
            problems.append("pefile: " + w)

    lines = []
    rdir = oh.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
    if rdir.VirtualAddress:
        holder = [s for s in pe.sections if s.VirtualAddress == rdir.VirtualAddress]
        if not holder:
            problems.append("resource directory not at the start of a section")
        elif holder[0].Misc_VirtualSize < rdir.Size:
            problems.append("resource directory larger than its section")

        def ordered(entries, what):
            keys = [entry_key(e) for e in entries]
            if keys != sorted(keys) or len(set(keys)) != len(keys):
                problems.append(f"{what} entries out of order: {keys}")

        root = pe.DIRECTORY_ENTRY_RESOURCE
        ordered(root.entries, "type")
        for t in root.entries:
            tname = str(t.name) if t.name is not None else str(t.id)
            ordered(t.directory.entries, f"type {tname}")
            for n in t.directory.entries:
                nname = str(n.name) if n.name is not None else str(n.id)
                ordered(n.directory.entries, f"name {nname}")
                for lang in n.directory.entries:
                    d = lang.data.struct
                    if d.OffsetToData + d.Size > oh.SizeOfImage:
                        problems.append(f"resource {tname}/{nname} outside the image")
                    body = pe.get_data(d.OffsetToData, d.Size)
                    if len(body) != d.Size:
                        problems.append(f"resource {tname}/{nname} truncated")
                    lines.append(f"{tname}|{nname}|{lang.id}|{d.Size}|{zlib.crc32(body):08x}")
    return problems, lines


def main(args):
    if len(args) == 3 and args[0] == "--same":
        (pa, la), (pb, lb) = check(args[1], checksum=False), check(args[2])
        for p in pa:
            print(f"FAIL {args[1]}: {p}")
        for p in pb:
            print(f"FAIL {args[2]}: {p}")
        if la != lb:
            print("FAIL: the resources differ")
            print("  " + args[1] + ":\n    " + "\n    ".join(la))
            print("  " + args[2] + ":\n    " + "\n    ".join(lb))
            return 1
        print("\n".join(la))
        return 1 if pa or pb else 0
    if len(args) == 1:
        problems, lines = check(args[0])
        for p in problems:
            print("FAIL: " + p)
        print("\n".join(lines))
        return 1 if problems else 0
    print(__doc__)
    return 2


sys.exit(main(sys.argv[1:]))
