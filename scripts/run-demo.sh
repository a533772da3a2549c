#!/usr/bin/env bash
# Installs what is missing, builds softbody into build/ (the default preset)
# and runs it.  Arguments go to softbody (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/ensure-packages.sh scripts/packages.txt
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target softbody
exec ./build/softbody "$@"
