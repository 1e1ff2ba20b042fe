#!/usr/bin/env bash
# The libFuzzer targets (fuzz/), each on its seeds in tests/fuzz/<target>/.
#
#   scripts/fuzz.sh [seconds per target=60] [target...]
#     fuzzes each target for that long in a build with coverage for libFuzzer
#     (build-fuzz/, made here) and prints executions, coverage and peak memory;
#     an input that fails is kept in fuzz-findings/ (FUZZ_FINDINGS).
#   scripts/fuzz.sh --replay [target...]
#     runs each target once over its seeds and the past findings in
#     fuzz-findings/, nothing more (the test command does this on build-san/).
#
# Exit status 1 on a crash, a leak, a sanitizer report or a time-out. Once a
# finding is fixed, copy it into tests/fuzz/<target>/ so that every run replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
replay=0
if [ "${1:-}" = --replay ]; then
  replay=1
  shift
  build="${BUILD_DIR:-$root/build-san}"
else
  build="${BUILD_DIR:-$root/build-fuzz}"
  seconds="${1:-60}"
  shift || true
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(fuzz_frames fuzz_ini fuzz_formats fuzz_browse fuzz_xml_packet fuzz_foreign)
fi
findings="${FUZZ_FINDINGS:-$root/fuzz-findings}"

if ((!replay)) && [ ! -f "$build/CMakeCache.txt" ]; then
  source "$root/scripts/packages.sh"
  InstallMissing clang-16 libclang-rt-16-dev libfuzzer-16-dev llvm-16
  CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" \
    -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DTRESORIA_FUZZ=ON >/dev/null
fi
# Only the targets and what they reach.
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target "${targets[@]}" >/dev/null
# Targets that make many small strings spend most of their time in the
# sanitizer's allocation records: two frames per record and a small quarantine
# make them three times as fast. Options given by the caller come later and win.
export ASAN_OPTIONS="malloc_context_size=2:quarantine_size_mb=16:${ASAN_OPTIONS:-}"
export ASAN_SYMBOLIZER_PATH="${ASAN_SYMBOLIZER_PATH:-/usr/bin/llvm-symbolizer-16}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

if ((replay)); then
  for target in "${targets[@]}"; do
    # The past findings of this target, as a corpus folder of their own.
    past="$work/$target-past"
    mkdir -p "$past"
    find "$findings" -maxdepth 1 -type f -name "$target-*" -exec cp {} "$past/" \; 2>/dev/null || true
    log="$work/$target.log"
    if "$build/fuzz/$target" -runs=0 -timeout=10 -rss_limit_mb=2048 \
        "$root/tests/fuzz/$target" "$past" >"$log" 2>&1; then
      printf '%-16s %4d seeds, %3d past findings: passed\n' "$target" \
        "$(find "$root/tests/fuzz/$target" -type f | wc -l)" "$(find "$past" -type f | wc -l)"
    else
      failed=1
      echo "$target FAILED:"
      grep -E 'ERROR|SUMMARY|Running|#[0-9]+ ' "$log" | head -30
    fi
  done
  exit "$failed"
fi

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
