#!/usr/bin/env bash
# Installs what is missing, builds the sanitized tree and runs every test (the fuzz
# corpus is replayed by one of them; the Windows sources are cross-compiled by the build).
# KALIRO_BUILD_JOBS limits build parallelism (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
jobs=${KALIRO_BUILD_JOBS:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The build is quiet when it succeeds and shows its whole output when it fails.
if ! { cmake --preset test && cmake --build --preset test -j "$jobs"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --preset test -j "$jobs"
