#!/usr/bin/env bash
# Installs what is missing, builds the release tree and starts Kaliro.
# KALIRO_BUILD_JOBS limits build parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=${KALIRO_BUILD_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build is quiet when it succeeds and shows its whole output when it fails.
if ! { cmake --preset default && cmake --build --preset default --target kaliro -j "$jobs"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
exec build/release/bin/kaliro "$@"
