#!/usr/bin/env bash
# Counts the ways the build pipeline's steps tell their caller that they failed, so that a
# change to the error rule can be measured: run it before and after (on any checkout).
# Usage: scripts/failure-channels.sh [SOURCE_ROOT]
#
# The pipeline is every file a build passes through, from the Convert command and
# `folioexe-cli convert` to the bytes of the output. A channel counts when at least one
# declaration or statement of that kind is in these files; the numbers are occurrences.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
files=()
for f in convert/*.h convert/*.cpp format/compressfunction.* format/option_files.* cli/batch.* cli/run.cpp; do
    [[ -f $f ]] || continue
    # The Convert page's own form code is window layout, not a build step.
    [[ $f == convert/convert_page_win.* || $f == convert/failure_log_win.* ]] && continue
    files+=("$f")
done

count() { { grep -hcE "$1" "${files[@]}" || true; } | awk '{s+=$1} END {print s+0}'; }

declare -A channel
# A step that answers yes or no: a function declared to return bool whose name says it does
# something (not a question such as isX/hasX or an operator).
channel[bool_return]=$(count '^[[:space:]]*(static[[:space:]]+|inline[[:space:]]+)?bool[[:space:]]+(Append|Extract|Write|Replace|Delete|apply|write|extract|replace|make|save|pack|copy|build|run)[A-Za-z]*\(')
# A yes/no answer whose reason waits in a per-thread slot for the caller to fetch.
channel[thread_local_reason]=$(count 'lastFileErrorText\(|clearFileError\(|withSystemReason\(')
# A step that answers "nothing" for a failure.
channel[optional_as_failure]=$(count 'std::optional<(std::vector<std::uint8_t>|std::filesystem::path|std::string)>[[:space:]]+[A-Za-z]+\(')
# A reason handed back as a bare string ("" meaning success), or kept in string fields.
channel[string_reason]=$(count '^[[:space:]]*std::string[[:space:]]+[A-Za-z]*(Problem|Failure|failure|reason|error)[A-Za-z]*[[:space:]]*(\(|;|=)')
# Objects asked ok() and error() after the fact, and ad-hoc result records.
channel[ok_error_object]=$(count 'std::string[[:space:]]+error\(\)[[:space:]]*const')
channel[adhoc_result_struct]=$(count '^[[:space:]]*struct[[:space:]]+[A-Za-z]*(Report|Outcome|Result)[[:space:]]*\{')
# Exceptions: classes declared, throw statements and handlers.
channel[exception_class]=$(count 'class[[:space:]]+[A-Za-z]+Error[[:space:]]*:[[:space:]]*public[[:space:]]+std::')
channel[throw]=$(count '(^|[^A-Za-z_])throw[[:space:]]+[A-Za-z:]+')
channel[catch]=$(count 'catch[[:space:]]*\(')
# MuPDF's error jumps.
channel[mupdf_jump]=$(count 'fz_try|fz_catch')
# The one shape: Status and Result<T>.
channel[status_result]=$(count '(^|[^A-Za-z_])(Status|Result<[^>]+>)[[:space:]]+[A-Za-z_]+[[:space:]]*(\(|=|;)')

used=0
for name in bool_return thread_local_reason optional_as_failure string_reason ok_error_object adhoc_result_struct exception_class throw catch mupdf_jump status_result; do
    printf '%-22s %5s\n' "$name" "${channel[$name]}"
done
# throw and catch are one channel (exceptions) with the classes.
kinds=0
for n in bool_return thread_local_reason optional_as_failure string_reason ok_error_object adhoc_result_struct mupdf_jump status_result; do
    (( ${channel[$n]} > 0 )) && kinds=$((kinds + 1))
done
(( ${channel[exception_class]} + ${channel[throw]} > 0 )) && kinds=$((kinds + 1))
printf '%-22s %5s   (%d files)\n' "channels in use" "$kinds" "${#files[@]}"
