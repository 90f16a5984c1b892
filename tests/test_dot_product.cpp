// SPDX-License-Identifier: MIT
// The dot product of a matrix with byte vectors, and its check and
// one-shard correction forms (the shard codec's kernels): the SIMD versions
// this CPU runs (AVX2, SSSE3, NEON, the GFNI and AVX-512 sets) against the
// plain ones, and all against direct field arithmetic.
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

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::kernel_path;

// The plain path, then every SIMD path under test.
std::vector<kernel_path> paths_under_test() { return tarvane::test_support::tested_paths(); }

const auto& polynomial = tarvane::test_support::field_coefficients;

// Rows 1 to 9 (the vector versions take four at a time), inputs 1 to 17,
// counts around the vector widths; outputs written exactly over count,
// the bytes after them left alone. Each path's product tables are its own.
TEST(DotProduct, PlainAndVectorMatchDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(4);
  const struct {
    std::size_t rows, inputs, count;
  } cases[] = {{1, 1, 0},  {1, 1, 1},   {3, 2, 7},   {4, 5, 16},  {5, 3, 31},   {2, 17, 32},
               {9, 4, 33}, {6, 10, 64}, {7, 1, 100}, {8, 3, 129}, {4, 13, 4095}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants plain_products =
        tarvane::galois::make_scalar_constants(f, kernel_path::scalar);
    const tarvane::galois::scalar_constants path_products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      std::vector<std::uint8_t> matrix(test.rows * test.inputs);
      for (auto& c : matrix) c = static_cast<std::uint8_t>((rng() % 4 == 0) ? rng() % 2 : rng());
      std::vector<std::vector<std::uint8_t>> in(test.inputs, std::vector<std::uint8_t>(test.count + 1));
      for (auto& v : in)
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());

      std::vector<std::vector<std::uint8_t>> expected(test.rows, std::vector<std::uint8_t>(test.count + 8, 0xA5));
      for (std::size_t r = 0; r < test.rows; ++r) {
        for (std::size_t x = 0; x < test.count; ++x) {
          int sum = 0;
          for (std::size_t i = 0; i < test.inputs; ++i) sum ^= f.mul(matrix[r * test.inputs + i], in[i][x]);
          expected[r][x] = static_cast<std::uint8_t>(sum);
        }
      }

      for (const kernel_path p : {kernel_path::scalar, path}) {
        const tarvane::galois::scalar_constants& products = (p == kernel_path::scalar) ? plain_products : path_products;
        std::vector<const std::uint8_t*> tables(matrix.size());
        for (std::size_t e = 0; e < matrix.size(); ++e) tables[e] = products.table(matrix[e]);
        std::vector<const std::uint8_t*> inputs;
        for (auto& v : in) inputs.push_back(v.data());
        std::vector<std::vector<std::uint8_t>> out(test.rows, std::vector<std::uint8_t>(test.count + 8, 0xA5));
        std::vector<std::uint8_t*> outputs;
        for (auto& v : out) outputs.push_back(v.data());

        tarvane::galois::dot_product(p, tables.data(), test.rows, test.inputs, inputs.data(), outputs.data(),
                                     test.count);
        ASSERT_EQ(out, expected) << tarvane::galois::kernel_path_name(p) << " rows " << test.rows << " inputs "
                                 << test.inputs << " count " << test.count;
      }
    }
  }
}

// The check of shards that are code words of matrix (rows x inputs
// entries, tables their products as the kernel takes them), their stored
// rows then changed in changed places (the first in row 0 when row0_first),
// against direct arithmetic, with and without the differences and the
// mask, every vector one byte into its buffer. check(in, expected,
// differences, mask) runs the kernel under test.
template <typename Check>
void expect_check_matches(const field& f, const std::vector<std::uint8_t>& matrix,
                          const std::vector<const std::uint8_t*>& tables, const std::size_t rows,
                          const std::size_t input_count, const std::size_t count, const std::size_t changed,
                          const bool row0_first, std::mt19937& rng, Check check) {
  ASSERT_EQ(tables.size(), rows * input_count);
  std::vector<std::vector<std::uint8_t>> in(input_count, std::vector<std::uint8_t>(count + 2));
  for (auto& v : in)
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
  std::vector<std::vector<std::uint8_t>> stored(rows, std::vector<std::uint8_t>(count + 2));
  std::vector<std::vector<std::uint8_t>> want(rows, std::vector<std::uint8_t>(count + 9, 0xA5));
  std::vector<std::uint8_t> want_mask(count + 9, 0x5A);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t x = 0; x < count; ++x) {
      int sum = 0;
      for (std::size_t i = 0; i < input_count; ++i) sum ^= f.mul(matrix[r * input_count + i], in[i][x + 1]);
      stored[r][x + 1] = static_cast<std::uint8_t>(sum);
      want[r][x + 1] = 0;
    }
  }
  for (std::size_t c = 0; (c < changed) && (count > 0); ++c) {
    const std::size_t r = (row0_first && (c == 0)) ? 0 : rng() % rows;
    const std::size_t x = rng() % count;
    const std::uint8_t e = static_cast<std::uint8_t>(1 + rng() % 255);
    stored[r][x + 1] = static_cast<std::uint8_t>(stored[r][x + 1] ^ e);
    want[r][x + 1] = static_cast<std::uint8_t>(want[r][x + 1] ^ e);
  }
  bool want_any = false;
  for (std::size_t x = 0; x < count; ++x) {
    want_mask[x + 1] = 0;
    for (std::size_t r = 0; r < rows; ++r)
      want_mask[x + 1] = static_cast<std::uint8_t>(want_mask[x + 1] | want[r][x + 1]);
    want_any |= want_mask[x + 1] != 0;
  }

  std::vector<const std::uint8_t*> inputs;
  for (auto& v : in) inputs.push_back(v.data() + 1);
  std::vector<const std::uint8_t*> expected;
  for (auto& v : stored) expected.push_back(v.data() + 1);

  for (const bool with_differences : {true, false}) {
    for (const bool with_mask : {true, false}) {
      std::vector<std::vector<std::uint8_t>> out(rows, std::vector<std::uint8_t>(count + 9, 0xA5));
      std::vector<std::uint8_t*> outputs;
      for (auto& v : out) outputs.push_back(v.data() + 1);
      std::vector<std::uint8_t> mask(count + 9, 0x5A);

      const bool any = check(inputs.data(), expected.data(), with_differences ? outputs.data() : nullptr,
                             with_mask ? mask.data() + 1 : nullptr);
      EXPECT_EQ(any, want_any);
      if (with_differences) {
        ASSERT_EQ(out, want);
      }
      if (with_mask) {
        ASSERT_EQ(mask, want_mask);
      }
    }
  }
}

// The check form: the product ^ expected rows that equal it but for a few
// bytes, on rows around the GFNI set's groups of sixteen, inputs past the
// prefetched count, odd addresses; its differences, their OR over the rows
// (mask) and the answer against direct arithmetic, with and without the
// optional outputs, bytes after count left alone.
TEST(DotProduct, CheckMatchesDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(5);
  const struct {
    std::size_t rows, inputs, count, changed;
  } cases[] = {{1, 1, 0, 0},   {1, 1, 1, 1},     {3, 2, 7, 0},    {4, 5, 31, 2},  {5, 3, 32, 1},    {2, 17, 33, 3},
               {16, 4, 64, 1}, {17, 20, 100, 5}, {9, 33, 129, 0}, {33, 6, 65, 4}, {4, 13, 4095, 7}, {55, 3, 70, 2}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants path_products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      SCOPED_TRACE("rows " + std::to_string(test.rows) + " inputs " + std::to_string(test.inputs) + " count " +
                   std::to_string(test.count));
      std::vector<std::uint8_t> matrix(test.rows * test.inputs);
      for (auto& c : matrix) c = static_cast<std::uint8_t>((rng() % 4 == 0) ? rng() % 2 : rng());
      std::vector<const std::uint8_t*> tables(matrix.size());
      for (std::size_t e = 0; e < matrix.size(); ++e) tables[e] = path_products.table(matrix[e]);
      expect_check_matches(f, matrix, tables, test.rows, test.inputs, test.count, test.changed, false, rng,
                           [&](const std::uint8_t* const* in, const std::uint8_t* const* expected,
                               std::uint8_t* const* differences, std::uint8_t* mask) {
                             return tarvane::galois::dot_product_check(path, tables.data(), test.rows, test.inputs, in,
                                                                       expected, differences, mask, test.count);
                           });
    }
  }
}

// Random coefficients with their product tables, and random inputs of
// count bytes, each in a buffer 8 bytes longer, input i starting i % spread
// bytes into it: the operands of a product compared with direct arithmetic.
struct product_operands {
  std::vector<std::uint8_t> matrix;
  std::vector<const std::uint8_t*> tables;
  std::vector<std::vector<std::uint8_t>> in;
  std::vector<const std::uint8_t*> inputs;
};

product_operands random_operands(const tarvane::galois::scalar_constants& products, const std::size_t rows,
                                 const std::size_t inputs, const std::size_t count, const std::size_t spread,
                                 std::mt19937& rng) {
  product_operands operands;
  operands.matrix.resize(rows * inputs);
  for (auto& c : operands.matrix) c = static_cast<std::uint8_t>(rng());
  for (const std::uint8_t c : operands.matrix) operands.tables.push_back(products.table(c));
  operands.in.assign(inputs, std::vector<std::uint8_t>(count + 8));
  for (std::size_t i = 0; i < inputs; ++i) {
    for (auto& b : operands.in[i]) b = static_cast<std::uint8_t>(rng());
    operands.inputs.push_back(operands.in[i].data() + i % spread);
  }
  return operands;
}

// The edges of the register blocking (rows in groups of up to eight, or
// four on 32-byte vectors, over two vectors side by side; inputs in pairs):
// counts around one and two vectors of 32 and 64 bytes, rows splitting into
// groups (9, 12, 17, 55), odd and even input counts up to 255, inputs and
// outputs at odd addresses of their own; the product and its check, with
// one changed byte in the last row, against direct arithmetic.
TEST(DotProduct, BlockEdgesMatchDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(6);
  const struct {
    std::size_t rows, inputs, count;
  } cases[] = {{1, 2, 127},  {2, 3, 128},   {4, 1, 129},  {5, 16, 191}, {8, 2, 192},   {8, 17, 193}, {9, 5, 255},
               {12, 7, 256}, {16, 64, 257}, {17, 4, 383}, {3, 254, 96}, {2, 255, 130}, {55, 9, 200}, {1, 200, 65}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      // Input i starts i % 7 bytes into its buffer, output r (r * 3) % 5 + 1.
      const auto [matrix, tables, in, inputs] = random_operands(products, test.rows, test.inputs, test.count, 7, rng);

      std::vector<std::vector<std::uint8_t>> want(test.rows, std::vector<std::uint8_t>(test.count + 8, 0xA5));
      for (std::size_t r = 0; r < test.rows; ++r) {
        const std::size_t at = (r * 3) % 5 + 1;
        for (std::size_t x = 0; x < test.count; ++x) {
          int sum = 0;
          for (std::size_t i = 0; i < test.inputs; ++i) sum ^= f.mul(matrix[r * test.inputs + i], inputs[i][x]);
          want[r][at + x] = static_cast<std::uint8_t>(sum);
        }
      }

      std::vector<std::vector<std::uint8_t>> out(test.rows, std::vector<std::uint8_t>(test.count + 8, 0xA5));
      std::vector<std::uint8_t*> outputs;
      for (std::size_t r = 0; r < test.rows; ++r) outputs.push_back(out[r].data() + (r * 3) % 5 + 1);
      tarvane::galois::dot_product(path, tables.data(), test.rows, test.inputs, inputs.data(), outputs.data(),
                                   test.count);
      ASSERT_EQ(out, want) << " rows " << test.rows << " inputs " << test.inputs << " count " << test.count;

      // The product as the expected rows, one byte of the last row changed:
      // that byte alone differs.
      const std::size_t changed = test.count - 1 - rng() % std::min<std::size_t>(test.count, 70);
      outputs.back()[changed] ^= 0x3C;
      const std::vector<const std::uint8_t*> expected(outputs.begin(), outputs.end());
      std::vector<std::vector<std::uint8_t>> differences(test.rows, std::vector<std::uint8_t>(test.count + 8, 0xA5));
      std::vector<std::uint8_t*> difference_rows;
      for (std::size_t r = 0; r < test.rows; ++r) difference_rows.push_back(differences[r].data() + r % 3);
      std::vector<std::uint8_t> mask(test.count + 8, 0x5A);

      EXPECT_TRUE(tarvane::galois::dot_product_check(path, tables.data(), test.rows, test.inputs, inputs.data(),
                                                     expected.data(), difference_rows.data(), mask.data() + 3,
                                                     test.count));
      for (std::size_t r = 0; r < test.rows; ++r) {
        for (std::size_t x = 0; x < test.count + 8; ++x) {
          const bool inside = (x >= r % 3) && (x < r % 3 + test.count);
          const bool hit = inside && (r + 1 == test.rows) && (x - r % 3 == changed);
          ASSERT_EQ(differences[r][x], hit ? 0x3C : (inside ? 0 : 0xA5)) << " row " << r << " at " << x;
        }
      }
      for (std::size_t x = 0; x < test.count + 8; ++x) {
        const bool inside = (x >= 3) && (x < 3 + test.count);
        ASSERT_EQ(mask[x], (inside && (x - 3 == changed)) ? 0x3C : (inside ? 0 : 0x5A)) << " at " << x;
      }
    }
  }
}

// The product with its outputs stored past the caches
// (dot_product_streaming) against direct arithmetic: every output aligned
// to 64 bytes, to 32 only (whole vectors past the caches on 32-byte paths,
// ordinary stores on 64-byte ones), and all aligned but one; counts around
// the vectors and the two-vector blocks, and long ones with a partial last
// vector. The bytes around every output stay as they were.
TEST(DotProduct, StreamingMatchesDirectArithmeticAlignedOrNot) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(16);
  const struct {
    std::size_t rows, inputs, count;
  } cases[] = {{1, 3, 1},    {4, 10, 63},  {4, 10, 64},   {3, 17, 65},  {5, 2, 127},
               {4, 10, 128}, {16, 5, 129}, {17, 4, 4096}, {2, 9, 5000}, {55, 3, 257}};
  const struct {
    const char* name;
    std::size_t align, misaligned_row;  // misaligned_row: one row 1 byte on, or none (>= rows)
  } placements[] = {{"64-byte aligned", 64, 255}, {"32-byte aligned", 32, 255}, {"one row off", 64, 0}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      const auto [matrix, tables, in, inputs] = random_operands(products, test.rows, test.inputs, test.count, 5, rng);

      for (const auto& place : placements) {
        SCOPED_TRACE(std::string(place.name) + ", rows " + std::to_string(test.rows) + ", inputs " +
                     std::to_string(test.inputs) + ", count " + std::to_string(test.count));
        // Each output at offset o of its buffer: o % 64 == align % 64 (64
        // when 64-aligned: 0), 1 more for the misaligned row.
        constexpr std::size_t room = 192;
        std::vector<std::vector<std::uint8_t>> out(test.rows, std::vector<std::uint8_t>(test.count + 2 * room, 0xA5));
        std::vector<std::vector<std::uint8_t>> want = out;
        std::vector<std::uint8_t*> outputs;
        std::vector<std::size_t> offsets;

        for (std::size_t r = 0; r < test.rows; ++r) {
          const auto base = reinterpret_cast<std::uintptr_t>(out[r].data());
          std::size_t at = (64 - base % 64) % 64 + 64 + (place.align % 64);
          if (r == place.misaligned_row) ++at;
          offsets.push_back(at);
          outputs.push_back(out[r].data() + at);
          for (std::size_t x = 0; x < test.count; ++x) {
            int sum = 0;
            for (std::size_t i = 0; i < test.inputs; ++i) sum ^= f.mul(matrix[r * test.inputs + i], inputs[i][x]);
            want[r][at + x] = static_cast<std::uint8_t>(sum);
          }
        }

        tarvane::galois::dot_product_streaming(path, tables.data(), test.rows, test.inputs, inputs.data(),
                                               outputs.data(), test.count);
        ASSERT_EQ(out, want);
      }
    }
  }
}

// Where a correction's changes go in their buffer: one byte in, or, when
// aligned, at the second 64-byte boundary.
std::size_t change_offset(const std::vector<std::uint8_t>& buffer, const bool aligned) {
  if (!aligned) return 1;
  const auto base = reinterpret_cast<std::uintptr_t>(buffer.data());
  return (64 - base % 64) % 64 + 64;
}

// Shards for the one-shard correction tests: inputs and stored rows that
// are code words of matrix (rows x inputs entries), at odd addresses
// (input i starts i % 5 + 1 bytes into its buffer, row r r % 3 + 1).
struct correction_shards {
  correction_shards(const field& f, const std::vector<std::uint8_t>& matrix, const std::size_t row_count,
                    const std::size_t input_count, const std::size_t count, std::mt19937& rng)
      : in(input_count, std::vector<std::uint8_t>(count + 8)), rows(row_count, std::vector<std::uint8_t>(count + 8)) {
    for (std::size_t i = 0; i < input_count; ++i) {
      for (auto& b : in[i]) b = static_cast<std::uint8_t>(rng());
      inputs.push_back(in[i].data() + i % 5 + 1);
    }
    for (std::size_t r = 0; r < row_count; ++r) {
      stored.push_back(rows[r].data() + r % 3 + 1);
      for (std::size_t x = 0; x < count; ++x) {
        int sum = 0;
        for (std::size_t i = 0; i < input_count; ++i) sum ^= f.mul(matrix[r * input_count + i], inputs[i][x]);
        stored[r][x] = static_cast<std::uint8_t>(sum);
      }
    }
  }

  // The target (input or stored row t) changed in about a third of the
  // columns, and another input (when there is one) in a few: not the
  // target's error alone there, when the rows can tell (2 or more). The
  // columns of the second kind are marked in the result.
  std::vector<bool> damage(std::uint8_t* target, const std::size_t t, const bool parity_target, const std::size_t count,
                           std::mt19937& rng) {
    for (std::size_t x = 0; x < count; ++x) {
      if (rng() % 3 == 0) target[x] = static_cast<std::uint8_t>(target[x] ^ (1 + rng() % 255));
    }
    std::vector<bool> other(count, false);
    if ((inputs.size() > 1) && (rows.size() >= 2)) {
      const std::size_t o = (parity_target ? rng() : t + 1 + rng() % (inputs.size() - 1)) % inputs.size();
      for (std::size_t c = 0; (c < 5) && (count > 0); ++c) {
        const std::size_t x = rng() % count;
        inputs[o][x] = static_cast<std::uint8_t>(inputs[o][x] ^ (1 + rng() % 255));
        other[x] = true;
      }
    }
    return other;
  }

  std::vector<std::vector<std::uint8_t>> in;
  std::vector<std::vector<std::uint8_t>> rows;
  std::vector<std::uint8_t*> inputs;
  std::vector<std::uint8_t*> stored;
};

// A correction's output buffers and what direct arithmetic says it must
// write: the changes one byte into their buffer, or, for even counts, at a
// 64-byte boundary (where the GFNI paths store them past the caches); the
// residue two bytes into its own.
struct correction_outputs {
  correction_outputs(const std::uint8_t* target, const std::size_t count)
      : want_target(target, target + count),
        change(count + 136, 0xA5),
        change_at(change_offset(change, count % 2 == 0)),
        want_change(count + 136, 0xA5),
        residue(count + 8, 0),
        want_residue(count + 8, 0) {}

  // Column x with error e and residue left: the target changed by e where
  // left is zero, the change kept, the residue written.
  void expect_column(const std::size_t x, const int e, const int left) {
    const int applied = (left == 0) ? e : 0;
    want_target[x] = static_cast<std::uint8_t>(want_target[x] ^ applied);
    want_change[x + change_at] = static_cast<std::uint8_t>(applied);
    want_residue[x + 2] = static_cast<std::uint8_t>(left);
    want.corrected += (applied != 0) ? 1 : 0;
    want.unexplained = want.unexplained || (left != 0);
  }

  std::uint8_t* change_out() { return change.data() + change_at; }
  std::uint8_t* residue_out() { return residue.data() + 2; }

  std::vector<std::uint8_t> want_target;
  std::vector<std::uint8_t> change;
  std::size_t change_at;
  std::vector<std::uint8_t> want_change;
  std::vector<std::uint8_t> residue;
  std::vector<std::uint8_t> want_residue;
  tarvane::galois::correction_counts want;
};

// What a correction wrote against direct arithmetic, and every column
// without the other input's damage restored to original.
void expect_correction(const tarvane::galois::correction_counts& got, const correction_outputs& out,
                       const std::uint8_t* target, const std::vector<std::uint8_t>& original,
                       const std::vector<bool>& other) {
  EXPECT_EQ(got.corrected, out.want.corrected);
  EXPECT_EQ(got.unexplained, out.want.unexplained);
  ASSERT_TRUE(std::equal(out.want_target.begin(), out.want_target.end(), target));
  ASSERT_EQ(out.change, out.want_change);
  ASSERT_EQ(out.residue, out.want_residue);
  for (std::size_t x = 0; x < original.size(); ++x) {
    if (!other[x]) {
      ASSERT_EQ(target[x], original[x]) << "column " << x << " not restored";
    }
  }
}

// The check that corrects one shard in place (repair's usual case): shards
// that are code words of the rows, then the target (a data input or a
// stored row) changed in some columns, which it must restore, and another
// input in a few, which it must leave to the caller (residue non-zero,
// target untouched); rows up to the path's limit, counts around the vector
// widths, odd addresses. Against direct arithmetic, and the restored
// columns against the shards as they were.
TEST(DotProduct, CorrectMatchesDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(8);
  const struct {
    std::size_t rows, inputs, count;
    bool parity_target;
  } cases[] = {{1, 1, 1, false},    {2, 3, 31, false},  {4, 10, 64, false},  {4, 10, 129, true},
               {3, 17, 200, false}, {8, 5, 255, false}, {8, 20, 4095, true}, {16, 64, 257, false},
               {5, 2, 33, true},    {16, 3, 130, true}, {7, 200, 97, false}, {1, 9, 0, false}};

  for (const kernel_path path : paths_under_test()) {
    const std::size_t limit = tarvane::galois::dot_product_correct_rows(path);
    if (limit == 0) continue;
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      if (test.rows > limit) continue;
      SCOPED_TRACE("rows " + std::to_string(test.rows) + " inputs " + std::to_string(test.inputs) + " count " +
                   std::to_string(test.count) + (test.parity_target ? " parity target" : " data target"));
      std::vector<std::uint8_t> matrix(test.rows * test.inputs);
      for (auto& c : matrix) c = static_cast<std::uint8_t>(1 + rng() % 255);
      std::vector<const std::uint8_t*> tables(matrix.size());
      for (std::size_t e = 0; e < matrix.size(); ++e) tables[e] = products.table(matrix[e]);

      correction_shards shards(f, matrix, test.rows, test.inputs, test.count, rng);
      std::vector<std::uint8_t*>& inputs = shards.inputs;
      std::vector<std::uint8_t*>& stored = shards.stored;

      // The target and its coefficients in the rows.
      const std::size_t t = test.parity_target ? rng() % test.rows : rng() % test.inputs;
      std::uint8_t* target = test.parity_target ? stored[t] : inputs[t];
      std::vector<std::uint8_t> effect(test.rows);
      for (std::size_t r = 0; r < test.rows; ++r) {
        effect[r] = static_cast<std::uint8_t>(test.parity_target ? (r == t ? 1 : 0) : matrix[r * test.inputs + t]);
      }
      std::size_t chosen = 0;
      while (effect[chosen] == 0) ++chosen;
      const std::uint8_t inverse = static_cast<std::uint8_t>(f.div(1, effect[chosen]));
      std::vector<const std::uint8_t*> effects;
      for (const std::uint8_t e : effect) effects.push_back(products.table(e));

      const std::vector<std::uint8_t> original(target, target + test.count);
      const std::vector<bool> other = shards.damage(target, t, test.parity_target, test.count, rng);

      // Direct arithmetic.
      correction_outputs out(target, test.count);
      std::size_t damaged = 0;
      std::size_t with_residue = 0;
      for (std::size_t x = 0; x < test.count; ++x) {
        std::vector<int> d(test.rows);
        int any = 0;
        for (std::size_t r = 0; r < test.rows; ++r) {
          d[r] = stored[r][x];
          for (std::size_t i = 0; i < test.inputs; ++i) d[r] ^= f.mul(matrix[r * test.inputs + i], inputs[i][x]);
          any |= d[r];
        }
        const int e = f.mul(inverse, d[chosen]);
        int left = 0;
        for (std::size_t r = 0; r < test.rows; ++r) left |= d[r] ^ f.mul(effect[r], e);
        out.expect_column(x, e, left);
        // The damaged columns are the corrected ones and those with a
        // residue (what repair counts).
        damaged += (any != 0) ? 1 : 0;
        with_residue += (left != 0) ? 1 : 0;
      }

      const std::vector<const std::uint8_t*> in_view(inputs.begin(), inputs.end());
      const std::vector<const std::uint8_t*> stored_view(stored.begin(), stored.end());
      const tarvane::galois::correction_counts got = tarvane::galois::dot_product_correct(
          path, tables.data(), test.rows, test.inputs, in_view.data(), stored_view.data(), effects.data(), chosen,
          products.table(inverse), target, out.change_out(), out.residue_out(), test.count);

      EXPECT_EQ(damaged, out.want.corrected + with_residue);
      expect_correction(got, out, target, original, other);
    }
  }
}

// The most rows the _ones forms take on path (their plain versions, where
// the path has no pass of its own, any number).
std::size_t ones_limit(const kernel_path path) {
  std::size_t limit = tarvane::galois::dot_product_ones_rows(path);
  if (limit == 0) limit = 255;
  const std::size_t correct = tarvane::galois::dot_product_correct_rows(path);
  return (correct == 0) ? limit : std::min(limit, correct);
}

// Rows whose row 0 is implied by the others (1 ^ their sum, entry by
// entry, so that the sum of every symbol is a check): rows - 1 random rows
// below a row 0 of unrelated entries, which the _ones forms must not read.
// Returns the matrix with row 0 as implied.
std::vector<std::uint8_t> rows_with_sum_check(const std::size_t rows, const std::size_t inputs, std::mt19937& rng,
                                              std::vector<std::uint8_t>& passed) {
  std::vector<std::uint8_t> matrix(rows * inputs);
  passed.assign(rows * inputs, 0);
  for (std::size_t e = inputs; e < rows * inputs; ++e) {
    matrix[e] = static_cast<std::uint8_t>((rng() % 4 == 0) ? rng() % 2 : rng());
    passed[e] = matrix[e];
  }
  for (std::size_t i = 0; i < inputs; ++i) {
    unsigned sum = 1;
    for (std::size_t r = 1; r < rows; ++r) sum ^= matrix[r * inputs + i];
    matrix[i] = static_cast<std::uint8_t>(sum);
    passed[i] = static_cast<std::uint8_t>(sum ^ (1U + static_cast<unsigned>(rng() % 255)));  // never the implied entry
  }
  return matrix;
}

// The check with row 0 implied (dot_product_check_ones) against direct
// arithmetic with that row: rows from 1 (no product at all) to the path's
// limit and past the blocking's groups on plain passes, odd and even input
// counts (the inputs go in pairs), inputs past the prefetched count, counts
// around the vectors and their blocks, odd addresses; a few stored bytes
// changed, in row 0 as in the others; with and without the optional
// outputs, the bytes after count left alone.
TEST(DotProduct, CheckOnesMatchesDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(17);
  const struct {
    std::size_t rows, inputs, count, changed;
  } cases[] = {{1, 1, 0, 0},   {1, 3, 65, 2},    {2, 1, 1, 1},   {2, 10, 31, 1}, {3, 17, 33, 3},
               {4, 10, 64, 2}, {4, 11, 129, 0},  {5, 2, 128, 4}, {8, 5, 255, 3}, {8, 20, 4095, 7},
               {9, 4, 100, 2}, {16, 64, 257, 5}, {16, 3, 32, 1}, {20, 6, 70, 2}, {3, 200, 97, 2}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const std::size_t limit = ones_limit(path);
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      if (test.rows > limit) continue;
      SCOPED_TRACE("rows " + std::to_string(test.rows) + " inputs " + std::to_string(test.inputs) + " count " +
                   std::to_string(test.count));
      std::vector<std::uint8_t> passed;
      const std::vector<std::uint8_t> matrix = rows_with_sum_check(test.rows, test.inputs, rng, passed);
      std::vector<const std::uint8_t*> tables;
      for (const std::uint8_t c : passed) tables.push_back(products.table(c));

      expect_check_matches(f, matrix, tables, test.rows, test.inputs, test.count, test.changed, true, rng,
                           [&](const std::uint8_t* const* in, const std::uint8_t* const* expected,
                               std::uint8_t* const* differences, std::uint8_t* mask) {
                             return tarvane::galois::dot_product_check_ones(path, tables.data(), test.rows, test.inputs,
                                                                            in, expected, differences, mask,
                                                                            test.count);
                           });
    }
  }
}

// The correction with row 0 implied (dot_product_correct_ones): shards that
// are code words of such rows, then the target (a data input, stored row 0
// or another stored row) changed in about a third of the columns, which it
// must restore, and another shard in a few, which it must leave to the
// caller (residue non-zero, target untouched). Against direct arithmetic
// (the error the sum of every symbol, confirmed by rows 1 ...), and the
// restored columns against the shards as they were. A data target is also
// passed apart from the other inputs (their tables without its column,
// down to no input at all): the same results.
TEST(DotProduct, CorrectOnesMatchesDirectArithmetic) {
  const field f(8, 9, polynomial);
  std::mt19937 rng(18);
  enum class aim { data, data_apart, first_parity, other_parity };
  const struct {
    std::size_t rows, inputs, count;
    aim target;
  } cases[] = {{1, 1, 1, aim::data},
               {2, 3, 31, aim::data},
               {2, 4, 40, aim::other_parity},
               {4, 10, 64, aim::data},
               {4, 10, 64, aim::data_apart},
               {4, 11, 191, aim::data_apart},
               {4, 10, 129, aim::first_parity},
               {4, 10, 130, aim::other_parity},
               {3, 17, 200, aim::data},
               {8, 5, 255, aim::data},
               {8, 20, 4095, aim::other_parity},
               {16, 64, 257, aim::data},
               {16, 17, 130, aim::data_apart},
               {16, 3, 130, aim::first_parity},
               {5, 2, 33, aim::first_parity},
               {7, 200, 97, aim::data},
               {1, 9, 0, aim::data},
               {3, 1, 65, aim::data},
               {3, 1, 65, aim::data_apart},
               {2, 2, 1, aim::data_apart}};

  for (const kernel_path path : paths_under_test()) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    const std::size_t limit = ones_limit(path);
    const tarvane::galois::scalar_constants products = tarvane::galois::make_scalar_constants(f, path);

    for (const auto& test : cases) {
      if (test.rows > limit) continue;
      SCOPED_TRACE("rows " + std::to_string(test.rows) + " inputs " + std::to_string(test.inputs) + " count " +
                   std::to_string(test.count) + " target " + std::to_string(static_cast<int>(test.target)));
      std::vector<std::uint8_t> passed;
      const std::vector<std::uint8_t> matrix = rows_with_sum_check(test.rows, test.inputs, rng, passed);
      std::vector<const std::uint8_t*> tables;
      for (const std::uint8_t c : passed) tables.push_back(products.table(c));

      correction_shards shards(f, matrix, test.rows, test.inputs, test.count, rng);
      std::vector<std::uint8_t*>& inputs = shards.inputs;
      std::vector<std::uint8_t*>& stored = shards.stored;

      // The target and its coefficients in rows 1 ...; row 0's, not passed
      // (the first one unrelated), is the implied one.
      const bool parity_target = (test.target == aim::first_parity) || (test.target == aim::other_parity);
      const std::size_t t = !parity_target                       ? rng() % test.inputs
                            : (test.target == aim::first_parity) ? 0
                                                                 : 1 + rng() % (test.rows - 1);
      std::uint8_t* target = parity_target ? stored[t] : inputs[t];
      std::vector<std::uint8_t> effect(test.rows);
      for (std::size_t r = 0; r < test.rows; ++r) {
        effect[r] = static_cast<std::uint8_t>(parity_target ? (r == t ? 1 : 0) : matrix[r * test.inputs + t]);
      }
      std::vector<const std::uint8_t*> effects{products.table(static_cast<std::uint8_t>(effect[0] ^ 0x53))};
      for (std::size_t r = 1; r < test.rows; ++r) effects.push_back(products.table(effect[r]));

      const std::vector<std::uint8_t> original(target, target + test.count);
      const std::vector<bool> other = shards.damage(target, t, parity_target, test.count, rng);

      // Direct arithmetic.
      correction_outputs out(target, test.count);
      for (std::size_t x = 0; x < test.count; ++x) {
        int e = 0;
        for (std::size_t i = 0; i < test.inputs; ++i) e ^= inputs[i][x];
        for (std::size_t r = 0; r < test.rows; ++r) e ^= stored[r][x];
        int left = 0;
        for (std::size_t r = 1; r < test.rows; ++r) {
          int d = stored[r][x];
          for (std::size_t i = 0; i < test.inputs; ++i) d ^= f.mul(matrix[r * test.inputs + i], inputs[i][x]);
          left |= d ^ f.mul(effect[r], e);
        }
        out.expect_column(x, e, left);
      }

      const bool apart = test.target == aim::data_apart;
      std::vector<const std::uint8_t*> in_view;
      std::vector<const std::uint8_t*> passed_tables;
      for (std::size_t i = 0; i < test.inputs; ++i) {
        if (!apart || (i != t)) in_view.push_back(inputs[i]);
      }
      for (std::size_t e = 0; e < tables.size(); ++e) {
        if (!apart || (e % test.inputs != t)) passed_tables.push_back(tables[e]);
      }
      const std::vector<const std::uint8_t*> stored_view(stored.begin(), stored.end());
      const tarvane::galois::correction_counts got = tarvane::galois::dot_product_correct_ones(
          path, passed_tables.data(), test.rows, in_view.size(), in_view.data(), stored_view.data(), effects.data(),
          target, apart, out.change_out(), out.residue_out(), test.count);

      expect_correction(got, out, target, original, other);
    }
  }
}

}  // namespace
