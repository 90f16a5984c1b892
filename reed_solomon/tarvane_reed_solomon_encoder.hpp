// SPDX-License-Identifier: MIT
// Systematic encoder: the parity is the remainder of the message polynomial,
// shifted up by fec_length places, divided by the generator polynomial. A
// shortened code's message polynomial simply has fewer terms: the leading
// zeros of the full code word add nothing to the remainder.
//
// encode computes it over GF(2^8) with the vector kernels: for the short
// codes (is_short_code) from the word's values at the generator's roots
// (root_value_parity), otherwise, or for a generator without distinct
// non-zero roots, or where the parity matrix runs on the code-word check's
// constants (AVX-512 + GFNI), as the message times the parity matrix
// (parity_matrix); encode_batch over enough words takes them together
// through their columns where the kernel set does that faster
// (parity_matrix::by_columns). encode_straightforward is the polynomial
// division itself: the reference encode is tested against, and the path for
// other fields.
//
// Built from code_properties, the encoder takes the generator and its roots
// from them; built from a generator polynomial alone, it finds the roots
// among the field's elements.
#ifndef TARVANE_REED_SOLOMON_ENCODER_HPP
#define TARVANE_REED_SOLOMON_ENCODER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_scalar_constants.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"
#include "tarvane_reed_solomon_generator_polynomial.hpp"
#include "tarvane_reed_solomon_parity_matrix.hpp"
#include "tarvane_reed_solomon_root_value_parity.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length = code_length - fec_length>
class encoder {
 public:
  typedef block<code_length, fec_length, data_length> block_type;

  encoder(const galois::field& gfield, const galois::field_polynomial& generator_polynomial,
          const galois::kernel_path path = galois::kernel_path::automatic)
      : valid(code_length_fits(gfield.size(), code_length)), field_ref(gfield), generator(generator_polynomial) {
    if (valid && (gfield.pwr() == 8)) create_fast_form(root_values(), path);
  }

  // The encoder of the code with these parameters on gfield, whose code and
  // fec lengths must be this encoder's; invalid when they break a rule
  // (code_properties::is_valid).
  encoder(const galois::field& gfield, const code_properties& parameters,
          const galois::kernel_path path = galois::kernel_path::automatic)
      : valid(parameters.is_valid() && (parameters.field_size() == gfield.size()) &&
              (parameters.code_length() == code_length) && (parameters.fec_length() == fec_length)),
        field_ref(gfield),
        generator(generator_of(gfield, parameters, valid)) {
    if (valid && (gfield.pwr() == 8)) create_fast_form(parameters.roots(gfield), path);
  }

  // The encoder keeps a reference to its field, which a temporary would leave
  // dangling. The generator is copied, so a temporary one is fine.
  encoder(const galois::field&&, const galois::field_polynomial&,
          galois::kernel_path = galois::kernel_path::automatic) = delete;
  encoder(const galois::field&&, const code_properties&, galois::kernel_path = galois::kernel_path::automatic) = delete;

  // Writes the parity symbols from the message symbols. Returns false, and
  // writes nothing, when the encoder is invalid (code_length above the
  // field's size) or the generator does not
  // have degree fec_length on this encoder's field.
  bool encode(block_type& code_block) const { return encode_word(code_block.data.data()); }

  // The same for a word of code_length bytes: message bytes first, parity
  // bytes written after them, in place.
  bool encode(std::uint8_t* word) const { return encode_word(word); }

  // The fec_length parity bytes of the data_length message bytes, written
  // to parity; the two need not be next to each other.
  bool encode(const std::uint8_t* message, std::uint8_t* parity) const {
    if (!matrix_) return divide(message, parity);

    matrix_->parity(message, parity);
    return true;
  }

  // Encodes count words in place, word k at words + k * stride. Returns
  // false, and writes nothing, where encode would, or for a stride below
  // code_length, which would overlap the words.
  bool encode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride) const {
    if ((stride < code_length) || !is_valid()) return false;

    // The matrix on the code-word check's constants runs the whole batch in
    // one kernel call, and so does one that takes many words together
    // through their columns.
    if (matrix_ && (matrix_->by_byte() || matrix_->by_columns(count))) {
      matrix_->parity_words(words, count, stride);
      return true;
    }

    const std::size_t ahead = galois::records_ahead(stride);

    if constexpr (uses_root_value_parity) {
      if (root_value_parity_) {
        // Two words at a time, two further on hinted to the cache.
        std::size_t k = 0;

        for (; k + 2 <= count; k += 2) {
          hint(words, count, stride, k + ahead);
          hint(words, count, stride, k + ahead + 1);
          root_value_parity_->encode_two(words + k * stride, words + (k + 1) * stride);
        }

        if (k < count) root_value_parity_->encode(words + k * stride);
        return true;
      }
    }

    for (std::size_t k = 0; k < count; ++k) {
      // The next words are known: hint one further on to the cache.
      hint(words, count, stride, k + ahead);
      if (!encode_word(words + k * stride)) return false;
    }

    return true;
  }

  // The same parity by polynomial division, with the same refusals.
  bool encode_straightforward(block_type& code_block) const {
    return divide(code_block.data.data(), code_block.data.data() + data_length);
  }

  inline bool is_valid() const { return valid; }

  inline const galois::field& field() const { return field_ref; }
  inline const galois::field_polynomial& generator_polynomial() const { return generator; }

  // Whether encode runs the vector kernels (a valid encoder over GF(2^8)
  // with a usable generator).
  inline bool is_fast() const { return (matrix_ != nullptr) || (root_value_parity_ != nullptr); }
  // The kernel path encode runs on; scalar for the polynomial division.
  inline galois::kernel_path kernel() const { return is_fast() ? path_ : galois::kernel_path::scalar; }

  // The one kernel call that encode of a byte word comes down to, where it
  // does (the parity on the code-word check's constants): call(message,
  // parity) writes what encode writes. Empty otherwise.
  galois::parity_call<std::uint8_t> byte_parity() const {
    if constexpr (uses_root_value_parity) {
      if (root_value_parity_) return galois::parity_call<std::uint8_t>();
    }
    return matrix_ ? matrix_->byte_parity() : galois::parity_call<std::uint8_t>();
  }

 private:
  // Asks for word k of a batch in the cache, if there is one.
  static inline void hint(const std::uint8_t* words, const std::size_t count, const std::size_t stride,
                          const std::size_t k) {
    if (k < count) galois::prefetch_range(reinterpret_cast<std::uintptr_t>(words) + k * stride, code_length);
  }

  static constexpr bool uses_root_value_parity = is_short_code(code_length, fec_length);

  static_assert(!uses_root_value_parity || (code_length == root_value_parity<1>::code_length),
                "the short codes' words are the root value parity's");

  typedef root_value_parity<uses_root_value_parity ? fec_length : 1> root_value_parity_type;

  // The generator of valid parameters; otherwise a generator of degree 0,
  // which no encode uses.
  static galois::field_polynomial generator_of(const galois::field& gfield, const code_properties& parameters,
                                               const bool valid_parameters) {
    galois::field_polynomial g(gfield);
    if (valid_parameters) make_generator_polynomial(gfield, parameters, g);
    return g;
  }

  // The generator's non-zero roots among the field's elements: all of them
  // for a generator of distinct roots.
  std::vector<int> root_values() const {
    std::vector<int> roots;

    if constexpr (uses_root_value_parity) {
      for (int v = 1; v <= static_cast<int>(field_ref.size()); ++v) {
        if (generator.evaluate(v).is_zero()) roots.push_back(v);
      }
    }

    return roots;
  }

  // One word in place: a block's symbols (32 bits, the low byte read) or
  // bytes.
  template <typename Symbol>
  bool encode_word(Symbol* word) const {
    if constexpr (uses_root_value_parity) {
      if (root_value_parity_) {
        root_value_parity_->encode(word);
        return true;
      }
    }

    if (!matrix_) return divide(word, word + data_length);

    if constexpr (std::is_same<Symbol, std::uint8_t>::value) {
      matrix_->parity(word, word + data_length);
      return true;
    }

    std::uint8_t parity[fec_length];
    matrix_->parity(word, parity);

    for (std::size_t k = 0; k < fec_length; ++k) {
      word[data_length + k] = parity[k];
    }

    return true;
  }

  // The polynomial division, from message symbols to parity symbols.
  template <typename Symbol>
  bool divide(const Symbol* message_symbols, Symbol* parity) const {
    if (!valid) return false;

    const int mask = static_cast<int>(field_ref.size());

    galois::field_polynomial message(field_ref, static_cast<std::uint32_t>(code_length));

    for (std::size_t i = fec_length; i < code_length; ++i) {
      message[i] = static_cast<int>(message_symbols[code_length - 1 - i] & static_cast<Symbol>(mask));
    }

    galois::field_polynomial remainder = message;
    remainder %= generator;

    if (remainder.degree() != static_cast<int>(fec_length) - 1) return false;

    for (std::size_t j = 0; j < fec_length; ++j) {
      parity[j] = static_cast<Symbol>(remainder[fec_length - 1 - j].value() & mask);
    }

    return true;
  }

  // Only for a generator on this field of degree fec_length whose top
  // coefficient is not zero; encode_straightforward handles every other.
  // roots are the generator's distinct non-zero roots found.
  void create_fast_form(const std::vector<int>& roots, const galois::kernel_path path) {
    if ((generator.galois_field() != field_ref) || (generator.degree() != static_cast<int>(fec_length)) ||
        (generator[fec_length].value() == 0))
      return;

    path_ = galois::resolve_kernel_path(path);
    const auto products = galois::share_scalar_constants(field_ref, path_);

    std::vector<std::uint8_t> coefficients(fec_length + 1);

    for (std::size_t i = 0; i <= fec_length; ++i) {
      coefficients[i] = static_cast<std::uint8_t>(generator[i].value());
    }

    matrix_ = std::make_shared<const parity_matrix<code_length, fec_length>>(field_ref, coefficients, products, path);

    if constexpr (uses_root_value_parity) {
      // The matrix serves the byte form with the parity apart from the
      // message, and every form where it runs on the code-word check's
      // constants, which is faster.
      if ((roots.size() == fec_length) && !matrix_->by_byte()) {
        root_value_parity_ = std::make_shared<const root_value_parity_type>(field_ref, roots, products, path);
      }
    }
  }

  bool valid;
  const galois::field& field_ref;
  const galois::field_polynomial generator;

  galois::kernel_path path_ = galois::kernel_path::scalar;
  std::shared_ptr<const root_value_parity_type> root_value_parity_;
  std::shared_ptr<const parity_matrix<code_length, fec_length>> matrix_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
