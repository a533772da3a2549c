#!/usr/bin/env bash
# Filters ctest's output (on standard input) down to what a person reads:
# the line of each test started and of each test passed are left out, so a
# passing run shows ctest's summary alone, and a failing one the tests that
# failed, their output (--output-on-failure) and the list at the end.
#   ctest --output-on-failure ... 2>&1 | bash scripts/ctest-digest.sh
set -uo pipefail
grep --line-buffered -vE '^ *Start +[0-9]+: |^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* +Passed +[0-9.]+ sec$'
# grep's status 1 (every line left out) is no fault.
[ $? -le 1 ]
