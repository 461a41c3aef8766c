#!/usr/bin/env bash
# Installs what is missing, builds both targets and runs every test, then makes the release
# files and checks them.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# MuPDF for the viewer stub and the converter, and for this machine (the native pipeline opens
# every source with it): an explicit step, before the presets are configured (a second run
# finds its cache and does nothing).
scripts/build-mupdf.sh >/dev/null
scripts/build-mupdf.sh --native >/dev/null
jobs=$(nproc)

# The packed viewer stub first: the native folioexe-cli embeds it, and must embed the one
# the Windows programs carry.
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j"$jobs" --target folio_head

cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"
# Every fuzz target replays its corpus (each input that ever failed is there) and then runs
# for a few seconds; scripts/fuzz.sh TARGET SECONDS runs one for as long as one wants.
FOLIO_JOBS=$jobs scripts/fuzz.sh --ci 5

cmake --build --preset win32 -j"$jobs"
ctest --preset win32

# The release files from the release presets, and their checks (Debian package, zip,
# installer under Wine).
scripts/release.sh --check
