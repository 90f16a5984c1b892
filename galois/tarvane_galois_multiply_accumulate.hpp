// SPDX-License-Identifier: MIT
// The codec's hot kernel: a GF(2^8) matrix-vector product
//
//    out[i] ^= sum over j of column_j[i] * scalar_j      (i < 16 * chunks)
//
// where the columns are constants prepared once and the scalars are symbols
// of the word being decoded. It computes syndromes, re-encoded parity and
// polynomial values at every field element.
//
// The columns are column_constants, the scalars come with their nibble product
// tables (scalar_constants). One byte shuffle of that table by a column group gives the
// products with the low nibbles in the low half and with the high nibbles in
// the high half; their XOR is the product with the whole entry.
//
// The plain version here runs on every CPU and is the reference the kernel
// sets' versions are tested against; multiply_accumulate (in
// tarvane_galois_kernel_sets.hpp) runs the one of a path.
#ifndef TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP
#define TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_column_constants.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

// The plain version: out gets 16 * groups rows, XORed into what it holds.
// The sums are kept eight rows to a 64-bit word until the end, so that the
// loop stores nothing: a byte stored through out might alias anything, and
// stores between the table reads make them wait on each other.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate_scalar(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                       const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
  std::uint64_t acc[2 * groups] = {};

  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    for (std::size_t h = 0; h < 2 * groups; ++h) {
      const std::uint8_t* low = column + (h / 2) * nibble_group_bytes + 8 * (h % 2);
      std::uint64_t sum = 0;

      for (std::size_t l = 0; l < 8; ++l) {
        sum |= std::uint64_t{static_cast<std::uint8_t>(table[low[l]] ^ table[16 + low[16 + l]])} << (8 * l);
      }

      acc[h] ^= sum;
    }
  }

  for (std::size_t i = 0; i < 16 * groups; ++i) {
    out[i] = static_cast<std::uint8_t>(out[i] ^ (acc[i / 8] >> (8 * (i % 8))));
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
