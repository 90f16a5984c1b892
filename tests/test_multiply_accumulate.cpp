// SPDX-License-Identifier: MIT
// Tests of the GF(2^8) multiply-accumulate kernel: the plain version and the
// SIMD versions this CPU runs (AVX2, SSSE3, NEON) against each other and
// against the product computed directly with the field's multiplication
// table, for every row-group count; and the choice of the kernel path.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_multiply_accumulate.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;

using tarvane::test_support::test_field;
using tarvane::test_support::test_products;

// Guard bytes on both sides of the output rows catch writes out of range.
constexpr std::size_t guard = 32;
constexpr std::uint8_t guard_value = 0xA5;

// One version: the path's own function, or the entry point given the path.
struct version {
  kernel_path path;
  bool dispatch;
};

std::string version_name(const version v) {
  const std::string path = kernel_path_name(v.path);
  return v.dispatch ? "multiply_accumulate(" + path + ")" : path;
}

template <std::size_t groups, typename Symbol>
void run_version(const version v, const std::vector<Symbol>& scalars, const column_constants& columns,
                 const std::size_t first_group, std::uint8_t* out) {
  const std::uint8_t* data = columns.group(0, first_group);
  if (v.dispatch) {
    multiply_accumulate<groups>(v.path, scalars.data(), scalars.size(), data, columns.stride(), test_products(v.path),
                                out);
    return;
  }
  tarvane::test_support::for_each_kernel_set([&](auto set) {
    using set_type = decltype(set);
    if constexpr (set_type::compiled) {
      if (set_type::path == v.path) {
        set_type::template multiply_accumulate<groups>(scalars.data(), scalars.size(), data, columns.stride(),
                                                       test_products(v.path), out);
      }
    }
  });
}

// One kernel call: count columns of total_groups * 16 rows, of which only the
// first `rows` hold entries; the kernel computes the 16 * groups rows that
// start at group first_group.
struct kernel_case {
  std::size_t count;
  std::size_t rows;
  std::size_t total_groups;
  std::size_t first_group;
};

std::string describe(const kernel_case& c, const std::size_t groups) {
  return "groups " + std::to_string(groups) + ", count " + std::to_string(c.count) + ", rows " +
         std::to_string(c.rows) + ", column groups " + std::to_string(c.total_groups) + ", first group " +
         std::to_string(c.first_group);
}

template <std::size_t groups>
std::vector<kernel_case> cases_for_groups() {
  constexpr std::size_t rows = 16 * groups;
  return {
      {0, rows, groups, 0},
      {1, rows, groups, 0},
      {2, rows, groups, 0},
      {17, rows, groups, 0},
      {255, rows, groups, 0},
      {256, rows, groups, 0},
      // Rows past the last entry are zero columns: those outputs keep their
      // initial value.
      {100, rows - 5, groups, 0},
      {33, rows - 15, groups, 0},
      // A wider column set read from an offset, as the decoder reads the two
      // halves of its 256-row value columns.
      {64, 2 * rows, 2 * groups, groups},
      {40, rows + 16, groups + 1, 1},
  };
}

// Runs every case for one version and one symbol type. Scalars are full
// random Symbol values, so 32-bit scalars carry high bits the kernel must mask.
template <std::size_t groups, typename Symbol>
void check_version(const version v, std::mt19937& rng) {
  const field& gf = test_field();
  std::uniform_int_distribution<unsigned int> byte(0, 255);
  std::uniform_int_distribution<std::uint32_t> word;

  for (const kernel_case& c : cases_for_groups<groups>()) {
    SCOPED_TRACE(version_name(v) + ", " + describe(c, groups) + ", " + std::to_string(8 * sizeof(Symbol)) +
                 "-bit scalars");

    // entries[j][i]: column j, row i.
    std::vector<std::vector<std::uint8_t>> entries(c.count, std::vector<std::uint8_t>(16 * c.total_groups, 0));
    for (auto& column : entries) {
      for (std::size_t i = 0; i < c.rows; ++i) {
        column[i] = static_cast<std::uint8_t>(byte(rng));
      }
    }
    // Some zero and one-valued entries and scalars, the table's edge rows.
    if (c.count > 1) {
      entries[0][0] = 0;
      entries[1][0] = 1;
    }
    const column_constants columns = prepare_columns(v.path, c.count, 16 * c.total_groups,
                                                     [&](std::size_t j, std::size_t i) { return entries[j][i]; });

    std::vector<Symbol> scalars(c.count);
    for (std::size_t j = 0; j < c.count; ++j) {
      scalars[j] = static_cast<Symbol>(word(rng));
    }
    if (c.count > 2) {
      scalars[1] = static_cast<Symbol>(0);
      scalars[2] = static_cast<Symbol>(1);
    }

    constexpr std::size_t out_rows = 16 * groups;
    std::vector<std::uint8_t> buffer(out_rows + 2 * guard, guard_value);
    std::uint8_t* out = buffer.data() + guard;
    for (std::size_t i = 0; i < out_rows; ++i) {
      out[i] = static_cast<std::uint8_t>(byte(rng));
    }

    std::vector<std::uint8_t> expected(out, out + out_rows);
    for (std::size_t i = 0; i < out_rows; ++i) {
      const std::size_t row = c.first_group * 16 + i;
      for (std::size_t j = 0; j < c.count; ++j) {
        expected[i] ^= static_cast<std::uint8_t>(gf.mul(entries[j][row], static_cast<int>(scalars[j] & 0xFF)));
      }
    }

    run_version<groups>(v, scalars, columns, c.first_group, out);

    EXPECT_EQ(std::vector<std::uint8_t>(out, out + out_rows), expected);
    for (std::size_t i = 0; i < guard; ++i) {
      ASSERT_EQ(buffer[i], guard_value) << "byte written before the output rows";
      ASSERT_EQ(buffer[guard + out_rows + i], guard_value) << "byte written past the output rows";
    }
  }
}

template <std::size_t... group_counts>
void check_all_groups(const version v, std::index_sequence<group_counts...>) {
  std::mt19937 rng(20240611u + 2u * static_cast<unsigned int>(v.path) + (v.dispatch ? 1u : 0u));
  (check_version<group_counts + 1, std::uint8_t>(v, rng), ...);
  (check_version<group_counts + 1, std::uint32_t>(v, rng), ...);
}

using group_counts = std::make_index_sequence<8>;

using tarvane::test_support::tested_simd_paths;

TEST(MultiplyAccumulate, PlainVersionMatchesFieldArithmetic) {
  check_all_groups({kernel_path::scalar, false}, group_counts{});
  check_all_groups({kernel_path::scalar, true}, group_counts{});
}

TEST(MultiplyAccumulate, SimdVersionsMatchFieldArithmetic) {
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    SCOPED_TRACE(kernel_path_name(path));
    check_all_groups({path, false}, group_counts{});
    check_all_groups({path, true}, group_counts{});
  }
}

// Each SIMD version and the plain one on the same inputs, many random
// rounds, bit for bit.
TEST(MultiplyAccumulate, SimdVersionsMatchPlainVersion) {
  if (tested_simd_paths().empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : tested_simd_paths()) {
    SCOPED_TRACE(kernel_path_name(path));
    std::mt19937 rng(7u);
    std::uniform_int_distribution<unsigned int> byte(0, 255);
    std::uniform_int_distribution<std::uint32_t> word;
    constexpr std::size_t groups = 8;
    constexpr std::size_t count = 256;

    for (int round = 0; round < 50; ++round) {
      std::vector<std::uint8_t> entries(count * 16 * groups);
      for (auto& entry : entries) {
        entry = static_cast<std::uint8_t>(byte(rng));
      }
      const auto entry = [&](std::size_t j, std::size_t i) { return entries[j * 16 * groups + i]; };
      const column_constants plain_columns = prepare_columns(kernel_path::scalar, count, 16 * groups, entry);
      const column_constants columns = prepare_columns(path, count, 16 * groups, entry);
      std::vector<std::uint32_t> scalars(count);
      for (auto& s : scalars) {
        s = word(rng);
      }
      std::vector<std::uint8_t> plain(16 * groups);
      for (auto& v : plain) {
        v = static_cast<std::uint8_t>(byte(rng));
      }
      std::vector<std::uint8_t> simd = plain;

      run_version<groups>({kernel_path::scalar, false}, scalars, plain_columns, 0, plain.data());
      run_version<groups>({path, false}, scalars, columns, 0, simd.data());
      ASSERT_EQ(simd, plain) << "round " << round;
    }
  }
}

TEST(MultiplyAccumulate, KernelPathSelection) {
  const auto has = [](const kernel_path path) { return kernel_path_available(path); };
  EXPECT_NE(resolve_kernel_path(kernel_path::scalar), kernel_path::avx2);

  // automatic: the fastest path available; a forced one runs if the CPU has
  // it and falls back to the plain one if not.
  const kernel_path best = has(kernel_path::avx512_gfni) ? kernel_path::avx512_gfni
                           : has(kernel_path::avx2_gfni) ? kernel_path::avx2_gfni
                           : has(kernel_path::avx512bw)  ? kernel_path::avx512bw
                           : has(kernel_path::avx2)      ? kernel_path::avx2
                           : has(kernel_path::ssse3)     ? kernel_path::ssse3
                           : has(kernel_path::neon)      ? kernel_path::neon
                                                         : kernel_path::scalar;
  EXPECT_EQ(resolve_kernel_path(kernel_path::automatic), best);
  EXPECT_EQ(resolve_kernel_path(kernel_path::scalar), kernel_path::scalar);
  for (const kernel_path path : {kernel_path::avx512_gfni, kernel_path::avx2_gfni, kernel_path::avx512bw,
                                 kernel_path::avx2, kernel_path::ssse3, kernel_path::neon}) {
    EXPECT_EQ(resolve_kernel_path(path), has(path) ? path : kernel_path::scalar) << kernel_path_name(path);
  }
#if !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
  // One architecture's paths at most (the SIMDe build runs the GFNI sets on
  // any CPU).
  EXPECT_FALSE(has(kernel_path::neon) && (has(kernel_path::avx2) || has(kernel_path::ssse3)));
  // A CPU with AVX-512 and GFNI has AVX2 and GFNI, one with those AVX2, one
  // with AVX2 SSSE3.
  EXPECT_TRUE(!has(kernel_path::avx512_gfni) || has(kernel_path::avx2_gfni));
  EXPECT_TRUE(!has(kernel_path::avx2_gfni) || has(kernel_path::avx2));
  // One with AVX-512 and GFNI has AVX-512BW, one with that AVX2.
  EXPECT_TRUE(!has(kernel_path::avx512_gfni) || has(kernel_path::avx512bw));
  EXPECT_TRUE(!has(kernel_path::avx512bw) || has(kernel_path::avx2));
#endif
  EXPECT_TRUE(!has(kernel_path::avx2) || has(kernel_path::ssse3));

  for (const kernel_path path : tarvane::test_support::every_kernel_path) {
    kernel_path named = kernel_path::automatic;
    ASSERT_TRUE(tarvane::test_support::kernel_path_named(kernel_path_name(path), named));
    EXPECT_EQ(named, path);
  }
  kernel_path unchanged = kernel_path::neon;
  EXPECT_FALSE(tarvane::test_support::kernel_path_named("sse2", unchanged));
  EXPECT_EQ(unchanged, kernel_path::neon);
}

// Says which path the tests run on, and that a forced one really runs.
TEST(MultiplyAccumulate, RequestedPathRuns) {
  const kernel_path requested = tarvane::test_support::requested_kernel_path();
  const kernel_path resolved = resolve_kernel_path(requested);
  std::cout << "kernel path: " << kernel_path_name(resolved) << " (requested: " << kernel_path_name(requested) << ")\n";
  std::cout << "SIMD paths the kernel tests compare with the plain one:";
  for (const kernel_path path : tested_simd_paths()) std::cout << ' ' << kernel_path_name(path);
  std::cout << (tested_simd_paths().empty() ? " none\n" : "\n");
  if (requested != kernel_path::automatic) {
    EXPECT_EQ(resolved, requested);
  }
}

}  // namespace
