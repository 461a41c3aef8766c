#!/usr/bin/env bash
# check_windows.sh SETUP.exe PORTABLE.zip VERSION BUILD-DIR -- the Windows release files.
#   The zip: its entries, in order, the programs equal to those of BUILD-DIR, the texts
#   with Windows line ends.
#   The installer, under Wine in a prefix of its own (BUILD-DIR/wineprefix-release) inside
#   Xvfb: a silent install (/S) puts the programs under Program Files with Start-menu
#   shortcuts and an uninstall entry; the installed command line runs; the installed
#   converter starts and shows its window; it is then killed, as a crashed run would be,
#   leaving its scratch folders in %TEMP%\kestrix; the silent uninstall has removed the
#   programs, the folder, the shortcuts, the entry and those scratch folders when it returns,
#   and leaves nothing in %TEMP%.
# Runs itself under xvfb-run when there is no display.
set -uo pipefail
if [ -z "${DISPLAY:-}" ] && [ -z "${FOLIO_IN_XVFB:-}" ]; then
  FOLIO_IN_XVFB=1 exec xvfb-run -a -s '-screen 0 1280x1024x24' "$0" "$@"
fi
setup=$(realpath "$1")
zip=$(realpath "$2")
version=$3
build=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../../scripts
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# --- the portable zip
python3 - "$zip" "$version" "$build" <<'EOF' || failures=$((failures + 1))
import sys, zipfile, os
path, version, build = sys.argv[1:]
root = "FolioEXE-%s/" % version
z = zipfile.ZipFile(path)
names = [i.filename for i in z.infolist()]
want = [root, root + "folioexe.exe", root + "folioexe-cli.exe", root + "LICENSE.txt", root + "THIRD-PARTY-NOTICES.txt"]
if root + "Help.chm" in names:
    want.insert(3, root + "Help.chm")
else:
    print("note: the zip has no Help.chm (not built yet)")
problems = []
if names != want:
    problems.append("entries %s, not %s" % (names, want))
if z.testzip() is not None:
    problems.append("damaged entry " + z.testzip())
for name, built in (("folioexe.exe", "folioexe.exe"), ("folioexe-cli.exe", "cli/folioexe-cli.exe")):
    with open(os.path.join(build, built), "rb") as f:
        if root + name in names and z.read(root + name) != f.read():
            problems.append(name + " differs from the build's")
for name in ("LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
    if root + name in names:
        text = z.read(root + name)
        if b"\n" in text.replace(b"\r\n", b"") or b"\r\n" not in text:
            problems.append(name + " has no Windows line ends")
stamps = {i.date_time for i in z.infolist()}
if len(stamps) != 1:
    problems.append("entries carry different times: %s" % stamps)
for p in problems:
    print("FAIL: zip: " + p, file=sys.stderr)
if not problems:
    print("ok: zip: %d entries under %s, programs equal to the build's" % (len(names), root))
sys.exit(1 if problems else 0)
EOF

# --- the installer under Wine
prefix=$build/wineprefix-release
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
"$scripts/wine-prefix.sh" start "$prefix" display
# No persistent server: "wineserver -w" below waits for the installer's programs to end.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null

win_dir="C:\\Program Files (x86)\\FolioEXE"
unix_dir=$(winepath -u "$win_dir" 2>/dev/null)
[ -d "$prefix/drive_c/Program Files (x86)" ] || { win_dir="C:\\Program Files\\FolioEXE"; unix_dir=$(winepath -u "$win_dir" 2>/dev/null); }
temp_dir=$(winepath -u "$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')" 2>/dev/null)
start_menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/FolioEXE"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\FolioEXE'
if [ -e "$unix_dir" ]; then
  echo "note: removing $unix_dir left by an earlier run"
  rm -rf "$unix_dir"
fi

wine "$setup" /S </dev/null >/dev/null 2>&1
wineserver -w
installed=true
for f in folioexe.exe folioexe-cli.exe LICENSE.txt THIRD-PARTY-NOTICES.txt uninstall.exe; do
  [ -f "$unix_dir/$f" ] || { fail "install: no $win_dir\\$f"; installed=false; }
done
$installed && pass "install: the files are in $win_dir"
cmp -s "$unix_dir/folioexe.exe" "$build/folioexe.exe" && cmp -s "$unix_dir/folioexe-cli.exe" "$build/cli/folioexe-cli.exe" &&
  pass "install: the programs are the build's" || fail "install: the installed programs differ from the build's"
[ -f "$start_menu/FolioEXE.lnk" ] && ls "$start_menu" | grep -q -i 'uninstall\|卸载' &&
  pass "install: Start-menu shortcuts: $(ls "$start_menu" | tr '\n' ' ')" || fail "install: Start-menu shortcuts: $(ls "$start_menu" 2>&1)"
# The help ships in both or in neither.
if python3 -c 'import sys, zipfile; sys.exit(not any(n.endswith("/Help.chm") for n in zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip"; then
  [ -f "$unix_dir/Help.chm" ] && ls "$start_menu" | grep -q -i 'help\|帮助' && pass "install: Help.chm and its shortcut" ||
    fail "install: Help.chm or its shortcut missing"
fi
shown=$(wine reg query "$key" /v DisplayVersion /reg:32 2>/dev/null | tr -d '\r' | awk '/DisplayVersion/ { print $3 }')
[ "$shown" = "$version" ] && pass "install: uninstall entry, version $shown" || fail "install: uninstall entry shows version '$shown'"

out=$(wine "$win_dir\\folioexe-cli.exe" --version 2>/dev/null | tr -d '\r')
[ "$out" = "folioexe-cli $version (FolioEXE)" ] && pass "the installed folioexe-cli.exe: $out" ||
  fail "the installed folioexe-cli.exe printed '$out'"

# The installed converter: its main window appears, and its scratch folders are made.
rm -rf "$temp_dir/kestrix"
(cd "$unix_dir" && LC_ALL=zh_CN.UTF-8 wine "$win_dir\\folioexe.exe" </dev/null >/dev/null 2>&1 &)
# Its window exists before the start-up sequence has run: wait for both, then for the
# window to be shown.
window="" scratch=0
for _ in $(seq 1 120); do
  window=$(xwininfo -root -tree 2>/dev/null | grep '"FolioEXE"' | head -1)
  scratch=$(find "$temp_dir/kestrix" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | wc -l)
  [ -n "$window" ] && [ "$scratch" -ge 2 ] &&
    xwininfo -id "$(awk '{ print $1 }' <<<"$window")" | grep -q 'Map State: IsViewable' && break
  sleep 0.5
done
if [ -n "$window" ] && xwininfo -id "$(awk '{ print $1 }' <<<"$window")" | grep -q 'Map State: IsViewable'; then
  pass "the installed converter shows its window: $(awk '{ print $1, $NF }' <<<"$window")"
else
  fail "the installed converter's window did not appear"
fi
[ "$scratch" -ge 2 ] && pass "the converter made its scratch folders in %TEMP%\\kestrix ($scratch)" ||
  fail "no scratch folders in $temp_dir/kestrix"
wineserver -k 2>/dev/null   # as if the run crashed: the scratch folders stay
wineserver -w 2>/dev/null

# What %TEMP% holds besides the converter's scratch folders, which the uninstaller removes.
temp_entries() { find "$temp_dir" -mindepth 1 -maxdepth 1 ! -name kestrix -printf '%f\n' 2>/dev/null | sort; }
temp_before=$(temp_entries)
# The silent uninstall is done when it returns: nothing here waits for programs it may
# have left running.
wine "$win_dir\\uninstall.exe" /S </dev/null >/dev/null 2>&1
status=$?
[ "$status" -eq 0 ] && pass "uninstall: exit code 0" || fail "uninstall: exit code $status"
if [ -e "$unix_dir" ]; then fail "uninstall: returned with $(find "$unix_dir" | tr '\n' ' ') still there"; else pass "uninstall: $win_dir is gone when it returns"; fi
left=$(find "$prefix/drive_c/Program Files" "$prefix/drive_c/Program Files (x86)" -iname '*folio*' 2>/dev/null)
[ -z "$left" ] && pass "uninstall: nothing named FolioEXE left in Program Files" || fail "uninstall: left $left"
[ ! -e "$start_menu" ] && pass "uninstall: Start-menu folder gone" || fail "uninstall: left $start_menu"
wine reg query "$key" /reg:32 >/dev/null 2>&1 && fail "uninstall: the uninstall entry stays" || pass "uninstall: entry removed"
[ ! -e "$temp_dir/kestrix" ] && pass "uninstall: scratch folders removed" || fail "uninstall: left $temp_dir/kestrix"
# The uninstaller's own program leaves %TEMP% a moment after it ended (a running program's
# file cannot be deleted): give it 10 seconds, nothing more.
for _ in $(seq 1 20); do [ "$(temp_entries)" = "$temp_before" ] && break; sleep 0.5; done
temp_after=$(temp_entries)
[ "$temp_after" = "$temp_before" ] && pass "uninstall: %TEMP% holds what it held before ($(wc -w <<<"$temp_before") entries)" ||
  fail "uninstall: left in %TEMP%: $(comm -13 <(echo "$temp_before") <(echo "$temp_after") | tr '\n' ' ')"
wineserver -k 2>/dev/null

[ "$failures" -eq 0 ] && echo "check_windows: all checks passed" || echo "check_windows: $failures failed" >&2
exit $((failures > 0))
