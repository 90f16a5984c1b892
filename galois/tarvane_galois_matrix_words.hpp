// SPDX-License-Identifier: MIT
// A constant matrix applied to many byte words, in place, over GF(2^8):
//
//    word_k[columns + r] = sum over j < columns of c(r, j) * word_k[j]    (r < rows)
//
// for count words, word k at words + k * stride: the parity of a batch of
// byte code words from the parity matrix, c(r, j) = coefficients[r * columns
// + j]. A kernel set may take the words in groups and turn each group into
// its columns (byte j of every word side by side), which is the product of
// erasure coding (dot_product) again; how many words a set needs for that
// to pay is its matrix_words_from. The plain version here runs on every set
// and is the reference the sets' versions are tested against; matrix_words
// (in tarvane_galois_kernel_sets.hpp) runs the one of a path.
#ifndef TARVANE_GALOIS_MATRIX_WORDS_HPP
#define TARVANE_GALOIS_MATRIX_WORDS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

// The plain version: each word one dot product (Set::dot_product, on
// products in that set's format) of a single byte a vector.
template <std::size_t rows, std::size_t columns, typename Set>
inline void matrix_words_by_dot_products(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                                         const std::uint8_t* coefficients, const scalar_constants& products) {
  std::vector<const std::uint8_t*> tables(rows * columns);
  for (std::size_t e = 0; e < rows * columns; ++e) tables[e] = products.table(coefficients[e]);
  std::vector<const std::uint8_t*> in(columns);
  std::vector<std::uint8_t*> out(rows);

  for (std::size_t k = 0; k < count; ++k) {
    std::uint8_t* word = words + k * stride;
    for (std::size_t j = 0; j < columns; ++j) in[j] = word + j;
    for (std::size_t r = 0; r < rows; ++r) out[r] = word + columns + r;
    Set::dot_product(tables.data(), rows, columns, in.data(), out.data(), 1);
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
