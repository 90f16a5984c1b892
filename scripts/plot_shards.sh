#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the shard comparison as an SVG chart: GB/s of data per operation
# and shape, this codec beside ISA-L and klauspost/reedsolomon, one core
# (top row) and all cores (bottom row), with memory's streaming read
# bandwidth as a dashed line in every panel.
#
#   scripts/plot_shards.sh -o shards.svg [--median] [TABLE]
#
# TABLE is what scripts/bench_shards.sh writes (default
# docs/shard_comparison.txt, "-" for standard input): rows
#   library operation k m length cores median_gbps best_gbps
# after "#" lines and a header, which are skipped. The best repetition is
# drawn, the median with --median.
set -euo pipefail

me=plot_shards.sh
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() { # exit status
  sed -n '8s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit "$1"
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

output=""
input=""
column=8
which="best of the repetitions"
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage 2; output=$2; shift 2 ;;
    --median) column=7; which="median of the repetitions"; shift ;;
    -h|--help) usage 0 ;;
    -) [ -z "$input" ] || usage 2; input=-; shift ;;
    -*) echo "$me: unknown option $1" >&2; usage 2 ;;
    *) [ -z "$input" ] || usage 2; input=$1; shift ;;
  esac
done
[ -n "$output" ] || { echo "$me: no output file given (-o FILE)" >&2; usage 2; }
[ -n "$input" ] || input=$root/docs/shard_comparison.txt

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$input" = - ]; then
  cat > "$work/table"
else
  [ -r "$input" ] || fail "cannot read $input"
  cp "$input" "$work/table"
fi
awk 'NF == 8 && $3 ~ /^[0-9]+$/' "$work/table" > "$work/rows"
grep -q '^ours ' "$work/rows" || fail "the table holds no rows of ours"
command -v gnuplot > /dev/null || fail "gnuplot not found; install gnuplot-nox (scripts/install_dependencies.sh)"

# One data block per panel: a row per shape ("k+m length"), a column per
# series (NaN where the table has none), in the shapes' order of the table.
panel() { # cores series... (library:operation)
  local cores=$1
  shift
  awk -v cores="$cores" -v column="$column" -v list="$*" '
    BEGIN { n = split(list, series, " ") }
    $1 != "memory" && $6 == cores {
      shape = $3 "+" $4 " " ($5 >= 1048576 ? $5 / 1048576 "M" : $5 / 1024 "K")
      if (!(shape in seen)) { seen[shape] = 1; order[++shapes] = shape }
      value[shape, $1 ":" $2] = $column
    }
    END {
      for (s = 1; s <= shapes; ++s) {
        line = "\"" order[s] "\""
        for (i = 1; i <= n; ++i) {
          v = value[order[s], series[i]]
          line = line " " (v == "" ? "NaN" : v)
        }
        print line
      }
    }' "$work/rows"
}

floor() { # cores
  awk -v cores="$1" -v column="$column" '$1 == "memory" && $6 == cores { print $column; exit }' "$work/rows"
}

all_cores=$(awk '$1 == "ours" { if ($6 > c) c = $6 } END { print c + 0 }' "$work/rows")
declare -A series=(
  [encode]="ours:encode isal:encode klauspost:encode"
  [rebuild]="ours:reconstruct_m isal:reconstruct_m isal:reconstruct_m_prepared klauspost:reconstruct_m"
  [check]="ours:verify klauspost:verify ours:repair_1 ours:reconstruct_1 isal:reconstruct_1 klauspost:reconstruct_1"
)

# $encode1 and the like are gnuplot's data blocks, not shell variables.
# shellcheck disable=SC2016
{
  for cores in 1 "$all_cores"; do
    for name in encode rebuild check; do
      printf '$%s%s << EOD\n' "$name" "$cores"
      # shellcheck disable=SC2086
      panel "$cores" ${series[$name]}
      printf 'EOD\n'
    done
  done
  cat <<'GNUPLOT'
set terminal svg size 1500,900 dynamic noenhanced font "sans,11" background rgb "white"
set datafile missing "NaN"
set style data histogram
set style histogram clustered gap 1
set style fill solid 0.85 border rgb "#333333"
set boxwidth 0.9
set logscale y 10
set yrange [0.01:3000]
set format y "%g"
set grid ytics mytics
set xtics rotate by -30 scale 0
set key top right font "sans,9" samplen 1.5 spacing 0.9
set ylabel "GB/s of data"
GNUPLOT
  printf 'set output "%s"\n' "$work/chart.svg"
  printf 'set multiplot layout 2,3 title "Shards: k data + m parity, GB/s of data (k x length bytes per operation, 1 GB = 10^9 bytes), %s"\n' "$which"
  for cores in 1 "$all_cores"; do
    f=$(floor "$cores")
    label="1 core"
    [ "$cores" = 1 ] || label="$cores cores"
    for name in encode rebuild check; do
      printf 'unset arrow; unset label\n'
      if [ -n "$f" ]; then
        printf 'set arrow from graph 0, first %s to graph 1, first %s nohead dashtype 2 linewidth 2 linecolor rgb "#000000" front\n' "$f" "$f"
        printf 'set label "memory read %.1f GB/s" at graph 0.01, first %s offset 0,0.6 font "sans,9" front\n' "$f" "$f"
      fi
      case $name in
        encode)
          printf 'set title "encode, %s"\n' "$label"
          printf 'plot $encode%s using 2:xtic(1) linecolor rgb "#1f77b4" title "tarvane encode", ' "$cores"
          printf '"" using 3 linecolor rgb "#2ca02c" title "ISA-L ec_encode_data", '
          printf '"" using 4 linecolor rgb "#ff7f0e" title "klauspost Encode"\n'
          ;;
        rebuild)
          printf 'set title "reconstruct of m missing shards, %s"\n' "$label"
          printf 'plot $rebuild%s using 2:xtic(1) linecolor rgb "#1f77b4" title "tarvane reconstruct", ' "$cores"
          printf '"" using 3 linecolor rgb "#2ca02c" title "ISA-L invert + ec_encode_data", '
          printf '"" using 4 linecolor rgb "#98df8a" title "ISA-L, tables made once", '
          printf '"" using 5 linecolor rgb "#ff7f0e" title "klauspost Reconstruct (cached inverse)"\n'
          ;;
        check)
          printf 'set title "verify, repair of 1 corrupt shard, reconstruct of 1, %s"\n' "$label"
          printf 'plot $check%s using 2:xtic(1) linecolor rgb "#1f77b4" title "tarvane verify", ' "$cores"
          printf '"" using 3 linecolor rgb "#ff7f0e" title "klauspost Verify", '
          printf '"" using 4 linecolor rgb "#d62728" title "tarvane repair (no list)", '
          printf '"" using 5 linecolor rgb "#9467bd" title "tarvane reconstruct 1", '
          printf '"" using 6 linecolor rgb "#2ca02c" title "ISA-L rebuild 1", '
          printf '"" using 7 linecolor rgb "#ffbb78" title "klauspost Reconstruct 1"\n'
          ;;
      esac
    done
  done
  printf 'unset multiplot\nunset output\n'
} > "$work/plot.gp"

gnuplot "$work/plot.gp" || fail "gnuplot could not draw the chart"
grep -q "<svg" "$work/chart.svg" 2> /dev/null || fail "gnuplot wrote no SVG"
mv "$work/chart.svg" "$output"
