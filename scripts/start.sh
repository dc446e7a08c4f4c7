#!/usr/bin/env bash
# Builds the program (only its own target) and starts it. Arguments are passed to the
# program (for example --plovet-background).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh plovet
exec build/plovet "$@"
