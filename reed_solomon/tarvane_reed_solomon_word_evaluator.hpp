// SPDX-License-Identifier: MIT
// Evaluates one code word of the 255-symbol codes over GF(2^8), its symbols
// held in 32 bits as in a block or in bytes, at a few fixed points:
//
//    value_i = W(point_i),  W(x) = sum over j of (symbol_j & 0xFF) x^(254 - j)
//
// This is the syndrome computation of the short codes, where few points make
// a matrix product wasteful, and the first step of their encoder. The
// evaluation is the kernel sets' (galois::evaluate_word); this holds its
// constants.
#ifndef TARVANE_REED_SOLOMON_WORD_EVALUATOR_HPP
#define TARVANE_REED_SOLOMON_WORD_EVALUATOR_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_point_constants.hpp"

namespace tarvane {
namespace reed_solomon {

class word_evaluator {
 public:
  static constexpr std::size_t word_length = galois::point_constants::word_length;

  // The points are non-zero values of a field of power 8.
  word_evaluator(const galois::field& gfield, const std::vector<int>& points) : constants_(gfield, points) {}

  word_evaluator(const word_evaluator&) = delete;
  word_evaluator& operator=(const word_evaluator&) = delete;

  inline std::size_t point_count() const { return constants_.count(); }

  // Fills values[0 .. point_count - 1] and returns their OR, 0 exactly when
  // the word vanishes at every point. path is a resolved path
  // (resolve_kernel_path); the vector versions run when points equals
  // point_count(). With exact false the values may come out multiplied by
  // their points, which keeps them zero or non-zero alike. The word's
  // symbols are 32-bit (the low byte read) or bytes; symbols from length on
  // count as zero and are not read.
  template <std::size_t points, bool exact = true, std::size_t length = word_length, typename Symbol>
  int evaluate(const galois::kernel_path path, const Symbol* word, std::uint8_t* values) const {
    return galois::evaluate_word<points, exact, length>(path, word, constants_, values);
  }

  // True when the word vanishes at every point.
  template <std::size_t points, typename Symbol>
  bool vanishes(const galois::kernel_path path, const Symbol* word) const {
    std::uint8_t values[points > 0 ? points : 1];
    return evaluate<points, false>(path, word, values) == 0;
  }

 private:
  galois::point_constants constants_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
