#!/usr/bin/env bash
# Runs the benchmark of many terminals on the emulated USB bus through the fleet runner
# (--cli --all) against one terminal's single run, in turn. Extra arguments go to the
# benchmark (--rounds N, default 5; --terminals N, repeatable, default 1 and 16).
# Usage: bench/run_usb_fleet_bench.sh [--build DIR] [--rounds N] [--terminals N]...
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci
if [ "${1:-}" = "--build" ]; then build=$2; shift 2; fi
cmake --build "$build" --target usb_fleet_bench zozi-upgrade >/dev/null
export ZOZI_TEST_TMP="$PWD/$build/bench-tmp"
mkdir -p "$ZOZI_TEST_TMP"
exec umockdev-wrapper "$build/bench/usb_fleet_bench" "$@"
