#!/usr/bin/env bash
# Prints the files the demo reads from its data directory, one a line, as
# src/driver/demo.h names them (the one statement of them); with a folder
# argument, each name prefixed with it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:+$1/}
names=$(sed -n 's/^inline constexpr const char\* [A-Z]*_FILE = "\([^"]*\)";.*/\1/p' "$here/src/driver/demo.h")
[ "$(printf '%s\n' "$names" | wc -l)" -eq 4 ] || { echo "demo-files: expected four names in src/driver/demo.h" >&2; exit 1; }
printf "$prefix%s\n" $names
