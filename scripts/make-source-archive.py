#!/usr/bin/env python3
"""make-source-archive.py OUT.tar.xz PREFIX COMMIT DEBIAN_SOURCES
Writes the release's source archive: this repository at COMMIT (as `git archive` gives it)
under PREFIX/, and under PREFIX/debian-sources/ the exact Debian source packages the viewer
stub was built from, so that whoever receives an output (which links MuPDF, AGPL) can
rebuild it (scripts/check-source-archive.sh shows that it does). The same inputs give the
same bytes: fixed times (SOURCE_DATE_EPOCH), owners and order."""
import io
import os
import subprocess
import sys
import tarfile


def main() -> int:
    out, prefix, commit, sources = sys.argv[1:5]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", "0"))
    tree = subprocess.run(["git", "archive", "--format=tar", commit], check=True, capture_output=True).stdout
    members = []
    with tarfile.open(fileobj=io.BytesIO(tree)) as repo:
        for info in repo.getmembers():
            data = repo.extractfile(info).read() if info.isfile() else None
            members.append((f"{prefix}/{info.name}", info, data))
    names = sorted(n for n in os.listdir(sources) if os.path.isfile(os.path.join(sources, n)))
    if not any(n.endswith(".dsc") for n in names):
        print(f"make-source-archive: no source packages in {sources}", file=sys.stderr)
        return 1
    for name in names:
        with open(os.path.join(sources, name), "rb") as f:
            info = tarfile.TarInfo(name)
            info.mode = 0o644
            members.append((f"{prefix}/debian-sources/{name}", info, f.read()))
    with open(out, "wb") as raw, tarfile.open(fileobj=raw, mode="w:xz", preset=6, format=tarfile.PAX_FORMAT) as tar:
        for name, info, data in sorted(members, key=lambda m: m[0]):
            entry = tarfile.TarInfo(name)
            entry.type = info.type
            entry.linkname = info.linkname
            entry.mode = info.mode if info.mode else 0o644
            entry.mtime = epoch
            entry.uid = entry.gid = 0
            entry.uname = entry.gname = "root"
            if data is not None:
                entry.size = len(data)
                tar.addfile(entry, io.BytesIO(data))
            else:
                tar.addfile(entry)
    return 0


if __name__ == "__main__":
    sys.exit(main())
