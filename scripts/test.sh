#!/usr/bin/env bash
# Builds and runs every test. --sanitize uses the AddressSanitizer + UBSan build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
preset=ci
[ "${1:-}" = "--sanitize" ] && preset=asan
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
