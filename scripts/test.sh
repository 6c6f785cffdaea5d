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
# Every test runs at once with the others on all cores: the tests' deadlines get twice the time they
# need on a quiet machine unless the caller says otherwise (a number from 1 to 100).
export QUORELLA_TEST_TIME_FACTOR=${QUORELLA_TEST_TIME_FACTOR:-2}
timeout=$(awk -v f="$QUORELLA_TEST_TIME_FACTOR" 'BEGIN { if (f !~ /^[0-9]+(\.[0-9]+)?$/ || f < 1 || f > 100) f = 1; printf "%d", 300 * f }')
ctest --output-on-failure --timeout "$timeout" -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
