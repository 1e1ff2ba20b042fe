#!/usr/bin/env bash
# --version and --help answer in a terminal without a display, as over ssh or
# from a script: printed on standard output, exit status 0.
set -euo pipefail
client=$1
fail() { echo "FAIL: $*" >&2; exit 1; }

for option in --version -v --help -h; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$client" "$option" 2>&1) ||
    fail "$option exited with $?: $out"
  case $option in
    --version | -v) [[ $out == "Tresoria "[0-9]* ]] || fail "$option printed: $out" ;;
    *) [[ $out == *"--data-dir <DIR>"* ]] || fail "$option printed: $out" ;;
  esac
done
