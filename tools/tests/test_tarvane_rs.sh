#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# End-to-end tests of tarvane-rs: the built program on generated files in a
# temporary directory, damaged as disks and transfers damage them.
#
#   test_tarvane_rs.sh PROGRAM CASE
#
# Each CASE is one CTest test. Exit statuses: 0 intact or repaired, 1
# damaged but repairable, 2 not repairable, 3 bad usage or input.
set -euo pipefail

tool=$1
case_name=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

# run WANT ARGS...: runs the tool, which must exit with WANT; its output is
# kept in out.txt and err.txt.
run() {
  local want=$1 got=0
  shift
  "$tool" "$@" > out.txt 2> err.txt || got=$?
  if [ "$got" != "$want" ]; then
    cat out.txt err.txt >&2
    fail "tarvane-rs $* exited with $got, not $want"
  fi
}

# Mixed content: random bytes, text and zeros, SIZE bytes.
make_file() { # name size
  head -c $(($2 / 2)) /dev/urandom > "$1"
  seq 1 $(($2 / 8)) | tr '\n' ' ' >> "$1"
  head -c $(($2 / 4)) /dev/zero >> "$1"
  truncate -s "$2" "$1"
}

same() { cmp -s "$1" "$2" || fail "$1 differs from $2"; }
no_leftovers() {
  if ls -A | grep -q tarvane-rs-; then fail "temporary files left: $(ls -A | grep tarvane-rs-)"; fi
}
says() { grep -q -- "$1" out.txt err.txt || { cat out.txt err.txt >&2; fail "no \"$1\" in the output"; }; }

# Overwrites the COUNT bytes at OFFSET with random bytes, each one other than
# the byte it replaces (a random byte alone is the same 1 time in 256, and a
# one-byte smash then changed nothing).
smash() { # file offset count
  perl -e 'my ($name, $offset, $count) = @ARGV;
    open(my $file, "+<:raw", $name) or die "$name: $!";
    seek($file, $offset, 0) or die; read($file, my $bytes, $count) == $count or die "$name: short";
    $bytes ^= join("", map { chr(1 + int(rand(255))) } 1 .. $count);
    seek($file, $offset, 0) or die; print $file $bytes or die; close($file) or die "$name: $!"' "$1" "$2" "$3"
}
# Destroys PERCENT % of the file's 4 KiB sectors, chosen with SEED.
destroy_sectors() { # file percent seed
  local sectors=$(($(stat -c %s "$1") / 4096)) count i
  count=$((sectors * $2 / 100))
  RANDOM=$3
  for ((i = 0; i < count; ++i)); do
    head -c 4096 /dev/urandom | dd of="$1" bs=4096 seek=$(((RANDOM * 32768 + RANDOM) % sectors)) conv=notrunc status=none
  done
}
# Changes one byte in every STRIDE bytes (default 100 KiB).
change_every_100k() { # file [stride]
  local size offset
  size=$(stat -c %s "$1")
  for ((offset = 777; offset < size; offset += ${2:-102400})); do
    printf '\x5a' | dd of="$1" bs=1 seek="$offset" conv=notrunc status=none
  done
}

# protect, damage, verify (want), repair, compare.
damaged_round() { # file verify_status damage-command...
  local f=$1 want=$2
  shift 2
  cp "$f" "$f.orig"
  "$@"
  cp "$f" "$f.damaged"
  run "$want" verify "$f"
  if [ "$want" = 1 ]; then
    run 0 repair "$f"
    says "repaired"
    same "$f" "$f.orig"
    run 0 verify "$f"
  else
    run 2 repair "$f"
    same "$f" "$f.damaged"
  fi
  no_leftovers
  cp "$f.orig" "$f"
}

case $case_name in
  round_trip)
    # Sizes from empty to several stripes; one byte damaged and repaired.
    for size in 0 1 100 5000 1048593 3145728; do
      make_file f.bin "$size"
      cp f.bin f.orig
      run 0 protect f.bin
      test -s f.bin.trs || fail "no recovery file for $size bytes"
      run 0 verify f.bin
      says intact
      run 0 repair f.bin
      same f.bin f.orig
      if [ "$size" -gt 0 ]; then
        smash f.bin $((size / 2)) 1
        run 1 verify f.bin
        run 0 repair f.bin
        same f.bin f.orig
      fi
    done
    ;;

  options)
    make_file f.bin 2000000
    cp f.bin f.orig
    # --redundancy, --shards, -o, --threads, --quiet, --memory.
    for code in "--redundancy 30" "--redundancy 1" "--shards 10+4" "--shards 200+55" "--shards 1+1"; do
      # shellcheck disable=SC2086
      run 0 protect f.bin $code -o rec.trs --threads 3
      says protected
      smash f.bin 4096 1000
      run 1 verify f.bin rec.trs --threads 1
      run 0 repair f.bin rec.trs -o out.bin --memory 64
      same out.bin f.orig
      cp f.orig f.bin
    done
    run 0 protect f.bin --shards 10+4 -o rec.trs
    says "10+4 shards"
    # --quiet: nothing on either output.
    run 0 protect f.bin --quiet
    run 0 verify f.bin --quiet
    test ! -s out.txt && test ! -s err.txt || fail "--quiet printed something"
    # repair -o leaves FILE as it is.
    smash f.bin 100000 10
    cp f.bin f.damaged
    run 0 repair f.bin -o fixed.bin -q
    same f.bin f.damaged
    same fixed.bin f.orig
    # repair -o of an intact FILE: a copy.
    run 0 repair f.orig -o copy.bin rec.trs -q
    same copy.bin f.orig
    # repair -o onto another file system (copied through a buffer where the
    # kernel cannot copy between them).
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then
      elsewhere=/dev/shm/tarvane-rs-test-$$.bin
      run 0 repair f.bin -o "$elsewhere" -q
      cmp -s "$elsewhere" f.orig || { rm -f "$elsewhere"; fail "repair onto /dev/shm differs"; }
      rm -f "$elsewhere"
    fi
    # --ignore-checksums: the code alone locates the damage.
    run 1 verify f.bin --ignore-checksums
    run 0 repair f.bin --ignore-checksums
    same f.bin f.orig
    # --help, and bad usage.
    run 0 --help
    run 0 protect --help
    run 3
    run 3 protect
    run 3 protect f.bin --redundancy 10 --shards 10+2
    run 3 protect f.bin --shards 0+3
    run 3 protect f.bin --shards 250+6
    run 3 protect f.bin --shards 10-3
    run 3 protect f.bin --redundancy 0
    run 3 verify f.bin --threads 0
    run 3 verify f.bin --no-such-option
    run 3 frobnicate f.bin
    no_leftovers
    ;;

  sectors)
    # Random 4 KiB sectors destroyed at 1, 5 and 9 % of the file.
    make_file f.bin $((6 << 20))
    run 0 protect f.bin
    damaged_round f.bin 1 destroy_sectors f.bin 1 11
    damaged_round f.bin 1 destroy_sectors f.bin 5 12
    # 9 % is about the parity's share of a code word at 10 %: at 25 % it is
    # repaired; at 10 % whatever verify says, repair must agree.
    cp f.bin f.orig
    destroy_sectors f.bin 9 13
    status=0
    "$tool" verify f.bin -q || status=$?
    [ "$status" = 1 ] || [ "$status" = 2 ] || fail "verify after 9 % destroyed exited with $status"
    cp f.bin f.damaged
    if [ "$status" = 1 ]; then
      run 0 repair f.bin
      same f.bin f.orig
    else
      run 2 repair f.bin
      same f.bin f.damaged
    fi
    cp f.orig f.bin
    run 0 protect f.bin --redundancy 25
    damaged_round f.bin 1 destroy_sectors f.bin 9 13
    ;;

  bursts)
    # One burst at an odd offset: a sector, 64 KiB, 500 KiB (about 6 % of
    # the file), then one beyond the parity's reach (20 %).
    make_file f.bin $((8 << 20))
    run 0 protect f.bin
    damaged_round f.bin 1 smash f.bin 12345 4096
    damaged_round f.bin 1 smash f.bin 3000001 65536
    damaged_round f.bin 1 smash f.bin 5000003 512000
    damaged_round f.bin 1 smash f.bin 0 300000
    damaged_round f.bin 2 smash f.bin 1000000 $(((8 << 20) / 5))
    grep -q "beyond repair" out.txt || fail "the unrepairable regions are not named"
    ;;

  recovery_damaged)
    # The recovery file damaged by 5 %, FILE by 1 %: its damaged chunks are
    # erasures too.
    make_file f.bin $((6 << 20))
    run 0 protect f.bin
    cp f.bin f.orig
    destroy_sectors f.bin.trs 5 21
    run 0 verify f.bin
    destroy_sectors f.bin 1 22
    run 1 verify f.bin
    says "the recovery file has"
    run 0 repair f.bin
    same f.bin f.orig
    # Either copy of the header is enough.
    run 0 protect f.bin
    smash f.bin.trs 0 4096
    run 0 verify f.bin
    size=$(stat -c %s f.bin.trs)
    cp f.bin.trs one_header.trs
    smash f.bin.trs $((size - 4096)) 4096
    run 3 verify f.bin
    says "header"
    # Truncated to its first half: FILE still checked by its checksums.
    run 0 protect f.bin
    truncate -s $((size / 2)) f.bin.trs
    run 0 verify f.bin
    ;;

  silent)
    # A byte changed in every 100 KiB: found by the checksums, and by the
    # code alone with --ignore-checksums.
    make_file f.bin $((8 << 20))
    run 0 protect f.bin
    damaged_round f.bin 1 change_every_100k f.bin
    cp f.bin f.orig
    change_every_100k f.bin
    run 1 verify f.bin --ignore-checksums
    says "no checksum showed"
    run 0 repair f.bin --ignore-checksums
    same f.bin f.orig
    # A byte in every 16 KiB: a quarter of the chunks, more than the parity
    # rebuilds as erasures, but few bytes of each column, which the code
    # locates; the same stride in every shard must not pile them up in one
    # column.
    for mode in "" --ignore-checksums; do
      change_every_100k f.bin 16384
      # shellcheck disable=SC2086
      run 0 repair f.bin $mode
      same f.bin f.orig
    done
    ;;

  table_lost)
    # Both copies of the checksum table destroyed and a byte changed in
    # every 100 KiB: the code locates the errors.
    make_file f.bin $((8 << 20))
    run 0 protect f.bin --shards 200+20
    cp f.bin f.orig
    # The table of 220 shards x 11 stripes of 4 KiB chunks: 5 blocks of
    # 4 KiB; copy A follows the header, copy B the parity.
    size=$(stat -c %s f.bin.trs)
    smash f.bin.trs 4096 $((5 * 4096))
    smash f.bin.trs $((size - 6 * 4096)) $((5 * 4096))
    run 0 verify f.bin
    change_every_100k f.bin
    run 1 verify f.bin
    says "no checksum showed"
    run 0 repair f.bin
    same f.bin f.orig
    ;;

  truncated)
    # FILE cut short: the lost tail is an erasure; cut by half, beyond repair.
    make_file f.bin $((8 << 20))
    run 0 protect f.bin
    cp f.bin f.orig
    truncate -s $(((8 << 20) - 10000)) f.bin
    run 1 verify f.bin
    says "shorter than when it was protected"
    run 0 repair f.bin
    same f.bin f.orig
    truncate -s $((4 << 20)) f.bin
    cp f.bin f.damaged
    run 2 verify f.bin
    run 2 repair f.bin
    same f.bin f.damaged
    no_leftovers
    ;;

  bad_inputs)
    make_file f.bin 3000000
    head -c 3000000 /dev/urandom > g.bin
    run 0 protect f.bin
    cp f.bin f.orig
    cp f.bin.trs rec.orig
    # Missing files.
    run 3 protect missing.bin
    says "cannot open missing.bin"
    run 3 verify missing.bin f.bin.trs
    run 3 verify f.bin missing.trs
    says "recovery file"
    # A directory for FILE.
    mkdir dir
    run 3 protect dir
    says "not a regular file"
    # The recovery file of another file, of the same length and not.
    run 3 verify g.bin f.bin.trs
    says "another file"
    run 3 repair g.bin f.bin.trs
    head -c 2000000 g.bin > h.bin
    run 3 repair h.bin f.bin.trs
    says "another file"
    # Garbage, a truncated recovery file and one from a later format version.
    head -c 100000 /dev/urandom > garbage.trs
    run 3 verify f.bin garbage.trs
    says "not a tarvane-rs recovery file"
    head -c 100 f.bin.trs > short.trs
    run 3 verify f.bin short.trs
    cp f.bin.trs future.trs
    size=$(stat -c %s future.trs)
    for at in 8 $((size - 4096 + 8)); do
      printf '\x02' | dd of=future.trs bs=1 seek="$at" conv=notrunc status=none
    done
    run 3 verify f.bin future.trs
    says "newer than this tool"
    # Outputs that cannot be written: nothing else changes.
    run 3 protect f.bin -o no/such/dir/f.trs
    smash f.bin 5000 100
    cp f.bin f.damaged
    run 3 repair f.bin -o no/such/dir/out.bin
    same f.bin f.damaged
    # FILE grown since it was protected.
    cp f.orig f.bin
    echo more >> f.bin
    cp f.bin f.grown
    run 3 verify f.bin
    says "has grown"
    run 3 repair f.bin
    same f.bin f.grown
    same f.bin.trs rec.orig
    no_leftovers
    ;;

  memory_bound)
    # A file of 24 MiB repaired within a 2 MiB bound (one slab of one chunk
    # a shard), and a bound below the least it needs refused.
    make_file f.bin $((24 << 20))
    run 0 protect f.bin --memory 2
    cp f.bin f.orig
    smash f.bin 7000000 100000
    destroy_sectors f.bin 1 31
    run 1 verify f.bin --memory 2
    run 0 repair f.bin --memory 2
    same f.bin f.orig
    run 3 verify f.bin --memory 1
    says "too little"
    ;;

  *)
    fail "no such case"
    ;;
esac
echo "PASS ($case_name)"
