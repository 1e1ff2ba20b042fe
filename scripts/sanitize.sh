#!/usr/bin/env bash
# The second build: everything with AddressSanitizer and UndefinedBehaviorSanitizer
# under clang (build-san/), the whole test suite on it (any report fails its
# test), then each fuzz target once over its seeds and past findings.
# Usage: scripts/sanitize.sh [build] [suite] [replay]; all three when none is given.
# Run after scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SANITIZE_BUILD_DIR:-$root/build-san}"
jobs="${JOBS:-$(nproc)}"
steps=("$@")
((${#steps[@]})) || steps=(build suite replay)

export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:${LSAN_OPTIONS:-}"
export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-16

for step in "${steps[@]}"; do
  case $step in
    build)
      source "$root/scripts/packages.sh"
      # Only this build needs clang, libFuzzer and the symbolizer for readable reports.
      InstallMissing clang-16 libclang-rt-16-dev libfuzzer-16-dev llvm-16
      # Unoptimised: the sanitizers check all the same, the build takes less than
      # half as long, and the suite runs as fast as at -O1, its time going to
      # the libraries outside (SQLCipher's key derivation, Qt) and to the
      # sanitizers' allocator. -g1 gives reports their lines; a unity build
      # parses the Qt and test headers once per batch. No coverage for
      # libFuzzer: replaying inputs needs none (scripts/fuzz.sh builds its own).
      CC=clang-16 CXX=clang++-16 cmake -S "$root" -B "$build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1" \
        -DCMAKE_UNITY_BUILD=ON -DCMAKE_UNITY_BUILD_BATCH_SIZE=16 -DTRESORIA_SANITIZE=ON
      cmake --build "$build" -j"$jobs"
      ;;
    suite)
      (cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 900)
      ;;
    replay)
      BUILD_DIR="$build" "$root/scripts/fuzz.sh" --replay
      ;;
    *)
      echo "unknown step: $step (build, suite or replay)" >&2
      exit 2
      ;;
  esac
done
