// SPDX-License-Identifier: MIT
// A Reed-Solomon code over GF(2^8) described by run-time values, libfec's
// parameter space: code_length n <= 255 symbols, fec_length parity symbols
// (1 <= fec_length < n), the field's primitive polynomial as an integer
// (bit k the coefficient of x^k: 0x187, 0x11D, ...), and the generator's
// roots beta^(b + i), i < fec_length, with beta = alpha^spacing and the
// exponents b + i taken modulo 255 (libfec's fcr and prim). A code_length
// below 255 is the full code shortened by leading zero symbols.
//
// check() throws std::invalid_argument naming the first parameter it cannot
// serve.
#ifndef TARVANE_REED_SOLOMON_CODE_PARAMETERS_HPP
#define TARVANE_REED_SOLOMON_CODE_PARAMETERS_HPP

#include <array>
#include <cstddef>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>

#include "../galois/tarvane_galois_field.hpp"

namespace tarvane {
namespace reed_solomon {

// The field GF(2^8) of a polynomial of degree 8 given as an integer, bit k
// the coefficient of x^k.
inline std::unique_ptr<const galois::field> field_of_polynomial(const unsigned int polynomial) {
  std::array<unsigned int, 9> coefficients;

  for (std::size_t k = 0; k < coefficients.size(); ++k) {
    coefficients[k] = (polynomial >> k) & 1U;
  }

  return std::unique_ptr<const galois::field>(new galois::field(8, coefficients.size(), coefficients.data()));
}

struct code_parameters {
  std::size_t code_length = 255;
  std::size_t fec_length = 32;
  unsigned int polynomial = 0x187;
  unsigned int first_root = 0;
  unsigned int spacing = 1;

  inline std::size_t data_length() const { return code_length - fec_length; }

  // Whether the polynomial of degree 8 is primitive: x has order 255 modulo it.
  static bool is_primitive(const unsigned int polynomial) {
    if ((polynomial >> 8) != 1) return false;

    unsigned int x = 1;

    for (unsigned int order = 1; order <= 255; ++order) {
      x <<= 1;
      if (x & 0x100U) x ^= polynomial;
      if (x == 1) return order == 255;
    }

    return false;
  }

  void check() const {
    if ((code_length < 2) || (code_length > 255)) fail("code_length", "must lie within [2, 255]");
    if ((fec_length < 1) || (fec_length >= code_length)) fail("fec_length", "must lie within [1, code_length - 1]");
    if (!is_primitive(polynomial)) fail("polynomial", "must be a primitive polynomial of degree 8 (0x100 ... 0x1FF)");
    if (first_root > 254) fail("first_root", "must lie within [0, 254]");
    if ((spacing == 0) || (std::gcd(spacing, 255U) != 1)) fail("spacing", "must be coprime to 255");
  }

 private:
  [[noreturn]] static void fail(const char* name, const char* rule) {
    throw std::invalid_argument(std::string("tarvane::reed_solomon::code_parameters: ") + name + " " + rule);
  }
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
