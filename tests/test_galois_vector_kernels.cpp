// SPDX-License-Identifier: MIT
// The vector updates, a matrix times byte words and the range check: the
// SIMD versions this CPU runs (AVX2, SSSE3, NEON, the GFNI and AVX-512
// sets) against the plain ones, and all against direct field arithmetic.
// The word evaluator is in test_word_evaluator.cpp, the code-word check in
// test_parity_check.cpp, the parity of a message in test_message_parity.cpp,
// the dot product and its check and correction in test_dot_product.cpp.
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

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::kernel_path;

// The plain path, then every SIMD path under test.
std::vector<kernel_path> paths_under_test() { return tarvane::test_support::tested_paths(); }

const auto& polynomial = tarvane::test_support::field_coefficients;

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
