#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, then configures
# and builds every target. Safe to run again: installed packages are skipped.
set -euo pipefail

# qt6-charts-dev's CMake files ask for Qt6OpenGL's, which it does not depend on.
packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-charts-dev libqt6opengl6-dev
  libsqlcipher-dev sqlcipher libssl-dev libsodium-dev libsystemd-dev libxlsxwriter-dev libzxcvbn-dev
  libgtest-dev libgmock-dev python3-openpyxl
  xdg-utils fonts-dejavu-core desktop-file-utils appstream
  librsvg2-bin lintian systemd
)

source "$(dirname "$0")/packages.sh"
InstallMissing "${packages[@]}"

root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"
# A unity build parses the Qt and test headers once per batch of files, not per
# file: about a third of the build time. UNITY_BUILD=OFF builds file by file.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_UNITY_BUILD="${UNITY_BUILD:-ON}" -DCMAKE_UNITY_BUILD_BATCH_SIZE=16
cmake --build "$build" -j"${JOBS:-$(nproc)}"
