#!/usr/bin/env bash
# Installs what is missing, builds softbody into build/ (the default preset,
# $JOBS jobs, default one a core) and runs it from the folder the script was
# started in, so screenshots, GIFs and relative paths in the arguments are
# that folder's.  Arguments go to softbody (try --help).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(bash "$here/scripts/jobs.sh")
(
  cd "$here"
  bash scripts/ensure-packages.sh scripts/packages.txt
  cmake --preset default >/dev/null
  cmake --build --preset default -j"$jobs" --target softbody
)
exec "$here/build/softbody" "$@"
