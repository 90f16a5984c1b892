// SPDX-License-Identifier: MIT
// Tests of the word-sums kernel (a whole word's syndromes): the plain
// version and the SIMD versions this CPU runs against sums taken term by
// term with the field's multiplication, for row counts around the lane and
// register sizes, word lengths around whole vectors (a shortened word's end
// inside a vector), symbols of 32 bits whose upper bits must be ignored and
// of bytes, in two fields. Nothing past the rows may be written.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_word_sums.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;

using tarvane::test_support::other_field;
using tarvane::test_support::test_field;
using tarvane::test_support::tested_simd_paths;

constexpr std::size_t guard = 64;
constexpr std::uint8_t guard_value = 0xA5;

template <std::size_t rows, std::size_t length, typename Symbol>
void check_case(const field& gf, const kernel_path path, std::mt19937& rng) {
  SCOPED_TRACE(std::string(kernel_path_name(path)) + ", " + std::to_string(rows) + " rows, length " +
               std::to_string(length) + ", " + std::to_string(sizeof(Symbol)) + "-byte symbols");
  std::uniform_int_distribution<unsigned int> value(0, 0xFFFFFFFFu);

  // Coefficients of every value, zero included.
  std::vector<std::uint8_t> c(rows * length);
  for (std::uint8_t& v : c) v = static_cast<std::uint8_t>(value(rng));
  const word_sums_constants constants(
      gf, rows, length, [&](const std::size_t r, const std::size_t j) { return c[r * length + j]; }, true);

  std::vector<Symbol> word(length);
  for (Symbol& s : word) s = static_cast<Symbol>(value(rng));

  std::vector<std::uint8_t> expected(rows, 0);
  for (std::size_t r = 0; r < rows; ++r) {
    int sum = 0;
    for (std::size_t j = 0; j < length; ++j) sum ^= gf.mul(c[r * length + j], static_cast<int>(word[j] & 0xFF));
    expected[r] = static_cast<std::uint8_t>(sum);
  }

  std::vector<std::uint8_t> out(rows + guard, guard_value);
  word_sums<rows, length>(path, word.data(), constants, out.data());

  EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + rows), expected);
  for (std::size_t i = rows; i < rows + guard; ++i) ASSERT_EQ(out[i], guard_value) << "byte written past the rows";
}

template <std::size_t rows, std::size_t length>
void check_both_symbols(const field& gf, const kernel_path path, std::mt19937& rng) {
  check_case<rows, length, std::uint32_t>(gf, path, rng);
  check_case<rows, length, std::uint8_t>(gf, path, rng);
}

template <std::size_t rows>
void check_rows(const field& gf, const kernel_path path, std::mt19937& rng) {
  check_both_symbols<rows, 1>(gf, path, rng);
  check_both_symbols<rows, 63>(gf, path, rng);
  check_both_symbols<rows, 64>(gf, path, rng);
  check_both_symbols<rows, 65>(gf, path, rng);
  check_both_symbols<rows, 200>(gf, path, rng);
  check_both_symbols<rows, 255>(gf, path, rng);
}

void check_path(const kernel_path path) {
  for (const field* gf : {&test_field(), &other_field()}) {
    std::mt19937 rng(20261225u + static_cast<unsigned int>(path));
    check_rows<1>(*gf, path, rng);
    check_rows<2>(*gf, path, rng);
    check_rows<16>(*gf, path, rng);
    check_rows<17>(*gf, path, rng);
    check_rows<32>(*gf, path, rng);
    check_rows<33>(*gf, path, rng);
    check_rows<64>(*gf, path, rng);
    check_rows<65>(*gf, path, rng);
    check_rows<100>(*gf, path, rng);
    check_rows<128>(*gf, path, rng);
  }
}

TEST(WordSums, PlainVersionMatchesTermByTermSums) { check_path(kernel_path::scalar); }

TEST(WordSums, SimdVersionsMatchTermByTermSums) {
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    check_path(path);
  }
}

}  // namespace
