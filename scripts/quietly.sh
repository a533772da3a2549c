#!/usr/bin/env bash
# Runs a command with its output (standard output and error) kept in LOG
# instead of shown.  When it succeeds nothing is printed; when it fails the
# log is shown without the build's progress lines ("[ 42%] Building ...",
# "[17/300] Linking ..."), so the errors are what is left, then the log's
# path, and the script ends with the command's status.
#   bash scripts/quietly.sh LOG COMMAND [ARG...]
set -uo pipefail
[ $# -ge 2 ] || { echo "quietly: usage: quietly.sh LOG COMMAND [ARG...]" >&2; exit 2; }
log=$1
shift
mkdir -p "$(dirname "$log")"
"$@" >"$log" 2>&1
status=$?
[ "$status" -eq 0 ] && exit 0
grep -vE '^\[ *[0-9]+(%|/[0-9]+)\] ' "$log"
echo "quietly: '$*' failed with status $status; all its output is in $log"
exit "$status"
