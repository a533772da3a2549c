#!/usr/bin/env bash
# The scripts' job count: scripts/jobs.sh takes $JOBS (unset or empty: one a
# core) and refuses anything but a whole number from 1 with one line; every
# build and test command of scripts/ and .ci/run takes its -j from it.
#   bash tests/scripts/jobs_test.sh SOURCE_DIR
set -uo pipefail
root=$1
faults=0
fault() { echo "jobs_test: $*"; faults=$((faults + 1)); }

cores=$(nproc)
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
# JOBS (or "-" for unset), the status, what is printed (stdout, or the
# start of the one line on stderr).
while IFS='|' read -r jobs status want; do
  if [ "$jobs" = - ]; then
    out=$(env -u JOBS bash "$root/scripts/jobs.sh" 2>"$errors")
  else
    out=$(JOBS=$jobs bash "$root/scripts/jobs.sh" 2>"$errors")
  fi
  got=$?
  err=$(cat "$errors")
  want=${want//CORES/$cores}
  [ "$got" -eq "$status" ] || fault "JOBS='$jobs': status $got, not $status"
  if [ "$status" -eq 0 ]; then
    [ "$out" = "$want" ] || fault "JOBS='$jobs': printed '$out', not '$want'"
    [ -z "$err" ] || fault "JOBS='$jobs': said '$err' on standard error"
  else
    [ -z "$out" ] || fault "JOBS='$jobs': printed '$out'"
    [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || fault "JOBS='$jobs': not one line: $err"
    [[ "$err" == "$want"* ]] || fault "JOBS='$jobs': said '$err', not '$want...'"
  fi
done <<'CASES'
-|0|CORES
|0|CORES
1|0|1
4|0|4
64|0|64
0|2|JOBS='0': expected the number of jobs
07|2|JOBS='07': expected the number of jobs
-3|2|JOBS='-3': expected the number of jobs
2x|2|JOBS='2x': expected the number of jobs
 4|2|JOBS=' 4': expected the number of jobs
many|2|JOBS='many': expected the number of jobs
CASES

# Each cmake --build and ctest line of the scripts takes -j"$jobs", and
# each script with one sets jobs from scripts/jobs.sh; nothing else asks
# nproc.
for script in "$root"/scripts/*.sh "$root/.ci/run"; do
  name=${script#"$root"/}
  [ "$name" = scripts/jobs.sh ] && continue
  if grep -q nproc "$script"; then
    fault "$name asks nproc itself: take the job count from scripts/jobs.sh"
  fi
  # A command: at the start of a line or after ( ; & | then do !, or run
  # by scripts/quietly.sh; not a mention in a message or a comment.
  lines=$(grep -nE '(^|[;&|(]|then|do|!|quietly\.sh [^ ]+)[[:space:]]*(cmake --build|ctest)[[:space:]]' "$script")
  [ -n "$lines" ] || continue
  while IFS= read -r line; do
    [[ "$line" == *'-j"$jobs"'* ]] || fault "$name:${line%%:*}: no -j\"\$jobs\": ${line#*:}"
  done <<<"$lines"
  grep -qE '^jobs=\$\(bash "?(\$here/)?scripts/jobs\.sh"?\)$' "$script" \
    || fault "$name builds or tests but does not set jobs=\$(bash scripts/jobs.sh)"
done

if [ "$faults" -gt 0 ]; then
  echo "jobs_test: $faults fault(s)"
  exit 1
fi
echo "jobs_test: JOBS is taken and checked; every build and test command of scripts/ and .ci/run uses it"
