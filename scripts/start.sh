#!/usr/bin/env bash
# Installs what is missing, builds, and starts the client. Arguments go to the
# client (for example --data-dir DIR; without it, see the README on the data folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
exec "${BUILD_DIR:-$root/build}/client/TresoriaW" "$@"
