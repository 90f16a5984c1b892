#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# tarvane-rs beside par2 (Debian's par2, par2cmdline) and dvdisaster (its
# error correction files, method RS01) on one file of mixed content at 10 %
# redundancy: protect, verify and repair times on all cores and on one, and
# what each recovers from the damage patterns of docs/recovery_tool.md.
# Prints a Markdown table of each; with --svg, draws the times as a chart
# with gnuplot.
#
#   bench/compare_par2.sh [--size MIB] [--svg FILE] [--work DIR] [--only times|damage]
#
# BUILD_DIR is the build directory (default build/), where tarvane-rs is
# built if it is not there; the work directory (default BUILD_DIR/par2_bench)
# needs about 3.5 times the file's size. par2 and dvdisaster are installed
# with apt-get when missing (as root). dvdisaster's RS01 method has no
# threads: it is timed on one core only. Its other methods augment the file
# itself up to an optical disc's size, so they are left out.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
size_mib=1024
svg=""
work=""
only=""
while [ $# -gt 0 ]; do
  case $1 in
    --size) size_mib=$2; shift 2 ;;
    --svg) svg=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "usage: $0 [--size MIB] [--svg FILE] [--work DIR]" >&2; exit 2 ;;
  esac
done
work=${work:-$build_dir/par2_bench}
if [ -n "$svg" ]; then svg=$(realpath -m "$svg"); fi
cpus=$(nproc)

for package in par2 dvdisaster; do
  if ! command -v $package > /dev/null; then
    if [ "$(id -u)" -ne 0 ]; then
      echo "error: $package is missing: sudo apt-get install $package" >&2
      exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $package >&2
  fi
done
tool=$build_dir/tools/tarvane-rs
if [ ! -x "$tool" ]; then
  cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVANE_BUILD_TOOLS=ON >&2
  cmake --build "$build_dir" -j"${TARVANE_JOBS:-$cpus}" --target tarvane-rs >&2
fi

mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$work"
rm -f f.bin* f.par2 f.vol*.par2 f.ecc

# Mixed content, a quarter each: random bytes (compressed data), text
# (headers and documentation of this machine), programs and libraries,
# and zeros (the empty space of disk images).
quarter=$((size_mib * 1024 * 1024 / 4))
repeat() { [ $# -gt 0 ] || exit 1; while cat "$@" 2> /dev/null; do :; done; }
if [ ! -f orig.bin ] || [ "$(stat -c %s orig.bin)" != $((4 * quarter)) ]; then
  {
    head -c "$quarter" /dev/urandom
    mapfile -t texts < <(find /usr/include /usr/share/doc -type f -size -1000k 2> /dev/null | sort | head -5000)
    repeat "${texts[@]}" | head -c "$quarter" || true
    mapfile -t programs < <(find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +64k 2> /dev/null | sort | head -400)
    repeat "${programs[@]}" | head -c "$quarter" || true
    head -c "$quarter" /dev/zero
  } > orig.bin
fi
file_bytes=$(stat -c %s orig.bin)
[ "$file_bytes" = $((4 * quarter)) ] || { echo "error: made $file_bytes bytes of content, not $((4 * quarter))" >&2; exit 1; }

# Damage, the same for both tools. sectors: PERCENT % of the 4 KiB sectors
# drawn at random (SEED) overwritten; burst: COUNT bytes at OFFSET;
# every100k: one byte changed in every 100 KiB.
damage() { # kind file args...
  local kind=$1 f=$2
  shift 2
  case $kind in
    sectors) perl -e 'my ($f, $pct, $seed) = @ARGV; srand($seed); open(my $h, "+<", $f) or die; binmode $h;
      my $n = int((-s $f) / 4096); my $junk = join("", map { chr(int(rand(256))) } 1 .. 4096);
      for my $i (1 .. int($n * $pct / 100)) { seek($h, int(rand($n)) * 4096, 0); print $h pack("N", $i) . substr($junk, 4); }
      close $h' "$f" "$@" ;;
    burst) head -c "$2" /dev/urandom | dd of="$f" bs=1M seek="$1" oflag=seek_bytes conv=notrunc status=none ;;
    every100k) perl -e 'my ($f) = @ARGV; open(my $h, "+<", $f) or die; binmode $h; my $size = -s $f;
      for (my $o = 777; $o < $size; $o += 102400) { seek($h, $o, 0); read($h, my $b, 1); seek($h, $o, 0); print $h chr(ord($b) ^ 0x5A); }
      close $h' "$f" ;;
    truncate) truncate -s "-$1" "$f" ;;
  esac
}

# timed COMMAND...: seconds and peak memory (MiB) into $elapsed, $peak; the
# command's status into $status.
timed() {
  status=0
  /usr/bin/time -f "%e %M" -o time.txt "$@" > run.log 2>&1 || status=$?
  read -r elapsed peak_kib < <(tail -n 1 time.txt)
  peak=$((peak_kib / 1024))
}

ours_protect() { timed "$tool" protect f.bin -q --threads "$1"; }
ours_verify() { timed "$tool" verify f.bin -q --threads "$1" "${@:2}"; }
ours_repair() { timed "$tool" repair f.bin -q --threads "$1" "${@:2}"; }
par2_protect() { rm -f f.par2 f.vol*.par2; timed par2 create -q -q -r10 -t"$1" f.par2 f.bin; }
par2_verify() { timed par2 verify -q -q -t"$1" f.par2; }
# par2 searches a damaged file for its blocks at every offset, which takes
# minutes once most blocks are damaged: its repairs are stopped after
# PAR2_LIMIT seconds (default 150), shown as "stopped".
par2_repair() { timed timeout "${PAR2_LIMIT:-150}" par2 repair -q -q -t"$1" f.par2; rm -f f.bin.1; }
# dvdisaster: an error correction file (RS01) beside the file, repaired in
# place; stopped after the same limit.
dvd_protect() { rm -f f.ecc; timed dvdisaster -i f.bin -e f.ecc -mRS01 -n 10% -c; }
dvd_verify() { timed dvdisaster -i f.bin -e f.ecc -t; }
dvd_repair() { timed timeout "${PAR2_LIMIT:-150}" dvdisaster -i f.bin -e f.ecc -f; }

fresh() { cp orig.bin f.bin; }

echo "# tarvane-rs, par2 $(par2 -V 2>&1 | head -n 1 | awk "{ print \$NF }") and dvdisaster $(dvdisaster --version 2>&1 | awk "NF { print \$2; exit }") (RS01), $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo), $cpus cores, $(date -u +%F)"
echo "# file: $file_bytes bytes of mixed content; redundancy 10 %; repair times for one burst of 10 MiB"
echo
times=$work/times.txt
if [ "$only" != damage ]; then
  : > "$times"
  echo "| tool | threads | protect s | verify s | repair s | peak MiB (protect / repair) |"
  echo "|---|---:|---:|---:|---:|---:|"
  for threads in "$cpus" 1; do
    whos="ours par2"
    [ "$threads" = 1 ] && whos="ours par2 dvd"
    for who in $whos; do
      fresh
      "${who}_protect" "$threads"
      protect_s=$elapsed protect_peak=$peak
      "${who}_verify" "$threads"
      verify_s=$elapsed
      damage burst f.bin $((file_bytes / 10)) $((10 << 20))
      "${who}_repair" "$threads"
      repair_s=$elapsed
      cmp -s f.bin orig.bin || repair_s="$repair_s (FAILED)"
      case $who in ours) name=tarvane-rs ;; dvd) name=dvdisaster ;; *) name=par2 ;; esac
      echo "| $name | $threads | $protect_s | $verify_s | $repair_s | $protect_peak / $peak |"
      echo "$name $threads $protect_s $verify_s ${repair_s%% *}" >> "$times"
    done
  done
fi

if [ "$only" != times ]; then
  echo
  echo "| damage (all cores) | tarvane-rs | s | par2 | s | dvdisaster | s |"
  echo "|---|---|---:|---|---:|---|---:|"
  fresh
  ours_protect "$cpus"
  par2_protect "$cpus"
  dvd_protect
  mkdir -p keep && cp f.bin.trs f.par2 f.vol*.par2 f.ecc keep/
  restore_recovery() { cp keep/* .; }

  # One pattern: the same damage for each tool, then its repair; a tool
  # recovers when the repaired file equals the original.
  pattern() { # title damage-args... (the file name is f.bin)
    local title=$1 cells=() who
    shift
    for who in ours par2 dvd; do
      fresh
      restore_recovery
      damage "$1" f.bin "${@:2}"
      case $title in
        *"recovery file"*)
          case $who in
            ours) damage sectors f.bin.trs 5 41 ;;
            dvd) damage sectors f.ecc 5 41 ;;
            *) for v in f.par2 f.vol*.par2; do damage sectors "$v" 5 41; done ;;
          esac ;;
      esac
      if [ "$who" = ours ]; then
        case $title in *"no checksums"*) ours_repair "$cpus" --ignore-checksums ;; *) ours_repair "$cpus" ;; esac
      else
        case $title in *"no checksums"*) cells+=("n/a: needs its checksums" "-"); continue ;; esac
        "${who}_repair" "$cpus"
      fi
      if cmp -s f.bin orig.bin; then
        cells+=("recovered" "$elapsed")
      elif [ "$status" = 124 ]; then
        cells+=("stopped after ${PAR2_LIMIT:-150} s" "$elapsed")
      else
        cells+=("NOT recovered (status $status)" "$elapsed")
      fi
    done
    echo "| $title | ${cells[0]} | ${cells[1]} | ${cells[2]} | ${cells[3]} | ${cells[4]} | ${cells[5]} |"
  }
  pattern "random 4 KiB sectors, 1 %" sectors 1 11
  pattern "random 4 KiB sectors, 5 %" sectors 5 12
  pattern "random 4 KiB sectors, 9 %" sectors 9 13
  pattern "one burst of 1 MiB" burst $((file_bytes * 3 / 10)) $((1 << 20))
  pattern "one burst of 10 MiB" burst $((file_bytes * 3 / 10)) $((10 << 20))
  pattern "one burst of 50 MiB" burst $((file_bytes * 3 / 10)) $((50 << 20))
  pattern "recovery file damaged by 5 % (and a 10 MiB burst)" burst $((file_bytes / 2)) $((10 << 20))
  pattern "a byte changed in every 100 KiB" every100k
  pattern "a byte changed in every 100 KiB, no checksums" every100k
  pattern "file truncated by 10 MiB" truncate $((10 << 20))
fi

if [ -n "$svg" ] && [ -s "$times" ]; then
  gnuplot <<GNUPLOT
set terminal svg size 720,400 dynamic font "sans,12"
set output "$svg"
set title "Protect, verify and repair of $size_mib MiB at 10 % redundancy ($cpus cores and 1)"
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set logscale y
set yrange [0.1:1000]
set ylabel "seconds (log scale)"
set key top left
set xtics nomirror
set grid ytics
plot "$times" using 3:xtic(stringcolumn(1)." ".stringcolumn(2)." thr") title "protect", \
     '' using 4 title "verify", '' using 5 title "repair (10 MiB burst)"
GNUPLOT
fi
