#!/usr/bin/env bash
# Updates 1, 4 and 16 simulated terminals at once with the demo package (--cli --all) and,
# as the reference in the same run, one terminal with the single run (--cli --device): wall
# time and CPU time (user + system of every process) per terminal, median of the rounds.
# The terminals are the demo's first one (data/demo/terminals.json), copied with "count".
# Usage: bench/run_fleet_bench.sh [--rounds N] [--build DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
rounds=3
build=build/ci
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: bench/run_fleet_bench.sh [--rounds N] [--build DIR]" >&2; exit 2 ;;
  esac
done
bin=$root/$build/src/zozi-upgrade
ppu=$root/$build/tools/ppu/ppu
[ -x "$bin" ] && [ -x "$ppu" ] || { echo "build zozi-upgrade and ppu in $build first" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The demo package, as scripts/demo.sh makes it.
"$ppu" keygen --out-dir keys >/dev/null
common=(--header versioned --kind 2 --fw-version 4.7.1 --loader-version 1.3.0 --device-number 12345
        --descriptor "Cross cert list V1.2.3 pu" --id-vendor 0x2ab7 --force)
"$ppu" mkpart --out pretreatment.bin "${common[@]}" --payload-size 64K --seed 1 >/dev/null
"$ppu" mkpart --out bootloader.bin "${common[@]}" --payload-size 96K --seed 2 >/dev/null
"$ppu" mkpart --out crosscert.bin "${common[@]}" --payload-size 128K --seed 3 >/dev/null
package=VESK710M_CrossCert_V1.2.3.ppu
"$ppu" pack --out "$package" --force --key keys/package.key --private-key keys/private.pem \
  --public-key keys/public.pem --terminal-type 710 --company Talvena --subject "Cross-certificate list V1.2.3" \
  --firmware-supported 4.7.0 --firmware-supported 4.7.1 --pretreatment pretreatment.bin \
  --bootloader bootloader.bin --firmware crosscert.bin >/dev/null
for n in 1 4 16; do
  python3 - "$root/data/demo/terminals.json" "$n" > "terminals-$n.json" <<'PY'
import json, sys
demo = json.load(open(sys.argv[1]))["terminals"][0]
demo["count"] = int(sys.argv[2])
print(json.dumps({"terminals": [demo]}))
PY
done
cat > zozi-upgrade.conf <<CONF
DeviceBackend=sim
PackageKeyFile=keys/package.key
PackagePublicKeyFile=keys/public.pem
MakerUsbVendorId=vid_2ab7
CONF
export XDG_STATE_HOME=$work/state

# One measured run: "wall user+system" in seconds; the run must end with 0. GNU time counts
# the CPU of every process the run waited for, so the per-terminal runs are included.
measure() {
  if ! /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>"$work/stderr"; then
    echo "run failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$work/time"
}

declare -A wall cpu
for ((r = 1; r <= rounds; r++)); do
  read -r w c < <(measure "$bin" --cli --settings zozi-upgrade.conf --simulation terminals-1.json \
    --device 0071000123 --package "$package")
  wall[single]+="$w "; cpu[single]+="$c "
  for n in 1 4 16; do
    read -r w c < <(measure "$bin" --cli --settings zozi-upgrade.conf --simulation "terminals-$n.json" \
      --all --package "$package")
    wall[$n]+="$w "; cpu[$n]+="$c "
  done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
ref_wall=$(median <<<"${wall[single]}")
ref_cpu=$(median <<<"${cpu[single]}")
echo "rounds: $rounds; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg); $(nproc) cores"
printf "%-22s  %9s  %12s  %14s  %16s\n" "run" "wall (s)" "wall vs one" "CPU/terminal (s)" "CPU vs single run"
printf "%-22s  %9.2f  %12s  %14.3f  %16s\n" "single run (--device)" "$ref_wall" "1.00" "$ref_cpu" "1.00"
for n in 1 4 16; do
  w=$(median <<<"${wall[$n]}")
  c=$(median <<<"${cpu[$n]}")
  per=$(awk -v c="$c" -v n="$n" 'BEGIN {print c / n}')
  printf "%-22s  %9.2f  %12.2f  %14.3f  %16.2f\n" "--all, $n terminal(s)" "$w" \
    "$(awk -v a="$w" -v b="$ref_wall" 'BEGIN {print a / b}')" "$per" \
    "$(awk -v a="$per" -v b="$ref_cpu" 'BEGIN {print a / b}')"
done
