#!/usr/bin/env bash
# Soak run of the server: clients get, put and echo against the real program for
# a bounded time; the invariants are checked at the end (exit status 1 if not).
# Usage: bench/soak.sh [seconds=60] [clients=20]. Run after scripts/setup.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" --target tresoria_soak_server >/dev/null
"$build/bench/tresoria_soak_server" "${1:-60}" "${2:-20}"
