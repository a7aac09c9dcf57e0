#!/usr/bin/env bash
# Builds and runs the window CPU benchmark: the wizard window following a simulated
# manifestation (5 ms status polling, 250 ms indicator) for SECONDS (default 60), once
# offscreen and once on an X server (Xvfb), where the window really draws.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/ui
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target window_cpu_bench -j2 >/dev/null
bench=$PWD/$build/bench/window_cpu_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"  # no configuration file of the caller's folder
QT_QPA_PLATFORM=offscreen "$bench" "$seconds" 2>/dev/null
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$bench" "$seconds" 2>/dev/null
