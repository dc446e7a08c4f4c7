#!/usr/bin/env bash
# Builds Plovet and runs every test: unit, page and end to end (under Xvfb); then the unit
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/); then each
# fuzz target for a short while (build-fuzz/, when clang is there). Arguments go to the first
# ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure --timeout 300 -j "$(nproc)" "$@"

# The sanitized builds embed the page that the main build made, each configured once in a
# folder of its own. The sanitized unit tests are built without optimisation, which compiles
# them far sooner and still runs them quickly.
pages="$PWD/build/pages-dist"

have_clang=yes
command -v clang >/dev/null && command -v clang++ >/dev/null || have_clang=
[ -n "$have_clang" ] || echo "clang not found: the fuzz targets are left out of this run" >&2

if [ ! -f build-asan/build.ninja ]; then
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPLOVET_SANITIZE=ON \
    -DPLOVET_ASSET_DIR="$pages"
fi
cmake --build build-asan --target plovet_unit_tests
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"

if [ -n "$have_clang" ]; then
  if [ ! -f build-fuzz/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPLOVET_FUZZ=ON -DBUILD_TESTING=OFF -DPLOVET_ASSET_DIR="$pages"
  fi
  cmake --build build-fuzz --target fuzz-targets
  # Each run takes one core for its whole time; at most three at once.
  fuzz_jobs=$(( $(nproc) < 3 ? $(nproc) : 3 ))
  ctest --test-dir build-fuzz --output-on-failure -j "$fuzz_jobs"
fi
