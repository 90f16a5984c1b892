#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Measures the shard codec beside ISA-L (tarvane_bench_compare_shards) and
# klauspost/reedsolomon (bench/go/shards, when Go and Debian's package of
# the library are installed) and writes one table of both.
#
#   scripts/bench_shards.sh [-o FILE] [--repetitions R] [--min-time SECONDS] [--cores N] [--filter REGEX]
#
# FILE (default docs/shard_comparison.txt) gets "#" lines naming the
# machine, then rows
#   library operation k m length cores median_gbps best_gbps
# (GB/s of data, k x length bytes per operation, 1 GB = 10^9 bytes; median
# and best of R repetitions, default 3; memory/read is the streaming read
# bandwidth, k and m 0, length the buffer's size; cores is the number of
# threads, each on shards of its own). scripts/plot_shards.sh
# draws it. BUILD_DIR selects the build directory (default: build/ under the
# repository root; configured as a Release build when it is not yet),
# TARVANE_JOBS the parallel build jobs. About 5 minutes on 15 cores.
set -euo pipefail

me=bench_shards.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
case $build_dir in
  /*) ;;
  *) build_dir=$PWD/$build_dir ;;
esac
jobs=${TARVANE_JOBS:-$(nproc)}

usage() { # exit status
  sed -n '7s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit "$1"
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

output=$root/docs/shard_comparison.txt
repetitions=3
min_time=0.2
cores=""
filter=""
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage 2; output=$2; shift 2 ;;
    --repetitions) [ $# -ge 2 ] || usage 2; repetitions=$2; shift 2 ;;
    --min-time) [ $# -ge 2 ] || usage 2; min_time=$2; shift 2 ;;
    --cores) [ $# -ge 2 ] || usage 2; cores=$2; shift 2 ;;
    --filter) [ $# -ge 2 ] || usage 2; filter=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    *) echo "$me: unknown argument $1" >&2; usage 2 ;;
  esac
done
[[ $repetitions =~ ^[1-9][0-9]*$ ]] || fail "--repetitions wants a positive number, not $repetitions"
[[ $min_time =~ ^[0-9]*\.?[0-9]+$ ]] || fail "--min-time wants seconds, not $min_time"
[ -z "$cores" ] || [[ $cores =~ ^[1-9][0-9]*$ ]] || fail "--cores wants a positive number, not $cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVANE_BUILD_BENCHMARKS=ON >&2
fi
cmake --build "$build_dir" --target tarvane_bench_compare_shards -j"$jobs" >&2

core_args=()
[ -z "$cores" ] || core_args=(--cores "$cores")

echo "$me: ours and ISA-L (tarvane_bench_compare_shards)" >&2
"$build_dir/bench/tarvane_bench_compare_shards" "${core_args[@]}" --no-alternated \
  --benchmark_filter="${filter:-.}" \
  --benchmark_repetitions="$repetitions" --benchmark_min_time="$min_time" \
  --benchmark_out="$work/cpp.csv" --benchmark_out_format=csv > "$work/cpp.log" 2> "$work/cpp.err" ||
  { cat "$work/cpp.log" "$work/cpp.err" >&2; fail "tarvane_bench_compare_shards failed"; }

# Debian's Go libraries live in GOPATH form under /usr/share/gocode; the
# program builds against them offline, in GOPATH mode.
gopath=/usr/share/gocode
go_note=""
if ! command -v go > /dev/null; then
  go_note="klauspost/reedsolomon skipped: Go not installed (apt-get install golang-go golang-github-klauspost-reedsolomon-dev)"
elif [ ! -d "$gopath/src/github.com/klauspost/reedsolomon" ]; then
  go_note="klauspost/reedsolomon skipped: not installed (apt-get install golang-github-klauspost-reedsolomon-dev)"
else
  echo "$me: klauspost/reedsolomon (bench/go/shards)" >&2
  mkdir -p "$build_dir/go"
  (cd "$root/bench/go/shards" &&
    GO111MODULE=off GOPATH=$gopath GOFLAGS="" GOPROXY=off GOCACHE=$build_dir/go/cache \
      go build -o "$build_dir/go/shards" .) || fail "bench/go/shards did not build"
  go_cores=${cores:-$(grep -o 'threads: 1 and [0-9]*' "$work/cpp.log" | head -n 1 | awk '{ print $4 }')}
  "$build_dir/go/shards" -cores "${go_cores:-$(nproc)}" -repetitions "$repetitions" -min-time "${min_time}s" \
    -filter "$filter" > "$work/go.txt" || fail "bench/go/shards failed"
fi

{
  echo "# SPDX-License-Identifier: MIT"
  # The machine line of the C++ program, and the Go program's.
  head -n 1 "$work/cpp.log" | sed 's/^/# /'
  if [ -n "$go_note" ]; then
    echo "# $go_note"
  else
    grep '^#' "$work/go.txt"
  fi
  echo "# Google Benchmark, --benchmark_repetitions=$repetitions --benchmark_min_time=$min_time; GB/s of data, 1 GB = 10^9 bytes"
  echo "library operation k m length cores median_gbps best_gbps"
  # Repetition rows only ("<name>/manual_time/threads:N", not the
  # aggregates); the last field is the GB counter.
  awk -F, '
    $1 ~ /\/manual_time\/threads:[0-9]+"$/ {
      name = $1
      gsub(/"/, "", name)
      sub(/\/manual_time/, "", name)
      if (!(name in count)) order[++names] = name
      values[name, ++count[name]] = $NF + 0
    }
    END {
      for (i = 1; i <= names; ++i) {
        name = order[i]
        n = count[name]
        for (a = 1; a <= n; ++a) v[a] = values[name, a]
        for (a = 2; a <= n; ++a) for (b = a; b > 1 && v[b - 1] > v[b]; --b) { t = v[b]; v[b] = v[b - 1]; v[b - 1] = t }
        median = (n % 2 == 1) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
        split(name, part, "/")
        k = 0; m = 0; length_ = 1073741824; cores_ = 1
        for (p = 3; p in part; ++p) {
          split(part[p], kv, ":")
          if (kv[1] == "k") k = kv[2]
          if (kv[1] == "m") m = kv[2]
          if (kv[1] == "length") length_ = kv[2]
          if (kv[1] == "threads") cores_ = kv[2]
        }
        printf "%s %s %d %d %d %d %.3f %.3f\n", part[1], part[2], k, m, length_, cores_, median, v[n]
      }
    }' "$work/cpp.csv"
  [ -n "$go_note" ] || grep -v '^#' "$work/go.txt" | tail -n +2
} > "$work/table"

if [ -n "$go_note" ]; then echo "$me: $go_note" >&2; fi
grep -q '^ours ' "$work/table" || [ -n "$filter" ] || fail "no figures of ours in the output"
mv "$work/table" "$output"
echo "$me: wrote $output" >&2
