#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the speed evaluation's decoding rates against fec_length as an SVG
# chart, one line per suite, optionally with libfec's rates beside them.
#
#   scripts/plot_rates.sh -o rates.svg [--libfec TABLE] [--title TEXT] [--note TEXT] [REPORT]
#   scripts/plot_rates.sh --print-data [--libfec TABLE] [REPORT]
#
# REPORT is the speed evaluation program's output (standard input when it is
# missing or "-"); it must hold the 32 report lines, 16 of the all-errors
# suite and 16 of the all-erasures suite. Other lines (failure messages) are
# skipped. TABLE holds whitespace-separated rows
#   suite fec_length ours_mbps libfec_mbps ratio
# with suite "errors" or "erasures"; other rows (a header) are skipped.
# --title replaces the chart's title. Under it the chart says what the rates
# measure: pass 1 of each damaged copy corrects it, passes 2 to 100 check the
# corrected code word, so the rates are mostly checks of intact code words.
# --note adds a line under that (the date, CPU, kernel path and cores of the
# run). --print-data writes the parsed rates as a
# table instead of drawing:
#   suite fec_length ours_mbps decode_failures [libfec_mbps]
# PLOT_RATES_KEEP=1 keeps the temporary directory with the gnuplot program.
set -euo pipefail

me=plot_rates.sh
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() { # exit status
  sed -n '5,6s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit "$1"
}

fail() {
  echo "$me: $*" >&2
  exit 1
}

output=""
libfec=""
input=""
print_data=0
title="Reed-Solomon decoding rate, RS(255, 255 - fec_length) over GF(2^8)"
caption="Speed evaluation workload: each damaged copy decoded 100 times; pass 1 corrects it,
passes 2-100 re-check the corrected code word: mostly checks of intact code words"
note=""
while [ $# -gt 0 ]; do
  case $1 in
    -o) [ $# -ge 2 ] || usage 2; output=$2; shift 2 ;;
    --libfec) [ $# -ge 2 ] || usage 2; libfec=$2; shift 2 ;;
    --title) [ $# -ge 2 ] || usage 2; title=$2; shift 2 ;;
    --note) [ $# -ge 2 ] || usage 2; note=$2; shift 2 ;;
    --print-data) print_data=1; shift ;;
    -h|--help) usage 0 ;;
    -) input=-; shift ;;
    -*) echo "$me: unknown option $1" >&2; usage 2 ;;
    *) [ -z "$input" ] || usage 2; input=$1; shift ;;
  esac
done
[ "$print_data" -eq 1 ] || [ -n "$output" ] || { echo "$me: no output file given (-o FILE)" >&2; usage 2; }
[ -n "$input" ] || input=-

work=$(mktemp -d)
trap '[ -n "${PLOT_RATES_KEEP:-}" ] || rm -rf "$work"' EXIT

if [ "$input" = - ]; then
  cat > "$work/report"
  source_name="standard input"
else
  [ -r "$input" ] || fail "cannot read $input"
  cp "$input" "$work/report"
  source_name=$input
fi

# One row per report line: suite fec_length rate failures.
"$here/report_lines.sh" rows "$work/report" | awk '{ print $1, $2, $7, $5 }' > "$work/ours"

errors_lines=$(awk '$1 == "errors"' "$work/ours" | wc -l)
erasures_lines=$(awk '$1 == "erasures"' "$work/ours" | wc -l)
if [ "$errors_lines" -ne 16 ] || [ "$erasures_lines" -ne 16 ]; then
  fail "$source_name does not hold the 32 report lines of a speed evaluation run" \
       "(16 all-errors and 16 all-erasures expected, found $errors_lines and $erasures_lines)"
fi
duplicate=$(awk '{ print $1, $2 }' "$work/ours" | sort | uniq -d | head -n 1)
[ -z "$duplicate" ] || fail "$source_name reports the configuration '$duplicate' twice"

failed=$(awk '$4 > 0' "$work/ours" | wc -l)
if [ "$failed" -gt 0 ]; then
  echo "$me: warning: $failed report lines show decode failures" >&2
fi

: > "$work/libfec"
if [ -n "$libfec" ]; then
  [ -r "$libfec" ] || fail "cannot read $libfec"
  awk '($1 == "errors" || $1 == "erasures") && NF >= 4 && $2 ~ /^[0-9]+$/ { print $1, $2 + 0, $4 }' \
    "$libfec" > "$work/libfec"
  [ -s "$work/libfec" ] || fail "$libfec holds no rows 'suite fec_length ours_mbps libfec_mbps ratio'"
fi

# Joins libfec's rate (when given) to each of our rows, in fec_length order.
awk -v libfec_rows="$work/libfec" 'FILENAME == libfec_rows { libfec[$1 " " $2] = $3; next }
     { key = $1 " " $2; print $0 ((key in libfec) ? " " libfec[key] : "") }' \
  "$work/libfec" "$work/ours" | sort -k1,1 -k2,2n > "$work/rates"

if [ "$print_data" -eq 1 ]; then
  cat "$work/rates"
  exit 0
fi

command -v gnuplot > /dev/null || fail "gnuplot not found; install gnuplot-nox (scripts/install_dependencies.sh)"

# gnuplot data blocks: fec_length and rate of one series each.
series() { # suite column
  awk -v suite="$1" -v column="$2" '$1 == suite && NF >= column { print $2, $column }' "$work/rates"
}
plots=()
add_series() { # name suite column title style
  local rows
  rows=$(series "$2" "$3")
  [ -n "$rows" ] || return 0
  printf '$%s << EOD\n%s\nEOD\n' "$1" "$rows" >> "$work/plot.gp"
  plots+=("\$$1 using 1:2 with linespoints $5 title \"$4\"")
}

cat > "$work/plot.gp" <<'GNUPLOT'
set terminal svg size 900,560 dynamic noenhanced font "sans,13" background rgb "white"
set xlabel "fec_length (parity symbols per 255-symbol code word)"
set ylabel "decoding rate (Mbps, 1 Mb = 2^20 bits)"
set logscale x 2
set logscale y 10
set xrange [1.8:140]
set xtics (2, 4, 8, 16, 32, 64, 128)
set mxtics 2
set format y "%g"
set grid xtics ytics mytics
set key outside right top vertical
set style line 1 linecolor rgb "#1f77b4" linewidth 2 pointtype 7 pointsize 0.8
set style line 2 linecolor rgb "#d62728" linewidth 2 pointtype 5 pointsize 0.8
set style line 3 linecolor rgb "#1f77b4" linewidth 2 dashtype 2 pointtype 6 pointsize 0.8
set style line 4 linecolor rgb "#d62728" linewidth 2 dashtype 2 pointtype 4 pointsize 0.8
GNUPLOT

# The title, the caption and the note, one gnuplot string, lines joined by \n.
gnuplot_string() { # text
  local text=${1//\\/\\\\}
  text=${text//\"/\\\"}
  printf '%s' "${text//$'\n'/\\n}"
}
heading=$(gnuplot_string "$title")\\n$(gnuplot_string "$caption")
[ -z "$note" ] || heading+=\\n$(gnuplot_string "$note")
printf 'set title "%s"\n' "$heading" >> "$work/plot.gp"

add_series ours_errors errors 3 "tarvane, all errors" "linestyle 1"
add_series ours_erasures erasures 3 "tarvane, all erasures" "linestyle 2"
add_series libfec_errors errors 5 "libfec, all errors" "linestyle 3"
add_series libfec_erasures erasures 5 "libfec, all erasures" "linestyle 4"

plot_command="plot"
separator=" "
for p in "${plots[@]}"; do
  plot_command+="$separator$p"
  separator=", "
done
printf 'set output "%s"\n%s\nunset output\n' "$work/chart.svg" "$plot_command" >> "$work/plot.gp"

gnuplot "$work/plot.gp" || fail "gnuplot could not draw the chart"
grep -q "<svg" "$work/chart.svg" 2> /dev/null || fail "gnuplot wrote no SVG"
mv "$work/chart.svg" "$output"
