#!/usr/bin/env bash
# Runs every headless command line the README shows (the indented lines that
# start with build/softbody and are not window runs) as written, from a
# scratch folder that sees the tree's build/, data/ and examples/, and fails
# if one ends with a status other than 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target softbody bmaptool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for d in build data examples; do ln -s "$root/$d" "$work/$d"; done
count=0
while IFS= read -r line; do
  cmd=${line%%#*}
  case "$cmd" in
    *--headless*|*--help*|*--version*) ;;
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
