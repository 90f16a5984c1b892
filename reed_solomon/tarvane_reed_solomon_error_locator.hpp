// SPDX-License-Identifier: MIT
// The decoder's second stage: the error-and-erasure locator lambda, built
// from the erasure locator, the product of 1 + X x over the erased
// positions' locators X, and extended by the modified Berlekamp-Massey
// iteration from step erasure_count on; and the error evaluator
// omega = lambda S mod x^fec_length that goes with it.
//
// The polynomial_ functions are the reference form in the polynomial
// algebra, for any field. byte_error_locator is the form over GF(2^8): the
// erasure locator from the linear-factor kernel, and an iteration that
// keeps omega up to date alongside lambda, on the kernel path
// (tarvane_galois_berlekamp_massey.hpp).
#ifndef TARVANE_REED_SOLOMON_ERROR_LOCATOR_HPP
#define TARVANE_REED_SOLOMON_ERROR_LOCATOR_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_berlekamp_massey.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_linear_factors.hpp"
#include "tarvane_reed_solomon_byte_arithmetic.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"

namespace tarvane {
namespace reed_solomon {

// The erasure locator's factors 1 + alpha^i x, i in 0 ... field_size: the
// factor of the symbol whose locator exponent is i.
inline std::vector<galois::field_polynomial> polynomial_locator_factors(const galois::field& gfield) {
  std::vector<galois::field_polynomial> factors;
  factors.reserve(gfield.size() + 1);

  for (std::size_t i = 0; i <= gfield.size(); ++i) {
    const galois::field_element terms[] = {galois::field_element(gfield, 1),
                                           galois::field_element(gfield, gfield.alpha(static_cast<unsigned int>(i)))};
    // Kept as a copy, which holds just its two coefficients: a new
    // polynomial reserves room for many.
    const galois::field_polynomial factor(gfield, 1, terms);
    factors.push_back(factor);
  }

  return factors;
}

// Extends the erasure locator in lambda into the error-and-erasure
// locator, starting the Berlekamp-Massey iteration at step erasure_count.
inline void polynomial_berlekamp_massey(const galois::field& gfield, const std::size_t fec_length,
                                        galois::field_polynomial& lambda, const galois::field_polynomial& syndrome,
                                        const std::size_t erasure_count) {
  // previous holds x * B(x), the correction polynomial already shifted.
  galois::field_polynomial previous = lambda << 1;

  if (erasure_count >= fec_length) return;

  int k = -1;
  int L = static_cast<int>(erasure_count);

  for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
    const int upper = std::min(static_cast<int>(lambda.size()) - 1, L);

    galois::field_element discrepancy(gfield, 0);

    for (int j = 0; j <= upper; ++j) {
      discrepancy += lambda[static_cast<std::size_t>(j)] * syndrome[static_cast<std::size_t>(i - j)];
    }

    if (!discrepancy.is_zero()) {
      galois::field_polynomial tau = lambda;
      tau += previous * discrepancy;

      if (L < (i - k)) {
        previous = lambda / discrepancy;
        const int old_L = L;
        L = i - k;
        k = i - old_L;
      }

      lambda = tau;
    }

    previous <<= 1;
  }
}

// The error evaluator omega = lambda S mod x^fec_length.
inline galois::field_polynomial polynomial_error_evaluator(const std::size_t fec_length,
                                                           const galois::field_polynomial& lambda,
                                                           const galois::field_polynomial& syndrome) {
  return (lambda * syndrome) % static_cast<unsigned int>(fec_length);
}

template <std::size_t code_length, std::size_t fec_length>
class byte_error_locator {
 public:
  typedef byte_buffer<fec_length> buffer_type;
  typedef byte_poly<fec_length> poly_type;

  // positions are those of a code over gfield, of power 8.
  byte_error_locator(const byte_arithmetic<fec_length>& bytes, const galois::field& gfield,
                     const symbol_positions<code_length>& positions)
      : iteration_(gfield, bytes.shared_products(), galois::berlekamp_massey_in_field_image(bytes.path())) {
    for (std::size_t j = 0; j < code_length; ++j) {
      erasure_locators_[j] = bytes.tables().exp(positions.locator_exponent(j));
    }
  }

  byte_error_locator(const byte_error_locator&) = delete;
  byte_error_locator& operator=(const byte_error_locator&) = delete;

  // The locator X of the symbol at position p.
  inline std::uint8_t locator(const std::size_t p) const { return erasure_locators_[p]; }

  // The erasure locator of the count distinct locators X_n of the erased
  // positions, lambda = (1 + X_0 x) ... (1 + X_(count-1) x), and the error
  // evaluator that goes with it, omega = lambda S mod x^fec_length: the
  // syndromes times the same factors.
  void erasure_locator(const byte_arithmetic<fec_length>& bytes, const std::uint8_t* locators, const std::size_t count,
                       const buffer_type& syndrome, poly_type& lambda, buffer_type& omega) const {
    lambda.c.zero();
    lambda.c[0] = 1;
    lambda.size = count + 1;

    omega.zero();
    std::memcpy(omega.data(), syndrome.data(), fec_length);

    // Without erasures, 1 and the syndromes themselves.
    if (count == 0) return;

    galois::multiply_linear_factors<fec_length + 1>(bytes.path(), lambda.c.data(), 1, locators, count,
                                                    bytes.products());
    galois::multiply_linear_factors<fec_length>(bytes.path(), omega.data(), fec_length, locators, count,
                                                bytes.products());
  }

  // The same iteration as polynomial_berlekamp_massey, on the kernel path
  // (tarvane_galois_berlekamp_massey.hpp): it keeps delta = lambda S mod
  // x^fec_length up to date alongside lambda, whose coefficients are the
  // discrepancies, and delta ends as the error evaluator.
  //
  // Returns whether it changed lambda: it does not when every discrepancy
  // is zero.
  bool berlekamp_massey(const byte_arithmetic<fec_length>& bytes, poly_type& lambda, buffer_type& delta,
                        const std::size_t erasure_count) const {
    static_assert(sizeof(lambda.c.c) == galois::locator_bytes(fec_length), "the iteration's locator room");
    return galois::berlekamp_massey<fec_length>(bytes.path(), lambda.c.data(), lambda.size, delta.data(), erasure_count,
                                                iteration_);
  }

  // The degree of omega, a polynomial of fec_length coefficients; -1 when
  // it is zero.
  static int evaluator_degree(const buffer_type& omega) {
    int omega_degree = static_cast<int>(fec_length) - 1;

    while ((omega_degree >= 0) && (omega[static_cast<std::size_t>(omega_degree)] == 0)) {
      --omega_degree;
    }

    return omega_degree;
  }

 private:
  std::array<std::uint8_t, code_length> erasure_locators_{};
  galois::berlekamp_massey_constants iteration_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
