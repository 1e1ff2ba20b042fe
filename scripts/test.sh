#!/usr/bin/env bash
# Installs what is missing, builds (the benches too, unrun), and runs the whole test
# suite headless; checks the formatting of the C++ files; then builds everything
# again with clang and the sanitizers, runs the whole suite there and replays each
# fuzz target's inputs (scripts/sanitize.sh). SANITIZE=0 leaves out the second build. Prints each
# stage's time; fails when any stage fails.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs="${JOBS:-$(nproc)}"
started=$SECONDS
failed=0
summary=()

# Sets `cpu` to the processor time (user and system) of the commands run so far,
# in seconds. `times` must run in this shell, not in a child (a pipe, $(...)),
# which has run none of them.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu=0
read_cpu() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
                       printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }' "$times_file")
}

# stage NAME COMMAND...: runs the command, notes its time and outcome. The
# processor time shows how much of a slow stage was waiting for a busy machine.
stage() {
  local name=$1 start=$SECONDS start_cpu outcome=passed line
  read_cpu
  start_cpu=$cpu
  shift
  echo "=== $name"
  "$@" || outcome=FAILED
  [ "$outcome" = passed ] || failed=1
  read_cpu
  line=$(printf '%-18s %5d s  (processor %5d s)  %s' "$name" $((SECONDS - start)) \
    $((cpu - start_cpu)) "$outcome")
  summary+=("$line")
  echo "=== $line"
  [ "$outcome" = passed ]
}

finish() {
  echo
  printf '%s\n' "${summary[@]}"
  read_cpu
  printf '%-18s %5d s  (processor %5d s)\n' total $((SECONDS - started)) "$cpu"
  exit "$failed"
}

normal_suite() (
  cd "${BUILD_DIR:-$root/build}" &&
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$jobs" --timeout 300
)

stage "set-up and build" "$root/scripts/setup.sh" || finish
stage "format" "$root/scripts/check-format.sh"
stage "bench build" cmake --build "${BUILD_DIR:-$root/build}" -j"$jobs" --target benches
stage "normal suite" normal_suite
if [ "${SANITIZE:-1}" != 0 ]; then
  if stage "sanitizer build" "$root/scripts/sanitize.sh" build; then
    stage "sanitizer suite" "$root/scripts/sanitize.sh" suite
    stage "fuzz replay" "$root/scripts/sanitize.sh" replay
  fi
fi
finish
