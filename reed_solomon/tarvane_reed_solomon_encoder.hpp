// Systematic encoder: the parity is the remainder of the message polynomial,
// shifted up by fec_length places, divided by the generator polynomial. A
// shortened code's message polynomial simply has fewer terms: the leading
// zeros of the full code word add nothing to the remainder.
#ifndef TARVANE_REED_SOLOMON_ENCODER_HPP
#define TARVANE_REED_SOLOMON_ENCODER_HPP

#include <cstddef>
#include <cstdint>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "tarvane_reed_solomon_block.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length = code_length - fec_length>
class encoder {
 public:
  typedef block<code_length, fec_length, data_length> block_type;

  encoder(const galois::field& gfield, const galois::field_polynomial& generator_polynomial)
      : valid(code_length_fits(gfield.size(), code_length)), field_ref(gfield), generator(generator_polynomial) {}

  // The encoder keeps a reference to its field, which a temporary would leave
  // dangling. The generator is copied, so a temporary one is fine.
  encoder(const galois::field&&, const galois::field_polynomial&) = delete;

  // Writes the parity symbols from the message symbols. Returns false, and
  // writes nothing, when the encoder is invalid (code_length above the
  // field's size) or the generator does not
  // have degree fec_length on this encoder's field.
  bool encode(block_type& code_block) const {
    if (!valid) return false;

    const int mask = static_cast<int>(field_ref.size());

    galois::field_polynomial message(field_ref, static_cast<std::uint32_t>(code_length));

    for (std::size_t i = fec_length; i < code_length; ++i) {
      message[i] = static_cast<int>(code_block.data[code_length - 1 - i] & static_cast<std::uint32_t>(mask));
    }

    galois::field_polynomial remainder = message;
    remainder %= generator;

    if (remainder.degree() != static_cast<int>(fec_length) - 1) return false;

    for (std::size_t j = 0; j < fec_length; ++j) {
      code_block.data[data_length + j] =
          static_cast<typename block_type::symbol_type>(remainder[fec_length - 1 - j].value() & mask);
    }

    return true;
  }

  inline bool is_valid() const { return valid; }

  inline const galois::field& field() const { return field_ref; }

 private:
  bool valid;
  const galois::field& field_ref;
  const galois::field_polynomial generator;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
