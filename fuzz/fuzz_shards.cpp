// SPDX-License-Identifier: MIT
// libFuzzer target: damage encoded shards, then verify and repair them on
// every kernel path, against each column decoded on its own.
//
// Input layout (missing bytes read as zero):
//   byte 0      shape (byte % 8): (k, m) = (10, 4), (17, 3), (4, 8), (1, 1),
//               (3, 2), (64, 16), (200, 55), (2, 200); code (byte / 8 % 4):
//               storage's (0x11D, first root 0), 0x187 with first root 112
//               and spacing 11, 0x11D with first root 1, 0x12B with first
//               root 0 and spacing 7 (the first and last have the sum of
//               every symbol as a check, the others not)
//   bytes 1-2   shard length, little-endian, modulo the shape's longest
//               (at most 3 * 16384 + 100 bytes, fewer for many shards)
//   byte 3      seed of the shards' data
//   byte 4      shards marked missing (byte % (m + 2)), then one byte each:
//               the shard (byte % (k + m)); its bytes become noise
//   byte 5      number of damage operations (byte % 17), seven bytes each:
//                 kind (byte % 4): 0 a value XORed into a run of a shard's
//                   bytes, 1 noise XORed into the run, 2 a value XORed
//                   into one column of run % (k + m) + 1 shards from the
//                   shard on, 3 the run set to zero
//                 shard (byte % (k + m)), start (2 bytes), run (2 bytes),
//                 value (0 read as 1)
// Repair must do exactly what decoding every column by itself does (the
// missing shards as erasures): when every column decodes, it returns true
// and leaves those columns, with a report that counts what it changed;
// otherwise it returns false and changes nothing. Verify must say whether
// every column is a code word.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

#include "fuzz_checks.hpp"
#include "tarvane_shard_columns.hpp"

namespace {

using namespace tarvane_fuzz;
using tarvane::galois::kernel_path;
using tarvane::reed_solomon::code_parameters;
using tarvane::reed_solomon::repair_report;
using tarvane::reed_solomon::shard_codec;

struct shape {
  std::size_t k, m;
};

const shape shapes[] = {{10, 4}, {17, 3}, {4, 8}, {1, 1}, {3, 2}, {64, 16}, {200, 55}, {2, 200}};

code_parameters code_of(const shape s, const unsigned variant) {
  code_parameters p = shard_codec::storage_code(s.k, s.m);
  if (variant == 1) {
    p.polynomial = 0x187;
    p.first_root = 112;
    p.spacing = 11;
  } else if (variant == 2) {
    p.first_root = 1;
  } else if (variant == 3) {
    p.polynomial = 0x12B;
    p.spacing = 7;
  }
  return p;
}

// A small generator for data and noise: the same bytes for the same seed.
struct noise {
  explicit noise(const std::uint32_t seed) : state(seed * 2654435761u + 1) {}
  std::uint8_t next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(state >> 24);
  }
  std::uint32_t state;
};

typedef std::vector<std::vector<std::uint8_t>> shard_bytes;

std::vector<std::uint8_t*> pointers_of(shard_bytes& shards) {
  std::vector<std::uint8_t*> p;
  for (auto& s : shards) p.push_back(s.data());
  return p;
}

bool every_column_a_code_word(const shard_codec& codec, const shard_bytes& shards, const std::size_t length) {
  std::vector<std::uint8_t> word(codec.total_shards());
  for (std::size_t c = 0; c < length; ++c) {
    for (std::size_t j = 0; j < word.size(); ++j) word[j] = shards[j][c];
    if (!codec.code().is_code_word(word.data())) return false;
  }
  return true;
}

void damage(byte_reader& in, const std::size_t n, const std::size_t length, shard_bytes& shards) {
  const std::size_t operations = in.byte() % 17;
  for (std::size_t t = 0; t < operations; ++t) {
    const unsigned kind = in.byte() % 4;
    const std::size_t shard = in.byte() % n;
    const std::size_t start = (length == 0) ? 0 : (in.byte() | (std::size_t{in.byte()} << 8)) % length;
    const std::size_t run = in.byte() | (std::size_t{in.byte()} << 8);
    const std::uint8_t value = std::max<std::uint8_t>(in.byte(), 1);
    if (length == 0) continue;
    const std::size_t end = std::min(length, start + run);
    noise bytes(value);

    if (kind == 2) {
      for (std::size_t j = 0; j <= run % n; ++j) shards[(shard + j) % n][start] ^= value;
      continue;
    }
    for (std::size_t c = start; c < end; ++c) {
      std::uint8_t& b = shards[shard][c];
      b = (kind == 0) ? (b ^ value) : (kind == 1) ? (b ^ bytes.next()) : 0;
    }
  }
}

void fuzz_shape(const shape s, const unsigned variant, byte_reader& in) {
  const std::size_t n = s.k + s.m;
  const std::size_t longest = std::min<std::size_t>(3 * 16384 + 100, (std::size_t{1} << 20) / n);
  const std::size_t length = (in.byte() | (std::size_t{in.byte()} << 8)) % (longest + 1);
  const code_parameters code = code_of(s, variant);

  // The code word shards, from the plain path's encoder.
  const shard_codec plain(s.k, s.m, code, kernel_path::scalar);
  shard_bytes original(n, std::vector<std::uint8_t>(length));
  noise data(in.byte());
  for (std::size_t j = 0; j < s.k; ++j) {
    for (std::size_t c = 0; c < length; ++c) original[j][c] = data.next();
  }
  {
    std::vector<std::uint8_t*> p = pointers_of(original);
    plain.encode(p.data(), p.data() + s.k, length);
  }

  // Missing shards: marked, and noise where they were.
  shard_bytes damaged = original;
  bool missing[256] = {};
  const std::size_t marked = in.byte() % (s.m + 2);
  for (std::size_t t = 0; t < marked; ++t) {
    const std::size_t j = in.byte() % n;
    missing[j] = true;
    noise bytes(static_cast<std::uint32_t>(j + 7));
    for (std::size_t c = 0; c < length; ++c) damaged[j][c] = bytes.next();
  }
  std::vector<std::size_t> lost;
  for (std::size_t j = 0; j < n; ++j) {
    if (missing[j]) lost.push_back(j);
  }
  damage(in, n, length, damaged);

  bool all_restored = false;
  std::vector<const std::uint8_t*> damaged_shards;
  for (const auto& shard : damaged) damaged_shards.push_back(shard.data());
  const shard_bytes expected = decode_columns(plain, damaged_shards.data(), lost, length, all_restored);
  const bool intact = every_column_a_code_word(plain, damaged, length);

  for (const kernel_path path : tested_paths()) {
    const shard_codec codec(s.k, s.m, code, path);
    shard_bytes shards = damaged;
    std::vector<std::uint8_t*> p = pointers_of(shards);

    TARVANE_FUZZ_CHECK(codec.verify(p.data(), length) == intact);

    repair_report report;
    const bool ok = codec.repair(p.data(), missing, length, &report);
    TARVANE_FUZZ_CHECK(ok == all_restored);

    if (!ok) {
      TARVANE_FUZZ_CHECK(shards == damaged);
      TARVANE_FUZZ_CHECK(report.failed_columns > 0);
      continue;
    }

    TARVANE_FUZZ_CHECK(shards == expected);
    TARVANE_FUZZ_CHECK(codec.verify(p.data(), length));
    TARVANE_FUZZ_CHECK(report.failed_columns == 0);
    TARVANE_FUZZ_CHECK(report.rebuilt_shards == lost);

    std::size_t changed = 0;
    std::set<std::size_t> changed_shards;
    for (std::size_t j = 0; j < n; ++j) {
      if (missing[j]) continue;
      for (std::size_t c = 0; c < length; ++c) {
        if (shards[j][c] != damaged[j][c]) {
          ++changed;
          changed_shards.insert(j);
        }
      }
    }
    TARVANE_FUZZ_CHECK(report.corrected_bytes == changed);
    TARVANE_FUZZ_CHECK(report.corrected_shards ==
                       std::vector<std::size_t>(changed_shards.begin(), changed_shards.end()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
  byte_reader in(data, size);
  const std::uint8_t first = in.byte();
  fuzz_shape(shapes[first % 8], (first / 8) % 4, in);
  return 0;
}
