#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

The inputs follow the layouts described at the top of fuzz_decode.cpp and
fuzz_round_trip.cpp. Run from anywhere: python3 fuzz/make_corpus.py
"""
import os
import random
import struct

here = os.path.dirname(os.path.abspath(__file__))
rng = random.Random(1)


def write(target, name, data):
    directory = os.path.join(here, "corpus", target)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(bytes(data))


def erasure_entries(positions):
    out = [len(positions)]
    for p in positions:
        if p < 255:
            out.append(p)
        else:
            out.append(255)
            out += struct.pack(">Q", p)
    return out


def pairs(count):
    out = []
    for _ in range(count):
        out.append(rng.randrange(255))
        out += struct.pack(">I", rng.getrandbits(32))
    return out


# fuzz_decode: header = configuration | mode << 2 | unrecoverable << 4
write("decode", "fec2_zero_block_one_symbol", [0 | 2 << 2] + erasure_entries([]) + [10, 0, 0, 0, 0x5A])
write("decode", "fec2_repeated_erasure", [0 | 2 << 2 | 1 << 4] + erasure_entries([10, 10]) + [10, 0, 0, 1, 0x5A])
write("decode", "fec16_bytes_three_erasures",
      [1 | 1 << 2] + erasure_entries([0, 100, 254]) + [rng.randrange(256) for _ in range(255)])
write("decode", "fec16_words_too_many_erasures",
      [1 | 0 << 2] + erasure_entries(list(range(17))) + [rng.randrange(256) for _ in range(64)])
write("decode", "fec128_ones_out_of_range_erasures",
      [2 | 3 << 2] + erasure_entries([3, 255, 2**64 - 1, 7]) + [0xFF] * 4 + pairs(5))
write("decode", "fec128_sparse_damage",
      [2 | 2 << 2] + erasure_entries(rng.sample(range(255), 20)) + pairs(40))


# fuzz_round_trip: configuration byte, operations (position, value, flags), message
def operations(specs):
    out = [len(specs)]
    for position, value, flags in specs:
        out += [position, value, flags]
    return out


def message(length):
    return [rng.randrange(256) for _ in range(length)]


write("round_trip", "fec2_one_error", [0] + operations([(17, 0x44, 0)]))
write("round_trip", "fec6_error_and_erasures",
      [1] + operations([(0, 0x01, 1), (254, 0, 1), (120, 0x80, 0)]) + message(249))
write("round_trip", "fec16_eight_errors_high_bits",
      [2] + operations([(9 * k, 0x10 + k, (k & 0x3F) << 2) for k in range(8)]) + message(239))
write("round_trip", "fec48_repeated_erasures",
      [3] + operations([(5 * k, rng.randrange(256), 3 if k % 2 else 1) for k in range(30)]))
write("round_trip", "fec128_beyond_capacity",
      [4] + operations([(3 * k, rng.randrange(1, 256), k & 1) for k in range(70)]) + message(127))

# The shortened and the spaced-root codes (appended, so that the seeds above
# stay as they were).
write("decode", "rs204_bytes_two_erasures",
      [3 | 1 << 2] + erasure_entries([0, 203]) + [rng.randrange(256) for _ in range(204)])
write("decode", "rs255_223_spaced_sparse_damage",
      [3 | 2 << 2 | 1 << 5] + erasure_entries(rng.sample(range(255), 10)) + pairs(20))
write("round_trip", "rs204_errors_and_erasures",
      [5] + operations([(0, 0x21, 0), (203, 0x42, 1), (100, 0x84, 1), (50, 0x18, 0)]) + message(188))
write("round_trip", "rs255_223_spaced_sixteen_errors",
      [6] + operations([(15 * k + 1, rng.randrange(1, 256), 0) for k in range(16)]) + message(223))
write("round_trip", "rs100_90_shortened_spaced_beyond_capacity",
      [7] + operations([(7 * k, rng.randrange(1, 256), k & 1) for k in range(9)]) + message(90))
