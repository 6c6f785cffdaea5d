#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program with its local relay service.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
bin=build
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ -x "$bin/server/quorella-relay" ]; then
  "$bin/server/quorella-relay" "$@" &
  pids+=($!)
fi
if [ -x "$bin/app/quorella" ]; then
  "$bin/app/quorella"
elif ((${#pids[@]})); then
  echo "The workbench is not built yet; the relay service runs until Ctrl+C."
  wait
else
  echo "Nothing to run yet: the libraries are built; run scripts/test.sh for the tests."
fi
