#!/usr/bin/env bash
# Fails when a tracked C++ file is not as clang-format (with the repository's
# .clang-format) writes it, naming each place. With -i, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.cc' '*.cxx' '*.h' '*.hpp')
if [ "${1:-}" = -i ]; then
  exec clang-format -i "${files[@]}"
fi
clang-format --dry-run --Werror "${files[@]}"
echo "${#files[@]} files formatted as .clang-format says ($(clang-format --version))"
