#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the encoding rates of the encoder comparison against fec_length as an
# SVG chart: this codec's encoder (block form, and byte form when the table
# has it), libfec's encode_rs_char and ISA-L's batched ec_encode_data.
#
#   scripts/plot_encoders.sh -o encoders.svg [--title TEXT] [TABLE]
#
# TABLE is what tarvane_bench_compare_encoders --output writes (standard input
# when it is missing or "-"): whitespace-separated rows
#   fec_length ours_mbps libfec_mbps isal_mbps [bytes_mbps]
# (ours_mbps: the block form; bytes_mbps: the byte form) with a header line, which is skipped like any row whose first field is not
# a number. It must hold at least one row and no fec_length twice.
set -euo pipefail

me=plot_encoders.sh

usage() { # exit status
  sed -n '6s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit "$1"
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

output=""
input=""
title="Reed-Solomon encoding rate, RS(255, 255 - fec_length) over GF(2^8)"
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage 2; output=$2; shift 2 ;;
    --title) [ $# -ge 2 ] || usage 2; title=$2; shift 2 ;;
    -h|--help) usage 0 ;;
    -) input=-; shift ;;
    -*) echo "$me: unknown option $1" >&2; usage 2 ;;
    *) [ -z "$input" ] || usage 2; input=$1; shift ;;
  esac
done
[ -n "$output" ] || { echo "$me: no output file given (-o FILE)" >&2; usage 2; }
[ -n "$input" ] || input=-

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ "$input" = - ]; then
  cat > "$work/table"
  source_name="standard input"
else
  [ -r "$input" ] || fail "cannot read $input"
  cp "$input" "$work/table"
  source_name=$input
fi

awk 'NF >= 4 && $1 ~ /^[0-9]+$/ { print $1 + 0, $2, $3, $4, (NF >= 5 ? $5 : "NaN") }' "$work/table" |
  sort -k1,1n > "$work/rates"
[ -s "$work/rates" ] || fail "$source_name holds no rows 'fec_length ours_mbps libfec_mbps isal_mbps'"
duplicate=$(awk '{ print $1 }' "$work/rates" | uniq -d | head -n 1)
[ -z "$duplicate" ] || fail "$source_name lists fec_length $duplicate twice"

command -v gnuplot > /dev/null || fail "gnuplot not found; install gnuplot-nox (scripts/install_dependencies.sh)"

quoted_title=${title//\\/\\\\}
quoted_title=${quoted_title//\"/\\\"}

{
  printf '$rates << EOD\n'
  cat "$work/rates"
  printf 'EOD\n'
  cat <<'GNUPLOT'
set terminal svg size 900,560 dynamic noenhanced font "sans,13" background rgb "white"
set xlabel "fec_length (parity symbols per 255-symbol code word)"
set ylabel "encoding rate (Mbps, 1 Mb = 2^20 bits)"
set logscale x 2
set logscale y 10
set xrange [1.8:140]
set xtics (2, 4, 8, 16, 32, 64, 128)
set mxtics 2
set format y "%g"
set grid xtics ytics mytics
set key outside right top vertical
set style line 1 linecolor rgb "#1f77b4" linewidth 2 pointtype 7 pointsize 0.8
set style line 2 linecolor rgb "#7f7f7f" linewidth 2 dashtype 2 pointtype 6 pointsize 0.8
set style line 3 linecolor rgb "#2ca02c" linewidth 2 dashtype 3 pointtype 4 pointsize 0.8
set style line 4 linecolor rgb "#d62728" linewidth 2 pointtype 5 pointsize 0.8
GNUPLOT
  printf 'set title "%s"\n' "$quoted_title"
  printf 'set output "%s"\n' "$work/chart.svg"
  printf 'plot $rates using 1:2 with linespoints linestyle 1 title "tarvane encode, block", '
  if awk '$5 != "NaN" { found = 1 } END { exit !found }' "$work/rates"; then
    printf '$rates using 1:5 with linespoints linestyle 4 title "tarvane encode, bytes", '
  fi
  printf '$rates using 1:3 with linespoints linestyle 2 title "libfec encode_rs_char", '
  printf '$rates using 1:4 with linespoints linestyle 3 title "ISA-L ec_encode_data, batched (own field)"\n'
  printf 'unset output\n'
} > "$work/plot.gp"

gnuplot "$work/plot.gp" || fail "gnuplot could not draw the chart"
grep -q "<svg" "$work/chart.svg" 2> /dev/null || fail "gnuplot wrote no SVG"
mv "$work/chart.svg" "$output"
