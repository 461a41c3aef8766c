#!/usr/bin/python3
"""Independent check of the viewer stub's icon, read with pefile: the group MAINICON and the
images 1, 2 and 3 are in language 2052, and the images are those of the default icon file."""
import struct
import sys

import pefile

RT_ICON, RT_GROUP_ICON = 3, 14
LANG_2052 = 2052

def resources(pe, rtype):
    out = {}
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if t.id != rtype:
            continue
        for name in t.directory.entries:
            key = str(name.name) if name.name is not None else name.id
            for lang in name.directory.entries:
                d = lang.data.struct
                data = pe.get_data(d.OffsetToData, d.Size)
                out[(key, lang.id)] = data
    return out

def main():
    exe, ico = sys.argv[1], sys.argv[2]
    pe = pefile.PE(exe)
    groups = resources(pe, RT_GROUP_ICON)
    images = resources(pe, RT_ICON)
    ok = True
    def check(cond, what):
        nonlocal ok
        if not cond:
            print("FAIL:", what)
            ok = False
    check(list(groups) == [("MAINICON", LANG_2052)], f"icon groups are {list(groups)}")
    check(sorted(images) == [(1, LANG_2052), (2, LANG_2052), (3, LANG_2052)], f"icon images are {sorted(images)}")
    icon = open(ico, "rb").read()
    count = struct.unpack_from("<H", icon, 4)[0]
    for i in range(count):
        w, h, colors, _, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", icon, 6 + 16 * i)
        check(images.get((i + 1, LANG_2052)) == icon[offset:offset + size], f"image {i + 1} differs from the icon file")
    group = groups.get(("MAINICON", LANG_2052), b"")
    check(len(group) == 6 + 14 * count, "group directory size")
    print("ok" if ok else "stub icon check failed")
    return 0 if ok else 1

sys.exit(main())
