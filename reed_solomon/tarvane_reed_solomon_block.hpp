// SPDX-License-Identifier: MIT
// One Reed-Solomon code word and the statistics of its last decoding (the
// code lengths a field serves are a rule of the code parameters).
//
// Symbol position p is the coefficient of x^(code_length - 1 - p): the
// message symbols come first, the parity symbols last. A code_length below
// the field's size is the full-length code shortened by leading zero
// symbols: the same generator, the same parity as the full code word with
// zeros in front.
#ifndef TARVANE_REED_SOLOMON_BLOCK_HPP
#define TARVANE_REED_SOLOMON_BLOCK_HPP

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length = code_length - fec_length>
struct block {
  static_assert(code_length == fec_length + data_length, "data_length must be code_length - fec_length");
  static_assert(fec_length < code_length, "a code word needs at least one message symbol");

  typedef std::uint32_t symbol_type;

  block() : errors_detected(0), errors_corrected(0), zero_numerators(0), unrecoverable(false) {}

  std::size_t errors_detected;
  std::size_t errors_corrected;
  std::size_t zero_numerators;
  bool unrecoverable;
  std::array<symbol_type, code_length> data;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
