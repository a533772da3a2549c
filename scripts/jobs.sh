#!/usr/bin/env bash
# Prints the number of jobs the scripts build and test with: $JOBS when it
# is set and not empty, else the number of cores (nproc).  A JOBS that is
# not a whole number from 1 fails with one line.
#   jobs=$(bash scripts/jobs.sh)
set -euo pipefail
jobs=${JOBS:-}
if [ -z "$jobs" ]; then
  nproc
  exit 0
fi
case $jobs in
  *[!0-9]* | 0*)
    echo "JOBS='$jobs': expected the number of jobs, a whole number from 1 (unset: one a core, here $(nproc))" >&2
    exit 2 ;;
esac
echo "$jobs"
