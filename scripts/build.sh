#!/usr/bin/env bash
# Installs what is missing, configures build/ when it is not yet, and builds the targets
# given (everything when none is).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# Configured once; later builds let Ninja re-run CMake when a CMakeLists.txt changes, so the
# start and the test command share build/ without either forcing a rebuild.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build build "${targets[@]}"
