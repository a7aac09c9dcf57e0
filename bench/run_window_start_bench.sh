#!/usr/bin/env bash
# Builds and runs the window start benchmark: zozi-upgrade (simulated terminals, a key set)
# from its start to the welcome box on the screen, against a minimal Qt 6 program showing
# one QMessageBox, in turn on one Xvfb server. Extra arguments go to the benchmark
# (--rounds N). ZOZI_BENCH_BIN names an existing build directory to use instead of
# building build/ui (RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bench=${ZOZI_BENCH_BIN:-}
if [ -z "$bench" ]; then
  bench=$root/build/ui
  cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$bench" --target zozi-upgrade ppu minimal_message_box window_start_bench -j2 >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
"$bench/tools/ppu/ppu" keygen --out-dir "$work/keys" >/dev/null
cp "$root/data/demo/terminals.json" "$work/terminals.json"
cat > "$work/zozi-upgrade.conf" <<CONF
DeviceBackend=sim
SimulationFile=$work/terminals.json
PackageKeyFile=$work/keys/package.key
PackagePublicKeyFile=$work/keys/public.pem
CONF
cd "$work"  # no configuration file of the caller's folder
export QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1280x1024x24" "$bench/bench/window_start_bench" "$@" \
  "$bench/src/zozi-upgrade" --settings "$work/zozi-upgrade.conf" -- "$bench/bench/minimal_message_box"
