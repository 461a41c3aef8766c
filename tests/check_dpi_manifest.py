#!/usr/bin/python3
"""Independent check, read with pefile, that each program given carries one application
manifest (resource type 24) declaring per-monitor DPI awareness the way every Windows
understands it: dpiAwareness "PerMonitorV2, PerMonitor" for Windows 10 (v2 first, then
the 8.1 form), and dpiAware "true/pm" for Windows 8.1 and 7 (7 reads "true" and scales
nothing). A manifest lost or doubled when an output's icon is replaced shows here too."""
import sys
import xml.etree.ElementTree as ET

import pefile

RT_MANIFEST = 24
NS_2005 = "{http://schemas.microsoft.com/SMI/2005/WindowsSettings}"
NS_2016 = "{http://schemas.microsoft.com/SMI/2016/WindowsSettings}"


def manifests(path):
    pe = pefile.PE(path)
    found = []
    directory = getattr(pe, "DIRECTORY_ENTRY_RESOURCE", None)
    for kind in directory.entries if directory else []:
        if kind.id != RT_MANIFEST:
            continue
        for name in kind.directory.entries:
            for language in name.directory.entries:
                found.append(pe.get_data(language.data.struct.OffsetToData, language.data.struct.Size))
    return found


def problems(path):
    found = manifests(path)
    if len(found) != 1:
        return [f"{len(found)} manifests instead of one"]
    root = ET.fromstring(found[0])
    aware = [e.text.strip() for e in root.iter(NS_2005 + "dpiAware") if e.text]
    awareness = [e.text.strip() for e in root.iter(NS_2016 + "dpiAwareness") if e.text]
    wrong = []
    if aware != ["true/pm"]:
        wrong.append(f"dpiAware {aware}, not ['true/pm']")
    modes = [m.strip() for m in awareness[0].split(",")] if len(awareness) == 1 else []
    if modes[:2] != ["PerMonitorV2", "PerMonitor"]:
        wrong.append(f"dpiAwareness {awareness}, not 'PerMonitorV2, PerMonitor'")
    return wrong


failed = False
for exe in sys.argv[1:]:
    for p in problems(exe):
        print(f"FAIL: {exe}: {p}")
        failed = True
print("FAIL" if failed else "ok")
sys.exit(1 if failed else 0)
