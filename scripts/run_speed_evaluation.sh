#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the speed evaluation program (Release) and runs it.
# Build messages go to standard error, so standard output carries only the
# program's own report lines. BUILD_DIR selects the build directory
# (default: build/ under the repository root), TARVANE_JOBS the parallel
# build jobs (default: all processors).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
target=tarvane_reed_solomon_speed_evaluation

"$root/scripts/install_dependencies.sh"

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DTARVANE_BUILD_SPEED_EVALUATION=ON >&2
cmake --build "$build_dir" -j"${TARVANE_JOBS:-$(nproc)}" --target "$target" >&2

# exec, so that a signal sent to this script (e.g. by timeout) reaches the program.
exec "$build_dir/speed_evaluation/$target"
