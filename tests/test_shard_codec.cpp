// SPDX-License-Identifier: MIT
// Shards against the word-by-word code of their columns: encode gives every
// column the run-time code's parity; verify finds one changed byte
// anywhere; reconstruct restores any set of up to m missing shards and
// refuses more, writing nothing; repair, told nothing, restores corrupt
// shards, scattered bytes and corrupt shards beside missing ones exactly as
// the decoder restores each column, and beyond capacity changes nothing.
// Lengths 0, 1, 31, 32, 33 and 4095, shards at odd addresses, on the plain
// path and every SIMD path this CPU runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

#include "tarvane_shard_columns.hpp"
#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::kernel_path;
using tarvane::reed_solomon::repair_report;
using tarvane::reed_solomon::shard_codec;

std::vector<kernel_path> paths() {
  std::vector<kernel_path> p = tarvane::test_support::tested_simd_paths();
  p.push_back(kernel_path::scalar);
  return p;
}

// n shards of length bytes, each at its own odd offset into its storage,
// or, when aligned, at a multiple of 64 bytes.
struct shard_set {
  shard_set(const std::size_t n, const std::size_t length, std::mt19937& random, const bool aligned = false)
      : storage(n, std::vector<std::uint8_t>(length + 72)), pointers(n) {
    for (std::size_t j = 0; j < n; ++j) {
      const auto base = reinterpret_cast<std::uintptr_t>(storage[j].data());
      pointers[j] = storage[j].data() + (aligned ? (64 - base % 64) % 64 : 1 + (j % 7));
      for (std::size_t c = 0; c < length; ++c) pointers[j][c] = static_cast<std::uint8_t>(random());
    }
  }

  std::vector<std::vector<std::uint8_t>> storage;
  std::vector<std::uint8_t*> pointers;
  std::uint8_t* const* shards() { return pointers.data(); }
  const std::uint8_t* const* data() const { return pointers.data(); }
};

struct shape {
  std::size_t k, m;
};

const shape shapes[] = {{10, 4}, {17, 3}, {4, 8}, {1, 1}, {200, 55}, {3, 2}};
const std::size_t lengths[] = {0, 1, 31, 32, 33, 4095};

void encode(const shard_codec& codec, shard_set& set, const std::size_t length) {
  codec.encode(set.data(), set.shards() + codec.data_shards(), length);
}

TEST(ShardCodec, EncodeGivesEveryColumnTheCodesParityAndVerifyFindsAnyChange) {
  std::mt19937 random(5);

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));

    for (const shape s : shapes) {
      const shard_codec codec(s.k, s.m, path);
      const std::size_t n = s.k + s.m;

      for (const std::size_t length : lengths) {
        SCOPED_TRACE("k " + std::to_string(s.k) + ", m " + std::to_string(s.m) + ", length " + std::to_string(length));
        shard_set set(n, length, random);
        encode(codec, set, length);

        for (std::size_t c = 0; c < length; c += 1 + length / 5) {
          std::vector<std::uint8_t> word(n);
          for (std::size_t j = 0; j < n; ++j) word[j] = set.pointers[j][c];
          std::vector<std::uint8_t> expected = word;
          codec.code().encode(expected.data());
          ASSERT_EQ(word, expected) << "column " << c;
        }

        ASSERT_TRUE(codec.verify(set.data(), length));
        if (length == 0) continue;

        const std::size_t j = random() % n;
        const std::size_t c = random() % length;
        set.pointers[j][c] ^= static_cast<std::uint8_t>(1 + random() % 255);
        ASSERT_FALSE(codec.verify(set.data(), length)) << "shard " << j << ", column " << c;
      }
    }
  }
}

TEST(ShardCodec, ReconstructRestoresUpToMMissingAndRefusesMore) {
  std::mt19937 random(6);

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));

    for (const shape s : shapes) {
      const shard_codec codec(s.k, s.m, path);
      const std::size_t n = s.k + s.m;

      for (const std::size_t length : lengths) {
        SCOPED_TRACE("k " + std::to_string(s.k) + ", m " + std::to_string(s.m) + ", length " + std::to_string(length));
        shard_set set(n, length, random);
        encode(codec, set, length);
        const auto original = set.storage;

        for (const std::size_t missing_count : std::set<std::size_t>{0, 1, 2, s.m - 1, s.m, s.m + 1}) {
          std::vector<std::size_t> order(n);
          for (std::size_t j = 0; j < n; ++j) order[j] = j;
          std::shuffle(order.begin(), order.end(), random);
          std::vector<char> missing(n, 0);
          for (std::size_t t = 0; t < std::min(missing_count, n); ++t) {
            missing[order[t]] = 1;
            for (std::size_t c = 0; c < length; ++c) set.pointers[order[t]][c] = static_cast<std::uint8_t>(random());
          }
          const auto damaged = set.storage;
          const std::vector<bool> flags(missing.begin(), missing.end());
          bool marks[256];
          for (std::size_t j = 0; j < n; ++j) marks[j] = flags[j];

          const bool ok = codec.reconstruct(set.shards(), marks, length);

          if (missing_count <= s.m) {
            ASSERT_TRUE(ok) << missing_count << " missing";
            ASSERT_EQ(set.storage, original) << missing_count << " missing";
          } else {
            ASSERT_FALSE(ok);
            ASSERT_EQ(set.storage, damaged) << "written beyond capacity";
            set.storage = original;
          }
        }
      }
    }
  }
}

// Shards from streaming_length on are written past the caches where they
// are aligned to the vectors: lengths just below, at and above it (a
// partial last vector), shards aligned or at odd offsets, and every
// parity shard but one aligned; encode checked column by column with the
// code near the ends and across the middle, reconstruct of two data and
// two parity shards back to the original bytes.
TEST(ShardCodec, LongShardsEncodeAndReconstructAsTheCode) {
  std::mt19937 random(12);
  const std::size_t l = shard_codec::streaming_length;

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const shard_codec codec(10, 4, path);
    const std::size_t n = 14;

    for (const std::size_t length : {l - 1, l, l + 33}) {
      for (const int placement : {0, 1, 2}) {
        SCOPED_TRACE("length " + std::to_string(length) + ", placement " + std::to_string(placement));
        shard_set set(n, length, random, placement != 1);
        if (placement == 2) ++set.pointers[12];  // inside its storage's room
        encode(codec, set, length);

        for (std::size_t c = 0; c < length; c = (c < 4096 || c + 4096 >= length) ? c + 1 : c + 997) {
          std::vector<std::uint8_t> word(n);
          for (std::size_t j = 0; j < n; ++j) word[j] = set.pointers[j][c];
          std::vector<std::uint8_t> expected = word;
          codec.code().encode(expected.data());
          ASSERT_EQ(word, expected) << "column " << c;
        }

        const auto original = set.storage;
        bool marks[14] = {};
        for (const std::size_t j : {std::size_t{0}, std::size_t{5}, std::size_t{11}, std::size_t{13}}) {
          marks[j] = true;
          std::fill(set.pointers[j], set.pointers[j] + length, std::uint8_t{0x5A});
        }
        ASSERT_TRUE(codec.reconstruct(set.shards(), marks, length));
        ASSERT_TRUE(set.storage == original);
      }
    }
  }
}

TEST(ShardCodec, RepairLocatesCorruptShardsAndBytesAsTheDecoderDoes) {
  std::mt19937 random(7);

  struct damage {
    std::size_t corrupt_shards;  // whole shards overwritten with noise
    std::size_t scattered;       // single bytes changed anywhere
    std::size_t missing;         // shards marked missing
  };
  const damage cases[] = {{1, 0, 0}, {2, 0, 0}, {0, 40, 0}, {1, 0, 1}, {1, 5, 1}, {3, 0, 0}, {0, 0, 2}, {2, 0, 1}};

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));

    // (10, 4) also over two column blocks of 16384 and part of a third.
    const struct {
      shape s;
      std::vector<std::size_t> lengths;
    } runs[] = {{shape{10, 4}, {1, 33, 4095, 2 * 16384 + 77}},
                {shape{17, 3}, {1, 33, 4095}},
                {shape{4, 8}, {1, 33, 4095}},
                {shape{64, 16}, {1, 33, 4095}}};

    for (const auto& run : runs) {
      const shape s = run.s;
      const shard_codec codec(s.k, s.m, path);
      const std::size_t n = s.k + s.m;

      for (const std::size_t length : run.lengths) {
        for (const damage d : cases) {
          SCOPED_TRACE("k " + std::to_string(s.k) + ", m " + std::to_string(s.m) + ", length " +
                       std::to_string(length) + ", corrupt " + std::to_string(d.corrupt_shards) + ", scattered " +
                       std::to_string(d.scattered) + ", missing " + std::to_string(d.missing));
          shard_set set(n, length, random);
          encode(codec, set, length);
          const auto original = set.storage;

          std::vector<std::size_t> order(n);
          for (std::size_t j = 0; j < n; ++j) order[j] = j;
          std::shuffle(order.begin(), order.end(), random);
          bool marks[256] = {};
          std::vector<std::size_t> lost;

          for (std::size_t t = 0; t < d.missing; ++t) {
            marks[order[t]] = true;
            lost.push_back(order[t]);
            for (std::size_t c = 0; c < length; ++c) set.pointers[order[t]][c] = 0;
          }
          std::sort(lost.begin(), lost.end());

          for (std::size_t t = d.missing; t < d.missing + d.corrupt_shards; ++t) {
            for (std::size_t c = 0; c < length; ++c) set.pointers[order[t]][c] ^= static_cast<std::uint8_t>(random());
          }

          for (std::size_t t = 0; t < d.scattered; ++t) {
            set.pointers[random() % n][random() % length] ^= static_cast<std::uint8_t>(1 + random() % 255);
          }

          bool all_restored = false;
          const auto expected = tarvane::test_support::decode_columns(codec, set.data(), lost, length, all_restored);
          const auto before = set.storage;
          repair_report report;
          const bool ok = codec.repair(set.shards(), marks, length, &report);

          ASSERT_EQ(ok, all_restored);

          if (!ok) {
            ASSERT_EQ(set.storage, before) << "changed beyond capacity";
            ASSERT_GT(report.failed_columns, 0U);
            continue;
          }

          ASSERT_TRUE(codec.verify(set.data(), length));
          std::size_t changed = 0;
          std::set<std::size_t> shards_changed;

          for (std::size_t j = 0; j < n; ++j) {
            ASSERT_TRUE(std::equal(expected[j].begin(), expected[j].end(), set.pointers[j])) << "shard " << j;
            if (marks[j]) continue;
            for (std::size_t c = 0; c < length; ++c) {
              if (before[j][1 + (j % 7) + c] != set.pointers[j][c]) {
                ++changed;
                shards_changed.insert(j);
              }
            }
          }

          ASSERT_EQ(report.corrected_bytes, changed);
          ASSERT_EQ(std::vector<std::size_t>(shards_changed.begin(), shards_changed.end()), report.corrected_shards);
          ASSERT_EQ(report.rebuilt_shards, lost);
          if (2 * d.corrupt_shards + d.missing <= s.m && d.scattered == 0) {
            ASSERT_EQ(set.storage, original);
          }
        }
      }
    }
  }
}

// Damage that begins late: a few bytes in the first column block, decoded
// before the corrupt shard is named, then that shard's columns from the
// second block on, with and without a missing shard. The early bytes of
// the later suspect must be written too.
TEST(ShardCodec, RepairOfDamageThatBeginsInALaterBlock) {
  std::mt19937 random(11);
  const std::size_t length = 2 * 16384 + 77;

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const shard_codec codec(10, 4, path);

    for (const bool with_missing : {false, true}) {
      shard_set set(14, length, random);
      encode(codec, set, length);
      const auto original = set.storage;

      set.pointers[3][100] ^= 0x5A;  // the later suspect's own early byte
      set.pointers[12][200] ^= 0x33;
      for (std::size_t c = 20000; c < length; ++c) set.pointers[3][c] ^= static_cast<std::uint8_t>(1 + random() % 255);

      bool marks[14] = {};
      std::vector<std::size_t> lost;
      if (with_missing) {
        marks[7] = true;
        lost.push_back(7);
        for (std::size_t c = 0; c < length; ++c) set.pointers[7][c] = 0;
      }

      repair_report report;
      ASSERT_TRUE(codec.repair(set.shards(), marks, length, &report));
      EXPECT_EQ(set.storage, original);
      EXPECT_EQ(report.damaged_columns, 2 + (length - 20000));
      EXPECT_EQ(report.corrected_shards, (std::vector<std::size_t>{3, 12}));
      EXPECT_EQ(report.corrected_bytes, 2 + (length - 20000));
      EXPECT_EQ(report.rebuilt_shards, lost);
    }
  }
}

// Repair of set (lost marked missing) against the word-by-word decoder:
// the same result and report, or, where a column is beyond capacity, false
// and nothing changed. Returns what repair returned.
bool expect_repair_as_decoder(const shard_codec& codec, shard_set& set, const std::vector<std::size_t>& lost,
                              const std::size_t length) {
  const std::size_t n = codec.total_shards();
  bool marks[256] = {};
  for (const std::size_t j : lost) marks[j] = true;
  bool all_restored = false;
  const auto expected = tarvane::test_support::decode_columns(codec, set.data(), lost, length, all_restored);
  const auto before = set.storage;
  repair_report report;
  const bool ok = codec.repair(set.shards(), marks, length, &report);

  EXPECT_EQ(ok, all_restored);
  if (!ok) {
    EXPECT_EQ(set.storage, before) << "changed beyond capacity";
    EXPECT_GT(report.failed_columns, 0U);
    return ok;
  }

  std::size_t changed = 0;
  std::size_t damaged = 0;
  std::set<std::size_t> shards_changed;
  for (std::size_t c = 0; c < length; ++c) {
    bool column_changed = false;
    for (std::size_t j = 0; j < n; ++j) {
      if (marks[j]) continue;
      if (before[j][1 + (j % 7) + c] != expected[j][c]) {
        ++changed;
        shards_changed.insert(j);
        column_changed = true;
      }
    }
    if (column_changed || !lost.empty()) {
      std::vector<std::uint8_t> word(n);
      for (std::size_t j = 0; j < n; ++j) word[j] = before[j][1 + (j % 7) + c];
      std::vector<std::uint8_t> check = word;
      codec.code().encode(check.data());
      if (check != word) ++damaged;
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    EXPECT_TRUE(std::equal(expected[j].begin(), expected[j].end(), set.pointers[j])) << "shard " << j;
  }
  EXPECT_EQ(report.corrected_bytes, changed);
  EXPECT_EQ(std::vector<std::size_t>(shards_changed.begin(), shards_changed.end()), report.corrected_shards);
  EXPECT_EQ(report.rebuilt_shards, lost);
  if (lost.empty()) {
    EXPECT_EQ(report.damaged_columns, damaged);
  }
  EXPECT_EQ(report.failed_columns, 0U);
  return ok;
}

// Damage where the spans of repair meet: a shard corrupt only in the first
// or last column of a column block, or across the boundary of two; two
// shards corrupt in different column ranges; a parity shard corrupt whole;
// a corrupt range beside a missing shard; a whole corrupt shard with one
// column beyond capacity at the very end (which must undo everything).
TEST(ShardCodec, RepairAtTheEdgesOfItsSpans) {
  std::mt19937 random(13);
  const std::size_t block = 16384;  // the column block at 10 data shards
  const std::size_t length = 2 * block + 77;

  struct range {
    std::size_t shard, begin, end;
  };
  const struct {
    const char* name;
    std::vector<range> corrupt;
    std::vector<std::size_t> lost;
    bool late_beyond;
  } cases[] = {
      {"first columns of blocks", {{4, 0, 1}, {4, block, block + 1}, {4, 2 * block, 2 * block + 1}}, {}, false},
      {"last columns of blocks",
       {{2, block - 1, block}, {2, 2 * block - 1, 2 * block}, {2, length - 1, length}},
       {},
       false},
      {"across a block boundary", {{6, block - 40, block + 40}}, {}, false},
      {"from a block's last column on", {{6, block - 1, length}}, {}, false},
      {"two shards, ranges apart", {{1, 100, 3000}, {8, 20000, 25000}}, {}, false},
      {"two shards, ranges touching", {{1, 0, block + 5}, {8, block + 5, length}}, {}, false},
      {"a parity shard whole", {{12, 0, length}}, {}, false},
      {"the last parity shard from a boundary", {{13, block, length}}, {}, false},
      {"a range beside a missing shard", {{3, 1000, 2000}}, {9}, false},
      {"a whole shard beside a missing one", {{0, 0, length}}, {13}, false},
      {"a whole shard, then one column beyond capacity", {{5, 0, length}}, {}, true},
      {"a parity shard, then one column beyond capacity", {{11, 0, length}}, {}, true},
  };

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const shard_codec codec(10, 4, path);

    for (const auto& test : cases) {
      SCOPED_TRACE(test.name);
      shard_set set(14, length, random);
      encode(codec, set, length);
      for (const std::size_t j : test.lost) {
        for (std::size_t c = 0; c < length; ++c) set.pointers[j][c] = 0;
      }
      for (const range& r : test.corrupt) {
        for (std::size_t c = r.begin; c < r.end; ++c) {
          set.pointers[r.shard][c] = static_cast<std::uint8_t>(set.pointers[r.shard][c] ^ (1 + random() % 255));
        }
      }
      if (test.late_beyond) {
        // Three more shards wrong in the last column: 4 errors, capacity 2.
        for (const std::size_t j : {std::size_t{0}, std::size_t{7}, std::size_t{10}})
          set.pointers[j][length - 1] ^= 0x41;
      }
      EXPECT_EQ(expect_repair_as_decoder(codec, set, test.lost, length), !test.late_beyond);
    }
  }
}

// Codes whose checks include the sum of every symbol (a root 1: first root
// 0, or 250 with 6 roots, the sixth at exponent 255, or 252 with spacing 7
// and 4 roots) and codes without (first root 1; 250 with only 5 roots):
// the codec tells them apart, and verify and repair give the decoder's
// results on both, with one corrupt shard (a data shard, parity shard 0,
// the last parity shard), that shard beside another one's bytes in a few
// columns (left to the decoder), and beyond capacity in the last column
// (nothing changed); m = 1 (nothing to correct: refused) and m = 2.
TEST(ShardCodec, CodesWithAndWithoutTheSumCheckRepairAsTheDecoder) {
  std::mt19937 random(19);
  const struct {
    std::size_t k, m;
    unsigned first_root, spacing;
    bool sum_check;
  } codes[] = {{10, 4, 0, 1, true},  {10, 4, 1, 1, false}, {9, 6, 250, 1, true}, {9, 5, 250, 1, false},
               {8, 4, 252, 7, true}, {5, 1, 0, 1, true},   {5, 1, 1, 1, false},  {6, 2, 0, 1, true},
               {6, 2, 1, 1, false},  {17, 3, 0, 1, true},  {64, 16, 0, 1, true}};
  enum class hit { data, first_parity, last_parity, data_and_other, beyond_at_end };
  const hit hits[] = {hit::data, hit::first_parity, hit::last_parity, hit::data_and_other, hit::beyond_at_end};

  for (const kernel_path path : paths()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));

    for (const auto& code : codes) {
      tarvane::reed_solomon::code_parameters parameters = shard_codec::storage_code(code.k, code.m);
      parameters.first_root = code.first_root;
      parameters.spacing = code.spacing;
      const shard_codec codec(code.k, code.m, parameters, path);
      const std::size_t n = code.k + code.m;
      EXPECT_EQ(codec.sum_is_check(), code.sum_check) << "first root " << code.first_root << ", m " << code.m;

      std::vector<std::size_t> lengths_here{33, 4095};
      if (code.k == 10) lengths_here.push_back(2 * 16384 + 77);  // past the first column blocks
      for (const std::size_t length : lengths_here) {
        for (const hit h : hits) {
          SCOPED_TRACE("k " + std::to_string(code.k) + ", m " + std::to_string(code.m) + ", first root " +
                       std::to_string(code.first_root) + ", spacing " + std::to_string(code.spacing) + ", length " +
                       std::to_string(length) + ", damage " + std::to_string(static_cast<int>(h)));
          shard_set set(n, length, random);
          encode(codec, set, length);
          EXPECT_TRUE(codec.verify(set.data(), length));

          const std::size_t shard = (h == hit::first_parity)  ? code.k
                                    : (h == hit::last_parity) ? n - 1
                                                              : random() % code.k;
          for (std::size_t c = 0; c < length; ++c) {
            set.pointers[shard][c] = static_cast<std::uint8_t>(set.pointers[shard][c] ^ (1 + random() % 255));
          }
          if (h == hit::data_and_other) {
            const std::size_t other = (shard + 1 + random() % (n - 1)) % n;
            for (std::size_t t = 0; t < 3; ++t) set.pointers[other][random() % length] ^= 0x6B;
          }
          if (h == hit::beyond_at_end) {
            for (std::size_t j = 0; j < code.m; ++j) set.pointers[(shard + 1 + j) % n][length - 1] ^= 0x41;
          }
          EXPECT_FALSE(codec.verify(set.data(), length));
          expect_repair_as_decoder(codec, set, {}, length);
        }
      }
    }
  }
}

TEST(ShardCodec, RefusesBadShapes) {
  EXPECT_THROW(shard_codec(0, 4), std::invalid_argument);
  EXPECT_THROW(shard_codec(10, 0), std::invalid_argument);
  EXPECT_THROW(shard_codec(200, 56), std::invalid_argument);
  EXPECT_NO_THROW(shard_codec(200, 55));
}

}  // namespace
