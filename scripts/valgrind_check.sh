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
# root). valgrind (3.19) runs AVX2 code on amd64 but neither AVX-512 nor
# GFNI, and the CPU it reports to the program has neither: the automatic
# kernel path is then AVX2 where the CPU has AVX2, and that is what gets
# checked there (the GFNI paths are left to the sanitizer builds).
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
scratch_dir=$(mktemp -d)
trap 'rm -f "$output"; rm -rf "$scratch_dir"' EXIT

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

# The examples and the encoder tests of the Release build (BUILD_DIR,
# default build/), where it has them: encoding reads no parity symbol it is
# about to write, so memcheck reports no use of uninitialised values.
release_dir=${BUILD_DIR:-$root/build}
programs=()
for program in "$release_dir"/examples/example_* "$release_dir"/examples/readme_example \
  "$release_dir"/tests/test_reed_solomon_block_encoder \
  "$release_dir"/tests/test_reed_solomon_encoder_libfec; do
  if [ -x "$program" ] && [ -f "$program" ]; then programs+=("$program"); fi
done
if [ "${#programs[@]}" -eq 0 ]; then
  echo "valgrind: no Release build of the examples and encoder tests in $release_dir; left out."
  exit 0
fi
for program in "${programs[@]}"; do
  name=$(basename "$program")
  arguments=()
  if [ "$name" = example_protect_file ]; then
    printf 'A file for the file example, protected word by word.\n%.0s' {1..100} > "$scratch_dir/input.txt"
    arguments=("$scratch_dir/input.txt" "$scratch_dir/output.txt")
  elif [ "$name" = example_shards ]; then
    mkdir -p "$scratch_dir/shards"
    arguments=("$scratch_dir/shards")
  fi
  echo "valgrind: $name"
  if ! valgrind -q --error-exitcode=1 --track-origins=yes "$program" "${arguments[@]}" > /dev/null; then
    echo "error: valgrind reported errors in $name" >&2
    exit 1
  fi
done
echo "valgrind: no errors in the examples and the encoder tests."
