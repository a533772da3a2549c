#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for the given number
# of seconds (default 30), seeded from fuzz/corpus/<name>/ and the shipped
# data files.  New inputs go to build-fuzz/corpus/<name>/; a crash leaves
# its input in build-fuzz/findings/ and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-fuzz.txt
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSOFTBODY_FUZZ=ON -DSOFTBODY_TESTS=OFF -DSOFTBODY_BENCHMARKS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
targets=$(cd fuzz && ls *_fuzz.cpp | sed 's/\.cpp$//')
[ $# -gt 0 ] && targets="$*"
cmake --build build-fuzz -j"$(nproc)" --target $targets
mkdir -p build-fuzz/findings
status=0
for t in $targets; do
  name=${t%_fuzz}
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  # Seeds: the hand-made inputs beside the target and the shipped files it reads.
  seeds=build-fuzz/seeds/$name
  rm -rf "$seeds" && mkdir -p "$seeds"
  [ -d fuzz/corpus/$name ] && cp fuzz/corpus/$name/* "$seeds"/ 2>/dev/null || true
  case $name in
    body) cp data/*.ent "$seeds"/ ;;
    world) cp data/world.dat "$seeds"/ ;;
    palette) cp data/*.PAL "$seeds"/ ;;
    pcx) cp examples/*.pcx examples/*/*.pcx bench/data/*.pcx "$seeds"/ 2>/dev/null || true ;;
    bank) cp examples/*.bnk examples/*/*.bnk data/*.bnk "$seeds"/ 2>/dev/null || true ;;
    script) cp tests/*/scripts/*.txt data/*.script "$seeds"/ 2>/dev/null || true ;;
  esac
  echo "=== $t for ${seconds}s ==="
  if ! ASAN_OPTIONS=detect_leaks=0 ./build-fuzz/fuzz/$t -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/$name- \
      "$work" "$seeds" 2>build-fuzz/$name.log; then
    status=1
    tail -40 build-fuzz/$name.log
  fi
  grep -E "stat::number_of_executed_units|cov:" build-fuzz/$name.log | tail -2 || true
done
exit $status
