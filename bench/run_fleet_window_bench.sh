#!/usr/bin/env bash
# The window for several terminals on 16 simulated terminals against one terminal's single
# run (--cli --device) in the same round: wall time, and the CPU time of the window's own
# process while the 16 runs go on (the runs' CPU is theirs and is the console's too, see
# run_fleet_bench.sh). Median of the rounds; the window runs offscreen.
# Usage: bench/run_fleet_window_bench.sh [--rounds N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=3
build=build/ci
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: bench/run_fleet_window_bench.sh [--rounds N] [--build DIR]" >&2; exit 2 ;;
  esac
done
bin=$root/$build/src/zozi-upgrade
ppu=$root/$build/tools/ppu/ppu
bench=$root/$build/bench/fleet_window_bench
[ -x "$bin" ] && [ -x "$ppu" ] && [ -x "$bench" ] || {
  echo "build zozi-upgrade, ppu and fleet_window_bench in $build first" >&2
  exit 2
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$ppu" keygen --out-dir keys >/dev/null
common=(--header versioned --kind 2 --fw-version 4.7.1 --loader-version 1.3.0 --device-number 12345
        --descriptor "Cross cert list V1.2.3 pu" --id-vendor 0x2ab7 --force)
"$ppu" mkpart --out pretreatment.bin "${common[@]}" --payload-size 64K --seed 1 >/dev/null
"$ppu" mkpart --out bootloader.bin "${common[@]}" --payload-size 96K --seed 2 >/dev/null
"$ppu" mkpart --out crosscert.bin "${common[@]}" --payload-size 128K --seed 3 >/dev/null
package=$work/VESK710M_CrossCert_V1.2.3.ppu
"$ppu" pack --out "$package" --force --key keys/package.key --private-key keys/private.pem \
  --public-key keys/public.pem --terminal-type 710 --company Talvena --subject "Cross-certificate list V1.2.3" \
  --firmware-supported 4.7.0 --firmware-supported 4.7.1 --pretreatment pretreatment.bin \
  --bootloader bootloader.bin --firmware crosscert.bin >/dev/null
for n in 1 16; do
  python3 - "$root/data/demo/terminals.json" "$n" >"terminals-$n.json" <<'PY'
import json, sys
demo = json.load(open(sys.argv[1]))["terminals"][0]
demo["count"] = int(sys.argv[2])
print(json.dumps({"terminals": [demo]}))
PY
  cat >"conf-$n" <<CONF
DeviceBackend=sim
SimulationFile=$work/terminals-$n.json
PackageKeyFile=$work/keys/package.key
PackagePublicKeyFile=$work/keys/public.pem
MakerUsbVendorId=vid_2ab7
CONF
done
chmod 600 keys/package.key
export XDG_STATE_HOME=$work/state QT_QPA_PLATFORM=offscreen

single=() window=() cpu=()
for ((r = 1; r <= rounds; r++)); do
  start=$(date +%s.%N)
  "$bin" --cli --settings conf-1 --device 0071000123 --package "$package" >/dev/null 2>&1 ||
    { echo "the single run failed" >&2; exit 1; }
  single+=("$(awk -v s="$start" -v e="$(date +%s.%N)" 'BEGIN {print e - s}')")
  read -r _ _ _ ms _ cms _ code < <("$bench" "$bin" conf-16 "$package" terminals-16.json 2>/dev/null)
  [ "$code" = 0 ] || { echo "the window's runs ended with $code" >&2; exit 1; }
  window+=("$(awk -v m="$ms" 'BEGIN {print m / 1000}')")
  cpu+=("$(awk -v m="$cms" 'BEGIN {print m / 1000}')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
s=$(median "${single[@]}")
w=$(median "${window[@]}")
c=$(median "${cpu[@]}")
echo "rounds: $rounds; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
printf "%-34s  %9s  %12s  %18s\n" "run" "wall (s)" "wall vs one" "window CPU (s)"
printf "%-34s  %9.2f  %12s  %18s\n" "one terminal, single run (--cli)" "$s" "1.00" "-"
printf "%-34s  %9.2f  %12.2f  %18.3f\n" "16 terminals in the window" "$w" "$(awk -v a="$w" -v b="$s" 'BEGIN {print a / b}')" "$c"
