// SPDX-License-Identifier: MIT
// The GFNI kernel sets' constant format: the bit matrix of a product by c,
// applied by a plain model of gf2p8affineqb written from the instruction's
// definition, is the field's product by c for every c and every byte, in
// fields of several primitive polynomials; and each GFNI path this build
// runs multiplies the same way with the instruction itself.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_field.hpp>
#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/galois/tarvane_galois_matrix_layout.hpp>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::galois;

// gf2p8affineqb on one byte x with the 64-bit matrix a (byte k at a[k]), no
// constant: bit i of the result is the parity of a[7 - i] & x.
std::uint8_t affine_byte(const std::uint8_t* a, const std::uint8_t x) {
  unsigned result = 0;
  for (unsigned i = 0; i < 8; ++i) {
    unsigned bits = a[7 - i] & x;
    unsigned parity = 0;
    for (; bits != 0; bits &= bits - 1) parity ^= 1;
    result |= parity << i;
  }
  return static_cast<std::uint8_t>(result);
}

// The speed evaluation's field, the one of CCSDS's dual basis work and two
// more.
const unsigned int polynomials[] = {0x187, 0x11D, 0x12B, 0x1F5};

TEST(MatrixLayout, ModelOfTheInstructionMultipliesInEveryField) {
  for (const unsigned int polynomial : polynomials) {
    const field& gf = tarvane::test_support::field_of(polynomial);
    for (int c = 0; c < 256; ++c) {
      std::uint8_t matrix[matrix_bytes];
      matrix_layout::write_scalar(matrix, gf, c);
      for (int x = 0; x < 256; ++x) {
        ASSERT_EQ(affine_byte(matrix, static_cast<std::uint8_t>(x)), gf.mul(c, x))
            << "polynomial " << std::hex << polynomial << ", c " << c << ", x " << x;
      }
    }
  }
}

// A column keeps its entries as bytes, 16 a group.
TEST(MatrixLayout, ColumnsHoldTheirEntries) {
  const column_constants columns(matrix_layout{}, 3, 20, [](std::size_t j, std::size_t i) { return 16 * j + i + 1; });
  EXPECT_EQ(columns.groups(), 2u);
  EXPECT_EQ(columns.stride(), 32u);
  for (std::size_t j = 0; j < 3; ++j) {
    for (std::size_t i = 0; i < 32; ++i) {
      EXPECT_EQ(columns.data()[j * 32 + i], (i < 20) ? 16 * j + i + 1 : 0) << "column " << j << " row " << i;
    }
  }
}

// The GFNI paths this build runs (natively, or through SIMDe in its test
// build), among those under test.
std::vector<kernel_path> matrix_paths() {
  std::vector<kernel_path> paths;
  for (const kernel_path path : tarvane::test_support::tested_simd_paths()) {
    if ((path == kernel_path::avx512_gfni) || (path == kernel_path::avx2_gfni)) paths.push_back(path);
  }
  return paths;
}

TEST(MatrixLayout, InstructionMultipliesInEveryField) {
  if (matrix_paths().empty()) GTEST_SKIP() << "this CPU runs no GFNI path";
  std::vector<std::uint8_t> every_byte(256);
  for (std::size_t x = 0; x < 256; ++x) every_byte[x] = static_cast<std::uint8_t>(x);

  for (const kernel_path path : matrix_paths()) {
    for (const unsigned int polynomial : polynomials) {
      const field& gf = tarvane::test_support::field_of(polynomial);
      const scalar_constants products = make_scalar_constants(gf, path);
      for (int c = 0; c < 256; ++c) {
        std::vector<std::uint8_t> out(256, 0);
        scale(path, out.data(), every_byte.data(), every_byte.size(), products, static_cast<std::uint8_t>(c));
        for (int x = 0; x < 256; ++x) {
          ASSERT_EQ(out[static_cast<std::size_t>(x)], gf.mul(c, x))
              << kernel_path_name(path) << ", polynomial " << std::hex << polynomial << ", c " << c << ", x " << x;
        }
      }
    }
  }
}

}  // namespace
