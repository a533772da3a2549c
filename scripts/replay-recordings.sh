#!/usr/bin/env bash
# Replays recordings with a softbody command (--headless --data data/
# --replay FILE) and expects every check equal: status 0, and as the last
# line on standard error "FILE: N frames, K checks, all equal" with N the
# recording's end and K its number of check lines, so that no check was
# passed over.  Exits 1 after naming each recording that did not.
#   bash scripts/replay-recordings.sh [-r RECORDING]... -- COMMAND...
# Without -r: every tests/app/recordings/*.rec (scripts/make-recordings.sh).
# COMMAND may start with an emulator: -- qemu-aarch64-static build-aarch64/softbody
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
recordings=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  case $1 in
    -r) [ $# -ge 2 ] || { echo "replay-recordings: -r needs a recording" >&2; exit 2; }
        recordings+=("$2"); shift 2 ;;
    *) echo "replay-recordings: expected -r RECORDING or --, not $1" >&2; exit 2 ;;
  esac
done
[ "${1:-}" = "--" ] && [ $# -ge 2 ] || { echo "replay-recordings: expected -- and the command" >&2; exit 2; }
shift
if [ ${#recordings[@]} -eq 0 ]; then
  recordings=("$root"/tests/app/recordings/*.rec)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for rec in "${recordings[@]}"; do
  [ -f "$rec" ] || { echo "replay-recordings: $rec: no such recording"; failed=1; continue; }
  end=$(sed -n 's/^end \([0-9]*\)$/\1/p' "$rec")
  checks=$(grep -c '^check ' "$rec" || true)
  status=0
  "$@" --headless --data "$root/data" --replay "$rec" >"$work/out" 2>"$work/err" || status=$?
  last=$(tail -n 1 "$work/err")
  want="$(basename "$rec"): $end frames, $checks checks, all equal"
  if [ "$status" -ne 0 ] || [ "${last%"$want"}" = "$last" ]; then
    echo "replay-recordings: $rec does not replay equal (status $status): $last"
    failed=1
  else
    echo "replay-recordings: $last"
  fi
done
exit $failed
