#!/usr/bin/env bash
# Builds everything and runs the test suite.
#
#   scripts/test.sh [extra cmake configure arguments...]
#
# BUILD_DIR selects the build directory (default: build/ under the repository
# root). TARVANE_CTEST_ARGS adds arguments to ctest, e.g. "-LE slow".
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
jobs=$(nproc)

"$root/scripts/install_dependencies.sh"

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
# The options are given explicitly so that a build directory configured
# earlier with some parts switched off still builds and tests everything.
cmake -S "$root" -B "$build_dir" "${generator[@]}" \
  -DCMAKE_BUILD_TYPE=Release \
  -DTARVANE_BUILD_TESTS=ON \
  -DTARVANE_BUILD_BENCHMARKS=ON \
  -DTARVANE_BUILD_EXAMPLES=ON \
  "$@"
cmake --build "$build_dir" -j"$jobs"

# ctest reads CTestTestfile.cmake from the directory it runs in. That file
# exists at the top of the build tree only when testing is enabled at the top
# of the project; otherwise each directory that registers tests has its own.
test_dirs=()
if [ -f "$build_dir/CTestTestfile.cmake" ]; then
  test_dirs=("$build_dir")
else
  for dir in speed_evaluation tests bench fuzz examples; do
    if [ -f "$build_dir/$dir/CTestTestfile.cmake" ]; then
      test_dirs+=("$build_dir/$dir")
    fi
  done
fi

read -r -a ctest_args <<< "${TARVANE_CTEST_ARGS:-}"

registered=0
for dir in "${test_dirs[@]}"; do
  count=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
  registered=$((registered + ${count:-0}))
done

if [ "$registered" -eq 0 ]; then
  # Before the first test source exists there is nothing to run; once one
  # exists, finding no tests means their registration is broken.
  if compgen -G "$root/tests/test_*.cpp" > /dev/null; then
    echo "error: tests/ has test sources but no tests are registered with ctest" >&2
    exit 1
  fi
  echo "No tests are registered yet."
  exit 0
fi

for dir in "${test_dirs[@]}"; do
  ctest --test-dir "$dir" --output-on-failure --no-tests=ignore -j"$jobs" "${ctest_args[@]}"
done
