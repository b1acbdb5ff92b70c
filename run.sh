#!/usr/bin/env bash
# Installs what is missing, builds in build/ and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/packages.sh
source ./scripts/build.sh
lmv_build build
exec ./build/bin/lumevia4 "$@"
