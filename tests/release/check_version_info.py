#!/usr/bin/python3
"""check_version_info.py VERSION PROGRAM.exe... -- each program carries one version resource
(what Windows shows under the file's properties) that names VERSION in its numbers and its
texts, read with two independent tools: pefile and wrestool (icoutils)."""
import subprocess
import sys

import pefile


def check(path, version):
    problems = []
    numbers = [int(p) for p in version.split(".")] + [0] * (4 - len(version.split(".")))
    want_ms = (numbers[0] << 16) | numbers[1]
    want_ls = (numbers[2] << 16) | numbers[3]

    listing = subprocess.run(["wrestool", "-l", "--type=16", path], check=True,
                             capture_output=True, text=True).stdout.splitlines()
    if len(listing) != 1:
        problems.append("wrestool lists %d version resources, not 1: %s" % (len(listing), listing))

    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]])
    if not getattr(pe, "VS_FIXEDFILEINFO", None):
        return problems + ["no version resource"]
    fixed = pe.VS_FIXEDFILEINFO[0]
    for what, ms, ls in (("file", fixed.FileVersionMS, fixed.FileVersionLS),
                         ("product", fixed.ProductVersionMS, fixed.ProductVersionLS)):
        if (ms, ls) != (want_ms, want_ls):
            problems.append("%s version is %d.%d.%d.%d" % (what, ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))
    strings = {}
    for info in pe.FileInfo[0]:
        if info.Key == b"StringFileInfo":
            for table in info.StringTable:
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    for key, want in (("FileVersion", version), ("ProductVersion", version), ("ProductName", "FolioEXE"),
                      ("CompanyName", "Kestrix")):
        if strings.get(key) != want:
            problems.append("%s is %r, not %r" % (key, strings.get(key), want))
    if not strings.get("FileDescription"):
        problems.append("no FileDescription")
    return problems


def main():
    version, programs = sys.argv[1], sys.argv[2:]
    failed = False
    for path in programs:
        problems = check(path, version)
        for p in problems:
            print("%s: %s" % (path, p))
        failed = failed or bool(problems)
        if not problems:
            print("%s: version %s" % (path, version))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
