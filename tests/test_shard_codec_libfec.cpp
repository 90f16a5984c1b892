// SPDX-License-Identifier: MIT
// Shard columns against libfec's init_rs_char(8, 0x11D, 0, 1, m, 255 - k - m):
// every column of encoded shards is libfec's code word of its data bytes,
// and after missing shards and scattered errors within each column's
// capacity, repair leaves every column as libfec's decoder leaves it.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

#include "tarvane_test_support.hpp"

namespace {

TEST(ShardCodecLibfec, ColumnsAreLibfecCodeWordsAndRepairAgrees) {
  const auto path = tarvane::test_support::requested_kernel_path();
  std::mt19937 random(17);
  const struct { std::size_t k, m; } shapes[] = {{10, 4}, {17, 3}, {64, 16}, {200, 55}, {1, 1}};

  for (const auto s : shapes) {
    SCOPED_TRACE("k " + std::to_string(s.k) + ", m " + std::to_string(s.m));
    const std::size_t n = s.k + s.m;
    const std::size_t length = 777;
    const tarvane::reed_solomon::shard_codec codec(s.k, s.m, path);
    void* rs = init_rs_char(8, 0x11D, 0, 1, static_cast<int>(s.m), static_cast<int>(255 - n));
    ASSERT_NE(rs, nullptr);

    std::vector<std::vector<std::uint8_t>> shards(n, std::vector<std::uint8_t>(length));
    std::vector<std::uint8_t*> pointers(n);
    for (std::size_t j = 0; j < n; ++j) {
      for (auto& b : shards[j]) b = static_cast<std::uint8_t>(random());
      pointers[j] = shards[j].data();
    }
    codec.encode(pointers.data(), pointers.data() + s.k, length);

    std::vector<std::vector<std::uint8_t>> columns(length, std::vector<std::uint8_t>(n));
    for (std::size_t c = 0; c < length; ++c) {
      for (std::size_t j = 0; j < n; ++j) columns[c][j] = shards[j][c];
      std::vector<std::uint8_t> theirs = columns[c];
      encode_rs_char(rs, theirs.data(), theirs.data() + s.k);
      ASSERT_EQ(columns[c], theirs) << "column " << c;
    }

    // One missing shard (m odd or at least 3) and one error in a random
    // shard of every third column (where 2 + missing <= m).
    bool missing[256] = {};
    const std::size_t lost = random() % n;
    const bool with_missing = (s.m % 2 == 1) || (s.m >= 3);
    const bool with_errors = s.m >= (with_missing ? 3U : 2U);
    if (with_missing) {
      missing[lost] = true;
      for (auto& b : shards[lost]) b = 0;
    }
    for (std::size_t c = 0; with_errors && (c < length); c += 3)
      shards[random() % n][c] ^= static_cast<std::uint8_t>(1 + random() % 255);

    std::vector<std::vector<std::uint8_t>> expected(length, std::vector<std::uint8_t>(n));
    for (std::size_t c = 0; c < length; ++c) {
      for (std::size_t j = 0; j < n; ++j) expected[c][j] = shards[j][c];
      std::vector<int> erasures(s.m, 0);
      erasures[0] = static_cast<int>(lost);
      ASSERT_GE(decode_rs_char(rs, expected[c].data(), erasures.data(), with_missing ? 1 : 0), 0) << "column " << c;
    }

    ASSERT_TRUE(codec.repair(pointers.data(), missing, length));
    for (std::size_t c = 0; c < length; ++c) {
      for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(shards[j][c], expected[c][j]) << "column " << c << " shard " << j;
      ASSERT_EQ(expected[c], columns[c]);
    }

    free_rs_char(rs);
  }
}

}  // namespace
