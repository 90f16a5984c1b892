#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the fec_length 2 all-errors and all-erasures speed tests under
# valgrind's memcheck and fails on any report: invalid reads or writes, use
# of uninitialised values, and leaks of every kind.
#
#   scripts/valgrind_check.sh
#
# Builds tests/valgrind (RelWithDebInfo, no sanitizers) in its own build
# directory, VALGRIND_BUILD_DIR (default: build-valgrind/ under the repository
# root). The decoder picks its AVX2 kernel where the CPU has AVX2; valgrind
# runs AVX2 code on amd64, so that kernel is what gets checked there.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${VALGRIND_BUILD_DIR:-$root/build-valgrind}

"$root/scripts/install_dependencies.sh"

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S "$root/tests/valgrind" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build_dir"

output=$(mktemp)
trap 'rm -f "$output"' EXIT

echo "Running the fec_length 2 speed tests under valgrind (about a minute)..."
status=0
valgrind --error-exitcode=1 --leak-check=full --show-leak-kinds=all \
  --errors-for-leak-kinds=all --track-origins=yes \
  "$build_dir/speed_test_fec2" > "$output" || status=$?
cat "$output"
if [ "$status" -ne 0 ]; then
  echo "error: valgrind reported errors (exit status $status)" >&2
  exit 1
fi

# The two report lines, each with every block decoded.
"$root/scripts/report_lines.sh" check --fec 2 "$output"
echo "valgrind: no errors and no leaks in the fec_length 2 speed tests."
