// SPDX-License-Identifier: MIT
// The word evaluator (the values of a word at a few points, the byte
// decoder's syndromes): the SIMD versions this CPU runs (AVX2, SSSE3, NEON,
// the GFNI and AVX-512 sets) against direct field arithmetic, for every
// point count the decoder uses, from 32-bit symbols and from bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_word_evaluator.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::kernel_path;

// The plain path, then every SIMD path under test.
std::vector<kernel_path> paths_under_test() { return tarvane::test_support::tested_paths(); }

const auto& polynomial = tarvane::test_support::field_coefficients;

// W(a) = sum of (word[j] & 0xFF) a^(254 - j), term by term.
int direct_value(const field& f, const std::vector<std::uint32_t>& word, const int a) {
  int value = 0;

  for (std::size_t j = 0; j < word.size(); ++j) {
    value ^= f.mul(static_cast<int>(word[j] & 0xFF), f.exp(a, static_cast<int>(254 - j)));
  }

  return value;
}

template <std::size_t points>
void check_word_evaluator(const field& f, std::mt19937& rng) {
  std::vector<int> point_values;

  for (std::size_t i = 0; i < points; ++i) {
    point_values.push_back(f.alpha(static_cast<unsigned int>(120 + i)));
  }

  // The points 1 and alpha^254 exercise the edges of the tables.
  if (points >= 3) {
    point_values[points - 2] = 1;
    point_values[points - 1] = f.alpha(254);
  }

  const tarvane::reed_solomon::word_evaluator evaluator(f, point_values);

  std::vector<std::vector<std::uint32_t>> words;
  words.push_back(std::vector<std::uint32_t>(255, 0));
  words.push_back(std::vector<std::uint32_t>(255, 0xFFFFFFFF));

  std::vector<std::uint32_t> last_only(255, 0);
  last_only[254] = 0x1A5;
  words.push_back(last_only);

  std::vector<std::uint32_t> first_only(255, 0);
  first_only[0] = 7;
  words.push_back(first_only);

  for (int t = 0; t < 50; ++t) {
    std::vector<std::uint32_t> word(255);

    for (auto& symbol : word) {
      symbol = static_cast<std::uint32_t>(rng());
    }

    words.push_back(word);
  }

  for (const auto& word : words) {
    for (const kernel_path path : paths_under_test()) {
      std::vector<std::uint8_t> values(points, 0xEE);
      const int any = evaluator.evaluate<points>(path, word.data(), values.data());

      int expected_any = 0;

      for (std::size_t i = 0; i < points; ++i) {
        const int expected = direct_value(f, word, point_values[i]);
        expected_any |= expected;
        ASSERT_EQ(values[i], expected) << tarvane::galois::kernel_path_name(path) << " point " << i;
      }

      EXPECT_EQ(any, expected_any) << tarvane::galois::kernel_path_name(path);
      EXPECT_EQ(evaluator.vanishes<points>(path, word.data()), expected_any == 0)
          << tarvane::galois::kernel_path_name(path);

      // The same word as 255 bytes, in a buffer of exactly that size.
      std::vector<std::uint8_t> bytes(255);
      for (std::size_t j = 0; j < bytes.size(); ++j) bytes[j] = static_cast<std::uint8_t>(word[j] & 0xFF);
      std::vector<std::uint8_t> from_bytes(points, 0xEE);
      EXPECT_EQ(evaluator.evaluate<points>(path, bytes.data(), from_bytes.data()), expected_any)
          << tarvane::galois::kernel_path_name(path);
      EXPECT_EQ(from_bytes, values) << tarvane::galois::kernel_path_name(path);
      EXPECT_EQ(evaluator.vanishes<points>(path, bytes.data()), expected_any == 0)
          << tarvane::galois::kernel_path_name(path);
    }
  }
}

TEST(WordEvaluator, MatchesDirectEvaluationForEveryPointCount) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(11);

  check_word_evaluator<1>(f, rng);
  check_word_evaluator<2>(f, rng);
  check_word_evaluator<3>(f, rng);
  check_word_evaluator<4>(f, rng);
  check_word_evaluator<7>(f, rng);
  check_word_evaluator<8>(f, rng);
  check_word_evaluator<11>(f, rng);
  check_word_evaluator<12>(f, rng);
  check_word_evaluator<13>(f, rng);
  check_word_evaluator<16>(f, rng);
}

TEST(WordEvaluator, CodeWordVanishesEverywhere) {
  // x^254 + ... is no code word, but (x + a) times anything vanishes at a:
  // take word coefficients of (x + a) * q(x) for a random q of degree 253.
  const field f(8, 9, polynomial);
  std::mt19937 rng(5);
  const int a = f.alpha(120);

  std::vector<int> q(254);
  for (auto& c : q) {
    c = static_cast<int>(rng() % 256);
  }

  // product[d] is the coefficient of x^d, d = 0 .. 254.
  std::vector<int> product(255, 0);
  for (std::size_t d = 0; d < q.size(); ++d) {
    product[d + 1] ^= q[d];
    product[d] ^= f.mul(q[d], a);
  }

  std::vector<std::uint32_t> word(255);
  for (std::size_t j = 0; j < 255; ++j) {
    word[j] = static_cast<std::uint32_t>(product[254 - j]);
  }

  const tarvane::reed_solomon::word_evaluator evaluator(f, std::vector<int>{a});
  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    std::vector<std::uint32_t> damaged = word;
    std::uint8_t value = 0xEE;
    EXPECT_EQ(evaluator.evaluate<1>(path, damaged.data(), &value), 0);
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(evaluator.vanishes<1>(path, damaged.data()));

    damaged[17] ^= 0x40;
    EXPECT_FALSE(evaluator.vanishes<1>(path, damaged.data()));
  }
}

}  // namespace
