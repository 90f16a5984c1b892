// SPDX-License-Identifier: MIT
// The decoder's first stage: the fec_length syndromes of a received word,
// its values at the generator's roots, all zero exactly for a code word.
//
// polynomial_syndromes is the reference form in the polynomial algebra, for
// any field. byte_syndromes is the form over GF(2^8): for the short codes
// the word evaluator at the roots; for the others the word's parity
// difference through the parity matrix (the code-word check), whose
// syndromes are the word's, evaluated by the multiply-accumulate kernel. On
// a path with a fast code-word check (parity_holds) a code word is told
// apart first by that check alone, and the other codes' syndromes come
// straight from the word's symbols (word_sums).
#ifndef TARVANE_REED_SOLOMON_SYNDROMES_HPP
#define TARVANE_REED_SOLOMON_SYNDROMES_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_column_constants.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_multiply_accumulate.hpp"
#include "../galois/tarvane_galois_parity_check.hpp"
#include "../galois/tarvane_galois_word_sums.hpp"
#include "tarvane_reed_solomon_byte_arithmetic.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"
#include "tarvane_reed_solomon_generator_polynomial.hpp"
#include "tarvane_reed_solomon_parity_matrix.hpp"
#include "tarvane_reed_solomon_word_evaluator.hpp"

namespace tarvane {
namespace reed_solomon {

// Replaces syndrome by the syndromes of received at the points (the
// generator's roots) and returns the OR of their values: 0 exactly when all
// are zero.
inline int polynomial_syndromes(const galois::field& gfield, const std::vector<int>& points,
                                const galois::field_polynomial& received, galois::field_polynomial& syndrome) {
  syndrome = galois::field_polynomial(gfield, static_cast<std::uint32_t>(points.size() - 1));

  int flag = 0;

  for (std::size_t i = 0; i < points.size(); ++i) {
    const int s = received.evaluate(points[i]).value();
    syndrome[i] = s;
    flag |= s;
  }

  return flag;
}

template <std::size_t code_length, std::size_t fec_length>
class byte_syndromes {
 public:
  typedef byte_buffer<fec_length> buffer_type;

  // gfield has power 8; parameters are valid, their roots the points.
  byte_syndromes(const byte_arithmetic<fec_length>& bytes, const galois::field& gfield,
                 const code_properties& parameters, const std::vector<int>& points) {
    std::vector<std::uint8_t> coefficients;

    if (!uses_word_evaluator || galois::fast_parity_check(bytes.path())) {
      galois::field_polynomial generator(gfield);
      make_generator_polynomial(gfield, parameters, generator);
      coefficients.resize(fec_length + 1);

      for (std::size_t i = 0; i <= fec_length; ++i) {
        coefficients[i] = static_cast<std::uint8_t>(generator[i].value());
      }
    }

    if constexpr (uses_word_evaluator) {
      word_evaluator_.reset(new word_evaluator(gfield, points));
    } else if (galois::fast_parity_check(bytes.path())) {
      // Syndrome i of the word: the sum of its symbols j times
      // point_i^(code_length - 1 - j).
      sums_.reset(new galois::word_sums_constants(
          gfield, fec_length, code_length,
          [&](const std::size_t i, const std::size_t j) {
            return gfield.exp(points[i], static_cast<int>(code_length - 1 - j));
          },
          true));
    } else {
      parity_.emplace(gfield, coefficients, bytes.shared_products(), bytes.path());
    }

    // A path that checks code words faster than through their syndromes
    // gets the check's constants, where the field allows its form.
    if (galois::fast_parity_check(bytes.path())) {
      const std::vector<std::uint8_t> c =
          parity_matrix<code_length, fec_length>::coefficients(galois::byte_tables(gfield), coefficients);
      check_.reset(new galois::parity_check_constants(
          gfield, fec_length, data_length,
          [&](const std::size_t k, const std::size_t j) { return c[k * data_length + j]; }, true));
      if (!check_->products_by_byte()) check_.reset();
    }

    // Syndrome i of a polynomial of degree below fec_length: column d is
    // point_i^d.
    syndrome_columns_ = galois::prepare_columns(
        bytes.path(), fec_length, fec_length,
        [&](const std::size_t d, const std::size_t i) { return gfield.exp(points[i], static_cast<int>(d)); });
  }

  byte_syndromes(const byte_syndromes&) = delete;
  byte_syndromes& operator=(const byte_syndromes&) = delete;

  // The fast check compute starts with, on words of bytes, as one call of
  // its kernel; empty where there is none.
  galois::check_call<std::uint8_t> byte_check(const byte_arithmetic<fec_length>& bytes) const {
    galois::check_call<std::uint8_t> call;
    if (!check_) return call;
    call.kernel = galois::parity_holds_kernel<fec_length, data_length, std::uint8_t>(bytes.path(), *check_);
    call.constants = check_.get();
    return call;
  }

  // Syndromes of the received word into syndrome[0 .. fec_length - 1].
  // Returns false, leaving syndrome unspecified, for a code word.
  //
  // Few points: the word is evaluated at each. Many: through its parity
  // difference; the message part re-encoded gives a code word, so the
  // received word and its parity difference have the same syndromes, and
  // the difference is zero exactly when the word is a code word.
  //
  // The word's symbols are a block's (32 bits, the low byte read) or bytes.
  //
  // past_check: the caller has run byte_check() on the word, which failed.
  template <bool past_check = false, typename Symbol>
  bool compute(const byte_arithmetic<fec_length>& bytes, const Symbol* word, buffer_type& syndrome) const {
    // The check first where it is fast: a code word, the usual case, stops
    // there; the syndromes of any other word are computed below.
    if constexpr (!past_check) {
      if (check_ && galois::parity_holds<fec_length, data_length>(bytes.path(), word, *check_)) return false;
    }

    if constexpr (uses_word_evaluator) {
      if (word_evaluator_->vanishes<fec_length>(bytes.path(), word)) return false;

      word_evaluator_->evaluate<fec_length>(bytes.path(), word, syndrome.data());
      return true;
    }

    // Past the check, a word that is not a code word: its syndromes
    // straight from its symbols.
    if (sums_) {
      galois::word_sums<fec_length, code_length>(bytes.path(), word, *sums_, syndrome.data());

      std::uint8_t any = 0;
      for (std::size_t i = 0; i < fec_length; ++i) any = static_cast<std::uint8_t>(any | syndrome[i]);
      return any != 0;
    }

    std::uint8_t parity[fec_length];
    parity_->parity(word, parity);

    // The test first, in block order, which vectorizes; the difference
    // only for a word that is not a code word.
    std::uint32_t any = 0;

    for (std::size_t k = 0; k < fec_length; ++k) {
      any |= (word[data_length + k] & 0xFF) ^ parity[k];
    }

    if (any == 0) return false;

    // difference[d] is the coefficient of x^d, d < fec_length.
    std::array<std::uint8_t, fec_length> difference;

    for (std::size_t k = 0; k < fec_length; ++k) {
      difference[fec_length - 1 - k] = static_cast<std::uint8_t>((word[data_length + k] & 0xFF) ^ parity[k]);
    }

    for (std::size_t i = 0; i < 16 * fec_groups; ++i) {
      syndrome[i] = 0;
    }

    galois::multiply_accumulate<fec_groups>(bytes.path(), difference.data(), fec_length, syndrome_columns_.data(),
                                            syndrome_columns_.stride(), bytes.products(), syndrome.data());
    return true;
  }

 private:
  static constexpr std::size_t data_length = code_length - fec_length;
  static constexpr std::size_t fec_groups = (fec_length + 15) / 16;
  // The evaluator takes words of the full length; shortened codes
  // re-encode.
  static constexpr bool uses_word_evaluator = is_short_code(code_length, fec_length);

  static_assert(!uses_word_evaluator || (code_length == word_evaluator::word_length),
                "the short codes' words are the word evaluator's");

  std::unique_ptr<word_evaluator> word_evaluator_;
  // The code-word check's re-encoding, for the codes the word evaluator
  // does not check.
  std::optional<parity_matrix<code_length, fec_length>> parity_;
  // The code-word check, on a path whose check beats the syndromes.
  std::unique_ptr<const galois::parity_check_constants> check_;
  galois::column_constants syndrome_columns_;
  // The syndromes of a whole word, on a path with a fast code-word check
  // (which tells the code words apart), instead of the re-encoding.
  std::unique_ptr<const galois::word_sums_constants> sums_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
