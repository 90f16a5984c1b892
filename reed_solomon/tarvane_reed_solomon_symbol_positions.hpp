// SPDX-License-Identifier: MIT
// Where the symbols of a code word sit among the field's elements, for a
// code of code_length symbols whose generator's roots are powers of
// beta = alpha^spacing.
//
// Symbol j is the coefficient of x^(code_length - 1 - j); its locator is
// X_j = beta^(code_length - 1 - j) = alpha^(spacing * (code_length - 1 - j))
// (code_properties::locator_exponent).
// The decoder finds it as a root alpha^r of the locator polynomial,
// alpha^r = X_j^-1, and names it by the root exponent r, taken in
// 1 ... field_size. For the full-length code with spacing 1, r = j + 1. A
// shortened code has fewer symbols than the field has non-zero elements: the
// other root exponents name positions the word does not have.
#ifndef TARVANE_REED_SOLOMON_SYMBOL_POSITIONS_HPP
#define TARVANE_REED_SOLOMON_SYMBOL_POSITIONS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_reed_solomon_code_properties.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length>
class symbol_positions {
 public:
  // position() of a root exponent that names no symbol of the word.
  static constexpr std::size_t outside = code_length;

  symbol_positions() = default;

  // Valid parameters of a code of code_length symbols: the code_length
  // locators are distinct.
  explicit symbol_positions(const code_properties& parameters)
      : locator_exponents_(code_length), positions_(parameters.field_size() + 1, static_cast<std::uint16_t>(outside)) {
    const std::size_t field_size = parameters.field_size();

    for (std::size_t j = 0; j < code_length; ++j) {
      const std::size_t exponent = parameters.locator_exponent(j);
      locator_exponents_[j] = static_cast<std::uint16_t>(exponent);
      positions_[field_size - exponent] = static_cast<std::uint16_t>(j);
    }

    for (std::size_t r = 1; r <= field_size; ++r) {
      if (positions_[r] != outside) root_exponents_.push_back(static_cast<int>(r));
    }
  }

  // The exponent of X_j, in 0 ... field_size - 1.
  inline std::size_t locator_exponent(const std::size_t j) const { return locator_exponents_[j]; }

  // The symbol named by root exponent r in 0 ... field_size, or outside.
  inline std::size_t position(const std::size_t r) const { return positions_[r]; }

  // The root exponents of the code_length symbols, in increasing order.
  inline const std::vector<int>& root_exponents() const { return root_exponents_; }

 private:
  std::vector<std::uint16_t> locator_exponents_;
  std::vector<std::uint16_t> positions_;
  std::vector<int> root_exponents_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
