#!/usr/bin/env bash
# Builds the speed evaluation program (Release) and runs it.
# Build messages go to standard error, so standard output carries only the
# program's own report lines. BUILD_DIR selects the build directory
# (default: build/ under the repository root).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
target=tarvane_reed_solomon_speed_evaluation

"$root/scripts/install_dependencies.sh"

if [ ! -f "$root/speed_evaluation/CMakeLists.txt" ]; then
  echo "error: speed_evaluation/ does not define the program yet" >&2
  exit 1
fi

generator=()
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >&2
cmake --build "$build_dir" -j"$(nproc)" --target "$target" >&2

program=$build_dir/speed_evaluation/$target
if [ ! -x "$program" ]; then
  echo "error: $target was built but not found at $program" >&2
  exit 1
fi

# exec, so that a signal sent to this script (e.g. by timeout) reaches the program.
exec "$program"
