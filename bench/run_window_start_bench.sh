#!/usr/bin/env bash
# Builds and runs the window start benchmark: zozi-upgrade (simulated terminals, a key set)
# from its start to the welcome box on the screen, against a minimal Qt 6 program showing
# one QMessageBox, in turn on one Xvfb server. Extra arguments go to the benchmark
# (--rounds N).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=build/ui
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zozi-upgrade ppu minimal_message_box window_start_bench -j2 >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
"$root/$build/tools/ppu/ppu" keygen --out-dir "$work/keys" >/dev/null
cp "$root/data/demo/terminals.json" "$work/terminals.json"
cat > "$work/zozi-upgrade.conf" <<CONF
DeviceBackend=sim
SimulationFile=$work/terminals.json
PackageKeyFile=$work/keys/package.key
PackagePublicKeyFile=$work/keys/public.pem
CONF
cd "$work"  # no configuration file of the caller's folder
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/$build/bench/window_start_bench" "$@" \
  "$root/$build/src/zozi-upgrade" --settings "$work/zozi-upgrade.conf" -- "$root/$build/bench/minimal_message_box"
