#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The tree keeps one format (.clang-format at the root); a drifting file fails the run before the tests.
find . \( -path ./build -o -path ./.deps -o -path ./.git -o -name node_modules \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format --dry-run --Werror
cd build
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure --timeout 300 -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
