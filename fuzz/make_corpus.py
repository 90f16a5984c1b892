#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/.

The inputs follow the layouts described at the top of fuzz_decode.cpp,
fuzz_round_trip.cpp and fuzz_shards.cpp. Run from anywhere: python3 fuzz/make_corpus.py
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


# fuzz_shards: shape | code << 3, length (2 bytes, little-endian), data seed,
# missing shards, damage operations (kind, shard, start, run, value).
def shards(shape, code, length, seed, missing, damage):
    out = [shape | code << 3] + list(struct.pack("<H", length)) + [seed, len(missing)] + missing
    out.append(len(damage))
    for kind, shard, start, run, value in damage:
        out += [kind, shard] + list(struct.pack("<H", start)) + list(struct.pack("<H", run)) + [value]
    return out


write("shards", "k10_m4_one_corrupt_shard", shards(0, 0, 4095, 1, [], [(1, 3, 0, 4095, 9)]))
write("shards", "k10_m4_corrupt_from_second_block",
      shards(0, 0, 40000, 2, [], [(2, 5, 100, 0, 0x33), (1, 7, 20000, 20000, 4)]))
write("shards", "k17_m3_missing_and_corrupt", shards(1, 0, 1000, 3, [16], [(0, 2, 10, 990, 0x5A)]))
write("shards", "k4_m8_scattered_columns",
      shards(2, 0, 300, 4, [1, 9], [(2, k % 12, 7 * k, k % 4, 1 + k) for k in range(16)]))
write("shards", "k1_m1_one_byte", shards(3, 0, 1, 5, [], [(0, 1, 0, 1, 0x80)]))
write("shards", "k3_m2_beyond_capacity", shards(4, 0, 64, 6, [0], [(1, 1, 0, 64, 3), (1, 2, 30, 10, 8)]))
write("shards", "k64_m16_spaced_code_two_shards", shards(5, 1, 2000, 7, [], [(1, 0, 0, 2000, 1), (3, 70, 5, 600, 1)]))
write("shards", "k200_m55_first_root_1", shards(6, 2, 500, 8, [3, 250], [(1, 100, 0, 500, 2), (0, 254, 3, 1, 0xFF)]))
write("shards", "k2_m200_sum_check_other_polynomial",
      shards(7, 3, 700, 9, [0], [(1, 1, 0, 700, 5), (2, 2, 350, 120, 0x11)]))
write("shards", "k10_m4_empty", shards(0, 0, 0, 10, [], [(0, 0, 0, 0, 1)]))


# fuzz_runtime_codec: n - 2, fec_length - 1, polynomial index, first root,
# spacing - 1, words - 1, erasures, damage operations (word, position, value),
# message.
def runtime(n, fec, polynomial, first_root, spacing, words, erasures, damage, message_bytes=()):
    out = [n - 2, fec - 1, polynomial, first_root, spacing - 1, words - 1, len(erasures)] + erasures
    out.append(len(damage))
    for word, position, value in damage:
        out += [word, position, value]
    return out + list(message_bytes)


write("runtime_codec", "n255_fec16_compiled_form_errors",
      runtime(255, 16, 9, 120, 1, 3, [], [(w, 7 * t, 1 + t) for w in range(3) for t in range(8)], message(239)))
write("runtime_codec", "n255_fec32_first_root_230_wrapping", runtime(255, 32, 9, 230, 1, 2, [], [(0, 3, 9), (1, 200, 1)]))
write("runtime_codec", "n14_fec4_shared_erasures_batch",
      runtime(14, 4, 0, 0, 1, 8, [2, 11], [(w, 2, w + 1) for w in range(8)] + [(5, 0, 0x40)]))
write("runtime_codec", "n14_fec4_erasure_out_of_range", runtime(14, 4, 0, 0, 1, 4, [3, 14], [(1, 3, 5)]))
write("runtime_codec", "n2_fec1_smallest", runtime(2, 1, 3, 5, 7, 2, [1], [(0, 1, 0xFF)]))
write("runtime_codec", "n100_fec10_spaced_beyond_capacity",
      runtime(100, 10, 14, 17, 11, 2, [1, 1, 50], [(0, 3 * t, 0x11) for t in range(9)]))
write("runtime_codec", "n255_fec254_one_message_byte", runtime(255, 254, 1, 254, 254, 1, list(range(0, 200, 3)), [(0, 5, 1)]))
write("runtime_codec", "n204_fec16_every_parity_erased",
      runtime(204, 16, 9, 120, 1, 5, list(range(188, 204)), [(w, 190, 3) for w in range(5)]))
