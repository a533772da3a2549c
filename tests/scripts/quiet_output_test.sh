#!/usr/bin/env bash
# What scripts/run-tests.sh shows, on a small CMake project made here with
# passing and failing builds and tests: scripts/quietly.sh prints nothing
# for a build that succeeds and, for one that fails, its errors without the
# progress lines, then ends with its status; scripts/ctest-digest.sh leaves
# a passing ctest run its summary of a few lines, and a failing one the
# failed test's name, its output and ctest's list of failures.
#   bash tests/scripts/quiet_output_test.sh SOURCE_DIR SCRATCH_DIR
set -uo pipefail
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/project"
faults=0
fault() { echo "quiet_output_test: $*"; faults=$((faults + 1)); }
# has TEXT NEEDLE / lacks TEXT NEEDLE
has() { [[ "$1" == *"$2"* ]] || fault "$3: '$2' is not in the output:"$'\n'"$1"; }
lacks() { [[ "$1" != *"$2"* ]] || fault "$3: '$2' is in the output:"$'\n'"$1"; }

cat >"$work/project/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(quiet_output LANGUAGES NONE)
enable_testing()
# Parts that build as a compiler does, saying nothing; the build prints its
# progress lines ("[ 40%] Building part 12").
foreach(i RANGE 1 30)
  add_custom_command(OUTPUT part${i}.txt COMMAND ${CMAKE_COMMAND} -E touch part${i}.txt
    COMMENT "Building part ${i}")
  add_custom_target(part${i} ALL DEPENDS part${i}.txt)
  add_test(NAME passes.${i} COMMAND ${CMAKE_COMMAND} -E echo "all is well ${i}")
endforeach()
if(PLANT_FAULTS)
  add_custom_command(OUTPUT broken.txt COMMAND sh -c "echo 'broken.cpp:3:7: error: planted build fault' >&2 && false"
    COMMENT "Building broken" VERBATIM)
  add_custom_target(broken ALL DEPENDS broken.txt)
  add_test(NAME planted.fails COMMAND sh -c "echo 'expected 4, got 5' && false")
endif()
CMAKE

digest() { bash "$root/scripts/ctest-digest.sh"; }

for plant in OFF ON; do
  build=$work/build-$plant
  out=$(bash "$root/scripts/quietly.sh" "$build/configure.log" \
    cmake -S "$work/project" -B "$build" -DPLANT_FAULTS=$plant 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fault "configure ($plant): status $status: $out"
  [ -z "$out" ] || fault "configure ($plant) that succeeds printed: $out"
  grep -q 'Generating done' "$build/configure.log" || fault "configure ($plant): the log does not hold cmake's output"

  out=$(bash "$root/scripts/quietly.sh" "$build/build.log" cmake --build "$build" -j4 2>&1)
  status=$?
  if [ $plant = OFF ]; then
    [ "$status" -eq 0 ] || fault "build that succeeds: status $status: $out"
    [ -z "$out" ] || fault "build that succeeds printed: $out"
    grep -q 'Building part 17' "$build/build.log" || fault "the build's log does not hold its output"
  else
    [ "$status" -ne 0 ] || fault "build that fails: status 0"
    has "$out" "broken.cpp:3:7: error: planted build fault" "build that fails"
    has "$out" "$build/build.log" "build that fails"
    lacks "$out" "Built target part" "build that fails"
    lacks "$out" "Building part" "build that fails"
  fi

  out=$(ctest --test-dir "$build" -j4 --output-on-failure 2>&1 | digest)
  status=$?
  lacks "$out" "passes." "ctest ($plant)"
  lacks "$out" "all is well" "ctest ($plant)"
  if [ $plant = OFF ]; then
    [ "$status" -eq 0 ] || fault "ctest that passes: status $status"
    has "$out" "100% tests passed, 0 tests failed out of 30" "ctest that passes"
    lines=$(printf '%s\n' "$out" | grep -c .)
    [ "$lines" -le 4 ] || fault "ctest that passes: $lines lines that are not blank, more than 4:"$'\n'"$out"
  else
    [ "$status" -ne 0 ] || fault "ctest that fails: status 0"
    has "$out" "planted.fails" "ctest that fails"
    has "$out" "***Failed" "ctest that fails"
    has "$out" "expected 4, got 5" "ctest that fails"
    has "$out" "The following tests FAILED:" "ctest that fails"
    has "$out" "1 tests failed out of 31" "ctest that fails"
  fi
done

if [ "$faults" -gt 0 ]; then
  echo "quiet_output_test: $faults fault(s)"
  exit 1
fi
echo "quiet_output_test: quiet builds show only their errors; ctest's digest shows only the summary and the failures"
