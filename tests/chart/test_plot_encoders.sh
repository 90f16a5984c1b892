#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Tests scripts/plot_encoders.sh on a saved encoder comparison table.
#
#   test_plot_encoders.sh PLOT_SCRIPT SAMPLE_DIR WORK_DIR
set -uo pipefail

plot=$1
samples=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

table=$samples/sample_encoders.txt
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

"$plot" -o "$work/encoders.svg" "$table" 2> "$work/encoders.err"
check "chart from a file: exit status 0" test $? -eq 0
check "chart from a file: non-empty SVG" is_svg "$work/encoders.svg"
check "chart from a file: all three series named" \
  bash -c 'for t in "tarvane encode" "libfec encode_rs_char" "ISA-L ec_encode_data, batched (own field)"; do
             grep -qF "$t" "$1" || exit 1; done' _ "$work/encoders.svg"

check "four-column table: no byte-form series" bash -c '! grep -qF "tarvane encode, bytes" "$1"' _ "$work/encoders.svg"

# A fifth column is the byte form: a fourth series.
awk 'NR == 1 { print $0, "bytes_mbps"; next } { print $0, $2 * 1.5 }' "$table" > "$work/with_bytes.txt"
"$plot" -o "$work/with_bytes.svg" "$work/with_bytes.txt"
check "five-column table: exit status 0" test $? -eq 0
check "five-column table: block and byte series named" \
  bash -c 'grep -qF "tarvane encode, block" "$1" && grep -qF "tarvane encode, bytes" "$1"' _ "$work/with_bytes.svg"

"$plot" -o "$work/stdin.svg" --title 'Sample "run"' < "$table"
check "chart from standard input: exit status 0" test $? -eq 0
check "chart from standard input: the given title" grep -qF 'Sample "run"' "$work/stdin.svg"

# Tables without data rows, or with a fec_length twice, are refused.
refused() { # input file, case name, message
  local out=$work/refused_$2.svg
  if "$plot" -o "$out" "$1" 2> "$work/refused_$2.err"; then
    return 1
  fi
  grep -q "$3" "$work/refused_$2.err" && [ ! -e "$out" ]
}
head -n 1 "$table" > "$work/header_only.txt"
check "header only: refused, no chart" refused "$work/header_only.txt" header_only "holds no rows"
: > "$work/empty.txt"
check "empty input: refused, no chart" refused "$work/empty.txt" empty "holds no rows"
{ cat "$table"; sed -n 2p "$table"; } > "$work/duplicate.txt"
check "fec_length twice: refused, no chart" refused "$work/duplicate.txt" duplicate "lists fec_length 2 twice"

"$plot" 2> "$work/no_output.err" < "$table"
check "no output file: usage error" test $? -eq 2

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
