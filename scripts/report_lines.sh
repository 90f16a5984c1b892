#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the speed evaluation's report lines: the one parser of them, used by
# .ci/run, scripts/valgrind_check.sh and scripts/plot_rates.sh.
#
#   scripts/report_lines.sh rows [REPORT]
#   scripts/report_lines.sh check [--fec LIST] [REPORT]
#
# REPORT is the program's output (standard input when missing or "-").
#
# rows writes one row per report line, whitespace-separated:
#   suite fec_length data_length blocks_decoded decode_failures seconds rate_mbps
# with suite "errors" or "erasures". Both forms of a report line are read,
# "Blocks decoded: N  Time: S sec  Rate: R Mbps" and the long one with
# "\tDecode Failures: F" after the count; other lines (failure messages) give
# no row.
#
# check succeeds when REPORT holds exactly the report lines of a clean run
# over the fec_lengths of LIST (comma-separated, default the program's
# sixteen): the all-errors lines, then the all-erasures lines, each in LIST's
# order, in the short form, for RS(255, 255 - fec_length), with every block
# decoded. A run decodes 100 passes x 25 messages x 255 start positions x
# (fec_length/2 error counts, or fec_length erasure counts) blocks.
set -euo pipefail

me=report_lines.sh

usage() {
  sed -n '5,6s/^#   /usage: /p' "${BASH_SOURCE[0]}" >&2
  exit 2
}

[ $# -ge 1 ] || usage
mode=$1
shift
fec_list=2,4,6,8,10,12,14,16,18,20,32,48,64,80,96,128
case $mode in
  rows) ;;
  check)
    if [ "${1:-}" = --fec ]; then
      [ $# -ge 2 ] || usage
      fec_list=$2
      shift 2
    fi
    ;;
  *) usage ;;
esac
[ $# -le 1 ] || usage
input=${1:--}
[ "$input" = - ] || [ -r "$input" ] || { echo "$me: cannot read $input" >&2; exit 1; }

awk -v mode="$mode" -v fec_list="$fec_list" -v me="$me" '
  function value_after(line, label,   at, rest) {
    at = index(line, label)
    if (!at) return ""
    rest = substr(line, at + length(label))
    sub(/^[ \t]*/, "", rest)
    if (!match(rest, /^[0-9.]+/)) return ""
    return substr(rest, 1, RLENGTH)
  }
  # Sets suite, fec, data, blocks, failures, seconds, rate and short_form from
  # a report line; returns 0 for any other line.
  function parse(line,   codec, numbers) {
    if (line !~ /^\[All (Errors|Erasures) Test\] Codec: RS\([0-9]+,[0-9]+,[0-9]+\) +Blocks decoded:/) return 0
    suite = (line ~ /^\[All Errors/) ? "errors" : "erasures"
    codec = line
    sub(/^[^(]*\(/, "", codec)
    sub(/\).*/, "", codec)
    split(codec, numbers, ",")
    code = numbers[1] + 0
    data = numbers[2] + 0
    fec = numbers[3] + 0
    blocks = value_after(line, "Blocks decoded:")
    failures = value_after(line, "Decode Failures:")
    if (failures == "") failures = 0
    seconds = value_after(line, "Time:")
    rate = value_after(line, "Rate:")
    if (blocks == "" || seconds == "" || rate == "" || line !~ /Mbps[ \t]*$/) return 0
    short_form = (line ~ /^\[All (Errors|Erasures) Test\] Codec: RS\(255,[0-9][0-9][0-9],[0-9][0-9][0-9]\) Blocks decoded: +[0-9]+  Time: *[0-9.]+sec  Rate: *[0-9.]+Mbps$/)
    return 1
  }
  function fail(message) {
    printf "%s: %s\n", me, message > "/dev/stderr"
    failed = 1
    exit 1
  }
  BEGIN {
    count = split(fec_list, fecs, ",")
    for (i = 1; i <= count; ++i) {
      expected_suite[i] = "errors"; expected_fec[i] = fecs[i] + 0
      expected_suite[count + i] = "erasures"; expected_fec[count + i] = fecs[i] + 0
    }
    expected_lines = 2 * count
  }
  mode == "rows" {
    if (parse($0)) print suite, fec, data, blocks, failures, seconds, rate
    next
  }
  {
    if (NR > expected_lines) fail("more than the " expected_lines " report lines expected; line " NR ": " $0)
    want_suite = expected_suite[NR]
    want_fec = expected_fec[NR]
    want_blocks = 100 * 25 * 255 * (want_suite == "errors" ? int(want_fec / 2) : want_fec)
    if (!parse($0) || !short_form) fail("line " NR " is not a short-form report line: " $0)
    if (suite != want_suite || fec != want_fec || code != 255 || data != 255 - want_fec || blocks + 0 != want_blocks)
      fail("line " NR " should report all " want_suite " for RS(255," 255 - want_fec ") with " want_blocks " blocks decoded: " $0)
  }
  END {
    if (mode != "check" || failed) exit
    if (NR != expected_lines) fail("found " NR " lines, not the " expected_lines " report lines expected")
    print "All " expected_lines " report lines are as expected."
  }' "$input"
