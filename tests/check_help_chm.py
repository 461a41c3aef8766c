#!/usr/bin/env python3
"""check_help_chm.py HELP.chm SOURCE-FOLDER

Reads a compiled help file the way a help viewer does and checks that it is the help
built from SOURCE-FOLDER: the ITSF header and its directory (parsed here, independently
of any CHM library), the #SYSTEM record with the title, contents file and default topic,
and every page and the contents tree extracted with extract_chmLib (libchm-bin) and
compared with their sources. Exit code 0 when everything holds; the failures otherwise.
"""
import configparser
import os
import re
import struct
import subprocess
import sys
import tempfile
import uuid

ITSF_GUID1 = uuid.UUID("7C01FD10-7BAA-11D0-9E0C-00A0C922E6EC")
ITSF_GUID2 = uuid.UUID("7C01FD11-7BAA-11D0-9E0C-00A0C922E6EC")
LCID_SIMPLIFIED_CHINESE = 0x0804

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
    return condition


def encint(data, pos):
    """A CHM directory number: 7 bits a byte, most significant first, high bit = more."""
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def read_directory(chm):
    """The ITSF header and every entry of the PMGL listing chunks: {name: (section, offset, length)}."""
    if not check(chm[:4] == b"ITSF", "no ITSF signature"):
        return None, None
    version, header_length = struct.unpack_from("<II", chm, 4)
    check(version == 3, f"ITSF version {version}, expected 3")
    check(header_length == 0x60, f"ITSF header length {header_length:#x}, expected 0x60")
    lcid = struct.unpack_from("<I", chm, 20)[0]
    check(uuid.UUID(bytes_le=chm[24:40]) == ITSF_GUID1, "first ITSF GUID wrong")
    # Microsoft's compiler writes ...FD11 here, chmcmd repeats ...FD10; readers accept both.
    check(uuid.UUID(bytes_le=chm[40:56]) in (ITSF_GUID1, ITSF_GUID2), "second ITSF GUID wrong")
    _, _, dir_offset, dir_length, content_offset = struct.unpack_from("<QQQQQ", chm, 56)
    if not check(dir_offset + dir_length <= len(chm) and content_offset <= len(chm),
                 "directory or content section lies past the end of the file"):
        return None, None

    itsp = chm[dir_offset:dir_offset + dir_length]
    if not check(itsp[:4] == b"ITSP", "no ITSP directory header"):
        return None, None
    itsp_header, chunk_size = struct.unpack_from("<II", itsp, 8)[0], struct.unpack_from("<I", itsp, 16)[0]
    first_pmgl, last_pmgl = struct.unpack_from("<ii", itsp, 32)
    chunk_count = struct.unpack_from("<I", itsp, 44)[0]
    check(itsp_header + chunk_count * chunk_size == dir_length, "directory length does not match its chunks")

    entries = {}
    chunk_index = first_pmgl
    seen = set()
    while chunk_index != -1 and chunk_index not in seen:
        seen.add(chunk_index)
        chunk = itsp[itsp_header + chunk_index * chunk_size:itsp_header + (chunk_index + 1) * chunk_size]
        if not check(chunk[:4] == b"PMGL", f"directory chunk {chunk_index} is not a listing chunk"):
            break
        free_space = struct.unpack_from("<I", chunk, 4)[0]
        next_chunk = struct.unpack_from("<i", chunk, 16)[0]
        pos, end = 20, chunk_size - free_space
        while pos < end:
            name_length, pos = encint(chunk, pos)
            name = chunk[pos:pos + name_length].decode("utf-8")
            pos += name_length
            section, pos = encint(chunk, pos)
            offset, pos = encint(chunk, pos)
            length, pos = encint(chunk, pos)
            entries[name] = (section, offset, length)
        if chunk_index == last_pmgl:
            break
        chunk_index = next_chunk
    return {"lcid": lcid, "content_offset": content_offset}, entries


def system_records(data):
    """#SYSTEM: a version word, then records of (code, length, bytes)."""
    records = {}
    pos = 4
    while pos + 4 <= len(data):
        code, length = struct.unpack_from("<HH", data, pos)
        records[code] = data[pos + 4:pos + 4 + length]
        pos += 4 + length
    return records


def cstring(raw, codec="cp936"):
    return raw.split(b"\0", 1)[0].decode(codec)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    chm_path, source = sys.argv[1], sys.argv[2]
    if not os.path.isfile(chm_path):
        print(f"FAIL: {chm_path} does not exist", file=sys.stderr)
        return 1
    with open(chm_path, "rb") as f:
        chm = f.read()

    project = configparser.ConfigParser(allow_no_value=True, delimiters=("=",), interpolation=None)
    project.optionxform = str
    with open(os.path.join(source, "Help.hhp"), encoding="utf-8") as f:
        project.read_string(f.read())
    files = list(project["FILES"].keys())
    pages = [name for name in files if name.endswith(".html")]
    options = project["OPTIONS"]

    header, entries = read_directory(chm)
    if entries is not None:
        check(header["lcid"] == LCID_SIMPLIFIED_CHINESE, f"language {header['lcid']:#x}, expected 0x804")
        for name in files + ["Help.hhc", "Help.hhk"]:
            entry = entries.get("/" + name)
            if check(entry is not None, f"/{name} is not in the directory"):
                size = os.path.getsize(os.path.join(source, name)) if name in files else None
                check(entry[2] > 0, f"/{name} is empty")
                if size is not None:
                    check(entry[2] == size, f"/{name} holds {entry[2]} bytes, its source {size}")
        for name in ("/#SYSTEM", "/#TOPICS", "/#URLTBL", "/#STRINGS",
                     "::DataSpace/Storage/MSCompressed/Content", "::DataSpace/NameList"):
            check(name in entries, f"{name} is not in the directory")
        # #SYSTEM lies uncompressed in section 0, right after the directory.
        system = entries.get("/#SYSTEM")
        if system and check(system[0] == 0, "#SYSTEM is not in the uncompressed section"):
            start = header["content_offset"] + system[1]
            records = system_records(chm[start:start + system[2]])
            check(cstring(records.get(0, b"")) == "Help.hhc", "the contents file is not Help.hhc")
            check(cstring(records.get(2, b"")) == options["Default topic"], "the default topic differs")
            check(cstring(records.get(3, b"")) == options["Title"],
                  f"the title is {cstring(records.get(3, b''))!r}, expected {options['Title']!r}")
            if check(4 in records, "#SYSTEM has no language record"):
                check(struct.unpack_from("<I", records[4], 0)[0] == LCID_SIMPLIFIED_CHINESE,
                      "#SYSTEM language is not 0x804")

    # The pages as the CHM library decompresses them.
    with tempfile.TemporaryDirectory() as out:
        run = subprocess.run(["extract_chmLib", chm_path, out], capture_output=True, text=True)
        check(run.returncode == 0, f"extract_chmLib failed: {run.stderr.strip()}")
        for name in files:
            extracted = os.path.join(out, name)
            if check(os.path.isfile(extracted), f"{name} was not extracted"):
                with open(extracted, "rb") as a, open(os.path.join(source, name), "rb") as b:
                    check(a.read() == b.read(), f"{name} differs from its source")
        toc_path = os.path.join(out, "Help.hhc")
        if check(os.path.isfile(toc_path), "Help.hhc was not extracted"):
            with open(toc_path, "rb") as f:
                toc = f.read().decode("cp936")
            targets = re.findall(r'<param name="Local" value="([^"]+)">', toc)
            check(sorted(set(targets)) == sorted(pages), f"the contents list {sorted(set(targets))}, not every page")
            for title in re.findall(r"<title>([^<]+)</title>", "".join(
                    open(os.path.join(source, p), encoding="utf-8").read() for p in pages if p != "index.html")):
                check(f'value="{title}"' in toc, f"the contents do not name the page {title!r}")
        # Every link of every page leads to a page that is in the file.
        for page in pages:
            with open(os.path.join(source, page), encoding="utf-8") as f:
                for link in re.findall(r'(?:href|src)="([^"#:]+)"', f.read()):
                    check(os.path.isfile(os.path.join(out, link)), f"{page} links to {link}, which is not in the file")

    for message in failures:
        print("FAIL:", message, file=sys.stderr)
    if not failures:
        print(f"{chm_path}: {len(entries)} entries, {len(pages)} pages, all as their sources")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
