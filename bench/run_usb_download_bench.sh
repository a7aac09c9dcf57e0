#!/usr/bin/env bash
# Builds and runs the USB download benchmark: our DFU host against dfu-util, same image,
# same emulated terminal, phase by phase. Extra arguments go to the benchmark (--kib N,
# repeatable, default 1024 and 8192; --transfer N; --rounds N).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZOZI_BUILD_UI=OFF >/dev/null
cmake --build "$build" --target usb_download_bench -j2 >/dev/null
export ZOZI_TEST_TMP="$PWD/$build/bench-tmp"
exec umockdev-wrapper "$build/bench/usb_download_bench" "$@"
