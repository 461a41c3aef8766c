#!/usr/bin/env bash
# Counts the ways the build pipeline's steps tell their callers that they failed, so that a
# change to the error rule can be measured: run it on any checkout, before and after.
# Usage: scripts/failure-channels.sh [SOURCE_ROOT]
#
# The pipeline is every file a build passes through, from the Convert command and
# `folioexe-cli convert` to the bytes of the output. What a step tells its caller is in its
# declaration, so the headers are read: each line below counts the declarations that report
# a failure that way, and "channels in use" counts the kinds with at least one.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
files=()
for f in convert/*.h format/compressfunction.h format/option_files.h cli/batch.h; do
    [[ -f $f ]] || continue
    # The Convert page's own form and the failure log are windows, not build steps.
    [[ $f == convert/convert_page_win.h || $f == convert/failure_log_win.h ]] && continue
    files+=("$f")
done

count() { { grep -hcE "$1" "${files[@]}" || true; } | awk '{s+=$1} END {print s+0}'; }

verbs='(Append|Extract|Write|Replace|Delete|Check|apply|write|extract|replace|make|save|pack|copy|build|run|begin|end|update|remove)'
declare -A n
# Yes or no, the reason (if any) left for the caller to fetch from the system's per-thread slot.
n[bool]=$(count "(^|[[:space:]])bool[[:space:]]+${verbs}[A-Za-z]*\(|std::function<bool\(")
# "Nothing" for a failure.
n[optional]=$(count "std::optional<.+>[[:space:]]+(${verbs}|Inflate)[A-Za-z]*\(")
# A bare reason string: returned ("" meaning success) or kept in a record's fields.
n[reason_string]=$(count '(^|[[:space:]])std::(string|vector<std::string>)[[:space:]]+[A-Za-z]*(Problem|reason|Reason|error|Error|failures)[A-Za-z]*[[:space:]]*(\(|;|=)')
# An exception meant to leave the operation: a class declared in a header, or a hook whose
# failure is a throw.
n[exception]=$(count 'class[[:space:]]+[A-Za-z]+Error[[:space:]]*:[[:space:]]*public[[:space:]]+std::|std::function<void\([^)]*path[^)]*,[^)]*path')
# The one shape: Status and Result<T>.
n[status_result]=$(count '(^|[^A-Za-z_])(Status|Result<.+>)[[:space:]]+[A-Za-z_:]+[[:space:]]*(\(|;|=)|std::function<(Status|Result)')

kinds=0
for name in bool optional reason_string exception status_result; do
    printf '%-16s %4s\n' "$name" "${n[$name]}"
    (( ${n[$name]} > 0 )) && kinds=$((kinds + 1))
done
printf '%-16s %4s   (%d headers)\n' "channels in use" "$kinds" "${#files[@]}"
if [[ ${VERBOSE:-} == 1 ]]; then
    grep -nE "(^|[[:space:]])bool[[:space:]]+${verbs}[A-Za-z]*\(|std::function<bool\(|std::optional<|std::(string|vector<std::string>)[[:space:]]+[A-Za-z]*(Problem|reason|Reason|error|Error|failures)|class[[:space:]]+[A-Za-z]+Error" "${files[@]}" || true
fi
