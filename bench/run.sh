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
times=()
for _ in 1 2 3 4 5; do
  start=$(date +%s%3N)
  shown=$("$bench" --login-window 2>/dev/null)
  times+=($((shown - start)))
done
rm -rf "$runtime"
sorted=$(printf '%s\n' "${times[@]}" | sort -n)
printf 'process start to login window shown: %8s ms (median of 5; runs: %s)\n' \
  "$(echo "$sorted" | sed -n 3p)" "${times[*]}"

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
