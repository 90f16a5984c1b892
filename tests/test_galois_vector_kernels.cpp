// SPDX-License-Identifier: MIT
// The word evaluator, the vector updates and a matrix times byte words: the
// SIMD versions this CPU runs (AVX2, SSSE3, NEON, the GFNI and AVX-512
// sets) against the plain ones, and all against direct field arithmetic.
// The code-word check and the parity of a message are in
// test_parity_check.cpp, the dot product and its check and correction in
// test_dot_product.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_multiply_accumulate.hpp>
#include <tarvane/galois/tarvane_galois_scaled_add.hpp>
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

struct update_case {
  std::size_t count;
  std::size_t offset;  // dst = src + offset inside one array (0: separate arrays)
};

TEST(ScaledAdd, PlainAndVectorMatchDirectArithmetic) {
  const field f(8, 9, polynomial);
  const tarvane::galois::scalar_constants plain_products =
      tarvane::galois::make_scalar_constants(f, kernel_path::scalar);
  std::mt19937 rng(3);

  const update_case cases[] = {{0, 0}, {1, 0}, {31, 0}, {32, 0}, {33, 0},  {130, 0},
                               {1, 1}, {5, 1}, {32, 1}, {64, 1}, {129, 1}, {40, 3}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);
    for (const update_case& test : cases) {
      for (const int c : {0, 1, 2, 0x87, 0xFF, static_cast<int>(rng() % 256)}) {
        // Room for the vector version's rounding; zeros above count.
        std::vector<std::uint8_t> source(test.count + test.offset + 64, 0);
        for (std::size_t m = 0; m < test.count; ++m) {
          source[m] = static_cast<std::uint8_t>(rng());
        }

        std::vector<std::uint8_t> target(source.size(), 0);
        for (auto& v : target) {
          v = static_cast<std::uint8_t>(rng());
        }

        std::vector<std::uint8_t> expected;
        std::vector<std::uint8_t> plain;
        std::vector<std::uint8_t> vector;

        if (test.offset == 0) {
          expected = target;
          for (std::size_t m = 0; m < test.count; ++m) {
            expected[m] = static_cast<std::uint8_t>(expected[m] ^ f.mul(c, source[m]));
          }

          plain = target;
          vector = target;
          tarvane::galois::scaled_add(kernel_path::scalar, plain.data(), source.data(), test.count, plain_products,
                                      static_cast<std::uint8_t>(c));
          tarvane::galois::scaled_add(path, vector.data(), source.data(), test.count, products,
                                      static_cast<std::uint8_t>(c));
        } else {
          // In place: array[m + offset] ^= c * array[m], with the old values.
          expected = source;
          for (std::size_t m = 0; m < test.count; ++m) {
            expected[m + test.offset] = static_cast<std::uint8_t>(expected[m + test.offset] ^ f.mul(c, source[m]));
          }

          plain = source;
          vector = source;
          tarvane::galois::scaled_add(kernel_path::scalar, plain.data() + test.offset, plain.data(), test.count,
                                      plain_products, static_cast<std::uint8_t>(c));
          tarvane::galois::scaled_add(path, vector.data() + test.offset, vector.data(), test.count, products,
                                      static_cast<std::uint8_t>(c));
        }

        const std::size_t checked = test.count + test.offset;
        for (std::size_t m = 0; m < checked; ++m) {
          ASSERT_EQ(plain[m], expected[m]) << "count " << test.count << " offset " << test.offset << " at " << m;
          ASSERT_EQ(vector[m], expected[m]) << "count " << test.count << " offset " << test.offset << " at " << m;
        }
      }
    }
  }
}

// A matrix times many byte words, in place (matrix_words), against direct
// arithmetic: word counts around the groups of 64 words, rows and columns
// around the 64-byte blocks (shortened codes' odd message lengths, more
// than 64 parity rows), words apart with bytes between them, which stay as
// they were, as do the bytes before the first word and after the last.
template <std::size_t rows, std::size_t columns>
void check_matrix_words(const field& f, std::mt19937& rng) {
  constexpr std::size_t gap = 5;
  constexpr std::size_t stride = columns + rows + gap;
  constexpr std::size_t before = 3;
  std::vector<std::uint8_t> matrix(rows * columns);
  for (auto& c : matrix) c = static_cast<std::uint8_t>((rng() % 5 == 0) ? rng() % 2 : rng());

  for (const kernel_path path : paths_under_test()) {
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const std::size_t count :
         {std::size_t{1}, std::size_t{2}, std::size_t{63}, std::size_t{64}, std::size_t{65}, std::size_t{130}}) {
      std::vector<std::uint8_t> buffer(before + count * stride + 64);
      for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
      std::vector<std::uint8_t> want = buffer;

      for (std::size_t k = 0; k < count; ++k) {
        std::uint8_t* word = want.data() + before + k * stride;
        for (std::size_t r = 0; r < rows; ++r) {
          int sum = 0;
          for (std::size_t j = 0; j < columns; ++j) sum ^= f.mul(matrix[r * columns + j], word[j]);
          word[columns + r] = static_cast<std::uint8_t>(sum);
        }
      }

      tarvane::galois::matrix_words<rows, columns>(path, buffer.data() + before, count, stride, matrix.data(),
                                                   products);
      ASSERT_EQ(buffer, want) << tarvane::galois::kernel_path_name(path) << " rows " << rows << " columns " << columns
                              << " words " << count;
    }
  }
}

TEST(MatrixWords, PlainAndVectorMatchDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(8);
  check_matrix_words<1, 254>(f, rng);
  check_matrix_words<2, 253>(f, rng);
  check_matrix_words<3, 64>(f, rng);
  check_matrix_words<9, 65>(f, rng);
  check_matrix_words<16, 239>(f, rng);
  check_matrix_words<20, 63>(f, rng);
  check_matrix_words<64, 191>(f, rng);
  check_matrix_words<65, 129>(f, rng);
  check_matrix_words<128, 127>(f, rng);
}

TEST(Scale, PlainAndVectorMatchDirectArithmetic) {
  const field f(8, 9, polynomial);
  const tarvane::galois::scalar_constants plain_products =
      tarvane::galois::make_scalar_constants(f, kernel_path::scalar);
  std::mt19937 rng(9);

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);
    for (const std::size_t count : {std::size_t(1), std::size_t(17), std::size_t(32), std::size_t(100)}) {
      for (const int c : {0, 1, 0xE1, static_cast<int>(rng() % 256)}) {
        std::vector<std::uint8_t> source(count + 32, 0);
        for (std::size_t m = 0; m < count; ++m) {
          source[m] = static_cast<std::uint8_t>(rng());
        }

        std::vector<std::uint8_t> plain(source.size(), 0x5A);
        std::vector<std::uint8_t> vector(source.size(), 0x5A);
        tarvane::galois::scale(kernel_path::scalar, plain.data(), source.data(), count, plain_products,
                               static_cast<std::uint8_t>(c));
        tarvane::galois::scale(path, vector.data(), source.data(), count, products, static_cast<std::uint8_t>(c));

        for (std::size_t m = 0; m < count; ++m) {
          const int expected = f.mul(c, source[m]);
          ASSERT_EQ(plain[m], expected);
          ASSERT_EQ(vector[m], expected);
        }
      }
    }
  }
}

// The updates touch exactly count bytes: the bytes after the output keep
// their values, and the source is read only inside its count (the arrays are
// allocated to size, so a sanitizer sees any read beyond). Every path, every
// count up to a few vectors, separate arrays and in place.
TEST(VectorUpdates, WriteNothingPastCount) {
  const field f(8, 9, polynomial);
  const tarvane::galois::scalar_constants plain_products =
      tarvane::galois::make_scalar_constants(f, kernel_path::scalar);
  std::mt19937 rng(17);
  constexpr std::size_t guard = 40;

  for (const kernel_path path : paths_under_test()) {
    const char* name = tarvane::galois::kernel_path_name(path);
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);
    for (std::size_t count = 0; count <= 70; ++count) {
      const std::uint8_t c = static_cast<std::uint8_t>(rng() | 1);

      std::vector<std::uint8_t> source(count);
      for (auto& v : source) v = static_cast<std::uint8_t>(rng());

      std::vector<std::uint8_t> original(count + guard);
      for (auto& v : original) v = static_cast<std::uint8_t>(rng());

      // Separate arrays.
      std::vector<std::uint8_t> added = original;
      std::vector<std::uint8_t> scaled = original;
      tarvane::galois::scaled_add(path, added.data(), source.data(), count, products, c);
      tarvane::galois::scale(path, scaled.data(), source.data(), count, products, c);

      for (std::size_t m = 0; m < count + guard; ++m) {
        const int product = (m < count) ? f.mul(c, source[m]) : 0;
        ASSERT_EQ(added[m], (m < count) ? (original[m] ^ product) : original[m])
            << "scaled_add " << name << " count " << count << " at " << m;
        ASSERT_EQ(scaled[m], (m < count) ? product : original[m])
            << "scale " << name << " count " << count << " at " << m;
      }

      // In place: dst = src + 1 for scaled_add, dst = src for scale.
      std::vector<std::uint8_t> shifted = original;
      tarvane::galois::scaled_add(path, shifted.data() + 1, shifted.data(), count, products, c);
      std::vector<std::uint8_t> same = original;
      tarvane::galois::scale(path, same.data(), same.data(), count, products, c);

      for (std::size_t m = 0; m < count + guard; ++m) {
        const int expected_shifted =
            ((m >= 1) && (m <= count)) ? (original[m] ^ f.mul(c, original[m - 1])) : original[m];
        ASSERT_EQ(shifted[m], expected_shifted) << "in place scaled_add " << name << " count " << count << " at " << m;
        ASSERT_EQ(same[m], (m < count) ? f.mul(c, original[m]) : original[m])
            << "in place scale " << name << " count " << count << " at " << m;
      }
    }
  }
}

// The erasure lists' range check on every path, against the definition
// 0 <= v < bound: lists of every length around the vector steps (8 and 16
// entries), all in range, then with one entry out of range at each index in
// turn; the entries after the list out of range, never read. Entries of 64
// bits, unsigned and signed (a negative one is out), and of 32 bits.
template <typename Entry>
void expect_range_check_on_every_path(const std::size_t bound, const std::vector<Entry>& outside) {
  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    for (std::size_t count = 0; count <= 70; ++count) {
      SCOPED_TRACE(count);
      std::vector<Entry> entries(count + 24, outside.front());
      for (std::size_t i = 0; i < count; ++i) entries[i] = static_cast<Entry>((i * 37 + 5) % 255);
      // The largest entry in range last.
      if (count > 0) entries[count - 1] = static_cast<Entry>(bound - 1);
      ASSERT_TRUE(tarvane::galois::all_below(path, entries.data(), count, bound));

      for (std::size_t k = 0; k < count; ++k) {
        for (const Entry bad : outside) {
          const Entry kept = entries[k];
          entries[k] = bad;
          ASSERT_FALSE(tarvane::galois::all_below(path, entries.data(), count, bound)) << "index " << k;
          entries[k] = kept;
        }
      }
    }
  }
}

TEST(RangeCheck, EveryPathFindsEachEntryOutOfRange) {
  constexpr std::uint64_t top = std::uint64_t{1} << 63;
  const std::size_t most = std::numeric_limits<std::size_t>::max();
  expect_range_check_on_every_path<std::size_t>(255, {255, 256, most, top, top - 1});
  expect_range_check_on_every_path<long long>(
      255, {255, -1, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()});
  expect_range_check_on_every_path<int>(255, {255, -1, std::numeric_limits<int>::min()});
}

}  // namespace
