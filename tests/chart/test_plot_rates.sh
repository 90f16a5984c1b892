#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tests scripts/plot_rates.sh on a saved speed evaluation output and a saved
# libfec comparison table.
#
#   test_plot_rates.sh PLOT_SCRIPT SAMPLE_DIR WORK_DIR
set -uo pipefail

plot=$1
samples=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

report=$samples/sample_output.txt
table=$samples/sample_libfec.txt
failures=0

check() { # description, then a command that must succeed
  local description=$1
  shift
  if "$@"; then
    echo "ok:   $description"
  else
    echo "FAIL: $description"
    failures=$((failures + 1))
  fi
}

is_svg() { [ -s "$1" ] && grep -q "<svg" "$1"; }

# Chart from a file argument, with libfec beside our rates.
"$plot" -o "$work/with_libfec.svg" --libfec "$table" "$report" 2> "$work/with_libfec.err"
check "chart with libfec: exit status 0" test $? -eq 0
check "chart with libfec: non-empty SVG" is_svg "$work/with_libfec.svg"
check "chart with libfec: all four series named" \
  bash -c 'for t in "tarvane, all errors" "tarvane, all erasures" "libfec, all errors" "libfec, all erasures"; do
             grep -qF "$t" "$1" || exit 1; done' _ "$work/with_libfec.svg"

# Chart from standard input, our rates only, with a title of its own.
"$plot" -o "$work/ours_only.svg" --title 'Sample "run"' < "$report"
check "chart from standard input: exit status 0" test $? -eq 0
check "chart from standard input: non-empty SVG" is_svg "$work/ours_only.svg"
check "chart from standard input: the given title" grep -qF 'Sample "run"' "$work/ours_only.svg"
check "chart without libfec: no libfec series" bash -c '! grep -q libfec "$1"' _ "$work/ours_only.svg"
check "chart: the caption says the rates are mostly checks of intact code words" \
  grep -qF "mostly checks of intact code words" "$work/ours_only.svg"

# A note under the caption, quotes and backslashes kept.
"$plot" -o "$work/noted.svg" --note 'CPU "X", avx2 \ 1 core' "$report"
check "chart with a note: exit status 0" test $? -eq 0
check "chart with a note: the note as given" grep -qF 'CPU "X", avx2 \ 1 core' "$work/noted.svg"

# The parsed rates, joined with libfec's.
"$plot" --print-data --libfec "$table" "$report" > "$work/data.txt"
check "parsed data: 32 rows" test "$(wc -l < "$work/data.txt")" -eq 32
check "parsed data: first all-errors row" grep -qx "errors 2 4965.743 0 385.687" "$work/data.txt"
check "parsed data: last all-erasures row" grep -qx "erasures 128 520.646 0 25.563" "$work/data.txt"
check "parsed data: rows in fec_length order" \
  bash -c 'awk "\$1 == \"errors\" { print \$2 }" "$1" | sort -c -n' _ "$work/data.txt"

# The long report form, with failure lines before it, is read as well.
awk '/RS\(255,239,016\)/ && /Erasures/ {
       print "Decoding Failure!"
       print "[All Erasures Test] Codec: RS(255,239,016) Blocks decoded: 10199999\tDecode Failures: 1\tTime: 7.84701sec\tRate: 2370.24Mbps"
       next }
     { print }' "$report" > "$work/long_form.txt"
"$plot" --print-data "$work/long_form.txt" > "$work/long_form.data" 2> "$work/long_form.err"
check "long form: parsed with its failure count" grep -qx "erasures 16 2370.24 1" "$work/long_form.data"
check "long form: decode failures reported" grep -q "warning: 1 report lines show decode failures" "$work/long_form.err"
"$plot" -o "$work/long_form.svg" "$work/long_form.txt" 2> /dev/null
check "long form: chart drawn" is_svg "$work/long_form.svg"

# Inputs without exactly the 32 report lines are refused with a clear message.
refused() { # input file, case name
  local out=$work/refused_$2.svg
  if "$plot" -o "$out" "$1" 2> "$work/refused_$2.err"; then
    return 1
  fi
  grep -q "does not hold the 32 report lines" "$work/refused_$2.err" && [ ! -e "$out" ]
}
head -n 31 "$report" > "$work/31_lines.txt"
check "31 report lines: refused, no chart" refused "$work/31_lines.txt" 31_lines
{ cat "$report"; tail -n 1 "$report"; } > "$work/33_lines.txt"
check "33 report lines: refused, no chart" refused "$work/33_lines.txt" 33_lines
: > "$work/empty.txt"
check "empty input: refused, no chart" refused "$work/empty.txt" empty
check "libfec table as the report: refused, no chart" refused "$table" table

# Sixteen lines per suite, but one configuration twice.
sed '/All Errors/s/RS(255,253,002)/RS(255,251,004)/' "$report" > "$work/duplicate.txt"
"$plot" -o "$work/duplicate.svg" "$work/duplicate.txt" 2> "$work/duplicate.err"
check "configuration reported twice: refused" test $? -ne 0
check "configuration reported twice: message names it" grep -q "'errors 4' twice" "$work/duplicate.err"

# A libfec table without any data row is refused.
head -n 1 "$table" > "$work/header_only.txt"
"$plot" -o "$work/bad_table.svg" --libfec "$work/header_only.txt" "$report" 2> "$work/bad_table.err"
check "libfec table without rows: refused" test $? -ne 0
check "libfec table without rows: message" grep -q "holds no rows" "$work/bad_table.err"

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
