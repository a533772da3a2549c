#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and serves it on
# http://127.0.0.1:8000/ only, until interrupted.  Arguments: [OUT] as for
# build-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}
bash scripts/build-web.sh "$out"
echo "run-web: serving $out/site/ at http://127.0.0.1:8000/ (Ctrl+C stops it)"
exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$out/site"
