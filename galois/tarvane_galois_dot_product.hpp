// SPDX-License-Identifier: MIT
// A constant matrix applied to long byte vectors, over GF(2^8):
//
//    out[r][x] = sum over i < inputs of c(r, i) * in[i][x]    (r < rows, x < count)
//
// the product of erasure coding, where the vectors are whole shards. The
// scalars come as their product tables (scalar_constants::table), row by
// row: tables[r * inputs + i] for c(r, i); at most 255 inputs (the symbols
// of a code word of GF(2^8)). Each output is written, not added to; no
// output may overlap an input. The vector versions
// (tarvane_galois_vector_kernels.hpp) take a few rows at a time, each
// input vector loaded once for all of them and the sums kept in registers;
// the plain version here runs on every CPU and is the reference they are
// tested against. dot_product (in tarvane_galois_kernel_sets.hpp) runs the
// one of a path.
#ifndef TARVANE_GALOIS_DOT_PRODUCT_HPP
#define TARVANE_GALOIS_DOT_PRODUCT_HPP

#include <cstddef>
#include <cstdint>

namespace tarvane {
namespace galois {

// The tables are nibble product tables (nibble_layout).
inline void dot_product_scalar(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                               const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* o = out[r];

    for (std::size_t x = 0; x < count; ++x) {
      std::uint8_t sum = 0;

      for (std::size_t i = 0; i < inputs; ++i) {
        const std::uint8_t* table = tables[r * inputs + i];
        const std::uint8_t v = in[i][x];
        sum = static_cast<std::uint8_t>(sum ^ table[v & 0x0F] ^ table[16 + (v >> 4)]);
      }

      o[x] = sum;
    }
  }
}

// The check of a product against expected rows: d_r[x] = out_r[x] ^
// expected[r][x], written to differences[r] when differences is given,
// their OR over the rows to mask[x] when mask is given (count bytes).
// Returns whether any d_r byte is non-zero. With out_r the parity rows and
// expected the stored parity, it checks shards: the differences are zero
// exactly in the columns that are code words.
inline bool dot_product_check_scalar(const std::uint8_t* const* tables, const std::size_t rows,
                                     const std::size_t inputs, const std::uint8_t* const* in,
                                     const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                     std::uint8_t* mask, const std::size_t count) {
  unsigned any = 0;

  for (std::size_t x = 0; x < count; ++x) {
    unsigned all = 0;

    for (std::size_t r = 0; r < rows; ++r) {
      unsigned sum = expected[r][x];

      for (std::size_t i = 0; i < inputs; ++i) {
        const std::uint8_t* table = tables[r * inputs + i];
        const std::uint8_t v = in[i][x];
        sum ^= static_cast<unsigned>(table[v & 0x0F] ^ table[16 + (v >> 4)]);
      }

      if (differences) differences[r][x] = static_cast<std::uint8_t>(sum);
      all |= sum;
    }

    if (mask) mask[x] = static_cast<std::uint8_t>(all);
    any |= all;
  }

  return any != 0;
}

}  // namespace galois
}  // namespace tarvane

#endif
