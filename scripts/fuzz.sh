#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time on its seeds (tests/fuzz/<target>)
# and prints executions, coverage and peak memory; exit status 1 on a crash, a
# leak or a time-out. Usage: scripts/fuzz.sh [seconds per target=60] [target...].
# Needs the build of scripts/sanitize.sh (BUILD_DIR, default build-san).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build-san}"
seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_frames fuzz_ini fuzz_formats fuzz_browse fuzz_xml_packet)
fi
cmake --build "$build" --target "${targets[@]}" >/dev/null
# Targets that make many small strings spend most of their time in the
# sanitizer's allocation records: two frames per record and a small quarantine
# make them three times as fast. Options given by the caller come later and win.
export ASAN_OPTIONS="malloc_context_size=2:quarantine_size_mb=16:${ASAN_OPTIONS:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
findings="${FUZZ_FINDINGS:-$root/fuzz-findings}"
failed=0
printf '%-16s %12s %8s %8s %8s\n' target executions cov ft 'rss MiB'
for target in "${targets[@]}"; do
  # New inputs go to a scratch corpus; the seeds in the repository stay as they are.
  corpus="$work/$target"
  mkdir -p "$corpus" "$findings"
  log="$work/$target.log"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$corpus" "$root/tests/fuzz/$target" >"$log" 2>&1; then
    failed=1
    echo "$target FAILED; its input is in $findings:"
    grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -20
    continue
  fi
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
  printf '%-16s %12s %8s %8s %8s\n' "$target" \
    "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")" \
    "$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")" \
    "$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")" \
    "$(sed -n 's/^stat::peak_rss_mb: *//p' "$log")"
done
exit "$failed"
