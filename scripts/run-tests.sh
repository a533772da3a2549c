#!/usr/bin/env bash
# Installs what is missing, builds into build/ (the default preset:
# RelWithDebInfo, warnings as errors) and runs the test suite, with $JOBS
# jobs (default: one a core).  The configure and the build are quiet unless
# they fail, when their errors are shown (scripts/quietly.sh; the whole
# output stays in build/run-tests-*.log); of ctest's output only the tests
# that fail, with their output, and the summary are shown
# (scripts/ctest-digest.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
bash scripts/ensure-packages.sh scripts/packages.txt
echo "run-tests: building build/ with $jobs jobs"
bash scripts/quietly.sh build/run-tests-configure.log cmake --preset default
bash scripts/quietly.sh build/run-tests-build.log cmake --build --preset default -j"$jobs"
echo "run-tests: running the tests"
ctest --preset default -j"$jobs" --output-on-failure 2>&1 | bash scripts/ctest-digest.sh
