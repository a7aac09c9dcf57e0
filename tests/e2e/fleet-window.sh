#!/usr/bin/env bash
# The window for several terminals from outside, as a technician meets it: under Xvfb,
# `zozi-upgrade --all --package FILE --settings FILE` on four simulated terminals opens the
# window with the four ticked; Enter starts; all four end verified, each with one history
# record made via the window; the table of the results stays on screen until it is closed.
# With --shots DIR it also takes the documentation's pictures (before the start, during the
# PIN prompts, the end table) in the language of LANG.
# Usage: tests/e2e/fleet-window.sh BUILD_DIR [--shots DIR]
set -euo pipefail
build=$(cd "${1:?usage: fleet-window.sh BUILD_DIR [--shots DIR]}" && pwd)
shots=""
[ "${2:-}" = --shots ] && shots=$(mkdir -p "$3" && cd "$3" && pwd)
bin=$build/src/zozi-upgrade
ppu=$build/tools/ppu/ppu
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "fleet-window: $tool is not installed" >&2; exit 77; }
done

work=$(mktemp -d)
xvfb=""
app=""
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
fail() { echo "fleet-window: $*" >&2; exit 1; }
# Waits up to 120 s for a condition, looking every 0.2 s.
until_true() {
  local end=$((SECONDS + 120))
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.2
  done
}

# Keys, three parts and the package, as the demo makes them.
"$ppu" keygen --out-dir keys >/dev/null
common=(--header versioned --kind 2 --fw-version 4.7.1 --loader-version 1.3.0 --device-number 12345
        --descriptor "Cross cert list V1.2.3 pu" --id-vendor 0x2ab7 --force)
"$ppu" mkpart --out pretreatment.bin "${common[@]}" --payload-size 16K --seed 1 >/dev/null
"$ppu" mkpart --out bootloader.bin "${common[@]}" --payload-size 16K --seed 2 >/dev/null
"$ppu" mkpart --out crosscert.bin "${common[@]}" --payload-size 16K --seed 3 >/dev/null
package=VESK710M_CrossCert_V1.2.3.ppu
"$ppu" pack --out "$package" --force --key keys/package.key --private-key keys/private.pem \
  --public-key keys/public.pem --terminal-type 710 --company Talvena \
  --subject "Cross-certificate list V1.2.3" --firmware-supported 4.7.0 --firmware-supported 4.7.1 \
  --pretreatment pretreatment.bin --bootloader bootloader.bin --firmware crosscert.bin >/dev/null

# Four terminals; the PIN takes a moment so that the prompts can be seen.
pin=300
[ -n "$shots" ] && pin=6000
python3 - "$pin" >terminals.json <<'PY'
import json, sys
pin = int(sys.argv[1])
print(json.dumps({"terminals": [{
    "id": "00710005%02d" % n, "description": "VESK 710 M online KVRAX RTM V 4.7.0 V.1.2.0",
    "fw": "4.7.0", "loader": "1.2.0", "model": 710, "deviceNumber": 12345,
    "infoTail": " VESK 710 M online", "dfuAttributes": 15, "firmwareSize": 4096,
    "pin": [{"status": 0, "ms": pin}],
    "timing": {"initMs": 200, "downloadMs": 1200, "holdAt100Ms": 200, "restartMs": 300}}
    for n in range(21, 25)]}, indent=1))
PY
cat >zozi-upgrade.conf <<CONF
DeviceBackend=sim
SimulationFile=terminals.json
PackageKeyFile=keys/package.key
PackagePublicKeyFile=keys/public.pem
MakerUsbVendorId=vid_2ab7
CONF
chmod 600 keys/package.key
export XDG_STATE_HOME=$work/state ZOZI_UPGRADE_LOCK_DIR=$work/locks
mkdir -p locks

# A display number no other X server uses: Xvfb picks it and writes it into the file.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>display >/dev/null 2>&1 &
xvfb=$!
has_display() { [ -s display ]; }
until_true has_display || fail "Xvfb did not start"
export DISPLAY=:$(head -1 display)
until_true xdotool getmouselocation >/dev/null 2>&1 || fail "Xvfb does not answer"

"$bin" --all --package "$package" --settings zozi-upgrade.conf >app.out 2>app.err &
app=$!
window=""
find_window() { window=$(xdotool search --onlyvisible --name "several terminals|Mehrere Terminals|plusieurs terminaux" 2>/dev/null | head -1); [ -n "$window" ]; }
until_true find_window || fail "the window did not open: $(cat app.err)"
main_window=$window
shot() { [ -z "$shots" ] || import -window "$window" "$shots/$1.png"; }

history_count() {  # records of `result` $1 made via the window
  "$bin" --history --json 2>/dev/null |
    python3 -c "import json,sys; print(sum(1 for r in json.load(sys.stdin) if r.get('via')=='window' and r.get('result')=='$1'))"
}
# The four listed and ticked: Enter starts at once.
shot fleet-before-start
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Return
if [ -n "$shots" ]; then
  pins() { [ "$(history_count running)" -ge 4 ]; }
  until_true pins || true
  shot fleet-pin-prompts
fi
all_verified() { [ "$(history_count success)" -eq 4 ]; }
until_true all_verified || fail "not all four verified: $("$bin" --history --json)"
records=$("$bin" --history --json | python3 -c "import json,sys; print(len(json.load(sys.stdin)))")
[ "$records" -eq 4 ] || fail "$records history records instead of four"
# The table stays: the window is open after the runs ended.
kill -0 "$app" 2>/dev/null || fail "the window closed by itself"
xdotool getwindowname "$main_window" >/dev/null 2>&1 || fail "the window is gone"
shot fleet-end-table
xdotool windowfocus --sync "$main_window" 2>/dev/null || true
xdotool key Escape
ended() { ! kill -0 "$app" 2>/dev/null; }
until_true ended || fail "Escape did not close the window"
code=0
wait "$app" || code=$?
app=""
[ "$code" -eq 0 ] || fail "exit code $code, not the fleet's 0"
echo "fleet-window: four terminals verified through the window, one record each via the window"
