// SPDX-License-Identifier: MIT
// The decoder's last stage: Forney's error value at every root r of the
// locator, X^(1-b) omega(X^-1) / lambda'(X^-1) for the locator X = alpha^-r,
// and its correction of the symbol r names. A non-zero numerator over a
// zero denominator means no error pattern at the roots gives the
// syndromes.
//
// make_forney_factors gives the factors X^(1-b) both forms read.
// polynomial_forney is the reference form in the polynomial algebra, for
// any field. byte_forney is the form over GF(2^8): the evaluations at each
// root, or for many roots at the rows of field elements that hold one, with
// the multiply-accumulate kernel.
#ifndef TARVANE_REED_SOLOMON_FORNEY_HPP
#define TARVANE_REED_SOLOMON_FORNEY_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "tarvane_reed_solomon_byte_arithmetic.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"

namespace tarvane {
namespace reed_solomon {

// The factor at root exponent r, 0 ... field_size: X^(1 - b) for the
// locator X = alpha^-r, whatever the code length and spacing.
inline std::vector<int> make_forney_factors(const galois::field& gfield, const std::size_t first_root) {
  const int b = static_cast<int>(first_root);
  const std::size_t size = gfield.size();

  std::vector<int> factors;
  factors.reserve(size + 1);

  for (std::size_t i = 0; i <= size; ++i) {
    factors.push_back(gfield.exp(gfield.alpha(static_cast<unsigned int>(size - i)), 1 - b));
  }

  return factors;
}

// Computes the error value at every root of root_list from the locator
// lambda and its error evaluator omega, and XORs it into the symbol of
// code_block the root names; counts the corrections and the zero
// numerators in code_block. Fails, setting unrecoverable, when a non-zero
// numerator meets a zero denominator.
template <std::size_t code_length, typename Block>
bool polynomial_forney(const galois::field& gfield, const std::vector<int>& factors,
                       const symbol_positions<code_length>& positions, const std::vector<int>& root_list,
                       const galois::field_polynomial& lambda, const galois::field_polynomial& omega,
                       Block& code_block) {
  const galois::field_polynomial lambda_derivative = lambda.derivative();

  code_block.errors_corrected = 0;
  code_block.zero_numerators = 0;

  for (const int r : root_list) {
    const int x = gfield.alpha(static_cast<unsigned int>(r));

    const int numerator = gfield.mul(omega.evaluate(x).value(), factors[static_cast<std::size_t>(r)]);
    const int denominator = lambda_derivative.evaluate(x).value();

    if (numerator != 0) {
      if (denominator == 0) {
        code_block.unrecoverable = true;
        return false;
      }

      code_block.data[positions.position(static_cast<std::size_t>(r))] ^=
          static_cast<typename Block::symbol_type>(gfield.div(numerator, denominator));
      ++code_block.errors_corrected;
    } else
      ++code_block.zero_numerators;
  }

  return true;
}

template <std::size_t code_length, std::size_t fec_length>
class byte_forney {
 public:
  typedef std::array<int, code_length> root_array;
  typedef std::array<std::uint8_t, code_length> error_array;

  // factors are make_forney_factors' on a field of power 8, positions its code's.
  byte_forney(const std::vector<int>& factors, const symbol_positions<code_length>& positions) {
    for (std::size_t r = 0; r < forney_factors_.size(); ++r) {
      forney_factors_[r] = static_cast<std::uint8_t>(factors[r]);
      positions_[r] = static_cast<std::uint8_t>(positions.position(r));
    }
  }

  byte_forney(const byte_forney&) = delete;
  byte_forney& operator=(const byte_forney&) = delete;

  // The symbol that root exponent r names.
  inline std::size_t position(const int r) const { return positions_[static_cast<std::size_t>(r)]; }

  // Forney's error values at the roots: errors[n] for roots[n], zero where
  // the numerator is zero. Counts the non-zero values and the zero
  // numerators; fails when a non-zero numerator meets a zero denominator.
  bool forney(const byte_arithmetic<fec_length>& bytes, const root_array& roots, const std::size_t root_count,
              const byte_poly<fec_length>& lambda, const byte_buffer<fec_length>& omega, const int omega_degree,
              error_array& errors, std::size_t& corrected, std::size_t& zero_numerators) const {
    // Formal derivative: only the odd powers of lambda survive.
    std::array<std::uint8_t, byte_arithmetic<fec_length>::poly_room> derivative{};

    for (std::size_t m = 1; m < lambda.size; m += 2) {
      derivative[m - 1] = lambda.c[m];
    }

    // Few roots: evaluate at each root; many: at every field element.
    const std::size_t omega_size = static_cast<std::size_t>(omega_degree + 1);
    const std::size_t derivative_size = (lambda.size > 1) ? lambda.size - 1 : 0;
    const bool per_root = (root_count * lambda.size) <= 64;

    typename byte_arithmetic<fec_length>::byte_values omega_values;
    typename byte_arithmetic<fec_length>::byte_values derivative_values;

    if (per_root) {
      for (std::size_t n = 0; n < root_count; ++n) {
        const std::size_t r = static_cast<std::size_t>(roots[n]);
        omega_values[r] = bytes.evaluate_at(omega.data(), omega_size, r);
        derivative_values[r] = bytes.evaluate_at(derivative.data(), derivative_size, r);
      }
    } else {
      // Only the rows of 16 values that hold a root.
      std::uint32_t root_groups = 0;

      for (std::size_t n = 0; n < root_count; ++n) {
        root_groups |= std::uint32_t{1} << (static_cast<std::size_t>(roots[n]) / 16);
      }

      bytes.evaluate_in_groups(omega.data(), omega_size, root_groups, omega_values);
      bytes.evaluate_in_groups(derivative.data(), derivative_size, root_groups, derivative_values);
    }

    corrected = 0;
    zero_numerators = 0;

    for (std::size_t n = 0; n < root_count; ++n) {
      const std::size_t r = static_cast<std::size_t>(roots[n]);
      const std::uint8_t numerator = bytes.tables().mul(omega_values[r], forney_factors_[r]);
      const std::uint8_t denominator = derivative_values[r];

      if (numerator == 0) {
        errors[n] = 0;
        ++zero_numerators;
        continue;
      }

      if (denominator == 0) return false;

      errors[n] = bytes.tables().div(numerator, denominator);
      ++corrected;
    }

    return true;
  }

 private:
  std::array<std::uint8_t, 256> forney_factors_{};
  std::array<std::uint8_t, 256> positions_{};
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
