#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless; checks
# the formatting of the C++ files; then builds everything again with clang and the
# sanitizers, runs the whole suite there and replays each fuzz target's inputs
# (scripts/sanitize.sh). SANITIZE=0 leaves out the second build. Prints each
# stage's time; fails when any stage fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs="${JOBS:-$(nproc)}"
started=$SECONDS
failed=0
summary=()

# stage NAME COMMAND...: runs the command, notes its time and outcome.
stage() {
  local name=$1 start=$SECONDS outcome=passed
  shift
  echo "=== $name"
  "$@" || outcome=FAILED
  [ "$outcome" = passed ] || failed=1
  summary+=("$(printf '%-22s %5d s  %s' "$name" $((SECONDS - start)) "$outcome")")
  echo "=== $name: $((SECONDS - start)) s, $outcome"
  [ "$outcome" = passed ]
}

finish() {
  echo
  printf '%s\n' "${summary[@]}"
  printf '%-22s %5d s\n' total $((SECONDS - started))
  exit "$failed"
}

normal_suite() (
  cd "${BUILD_DIR:-$root/build}" &&
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 300
)

stage "set-up and build" "$root/scripts/setup.sh" || finish
stage "format" "$root/scripts/check-format.sh"
stage "normal suite" normal_suite
if [ "${SANITIZE:-1}" != 0 ]; then
  if stage "sanitizer build" "$root/scripts/sanitize.sh" build; then
    stage "sanitizer suite" "$root/scripts/sanitize.sh" suite
    stage "fuzz replay" "$root/scripts/sanitize.sh" replay
  fi
fi
finish
