#!/usr/bin/env bash
# Runs every headless command line the README shows (the indented lines that
# start with build/softbody and are not window runs) as written, from a
# scratch folder that sees the tree's build/, data/ and examples/, and fails
# if one ends with a status other than 0.  Then what the README says of the
# scripts and the program:
#  - scripts/run-demo.sh, started from another folder, runs softbody there:
#    a relative --input is read from it and a relative --dump lands in it
#    (softbody is built already, so the script only checks that);
#  - the README gives no bare -j (unlimited jobs) and names JOBS;
#  - the README and softbody(6) say that Ctrl+F5 (the page's Restart) brings
#    the scene back after a hard push.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(bash scripts/jobs.sh)
root=$(pwd)
cmake --preset default >/dev/null
cmake --build --preset default -j"$jobs" --target softbody bmaptool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in build data examples; do ln -s "$root/$d" "$work/$d"; done
count=0
while IFS= read -r line; do
  cmd=${line%%#*}
  case "$cmd" in
    *--headless*|*--help*|*--version*|*--where*) ;;
    *) continue ;;
  esac
  echo "readme-check: $cmd"
  if ! (cd "$work" && eval "$cmd" >"$work/out.txt" 2>"$work/err.txt"); then
    cat "$work/err.txt"
    echo "readme-check: this README command fails: $cmd"
    exit 1
  fi
  count=$((count + 1))
done < <(grep -E '^    build/softbody ' README.md)
[ "$count" -gt 0 ] || { echo "readme-check: no headless command found in README.md"; exit 1; }
echo "readme-check: $count README commands ran"

fail() { echo "readme-check: $*"; exit 1; }

# run-demo.sh from the scratch folder, with relative paths.
printf '0 mouse 40 0\n' >"$work/push.txt"
dump=readme-check-$$.dump
if ! (cd "$work" && bash "$root/scripts/run-demo.sh" --headless --frames 3 --input push.txt \
    --dump "2:$dump" >"$work/out.txt" 2>"$work/err.txt"); then
  tail -n 20 "$work/out.txt" "$work/err.txt"
  fail "scripts/run-demo.sh run from $work failed"
fi
if [ -e "$root/$dump" ]; then
  rm -f "$root/$dump"
  fail "scripts/run-demo.sh wrote its --dump into $root, not the folder it was run from"
fi
[ -s "$work/$dump" ] || fail "scripts/run-demo.sh --dump 2:$dump, run from $work, wrote no $work/$dump"
echo "readme-check: scripts/run-demo.sh ran softbody in the folder it was started from"

# The job count.
if grep -nE -- '(^|[[:space:]])-j([[:space:]]|$)' README.md; then
  fail "the README shows a bare -j (above): give the number of jobs"
fi
grep -q '`JOBS`' README.md || fail "the README does not say that JOBS sets the scripts' number of jobs"

# Ctrl+F5 after a hard push.
grep -A2 'A hard push' README.md | tr '\n' ' ' | grep -q 'Ctrl+F5 (on the web page, Restart) brings the scene back' \
  || fail "the README does not say that Ctrl+F5 and the page's Restart bring the scene back after a hard push"
grep -A3 'A hard push' docs/man/softbody.6 | tr '\n' ' ' | grep -q 'Ctrl+F5 (on the web page, Restart) brings the scene back' \
  || fail "softbody(6) does not say that Ctrl+F5 and the page's Restart bring the scene back after a hard push"
echo "readme-check: the README names JOBS and no bare -j; it and softbody(6) say Ctrl+F5 brings the scene back"
