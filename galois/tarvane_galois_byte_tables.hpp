// SPDX-License-Identifier: MIT
// Log and antilog tables of a field of power 8, for products and quotients of
// single bytes without a test for zero.
//
// log(0) is a sentinel so large that any sum with it lands in the zero tail
// of the antilog table: exp(log(a) + log(b)) is a * b for every a and b.
#ifndef TARVANE_GALOIS_BYTE_TABLES_HPP
#define TARVANE_GALOIS_BYTE_TABLES_HPP

#include <array>
#include <cstddef>
#include <cstdint>

#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

class byte_tables {
 public:
  static constexpr std::uint16_t log_of_zero = 511;

  // gfield has power 8.
  explicit byte_tables(const field& gfield) {
    for (std::size_t i = 0; i < 2 * 255; ++i) {
      exp_[i] = static_cast<std::uint8_t>(gfield.alpha(static_cast<unsigned int>(i % 255)));
    }

    log_[0] = log_of_zero;

    for (std::size_t v = 1; v < 256; ++v) {
      log_[v] = static_cast<std::uint16_t>(gfield.index(static_cast<unsigned int>(v)));
    }
  }

  // alpha^e for e < 510; zero for e from 510 up to twice log_of_zero.
  inline std::uint8_t exp(const std::size_t e) const { return exp_[e]; }
  inline std::uint16_t log(const std::uint8_t v) const { return log_[v]; }

  inline std::uint8_t mul(const std::uint8_t a, const std::uint8_t b) const { return exp_[log_[a] + log_[b]]; }

  // a * alpha^e for e < 255.
  inline std::uint8_t mul_power(const std::uint8_t a, const std::size_t e) const { return exp_[log_[a] + e]; }

  // a / b for b != 0.
  inline std::uint8_t div(const std::uint8_t a, const std::uint8_t b) const { return exp_[log_[a] + 255 - log_[b]]; }

 private:
  std::array<std::uint8_t, 2 * log_of_zero + 2> exp_{};
  std::array<std::uint16_t, 256> log_{};
};

// out[r] = sum over j < columns of c(r, j) symbols[j] (their low bytes), r <
// rows, term by term on the constants' tables and coefficients: the plain
// reference of the kernels that form such sums.
template <std::size_t rows, std::size_t columns, typename Symbol, typename Constants>
inline void coefficient_sums_plain(const Symbol* symbols, const Constants& constants, std::uint8_t* out) {
  const byte_tables& tables = constants.tables();

  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t sum = 0;

    for (std::size_t j = 0; j < columns; ++j) {
      sum = static_cast<std::uint8_t>(
          sum ^ tables.mul(constants.coefficient(r, j), static_cast<std::uint8_t>(symbols[j] & 0xFF)));
    }

    out[r] = sum;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
