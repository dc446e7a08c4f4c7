#!/usr/bin/env bash
# Builds Plovet and runs every test: unit, page and end to end (under Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
ctest --output-on-failure --timeout 300 -j "$(nproc)" "$@"
