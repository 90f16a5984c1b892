// SPDX-License-Identifier: MIT
// The code-word check on every kernel path this CPU runs, against code
// words built from the generator polynomial with direct field arithmetic;
// and the map into gf2p8mulb's field. The parity of a message and of a
// batch are in test_message_parity.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_parity_check.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_parity_matrix.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::kernel_path;

// The plain path, then every SIMD path under test.
std::vector<kernel_path> paths_under_test() { return tarvane::test_support::tested_paths(); }

const auto& polynomial = tarvane::test_support::field_coefficients;

// The code-word check of a code with fec parity symbols and n symbols a word,
// roots alpha^120 ...: code words built as m(x) g(x) (no parity computed),
// so that what decides is the field arithmetic alone. Every path must accept
// them, with any bits above the low byte of a 32-bit symbol, and refuse each
// of them changed in any one symbol's low byte.
template <std::size_t fec, std::size_t n = 255>
void check_parity_check(const field& f, std::mt19937& rng) {
  constexpr std::size_t columns = n - fec;
  SCOPED_TRACE("fec " + std::to_string(fec) + ", n " + std::to_string(n));

  const std::vector<std::uint8_t> generator = tarvane::test_support::direct_generator(f, fec);

  const std::vector<std::uint8_t> c =
      tarvane::reed_solomon::parity_matrix<n, fec>::coefficients(tarvane::galois::byte_tables(f), generator);
  const auto coefficient = [&](const std::size_t r, const std::size_t j) { return c[r * columns + j]; };

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::parity_check_constants constants(f, fec, columns, coefficient,
                                                            tarvane::galois::fast_parity_check(path));
    EXPECT_EQ(constants.products_by_byte(), tarvane::galois::fast_parity_check(path));

    for (int t = 0; t < 3; ++t) {
      // m(x) of degree below columns, the last one all 0xFF.
      std::vector<int> message(columns);
      for (auto& v : message) v = (t == 2) ? 0xFF : static_cast<int>(rng() & 0xFF);

      // word[j] is the coefficient of x^(n - 1 - j) of m(x) g(x).
      const std::vector<std::uint32_t> word = tarvane::test_support::direct_code_word(f, message, generator, n);

      // The same word with bits above the low byte (up to 0xFFFFFFFF), and
      // as bytes in a buffer of exactly its size.
      std::vector<std::uint32_t> wide = word;
      for (std::size_t j = 0; j < n; ++j)
        wide[j] |= (j % 3 == 0) ? 0xFFFFFF00u : (static_cast<std::uint32_t>(rng()) << 8);
      std::vector<std::uint8_t> bytes(n);
      for (std::size_t j = 0; j < n; ++j) bytes[j] = static_cast<std::uint8_t>(word[j]);

      ASSERT_TRUE((tarvane::galois::parity_holds<fec, columns>(path, word.data(), constants)));
      ASSERT_TRUE((tarvane::galois::parity_holds<fec, columns>(path, wide.data(), constants)));
      ASSERT_TRUE((tarvane::galois::parity_holds<fec, columns>(path, bytes.data(), constants)));

      for (std::size_t p = 0; p < n; ++p) {
        const std::uint32_t change = 1 + static_cast<std::uint32_t>(rng() % 255);
        wide[p] ^= change;
        bytes[p] = static_cast<std::uint8_t>(bytes[p] ^ change);
        ASSERT_FALSE((tarvane::galois::parity_holds<fec, columns>(path, wide.data(), constants))) << "position " << p;
        ASSERT_FALSE((tarvane::galois::parity_holds<fec, columns>(path, bytes.data(), constants))) << "position " << p;
        wide[p] ^= change;
        bytes[p] = static_cast<std::uint8_t>(bytes[p] ^ change);

        // A change above the low byte alone changes nothing.
        wide[p] ^= 0x100u << (p % 24);
        ASSERT_TRUE((tarvane::galois::parity_holds<fec, columns>(path, wide.data(), constants))) << "position " << p;
      }
    }
  }
}

template <std::size_t... fec>
void check_parity_check_for(const field& f, std::mt19937& rng, std::index_sequence<fec...>) {
  (check_parity_check<fec>(f, rng), ...);
}

TEST(ParityCheck, EveryPathAcceptsCodeWordsAndRefusesEverySingleChange) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(23);
  check_parity_check_for(f, rng, tarvane::test_support::fec_length_sequence{});
  // Shortened codes, and the lengths around a vector's.
  check_parity_check<16, 100>(f, rng);
  check_parity_check<32, 200>(f, rng);
  check_parity_check<1, 64>(f, rng);
  check_parity_check<3, 65>(f, rng);
  check_parity_check<64, 128>(f, rng);
  check_parity_check<127, 255>(f, rng);
  // Above 32 rows (groups of 4 positions broadcast from the packed word): a
  // last register of rows part-filled, a message of one symbol, a message
  // ending inside a group and inside its first chunk.
  check_parity_check<33, 255>(f, rng);
  check_parity_check<33, 34>(f, rng);
  check_parity_check<128, 129>(f, rng);
  check_parity_check<50, 113>(f, rng);
  // The parity symbols at the end of a vector, and across two.
  check_parity_check<2, 128>(f, rng);
  check_parity_check<6, 131>(f, rng);
}

TEST(ParityCheck, AnotherFieldOfPowerEight) {
  const field f(8, 9, tarvane::test_support::other_field_coefficients);
  std::mt19937 rng(29);
  check_parity_check<2>(f, rng);
  check_parity_check<20>(f, rng);
  check_parity_check<96>(f, rng);
}

// The map into gf2p8mulb's field keeps every sum and product, in both fields.
TEST(ParityCheck, FieldMapIsAnIsomorphism) {
  for (const unsigned int* coefficients :
       {polynomial, static_cast<const unsigned int*>(tarvane::test_support::other_field_coefficients)}) {
    const field f(8, 9, coefficients);
    const tarvane::galois::parity_check_constants constants(
        f, 1, 1, [](std::size_t, std::size_t) { return 1; }, true);
    ASSERT_TRUE(constants.products_by_byte());
    std::vector<bool> seen(256, false);
    for (unsigned int a = 0; a < 256; ++a) {
      seen[constants.image(static_cast<std::uint8_t>(a))] = true;
      for (unsigned int b = 0; b < 256; ++b) {
        const std::uint8_t x = static_cast<std::uint8_t>(a);
        const std::uint8_t y = static_cast<std::uint8_t>(b);
        ASSERT_EQ(constants.image(static_cast<std::uint8_t>(a ^ b)), constants.image(x) ^ constants.image(y));
        ASSERT_EQ(constants.image(static_cast<std::uint8_t>(f.mul(static_cast<int>(a), static_cast<int>(b)))),
                  tarvane::galois::multiply_in_gfni_field(constants.image(x), constants.image(y)));
      }
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 256);
  }
}

}  // namespace
