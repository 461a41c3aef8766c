#!/usr/bin/env bash
# check_deb.sh DEB VERSION [VIEWER.exe] -- the Debian package of folioexe-cli, unpacked into
# a scratch root as dpkg would install it: its fields and owners, the installed program's
# --version, help and one conversion (whose output must start with VIEWER.exe, the stub of
# the Windows release build, when given), and that the manual page and the bash completion
# know every flag the program has and no other.
set -uo pipefail
deb=$(realpath "$1")
version=$2
viewer=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
data=$here/../data
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root

# --- the package
[ "$(basename "$deb")" = "folioexe-cli_${version}_$(dpkg --print-architecture).deb" ] ||
  fail "file name $(basename "$deb")"
for field in Package=folioexe-cli Version="$version" Architecture="$(dpkg --print-architecture)"; do
  got=$(dpkg-deb -f "$deb" "${field%%=*}")
  [ "$got" = "${field#*=}" ] && pass "${field%%=*}: $got" || fail "${field%%=*} is '$got', not '${field#*=}'"
done
dpkg-deb -f "$deb" Depends | grep -q 'libc6' && pass "Depends names the shared libraries" || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'osslsigncode' && pass "Depends names osslsigncode (signing)" || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
not_root=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
[ -z "$not_root" ] && pass "every file belongs to root" || fail "files not owned by root: $not_root"
dpkg -x "$deb" "$root" || { fail "dpkg -x"; exit 1; }
cli=$root/usr/bin/folioexe-cli
for f in usr/bin/folioexe-cli usr/share/man/man1/folioexe-cli.1.gz \
         usr/share/bash-completion/completions/folioexe-cli usr/share/doc/folioexe-cli/copyright; do
  [ -f "$root/$f" ] || fail "missing /$f"
done
[ -x "$cli" ] || { fail "no executable folioexe-cli"; exit 1; }

# --- the installed program
out=$("$cli" --version) && [ "$out" = "folioexe-cli $version (FolioEXE)" ] &&
  pass "--version: $out" || fail "--version printed '$out'"
help=$("$cli" help) && grep -q 'folioexe-cli convert \[options\] PDF... --out DIR' <<<"$help" &&
  pass "help" || fail "help: $help"

mkdir -p "$work/tmp"
if TMPDIR=$work/tmp "$cli" convert --quiet --title "-Release check" --watermark text --watermark-text Draft \
     --out "$work/out" "$data/cli/Report.final.pdf"; then
  output=$work/out/Report.final.exe
  json=$("$cli" inspect --json "$output") || fail "inspect of the output failed"
  doc_size=$(stat -c %s "$data/cli/Report.final.pdf")
  grep -q "\"size\": *$doc_size\b" <<<"$json" && pass "conversion: the output carries the whole document" ||
    fail "inspect does not give the document's size $doc_size: $json"
  [ -z "$(ls -A "$work/tmp/kestrix/temp" 2>/dev/null)" ] || fail "working folders left in TMPDIR"
  if [ -n "$viewer" ]; then
    size=$(stat -c %s "$viewer")
    cmp -s -n "$size" "$viewer" "$output" && pass "the output starts with the release build's viewer stub" ||
      fail "the output's stub is not $viewer"
  fi
else
  fail "conversion failed"
fi

# --- the manual page and the completion against the program's own flags
flags=$(grep -oE '(^|[ ,])(-j|-q|--[a-z][a-z-]*)' <<<"$help" | tr -d ' ,' | grep -v -- '--version' | sort -u)
[ "$(wc -l <<<"$flags")" -gt 40 ] || fail "could not read the flags from help: $flags"
man_text=$(zcat "$root/usr/share/man/man1/folioexe-cli.1.gz")
warnings=$(groff -k -man -Tutf8 -ww -z <<<"$man_text" 2>&1)
[ -z "$warnings" ] && pass "manual page renders without warnings" || fail "groff: $warnings"
rendered=$(groff -k -man -Tutf8 -P-cbou -rLL=200n <<<"$man_text" 2>/dev/null)
grep -q "FolioEXE $version" <<<"$rendered" || fail "manual page does not name version $version"
man_flags=$(grep -oE '(^|[^a-z-])(-j|-q|--[a-z][a-z-]*)' <<<"$rendered" | grep -oE -- '-j|-q|--[a-z][a-z-]*' | sort -u)
completion=$root/usr/share/bash-completion/completions/folioexe-cli
comp_flags=$(sed -n "/compgen -W '-j/,/-- \"\$cur\"/p" "$completion" | grep -oE -- "(^|[ '])(-j|-q|--[a-z][a-z-]*)" |
  tr -d " '" | sort -u)
for f in $flags; do
  grep -qx -- "$f" <<<"$man_flags" || fail "manual page lacks $f"
  grep -qx -- "$f" <<<"$comp_flags" || fail "completion lacks $f"
done
for f in $comp_flags; do grep -qx -- "$f" <<<"$flags" || fail "completion offers $f, which the program does not have"; done
pass "manual page and completion checked against $(wc -l <<<"$flags") flags"

# The completion as bash runs it: what TAB offers after some words.
complete_words() {  # prints the candidates for the words given (the last one is completed)
  bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=(folioexe-cli "$@"); COMP_CWORD=$#
    COMP_LINE="folioexe-cli $*"; COMP_POINT=${#COMP_LINE}
    _folioexe_cli folioexe-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completion" "$@"
}
if [ -f /usr/share/bash-completion/bash_completion ]; then
  while IFS='|' read -r words want; do
    # shellcheck disable=SC2086
    got=$(complete_words $words | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$want" ] && pass "completion of '$words': $got" || fail "completion of '$words' gives '$got', not '$want'"
  done <<'EOF'
con|convert
convert --watermark-pos|--watermark-position
convert --before-f|--before-fade-in --before-fade-out
convert --watermark i|image
convert --watermark-vertical m|middle
inspect --j|--json
EOF
else
  fail "bash-completion is not installed (scripts/install-deps.sh installs it)"
fi

[ "$failures" -eq 0 ] && echo "check_deb: all checks passed" || echo "check_deb: $failures failed" >&2
exit $((failures > 0))
