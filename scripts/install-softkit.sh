#!/usr/bin/env bash
# Installs the toolkit for programs of your own: its libraries, headers,
# CMake package and pkg-config file under PREFIX (default ~/softkit).
# Installs what is missing, builds in a folder of its own (build-softkit/,
# Release, no tests or benchmarks; build/ and its settings are left alone)
# with $JOBS jobs (default one a core), then installs.
#   bash scripts/install-softkit.sh [PREFIX]
# Then configure your project with -DCMAKE_PREFIX_PATH=PREFIX
# (docs/toolkit/TUTORIAL.md).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
prefix=${1:-$HOME/softkit}
bash scripts/ensure-packages.sh scripts/packages.txt
cmake -S . -B build-softkit -DCMAKE_BUILD_TYPE=Release -DSOFTBODY_WERROR=ON -DSOFTBODY_TESTS=OFF \
  -DSOFTBODY_BENCHMARKS=OFF >/dev/null
cmake --build build-softkit -j"$jobs" >/dev/null
cmake --install build-softkit --prefix "$prefix" >/dev/null
echo "install-softkit: the toolkit is in $prefix (configure with -DCMAKE_PREFIX_PATH=$prefix)"
