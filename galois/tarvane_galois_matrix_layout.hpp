// SPDX-License-Identifier: MIT
// The constant format of the GFNI kernel sets. The product with a fixed
// scalar s is linear over GF(2) in the bits of the other factor, so it is
// an 8x8 bit matrix, which gf2p8affineqb applies to every byte of a vector
// in one instruction, in any field of power 8 (the instruction's own field
// plays no part). A scalar's entry is that matrix, 8 bytes: byte 7 - i is
// the row of output bit i, whose bit j is bit i of s * x^j (the order the
// instruction reads). A column of constants holds its entries as they are,
// 16 bytes a group of 16 rows, so that a vector of rows is one load.
#ifndef TARVANE_GALOIS_MATRIX_LAYOUT_HPP
#define TARVANE_GALOIS_MATRIX_LAYOUT_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

// Bytes per scalar's matrix.
constexpr std::size_t matrix_bytes = 8;

// The matrix of the product with s, at entry; s * x^j for the bits j of the
// field (below its power), the columns of the others zero.
inline void write_multiply_matrix(std::uint8_t* entry, const field& gfield, const int s) {
  const int values = static_cast<int>(gfield.size()) + 1;

  for (int i = 0; i < 8; ++i) {
    int row = 0;

    for (int j = 0; j < 8; ++j) {
      const int x = 1 << j;
      if ((x < values) && (((gfield.mul(s, x) >> i) & 1) != 0)) row |= x;
    }

    entry[7 - i] = static_cast<std::uint8_t>(row);
  }
}

struct matrix_layout {
  // Bytes a scalar's entry takes, and a column's group of 16 rows.
  static constexpr std::size_t scalar_bytes = matrix_bytes;
  static constexpr std::size_t group_bytes = 16;
  // After the 256 entries, those of 16 k for k < 16, side by side: with
  // entries 0 .. 15, the matrix of any s is the XOR of one entry of each
  // run (the product is linear in s), which a kernel can select from
  // registers.
  static constexpr std::size_t extra_entries = 16;
  static int extra_scalar(const std::size_t k) { return static_cast<int>(16 * k); }
  static constexpr std::size_t high_nibble_entries = 256;

  static void write_scalar(std::uint8_t* entry, const field& gfield, const int s) {
    write_multiply_matrix(entry, gfield, s);
  }

  // Entry v of row r (0 .. 15) of a group.
  static void write_entry(std::uint8_t* group, const std::size_t r, const std::uint8_t v) { group[r] = v; }
};

}  // namespace galois
}  // namespace tarvane

#endif
