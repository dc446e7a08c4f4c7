#!/usr/bin/env bash
# Builds Plovet and starts it. Arguments are passed to the program (for example
# --plovet-background).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/plovet "$@"
