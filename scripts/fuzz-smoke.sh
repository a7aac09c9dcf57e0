#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz") and runs each briefly from its seed corpus in
# fuzz/corpus/<target>/. Usage: scripts/fuzz-smoke.sh [target...] (default: all of them).
# FUZZ_SECONDS sets the time per target (default 20); ZOZI_FUZZ_BUILD_DIR another configured
# build directory. New corpus entries and crash inputs stay in the build directory; the run
# stops non-zero at the first target that finds a crash, leak, timeout or broken invariant.
set -euo pipefail
cd "$(dirname "$0")/.."

TARGETS=(
  fuzz_ini_file
  fuzz_settings_text
  fuzz_interface_record
  fuzz_sim_terminals
  fuzz_scenario
  fuzz_usb_descriptors
  fuzz_package_reader
  fuzz_package_loader
  fuzz_part_header
)

seconds=${FUZZ_SECONDS:-20}
build=${ZOZI_FUZZ_BUILD_DIR:-build/fuzz}
if [ ! -f "$build/CMakeCache.txt" ]; then
  if [ "$build" != build/fuzz ]; then
    echo "fuzz-smoke.sh: $build is not a configured build directory" >&2
    exit 1
  fi
  cmake --preset fuzz >/dev/null
fi
[ $# -gt 0 ] && TARGETS=("$@")
cmake --build "$build" --target "${TARGETS[@]}"
build=$(cd "$build" && pwd)

summary=()
for target in "${TARGETS[@]}"; do
  seeds="$PWD/fuzz/corpus/$target"
  work="$build/fuzz-work/$target"
  artifacts="$build/fuzz-artifacts/$target"
  mkdir -p "$work/corpus" "$work/run" "$artifacts"
  [ -d "$seeds" ] || seeds=""
  log="$build/fuzz-work/$target.log"
  echo "== $target (${seconds} s)"
  # One process at a time: the machine's cores are shared. Whatever a target writes by a
  # relative name lands in its run directory.
  if (cd "$work/run" && "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus" $seeds) >"$log" 2>&1; then
    runs=$(grep -Eo 'Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+' || echo "?")
    summary+=("$(printf '%-24s %10s runs, no crash' "$target" "$runs")")
  else
    grep -E 'ERROR|SUMMARY|invariant failed|Test unit written' "$log" | head -20 >&2 || tail -20 "$log" >&2
    summary+=("$(printf '%-24s FAILED, see %s' "$target" "$log")")
    printf '%s\n' "${summary[@]}"
    exit 1
  fi
done
printf '%s\n' "${summary[@]}"
