#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cd build
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 300 -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
