#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang++-14, into
# build-fuzz/) and runs each for the given number of seconds (default 30).
# FUZZ_PRESET=fuzz-soft builds them with the software extended arithmetic
# instead, into build-fuzz-soft/ (the same paths below with that name).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]     e.g. scripts/fuzz.sh 5 pcx_fuzz
#
# Each target starts from the seeds listed for it below: the hand-made inputs
# in fuzz/corpus/<name>/ and the shipped files of the same kind.  A listed
# seed that is missing fails the script, so a renamed or deleted file cannot
# quietly leave a target with fewer seeds.  New inputs go to
# build-fuzz/corpus/<name>/; a crash leaves its input in build-fuzz/findings/
# and fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)

fail() { echo "fuzz.sh: $*" >&2; exit 1; }

preset=${FUZZ_PRESET:-fuzz}
case $preset in
  fuzz | fuzz-soft) ;;
  *) fail "FUZZ_PRESET must be fuzz or fuzz-soft, not '$preset'" ;;
esac
out=build-$preset

seconds=30
if [ $# -gt 0 ]; then
  seconds=$1
  shift
fi
case $seconds in
  '' | *[!0-9]*) fail "SECONDS must be a whole number, not '$seconds'" ;;
esac

# The seed paths of each target, one a line: a folder stands for every file
# in it (and must hold at least one).
seed_paths() {
  case $1 in
    bank)
      echo fuzz/corpus/bank ;;
    body)
      echo fuzz/corpus/body
      echo data/cubeh.ent
      echo data/flagpole.ent ;;
    palette)
      echo fuzz/corpus/palette
      echo data/da.PAL ;;
    pcx)
      echo fuzz/corpus/pcx
      echo examples/data/landscape.pcx ;;
    script)
      echo fuzz/corpus/script
      echo tests/app/pinned/input.txt ;;
    world)
      echo fuzz/corpus/world
      echo data/world.dat ;;
    *)
      return 1 ;;
  esac
}

all_targets=$(cd fuzz && for f in *_fuzz.cpp; do echo "${f%.cpp}"; done)
if [ $# -gt 0 ]; then
  targets="$*"
else
  targets=$all_targets
fi
# Every name and every seed is checked before anything is built.
for t in $targets; do
  echo "$all_targets" | grep -qx -- "$t" || fail "no fuzz target '$t' (there are: $(echo $all_targets))"
  paths=$(seed_paths "${t%_fuzz}") || fail "no seeds are listed for $t: add them to seed_paths in $0"
  for path in $paths; do
    if [ -d "$path" ]; then
      [ -n "$(find "$path" -maxdepth 1 -type f)" ] || fail "the seed folder $path for $t holds no file"
    elif [ ! -f "$path" ]; then
      fail "the seed $path for $t is missing"
    fi
  done
done

bash scripts/ensure-packages.sh scripts/packages.txt scripts/packages-fuzz.txt
cmake --preset "$preset" >/dev/null
# shellcheck disable=SC2086  # one argument a target
cmake --build --preset "$preset" -j"$jobs" --target $targets
mkdir -p "$out/findings"

status=0
for t in $targets; do
  name=${t%_fuzz}
  work=$out/corpus/$name
  mkdir -p "$work"
  seeds=$out/seeds/$name
  rm -rf "$seeds"
  mkdir -p "$seeds"
  for path in $(seed_paths "$name"); do
    if [ -d "$path" ]; then
      find "$path" -maxdepth 1 -type f -exec cp {} "$seeds"/ \;
    else
      cp "$path" "$seeds"/
    fi
  done
  echo "=== $t for ${seconds}s, $(find "$seeds" -type f | wc -l) seeds ==="
  if ! ASAN_OPTIONS=detect_leaks=0 "./$out/fuzz/$t" -max_total_time="$seconds" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 -artifact_prefix="$out/findings/$name-" \
      "$work" "$seeds" 2>"$out/$name.log"; then
    status=1
    tail -40 "$out/$name.log"
    echo "fuzz.sh: $t failed; its input is in $out/findings/ and its log in $out/$name.log"
  fi
  # The last coverage line and the number of inputs run.
  awk '/cov:/ { cov = $0 } /stat::number_of_executed_units/ { runs = $0 }
       END { if (cov != "") print cov; if (runs != "") print runs }' "$out/$name.log"
done
exit $status
