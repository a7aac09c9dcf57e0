#!/usr/bin/env bash
# The demo: builds the wizard and the package tool, makes a demo key set and a demo package
# of three parts with ppu (under demo/, once), and installs the package on a simulated
# VESK 710 M terminal - in the window when there is a display, headless otherwise.
# Options: --cli forces the headless run; --rebuild-package makes the package anew.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=auto
fresh=0
for arg in "$@"; do
  case "$arg" in
    --cli) mode=cli ;;
    --rebuild-package) fresh=1 ;;
    *) echo "usage: scripts/demo.sh [--cli] [--rebuild-package]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh
# The same build tree as scripts/test.sh (build/ci): whichever runs first builds, the
# other reuses it. ZOZI_DEMO_PRESET names another preset.
preset=${ZOZI_DEMO_PRESET:-ci}
cmake --preset "$preset" >/dev/null
echo "Building zozi-upgrade and ppu in build/$preset (the first time takes several minutes)..."
cmake --build --preset "$preset" --target zozi-upgrade ppu
bin=$root/build/$preset/src/zozi-upgrade
ppu=$root/build/$preset/tools/ppu/ppu

demo=$root/demo
package=VESK710M_CrossCert_V1.2.3.ppu
mkdir -p "$demo/parts"
chmod 700 "$demo"
if [ ! -f "$demo/keys/package.key" ]; then
  echo "Making a demo key set in demo/keys (RSA-4096, a few seconds)..."
  "$ppu" keygen --out-dir "$demo/keys"
  fresh=1
fi
if [ "$fresh" = 1 ] || [ ! -f "$demo/$package" ]; then
  echo "Building the demo package demo/$package with ppu..."
  # Every part names a cross-certificate list and the terminal's device number; the
  # terminal's bootloader is not in the supported list, so all three parts are installed.
  common=(--header versioned --kind 2 --fw-version 4.7.1 --loader-version 1.3.0 --device-number 12345
          --descriptor "Cross cert list V1.2.3 pu" --id-vendor 0x2ab7 --force)
  "$ppu" mkpart --out "$demo/parts/pretreatment.bin" "${common[@]}" --payload-size 64K --seed 1
  "$ppu" mkpart --out "$demo/parts/bootloader.bin" "${common[@]}" --payload-size 96K --seed 2
  "$ppu" mkpart --out "$demo/parts/crosscert.bin" "${common[@]}" --payload-size 128K --seed 3
  "$ppu" pack --out "$demo/$package" --force --key "$demo/keys/package.key" \
    --private-key "$demo/keys/private.pem" --public-key "$demo/keys/public.pem" \
    --terminal-type 710 --company Talvena --subject "Cross-certificate list V1.2.3" \
    --firmware-supported 4.7.0 --firmware-supported 4.7.1 \
    --pretreatment "$demo/parts/pretreatment.bin" --bootloader "$demo/parts/bootloader.bin" \
    --firmware "$demo/parts/crosscert.bin"
fi
cp "$root/data/demo/terminals.json" "$demo/terminals.json"
cat > "$demo/zozi-upgrade.conf" <<CONF
# Demo settings: simulated terminals and the demo key set.
DeviceBackend=sim
SimulationFile=terminals.json
PackageKeyFile=keys/package.key
PackagePublicKeyFile=keys/public.pem
MakerUsbVendorId=vid_2ab7
CONF

cd "$demo"
# The simulated installations are kept apart from the real ones: the demo's history is
# demo/state/zozi-upgrade/history.db (XDG_STATE_HOME=demo/state zozi-upgrade --history).
export XDG_STATE_HOME="$demo/state"
# The simulated terminals are locked like real ones. Where neither the package's lock folder nor
# a session's runtime folder exists (a root shell on a fresh machine, a container), the demo
# keeps its locks in a folder of its own that only this user can write.
if [ -z "${ZOZI_UPGRADE_LOCK_DIR:-}" ] && [ ! -d /run/zozi-upgrade ] && [ -z "${XDG_RUNTIME_DIR:-}" ] &&
   [ ! -d "/run/user/$(id -u)" ]; then
  mkdir -p -m 700 "$demo/locks"
  export ZOZI_UPGRADE_LOCK_DIR="$demo/locks"
fi
if [ "$mode" = auto ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  echo "Starting the wizard: choose the terminal, then the package $package."
  exec "$bin" --settings zozi-upgrade.conf
fi
echo "No display: running the wizard headless."
exec "$bin" --cli --settings zozi-upgrade.conf --device 0071000123 --package "$package"
