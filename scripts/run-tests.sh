#!/usr/bin/env bash
# Installs what is missing, builds into build/ (the default preset:
# RelWithDebInfo, warnings as errors) and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh scripts/packages.txt
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"
ctest --preset default -j"$(nproc)"
