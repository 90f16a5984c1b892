// SPDX-License-Identifier: MIT
// The parity of a message and of a batch of byte words on every kernel path
// this CPU runs, against code words built from the generator polynomial
// with direct field arithmetic.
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

// The parity of a message on the code-word check's constants, code and
// roots as above: the parity part of the code word m(x) g(x) is the parity
// of its message part, whose symbols are random, all 0 or all 0xFF, held as
// bytes in a buffer of exactly the message's size or as 32-bit symbols with
// bits above the low byte; and a message of one non-zero symbol, at every
// position, has the parity of that column. Exactly fec bytes are written.
template <std::size_t fec, std::size_t n = 255>
void check_message_parity(const field& f, std::mt19937& rng) {
  constexpr std::size_t columns = n - fec;
  constexpr std::size_t guard = 64;
  SCOPED_TRACE("fec " + std::to_string(fec) + ", n " + std::to_string(n));

  const std::vector<std::uint8_t> generator = tarvane::test_support::direct_generator(f, fec);

  const std::vector<std::uint8_t> c =
      tarvane::reed_solomon::parity_matrix<n, fec>::coefficients(tarvane::galois::byte_tables(f), generator);
  const auto coefficient = [&](const std::size_t r, const std::size_t j) { return c[r * columns + j]; };

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::parity_check_constants constants(f, fec, columns, coefficient,
                                                            tarvane::galois::fast_parity_check(path));

    const auto parity_of = [&](const auto* message) {
      std::vector<std::uint8_t> out(fec + guard, 0xA5);
      tarvane::galois::parity<fec, columns>(path, message, constants, out.data());
      for (std::size_t k = fec; k < fec + guard; ++k) EXPECT_EQ(out[k], 0xA5) << "written after the parity at " << k;
      out.resize(fec);
      return out;
    };

    for (int t = 0; t < 4; ++t) {
      std::vector<int> message(columns);
      for (auto& v : message) v = (t == 2) ? 0xFF : (t == 3) ? 0 : static_cast<int>(rng() & 0xFF);

      const std::vector<std::uint32_t> word = tarvane::test_support::direct_code_word(f, message, generator, n);
      const std::vector<std::uint8_t> expected(word.begin() + columns, word.end());

      std::vector<std::uint32_t> wide(word.begin(), word.begin() + columns);
      for (std::size_t j = 0; j < columns; ++j) wide[j] |= static_cast<std::uint32_t>(rng()) << 8;
      const std::vector<std::uint8_t> bytes(word.begin(), word.begin() + columns);

      ASSERT_EQ(parity_of(wide.data()), expected) << "32-bit symbols, message " << t;
      ASSERT_EQ(parity_of(bytes.data()), expected) << "bytes, message " << t;
    }

    for (std::size_t p = 0; p < columns; ++p) {
      std::vector<std::uint8_t> bytes(columns, 0);
      bytes[p] = (p % 2 == 0) ? 0xFF : static_cast<std::uint8_t>(1 + rng() % 255);
      std::vector<std::uint8_t> expected(fec);
      for (std::size_t r = 0; r < fec; ++r) expected[r] = static_cast<std::uint8_t>(f.mul(coefficient(r, p), bytes[p]));
      ASSERT_EQ(parity_of(bytes.data()), expected) << "position " << p;
    }
  }
}

template <std::size_t... fec>
void check_message_parity_for(const field& f, std::mt19937& rng, std::index_sequence<fec...>) {
  (check_message_parity<fec>(f, rng), ...);
}

TEST(ParityCheck, EveryPathComputesTheParityOfAMessage) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(31);
  check_message_parity_for(f, rng, tarvane::test_support::fec_length_sequence{});
  // Shortened codes, odd message lengths and those around a vector's.
  check_message_parity<16, 100>(f, rng);
  check_message_parity<32, 200>(f, rng);
  check_message_parity<1, 64>(f, rng);
  check_message_parity<3, 65>(f, rng);
  check_message_parity<5, 134>(f, rng);
  check_message_parity<64, 128>(f, rng);
  check_message_parity<127, 255>(f, rng);
  check_message_parity<1, 255>(f, rng);
  // Another field of power 8.
  const field other(8, 9, tarvane::test_support::other_field_coefficients);
  check_message_parity<2>(other, rng);
  check_message_parity<96>(other, rng);
}

// The parity of a batch of byte words (parity_words) on every path, for
// random coefficients: count words of n bytes at a stride of n + 3, their
// parity bytes holding anything before, each word's parity afterwards that
// of its own message by the plain version, every byte between the words
// untouched; every count from 1 to 11, and 16, 17 and 33 (up to 16 words
// a pass at one row, 2 to 5 where rows share registers two a register),
// so that the words a pass takes together, two passes and those left after
// the last pass are all met.
template <std::size_t fec, std::size_t n = 255>
void check_batch_parity(const field& f, std::mt19937& rng) {
  constexpr std::size_t columns = n - fec;
  constexpr std::size_t stride = n + 3;
  SCOPED_TRACE("fec " + std::to_string(fec) + ", n " + std::to_string(n));

  std::vector<std::uint8_t> c(fec * columns);
  for (auto& v : c) v = static_cast<std::uint8_t>(rng());
  const auto coefficient = [&](const std::size_t r, const std::size_t j) { return c[r * columns + j]; };

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::parity_check_constants constants(f, fec, columns, coefficient,
                                                            tarvane::galois::fast_parity_check(path));

    const std::size_t counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 33};
    for (const std::size_t count : counts) {
      std::vector<std::uint8_t> words(count * stride, 0xA5);
      std::vector<std::uint8_t> expected = words;
      for (std::size_t k = 0; k < count; ++k) {
        std::uint8_t* word = words.data() + k * stride;
        for (std::size_t j = 0; j < n; ++j) word[j] = static_cast<std::uint8_t>(rng());
        std::copy(word, word + columns, expected.data() + k * stride);
        tarvane::galois::parity_plain<fec, columns>(word, constants, expected.data() + k * stride + columns);
      }

      tarvane::galois::parity_words<fec, columns>(path, words.data(), count, stride, constants);
      ASSERT_EQ(words, expected) << count << " words";
    }
  }
}

template <std::size_t... fec>
void check_batch_parity_for(const field& f, std::mt19937& rng, std::index_sequence<fec...>) {
  (check_batch_parity<fec>(f, rng), ...);
}

TEST(ParityCheck, EveryPathComputesTheParityOfABatch) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(37);
  check_batch_parity_for(f, rng, std::index_sequence<1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16>{});
  // Shortened codes, odd message lengths and those around a vector's.
  check_batch_parity<2, 66>(f, rng);
  check_batch_parity<3, 65>(f, rng);
  check_batch_parity<4, 100>(f, rng);
  check_batch_parity<6, 64>(f, rng);
  check_batch_parity<1, 2>(f, rng);
  // Messages of whole 64-byte chunks, an even and an odd count of them.
  check_batch_parity<2, 130>(f, rng);
  check_batch_parity<5, 197>(f, rng);
  // Rows two a register: a message of one part chunk, of three chunks (an
  // odd last one, with an odd row left), of three whole ones.
  check_batch_parity<12, 52>(f, rng);
  check_batch_parity<7, 136>(f, rng);
  check_batch_parity<9, 201>(f, rng);
}

}  // namespace
