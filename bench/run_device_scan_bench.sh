#!/usr/bin/env bash
# Runs the bus scanning benchmark: zozi-upgrade installing a two-part package on the emulated
# terminal with udev's events and with them withheld (scanning), in turn. Extra arguments go
# to the benchmark (--rounds N, default 5). Usage: bench/run_device_scan_bench.sh [--build DIR] [--rounds N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci
if [ "${1:-}" = "--build" ]; then build=$2; shift 2; fi
cmake --build "$build" --target device_scan_bench zozi-upgrade >/dev/null
export ZOZI_TEST_TMP="$PWD/$build/bench-tmp"
mkdir -p "$ZOZI_TEST_TMP"
exec umockdev-wrapper "$build/bench/device_scan_bench" "$@"
