#!/usr/bin/env bash
# Builds and prints the client's figures: start-up, record lists, search. Run after scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" --target benches >/dev/null
bench="$build/bench/tresoria_bench"

"$bench"
echo
"$build/bench/tresoria_bench_lists"
echo
"$build/bench/tresoria_bench_overview"
echo

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
runtime=$(mktemp -d); chmod 700 "$runtime"; export XDG_RUNTIME_DIR=$runtime
wallet=$(mktemp -d)
# Milliseconds from the process's start to its window on screen.
shown_after() {
  local start shown
  start=$(date +%s%3N)
  shown=$("$@" 2>/dev/null)
  echo $((shown - start))
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
shown_after "$build/bench/tresoria_bench_start" "$wallet" >/dev/null  # makes the wallet
client=(); bare=(); linked=()
for _ in 1 2 3 4 5 6 7 8 9; do
  bare+=("$(shown_after "$build/bench/tresoria_bench_bare_dialog")")
  linked+=("$(shown_after "$build/bench/tresoria_bench_bare_dialog_linked")")
  client+=("$(shown_after "$build/bench/tresoria_bench_start" "$wallet")")
done
rm -rf "$runtime" "$wallet"
printf 'process start to login window shown: %8s ms (median of 9; runs: %s)\n' \
  "$(median "${client[@]}")" "${client[*]}"
printf 'process start to a bare Qt dialog:    %8s ms (median of 9; runs: %s)\n' \
  "$(median "${bare[@]}")" "${bare[*]}"
printf '  ... loading the client'"'"'s libraries: %8s ms (median of 9; runs: %s)\n' \
  "$(median "${linked[@]}")" "${linked[*]}"
awk -v c="$(median "${client[@]}")" -v b="$(median "${bare[@]}")" \
  -v l="$(median "${linked[@]}")" \
  'BEGIN { printf "login window / bare dialog:           %8.2f (%.2f beside the one loading the same libraries; goal: at most 1.5)\n", c / b, c / l }'

echo
"$build/bench/tresoria_bench_server"
echo
"$build/bench/tresoria_bench_transfer"
echo
"$build/bench/tresoria_bench_xml"
echo
"$build/bench/tresoria_bench_xml_memory"
echo
"$build/bench/tresoria_bench_import_memory"
echo
"$build/bench/tresoria_bench_xlsx"
echo
"$build/bench/tresoria_bench_merge"
echo
"$build/bench/tresoria_bench_sync"
