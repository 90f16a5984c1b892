// SPDX-License-Identifier: MIT
// The codec's hot kernel: a GF(2^8) matrix-vector product
//
//    out[i] ^= sum over j of column_j[i] * scalar_j      (i < 16 * chunks)
//
// where the columns are constants prepared once and the scalars are symbols
// of the word being decoded. It computes syndromes, re-encoded parity and
// polynomial values at every field element.
//
// The columns are split_columns, the scalars come with their nibble product
// tables (nibble_products). One byte shuffle of that table by a column group gives the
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

#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_split_columns.hpp"

namespace tarvane {
namespace galois {

// The plain version: out gets 16 * groups rows, XORed into what it holds.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate_scalar(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                       const std::size_t stride, const nibble_products& products, std::uint8_t* out) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;

      for (std::size_t l = 0; l < 16; ++l) {
        out[g * 16 + l] ^= static_cast<std::uint8_t>(table[group[l]] ^ table[16 + group[16 + l]]);
      }
    }
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
