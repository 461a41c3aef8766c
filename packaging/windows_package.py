#!/usr/bin/env python3
"""Makes the Windows release files: the NSIS installer and the portable zip.

    windows_package.py --version V --converter folioexe.exe --cli folioexe-cli.exe
                       --license LICENSE --notices THIRD-PARTY-NOTICES --icon kesicon.ico
                       --nsi folioexe.nsi --stage DIR [--help-chm Help.chm]
                       [--installer OUT.exe --uninstaller uninstall.exe] [--zip OUT.zip]

Both are the same bytes for the same inputs: the zip's entries carry the commit's time
(SOURCE_DATE_EPOCH, else the time of the last commit) in a fixed order with fixed
attributes, and the installer stores no file times.
"""
import argparse
import os
import shutil
import subprocess
import sys
import time
import zipfile


def source_date_epoch(source_dir):
    value = os.environ.get("SOURCE_DATE_EPOCH")
    if value:
        return int(value)
    try:
        out = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"],
                             check=True, capture_output=True, text=True).stdout.strip()
        return int(out)
    except (OSError, subprocess.CalledProcessError, ValueError):
        sys.exit("windows_package: set SOURCE_DATE_EPOCH (not a git checkout)")


def windows_text(source, target):
    """Text files for Windows users: CRLF line ends, and a BOM when the text is not ASCII
    so that older editors take it for UTF-8."""
    with open(source, "rb") as f:
        data = f.read()
    data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
    try:
        data.decode("ascii")
    except UnicodeDecodeError:
        data = b"\xef\xbb\xbf" + data
    with open(target, "wb") as f:
        f.write(data)


def stage(args):
    """Copies the files that ship into one folder under their shipped names; returns them
    in the order they go into the zip."""
    if os.path.isdir(args.stage):
        shutil.rmtree(args.stage)
    os.makedirs(args.stage)
    files = []

    def copy(source, name):
        shutil.copyfile(source, os.path.join(args.stage, name))
        files.append(name)

    copy(args.converter, "folioexe.exe")
    copy(args.cli, "folioexe-cli.exe")
    if args.help_chm and os.path.isfile(args.help_chm):
        copy(args.help_chm, "Help.chm")
    else:
        print("windows_package: NOTE: Help.chm is not built yet (looked for %s); the installer "
              "and the zip are made without it and without its shortcut" % (args.help_chm or "nothing"),
              file=sys.stderr)
    windows_text(args.license, os.path.join(args.stage, "LICENSE.txt"))
    files.append("LICENSE.txt")
    windows_text(args.notices, os.path.join(args.stage, "THIRD-PARTY-NOTICES.txt"))
    files.append("THIRD-PARTY-NOTICES.txt")
    return files


def stage_uninstaller(args):
    """The installer's uninstall.exe (packaging/uninstall/): not part of the zip."""
    if not args.uninstaller:
        sys.exit("windows_package: the installer needs --uninstaller (uninstall.exe)")
    shutil.copyfile(args.uninstaller, os.path.join(args.stage, "uninstall.exe"))


def make_zip(args, files, epoch):
    # Zip times have no zone and start in 1980: the commit time in UTC, not before 1980.
    stamp = time.gmtime(max(epoch, 315532800))[:6]
    root = "FolioEXE-%s/" % args.version
    partial = args.zip + ".part"
    with zipfile.ZipFile(partial, "w") as z:
        entry = zipfile.ZipInfo(root, stamp)
        entry.create_system = 3
        entry.external_attr = (0o40755 << 16) | 0x10
        z.writestr(entry, b"")
        for name in files:
            entry = zipfile.ZipInfo(root + name, stamp)
            entry.create_system = 3
            entry.external_attr = (0o100755 if name.endswith(".exe") else 0o100644) << 16
            entry.compress_type = zipfile.ZIP_DEFLATED
            with open(os.path.join(args.stage, name), "rb") as f:
                z.writestr(entry, f.read(), compresslevel=9)
    os.replace(partial, args.zip)


def make_installer(args):
    makensis = shutil.which("makensis")
    if not makensis:
        sys.exit("windows_package: makensis not found (Debian package nsis; scripts/install-deps.sh installs it)")
    partial = args.installer + ".part"
    command = [makensis, "-V2", "-INPUTCHARSET", "UTF8",
               "-DVERSION=" + args.version, "-DSTAGE=" + os.path.abspath(args.stage),
               "-DICON=" + os.path.abspath(args.icon), "-DOUTFILE=" + os.path.abspath(partial),
               os.path.abspath(args.nsi)]
    subprocess.run(command, check=True)
    os.replace(partial, args.installer)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("version", "converter", "cli", "license", "notices", "icon", "nsi", "stage"):
        parser.add_argument("--" + name, required=True)
    parser.add_argument("--help-chm")
    parser.add_argument("--installer")
    parser.add_argument("--uninstaller")
    parser.add_argument("--zip")
    args = parser.parse_args()
    epoch = source_date_epoch(os.path.dirname(os.path.abspath(args.nsi)))
    files = stage(args)
    for out in (args.installer, args.zip):
        if out:
            os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if args.zip:
        make_zip(args, files, epoch)
        print("windows_package: " + args.zip)
    if args.installer:
        stage_uninstaller(args)
        make_installer(args)
        print("windows_package: " + args.installer)


if __name__ == "__main__":
    main()
