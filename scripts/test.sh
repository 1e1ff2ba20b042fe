#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite headless; then
# the same suite again on the sanitizer build, and each fuzz target briefly
# (scripts/sanitize.sh). SANITIZE=0 leaves out the second build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
(cd "${BUILD_DIR:-$root/build}" &&
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300)
if [ "${SANITIZE:-1}" != 0 ]; then
  "$root/scripts/sanitize.sh"
fi
