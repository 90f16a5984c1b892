#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-compiles the test suite for aarch64 (64-bit ARM) and runs it under
# qemu-aarch64, once for each kernel path in TARVANE_TEST_KERNEL_PATHS
# (default: "neon scalar"); the tests read the path from
# TARVANE_TEST_KERNEL_PATH.
#
#   scripts/test_aarch64.sh [extra cmake configure arguments...]
#
# BUILD_DIR (default: build-aarch64/ under the repository root) holds
# GoogleTest, built from Debian's googletest sources with the same toolchain
# file, and the build of the tests. libfec has no aarch64 package, so the
# tests that compare with it are left out. TARVANE_JOBS limits the parallel
# build and test jobs (default: all processors).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-aarch64}
jobs=${TARVANE_JOBS:-$(nproc)}
read -r -a paths <<< "${TARVANE_TEST_KERNEL_PATHS:-neon scalar}"
toolchain=$root/cmake/toolchain_aarch64_linux_gnu.cmake
googletest_prefix=$build_dir/googletest

"$root/scripts/install_dependencies.sh"

if [ ! -f "$googletest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
  echo "Building GoogleTest for aarch64 from /usr/src/googletest"
  mkdir -p "$build_dir"
  cmake -S /usr/src/googletest -B "$build_dir/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF \
    -DCMAKE_INSTALL_PREFIX="$googletest_prefix" > "$build_dir/googletest-build.log"
  cmake --build "$build_dir/googletest-build" -j"$jobs" >> "$build_dir/googletest-build.log"
  cmake --install "$build_dir/googletest-build" >> "$build_dir/googletest-build.log"
fi

echo "libfec has no aarch64 package: the tests that compare with libfec are left out."
cmake -S "$root" -B "$build_dir/tests" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DTARVANE_CROSS_PREFIXES="$googletest_prefix" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARVANE_BUILD_TESTS=ON -DTARVANE_LIBFEC_TESTS=OFF -DTARVANE_CHECK_HEADERS=ON \
  -DTARVANE_BUILD_BENCHMARKS=OFF -DTARVANE_BUILD_EXAMPLES=OFF -DTARVANE_BUILD_SPEED_EVALUATION=OFF \
  -DTARVANE_BUILD_FUZZERS=OFF -DTARVANE_BUILD_TOOLS=OFF \
  "$@"
cmake --build "$build_dir/tests" -j"$jobs"

read -r -a ctest_args <<< "${TARVANE_CTEST_ARGS:-}"
for path in "${paths[@]}"; do
  echo "Tests under qemu-aarch64 on kernel path $path:"
  TARVANE_TEST_KERNEL_PATH=$path ctest --test-dir "$build_dir/tests" --output-on-failure --no-tests=error \
    -j"$jobs" --output-junit "$build_dir/tests/ctest_results_$path.xml" "${ctest_args[@]}"
  # The test that checks the path also names it.
  TARVANE_TEST_KERNEL_PATH=$path ctest --test-dir "$build_dir/tests" -R '^KernelPath\.' --verbose |
    grep -o 'kernel path of the tests.*'
done
