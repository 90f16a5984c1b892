// SPDX-License-Identifier: MIT
// Tests of the shift-register remainder kernel: the plain version and the
// SIMD versions this CPU runs against a long division done with the field's
// multiplication, for every row-group count, for divisors filling their last
// group or not, message lengths around whole steps and symbols of both
// widths (32-bit ones with high bits the kernel must ignore).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/galois/tarvane_galois_column_constants.hpp>
#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_shift_register.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;

using tarvane::test_support::test_field;
using tarvane::test_support::test_products;
using tarvane::test_support::tested_simd_paths;

// A divisor of degree r: g[i] is the coefficient of x^i, g[r] = 1.
std::vector<int> random_divisor(const std::size_t r, std::mt19937& rng) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<int> g(r + 1);
  for (int& c : g) c = byte(rng);
  g[r] = 1;
  return g;
}

// m(x) x^r mod g(x) by long division, m's symbols highest degree first;
// result[i] is the coefficient of x^(r - 1 - i).
template <typename Symbol>
std::vector<std::uint8_t> divide(const std::vector<Symbol>& m, const std::vector<int>& g) {
  const field& gf = test_field();
  const std::size_t r = g.size() - 1;
  // remainder[d], d < r, the coefficient of x^d.
  std::vector<int> remainder(r, 0);
  for (const Symbol s : m) {
    const int feedback = static_cast<int>(s & 0xFF) ^ remainder[r - 1];
    for (std::size_t d = r - 1; d > 0; --d) remainder[d] = remainder[d - 1] ^ gf.mul(feedback, g[d]);
    remainder[0] = gf.mul(feedback, g[0]);
  }
  std::vector<std::uint8_t> rows(r);
  for (std::size_t i = 0; i < r; ++i) rows[i] = static_cast<std::uint8_t>(remainder[r - 1 - i]);
  return rows;
}

// Column l: x^(r + 15 - l) mod g(x), in the kernel's row order.
column_constants step_columns(const std::vector<int>& g, const std::size_t groups, const kernel_path path) {
  std::vector<std::vector<std::uint8_t>> columns;
  for (std::size_t l = 0; l < shift_register_step; ++l) {
    // x^(15 - l) as a message of one 1 followed by 15 - l zeros.
    std::vector<std::uint8_t> m(shift_register_step - l, 0);
    m[0] = 1;
    columns.push_back(divide(m, g));
  }
  const std::size_t r = g.size() - 1;
  return prepare_columns(path, shift_register_step, 16 * groups,
                         [&](std::size_t l, std::size_t i) { return (i < r) ? columns[l][i] : 0; });
}

// Guard bytes after the output rows catch writes out of range.
constexpr std::size_t guard = 32;
constexpr std::uint8_t guard_value = 0xA5;

template <std::size_t groups, typename Symbol>
void check_path(const kernel_path path, std::mt19937& rng) {
  std::uniform_int_distribution<std::uint32_t> word;
  constexpr std::size_t rows = 16 * groups;

  for (const std::size_t r : {rows, rows - 5}) {
    const std::vector<int> g = random_divisor(r, rng);
    const column_constants columns = step_columns(g, groups, path);

    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                    std::size_t{127}, std::size_t{128}, std::size_t{255}}) {
      SCOPED_TRACE(std::string(kernel_path_name(path)) + ", groups " + std::to_string(groups) + ", degree " +
                   std::to_string(r) + ", " + std::to_string(count) + " symbols of " +
                   std::to_string(8 * sizeof(Symbol)) + " bits");

      std::vector<Symbol> m(count);
      for (Symbol& s : m) s = static_cast<Symbol>(word(rng));
      if (count > 2) {
        m[1] = 0;
        m[2] = static_cast<Symbol>(0xFF);
      }

      std::vector<std::uint8_t> expected = divide(m, g);
      expected.resize(rows, 0);

      std::vector<std::uint8_t> out(rows + guard, guard_value);
      shift_register_remainder<groups>(path, m.data(), count, columns.data(), test_products(path), out.data());

      EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + rows), expected);
      for (std::size_t i = rows; i < rows + guard; ++i) {
        ASSERT_EQ(out[i], guard_value) << "byte written past the output rows";
      }
    }
  }
}

template <std::size_t... group_counts>
void check_all_groups(const kernel_path path, std::index_sequence<group_counts...>) {
  std::mt19937 rng(20261223u + static_cast<unsigned int>(path));
  (check_path<group_counts + 2, std::uint8_t>(path, rng), ...);
  (check_path<group_counts + 2, std::uint32_t>(path, rng), ...);
}

// Two to eight row groups: the parity lengths that use the kernel.
using group_counts = std::make_index_sequence<7>;

TEST(ShiftRegister, PlainVersionMatchesLongDivision) { check_all_groups(kernel_path::scalar, group_counts{}); }

TEST(ShiftRegister, SimdVersionsMatchLongDivision) {
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    check_all_groups(path, group_counts{});
  }
}

}  // namespace
