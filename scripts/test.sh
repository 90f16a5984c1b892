#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds everything and runs the test suite.
#
#   scripts/test.sh [extra cmake configure arguments...]
#
# BUILD_DIR selects the build directory (default: build/ under the repository
# root). TARVANE_CTEST_ARGS adds arguments to ctest, e.g. "-LE slow".
# TARVANE_JOBS limits the parallel build and test jobs (default: all
# processors). ctest keeps the output of every test, passing ones too, in
# <build dir>/ctest_results.xml (JUnit).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
jobs=${TARVANE_JOBS:-$(nproc)}

"$root/scripts/install_dependencies.sh"

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
# The options are given explicitly so that a build directory configured
# earlier with some parts switched off still builds and tests everything;
# given as ON, a part whose tool is missing stops the configure.
cmake -S "$root" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARVANE_BUILD_TESTS=ON \
  -DTARVANE_LIBFEC_TESTS=ON \
  -DTARVANE_BUILD_BENCHMARKS=ON \
  -DTARVANE_BUILD_TOOLS=ON \
  -DTARVANE_BUILD_EXAMPLES=ON \
  -DTARVANE_BUILD_SPEED_EVALUATION=ON \
  -DTARVANE_CHECK_HEADERS=ON \
  "$@"
cmake --build "$build_dir" -j"$jobs"

read -r -a ctest_args <<< "${TARVANE_CTEST_ARGS:-}"
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j"$jobs" \
  --output-junit "$build_dir/ctest_results.xml" "${ctest_args[@]}"
