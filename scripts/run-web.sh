#!/usr/bin/env bash
# Builds the web page (scripts/build-web.sh) and serves it on
# http://127.0.0.1:PORT/ only, until interrupted.  Installs what building
# and serving need (scripts/packages-web.txt, scripts/packages-web-serve.txt)
# and nothing more: Node.js and Chromium are the checks' (web-check.sh).
#   bash scripts/run-web.sh [--port N] [OUT]
# N from 1 to 65535 (default 8000); OUT as for build-web.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
usage="usage: bash scripts/run-web.sh [--port N] [OUT]"
port=8000
out=
while [ $# -gt 0 ]; do
  case $1 in
    --port)
      [ $# -ge 2 ] || { echo "run-web: --port needs a number ($usage)"; exit 2; }
      port=$2
      shift 2
      ;;
    --port=*)
      port=${1#--port=}
      shift
      ;;
    -h | --help)
      echo "$usage"
      exit 0
      ;;
    -*)
      echo "run-web: unknown option '$1' ($usage)"
      exit 2
      ;;
    *)
      [ -z "$out" ] || { echo "run-web: one build folder only, not '$out' and '$1' ($usage)"; exit 2; }
      out=$1
      shift
      ;;
  esac
done
if ! [[ $port =~ ^[0-9]{1,5}$ ]] || [ "$((10#$port))" -lt 1 ] || [ "$((10#$port))" -gt 65535 ]; then
  echo "run-web: --port takes a port number from 1 to 65535, not '$port'"
  exit 2
fi
port=$((10#$port))
out=${out:-build-web}
bash scripts/ensure-packages.sh scripts/packages-web-serve.txt
bash scripts/build-web.sh "$out"
echo "run-web: serving $out/site/ at http://127.0.0.1:$port/ (Ctrl+C stops it)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$out/site"
