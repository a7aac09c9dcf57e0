#!/usr/bin/env bash
# The installation history at 100,000 attempts: zozi-upgrade --history, --history --json and
# --support-report on the database, beside `tail -n 50` of the same records as one-line JSON
# (the floor: reading the end of a file) and the earlier reader of that file (every line read,
# merged and sorted, then printed). Wall time and peak memory (GNU time -v), medians of the
# rounds, the contenders in turn. The first --history carries the file over into the database;
# that is timed once, apart.
# Usage: bench/run_history_bench.sh [--build DIR] [--rounds N] [--attempts N]
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/ci
rounds=5
attempts=100000
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --attempts) attempts=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
cmake --build "$build" --target history_bench zozi-upgrade >/dev/null
program=$PWD/$build/src/zozi-upgrade
bench=$PWD/$build/bench/history_bench
work=$(mktemp -d "${TMPDIR:-/tmp}/history-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/state/zozi-upgrade"
"$bench" --make "$work/records.jsonl" "$attempts"
cp "$work/records.jsonl" "$work/state/zozi-upgrade/history.jsonl"
# The support report asks the device library for terminals: simulated ones, none attached.
echo '{"terminals": []}' >"$work/none.json"
printf 'DeviceBackend=sim\nSimulationFile=%s\n' "$work/none.json" >"$work/bench.conf"
export XDG_STATE_HOME=$work/state

# "wall_s peak_kib" of one command, its output thrown away: the peak from GNU time -v, the
# wall time taken around it to the microsecond (time -v says hundredths).
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -v "$@" >/dev/null 2>"$work/time.txt" || { cat "$work/time.txt" >&2; exit 1; }
  local end=$EPOCHREALTIME
  awk -F': ' -v s="$start" -v e="$end" '/Maximum resident set size/ { m = $2 }
              END { printf "%.4f %d\n", e - s, m }' "$work/time.txt"
}

echo "records: $attempts attempts, $(du -m "$work/records.jsonl" | cut -f1) MB as one-line JSON"
read -r wall peak < <(measure "$program" --history)
"$program" --settings "$work/bench.conf" --support-report "$work/report.txt" >/dev/null
grep -c '^{"attempt"' "$work/report.txt" | sed 's/^/support report: attempts shown: /' 
echo "carrying the file over (first --history, once): ${wall} s, $((peak / 1024)) MiB;" \
  "database $(du -m "$work/state/zozi-upgrade/history.db" | cut -f1) MB"

names=("tail -n 50 (floor)" "--history" "--history --json" "--support-report"
  "earlier reader, --history" "earlier reader, --json" "earlier reader, report's 20")
commands=(
  "tail -n 50 $work/records.jsonl"
  "$program --history"
  "$program --history --json"
  "$program --settings $work/bench.conf --support-report $work/report.txt"
  "$bench --old $work/records.jsonl"
  "$bench --old $work/records.jsonl --json"
  "$bench --old $work/records.jsonl --report")
declare -A walls peaks
for ((r = 0; r < rounds; ++r)); do
  for i in "${!commands[@]}"; do
    rm -f "$work/report.txt"
    # shellcheck disable=SC2086 # the commands are words on purpose
    read -r wall peak < <(measure ${commands[$i]})
    walls[$i]+="$wall "
    peaks[$i]+="$peak "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf 'rounds: %d; load average at the end: %s; %s cores\n' "$rounds" "$(cut -d' ' -f1-3 /proc/loadavg)" "$(nproc)"
printf '%-30s %10s %14s\n' run "wall (s)" "peak (MiB)"
for i in "${!commands[@]}"; do
  printf '%-30s %10.4f %14.1f\n' "${names[$i]}" "$(median <<<"${walls[$i]}")" \
    "$(awk '{ print $1 / 1024 }' <<<"$(median <<<"${peaks[$i]}")")"
done
