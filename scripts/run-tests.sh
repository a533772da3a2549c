#!/usr/bin/env bash
# Installs what is missing, builds into build/ and runs the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh scripts/packages.txt
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
ctest --test-dir build --output-on-failure -j"$(nproc)"
