#!/usr/bin/env bash
# Builds and runs the package loading benchmark: LoadPpuPackage and "ppu inspect" against
# "openssl dgst -sha512" alone (wall time) and against it plus "openssl enc -d -aes-256-cbc"
# (CPU time) over the same 16, 128 and 512 MiB packages, with the load's peak memory.
# Usage: bench/run-package-load.sh [--runs N] [SIZE_MIB...]
# ZOZI_BENCH_BUILD_DIR chooses the build directory (default build/bench, RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZOZI_BENCH_BUILD_DIR:-build/bench}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOZI_BUILD_UI=OFF -DZOZI_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" --parallel 2 --target package_load_bench ppu
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
"$build/bench/package_load_bench" --dir "$scratch" "$@"
