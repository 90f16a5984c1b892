// SPDX-License-Identifier: MIT
// The evaluation of one 255-symbol word over a field of power 8, its
// symbols held in 32 bits (the low byte read) or in bytes, at a few fixed
// points:
//
//    value_i = W(point_i),  W(x) = sum over j of (symbol_j & 0xFF) x^(254 - j)
//
// where the symbols from a given length on count as zero and are not read
// (an encoder's parity symbols, whose old contents are no input). These are
// the syndromes of the short codes and the values the encoder's parity of
// the short codes is computed from. The plain version here, Horner's rule
// one symbol at a time, runs on every CPU and is the reference the kernel
// sets' versions are tested against; the constants of every version are
// point_constants.
#ifndef TARVANE_GALOIS_WORD_EVALUATION_HPP
#define TARVANE_GALOIS_WORD_EVALUATION_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_point_constants.hpp"

namespace tarvane {
namespace galois {

// Fills values[0 .. count - 1] for every point of constants and returns
// their OR, 0 exactly when the word vanishes at every point.
template <std::size_t length, typename Symbol>
inline int evaluate_word_plain(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
  static_assert(length <= point_constants::word_length, "a word has 255 symbols");
  int any = 0;

  for (std::size_t i = 0; i < constants.count(); ++i) {
    const std::uint8_t* multiply = constants.multiply_table(i);
    std::uint8_t acc = 0;

    for (std::size_t j = 0; j < length; ++j) {
      acc = static_cast<std::uint8_t>(multiply[acc] ^ static_cast<std::uint8_t>(word[j] & 0xFF));
    }

    for (std::size_t j = length; j < point_constants::word_length; ++j) {
      acc = multiply[acc];
    }

    values[i] = acc;
    any |= acc;
  }

  return any;
}

}  // namespace galois
}  // namespace tarvane

#endif
