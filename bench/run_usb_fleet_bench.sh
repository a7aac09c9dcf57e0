#!/usr/bin/env bash
# Runs the benchmark of many terminals on the emulated USB bus through the fleet runner
# (--cli --all) against one terminal's single run, in turn. Extra arguments go to the
# benchmark (--rounds N, default 5; --terminals N, repeatable, default 1 and 16).
# --alongside K runs K copies of the benchmark at once, each with an emulated bus and an
# emulator process of its own, and prints each one's table: what the machine gives many
# terminals when the emulation is not one process.
# Usage: bench/run_usb_fleet_bench.sh [--build DIR] [--alongside K] [--rounds N] [--terminals N]...
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci
alongside=1
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --alongside) alongside=$2; shift 2 ;;
    *) break ;;
  esac
done
cmake --build "$build" --target usb_fleet_bench zozi-upgrade >/dev/null
export ZOZI_TEST_TMP="$PWD/$build/bench-tmp"
mkdir -p "$ZOZI_TEST_TMP"
if [ "$alongside" -le 1 ]; then
  exec umockdev-wrapper "$build/bench/usb_fleet_bench" "$@"
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for i in $(seq "$alongside"); do
  umockdev-wrapper "$build/bench/usb_fleet_bench" "$@" >"$out/$i" 2>&1 &
done
status=0
for i in $(seq "$alongside"); do wait -n || status=1; done
for i in $(seq "$alongside"); do
  echo "== copy $i of $alongside, at the same time as the others"
  cat "$out/$i"
done
exit $status
