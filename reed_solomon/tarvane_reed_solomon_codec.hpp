// SPDX-License-Identifier: MIT
// One object for a whole Reed-Solomon code over GF(2^8): built from the
// field's polynomial as an integer, the first root and the root spacing, it
// owns its field, encoder (with the generator) and decoder and encodes and decodes
// blocks. Parameters it cannot serve are refused with std::invalid_argument,
// so a codec that exists is valid.
//
// The polynomial's bit k is the coefficient of x^k: 0x187 is
// x^8 + x^7 + x^2 + x + 1, the form libfec's init_rs_char takes as gfpoly.
// The generator's roots are beta^b, ..., beta^(b + fec_length - 1) with
// beta = alpha^spacing (libfec's fcr and prim). A code_length below 255 is
// the full code shortened by 255 - code_length leading zero symbols (libfec's
// pad). set_basis(symbol_basis::dual) makes encode and decode read and
// write CCSDS's dual basis (tarvane_reed_solomon_dual_basis.hpp).
#ifndef TARVANE_REED_SOLOMON_CODEC_HPP
#define TARVANE_REED_SOLOMON_CODEC_HPP

#include <array>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_code_parameters.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"
#include "tarvane_reed_solomon_decoder.hpp"
#include "tarvane_reed_solomon_dual_basis.hpp"
#include "tarvane_reed_solomon_encoder.hpp"

namespace tarvane {
namespace reed_solomon {

// The lengths in the order block, encoder and decoder take them:
// codec<255, 32> is RS(255, 223), codec<204, 16> DVB's RS(204, 188).
template <std::size_t code_length, std::size_t fec_length>
class codec {
 public:
  static_assert(code_length <= 255, "a code over GF(2^8) has at most 255 symbols");
  static_assert(fec_length < code_length,
                "codec<code_length, fec_length>: fewer parity symbols than symbols (the code length comes first)");

  static constexpr std::size_t data_length = code_length - fec_length;

  typedef block<code_length, fec_length> block_type;
  typedef reed_solomon::encoder<code_length, fec_length> encoder_type;
  typedef reed_solomon::decoder<code_length, fec_length> decoder_type;
  typedef typename decoder_type::erasure_list erasure_list;

  // Throws std::invalid_argument when the polynomial is not a primitive
  // polynomial of degree 8, when the exponents b ... b + fec_length - 1 do
  // not all lie in [0, 254], or when the spacing is not coprime to 255.
  codec(const unsigned int polynomial, const unsigned int first_root, const unsigned int spacing = 1,
        const galois::kernel_path path = galois::kernel_path::automatic)
      : field_(make_field(polynomial)) {
    const code_properties parameters(field_->size(), code_length, fec_length, first_root, spacing);

    if (!parameters.is_valid()) {
      throw std::invalid_argument(
          "tarvane::reed_solomon::codec: the roots must have exponents within [0, 254] and a spacing coprime to 255");
    }

    encoder_.reset(new encoder_type(*field_, parameters, path));
    decoder_.reset(new decoder_type(*field_, first_root, spacing, path));
  }

  // Moving hands over the owned objects, which stay where they are, so the
  // encoder's and decoder's references to the field remain good. A codec
  // moved from may only be assigned to or destroyed.
  codec(codec&&) noexcept = default;
  codec& operator=(codec&&) noexcept = default;
  codec(const codec&) = delete;
  codec& operator=(const codec&) = delete;

  // Writes the parity symbols of a block whose message symbols are filled.
  bool encode(block_type& code_block) const {
    return (basis_ == symbol_basis::dual) ? encode_dual_basis(*encoder_, code_block) : encoder_->encode(code_block);
  }

  // Corrects code_block in place; see decoder::decode.
  bool decode(block_type& code_block, const erasure_list& erasure_locations = erasure_list()) const {
    return (basis_ == symbol_basis::dual) ? decode_dual_basis(*decoder_, code_block, erasure_locations)
                                          : decoder_->decode(code_block, erasure_locations);
  }

  // The basis of the symbols encode and decode read and write: conventional
  // (the default) or CCSDS's dual basis, meant for CCSDS's field 0x187.
  void set_basis(const symbol_basis symbols) { basis_ = symbols; }
  inline symbol_basis basis() const { return basis_; }

  inline const galois::field& field() const { return *field_; }
  inline const galois::field_polynomial& generator() const { return encoder_->generator_polynomial(); }
  inline const encoder_type& encoder() const { return *encoder_; }
  inline const decoder_type& decoder() const { return *decoder_; }

 private:
  static std::unique_ptr<const galois::field> make_field(const unsigned int polynomial) {
    if ((polynomial >> 8) != 1) {
      throw std::invalid_argument("tarvane::reed_solomon::codec: the polynomial must have degree 8 (0x100 ... 0x1FF)");
    }

    return field_of_polynomial(polynomial);
  }

  std::unique_ptr<const galois::field> field_;
  std::unique_ptr<const encoder_type> encoder_;
  std::unique_ptr<const decoder_type> decoder_;
  symbol_basis basis_ = symbol_basis::conventional;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
