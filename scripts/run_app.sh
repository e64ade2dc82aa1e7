#!/usr/bin/env bash
# Installs what is missing, builds the release tree and starts Kaliro.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target kaliro -- ${KALIRO_BUILD_JOBS:+-j "$KALIRO_BUILD_JOBS"} | grep -v '^\[' || true
exec build/release/bin/kaliro "$@"
