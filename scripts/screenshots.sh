#!/usr/bin/env bash
# Makes the screenshots that the AppStream metadata shows, into docs/screenshots/:
# the main window and the account editor on a made-up wallet, in the light look,
# headless. Builds the small program that takes them. The web site serves the
# folder as https://www.velkorsoftware.com/tresoria/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
[ -f "$build/build.ninja" ] ||
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}"
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target tresoria_screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$root/docs/screenshots"
# A home of its own: the program's settings never touch the user's.
env -i PATH=/usr/bin:/bin HOME="$work" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8 \
  QT_QPA_PLATFORM=offscreen "$build/tools/screenshots/tresoria_screenshots" "$root/docs/screenshots"
