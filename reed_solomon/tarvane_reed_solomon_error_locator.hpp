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
// keeps omega up to date alongside lambda, with the vector kernels'
// scaled additions.
#ifndef TARVANE_REED_SOLOMON_ERROR_LOCATOR_HPP
#define TARVANE_REED_SOLOMON_ERROR_LOCATOR_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_linear_factors.hpp"
#include "../galois/tarvane_galois_scaled_add.hpp"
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

  // positions are those of a code over a field of power 8.
  byte_error_locator(const byte_arithmetic<fec_length>& bytes, const symbol_positions<code_length>& positions) {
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
    galois::multiply_linear_factors<fec_length + 1>(bytes.path(), lambda.c.data(), 1, locators, count,
                                                    bytes.products());
    lambda.size = count + 1;

    omega.zero();
    std::memcpy(omega.data(), syndrome.data(), fec_length);
    galois::multiply_linear_factors<fec_length>(bytes.path(), omega.data(), fec_length, locators, count,
                                                bytes.products());
  }

  // The same iteration as polynomial_berlekamp_massey. Besides lambda and
  // previous = x^shift B(x) it keeps delta = lambda S and theta = B S, both
  // mod x^fec_length, updated alongside with the same scalars: the
  // discrepancy of step i is then delta's coefficient i, and delta ends as
  // the error evaluator. (The locator's degree never exceeds its length L,
  // so delta_i is exactly the discrepancy's sum.)
  //
  // Returns whether it changed lambda: it does not when every discrepancy
  // is zero.
  bool berlekamp_massey(const byte_arithmetic<fec_length>& bytes, poly_type& lambda, buffer_type& delta,
                        const std::size_t erasure_count) const {
    // Two buffers each for B and theta; a length change writes the new
    // ones into the spare pair and flips the pointers.
    std::array<poly_type, 2> b_buffers;
    std::array<buffer_type, 2> theta_buffers;
    b_buffers[0] = lambda;
    theta_buffers[0] = delta;

    poly_type* b = &b_buffers[0];
    poly_type* next_b = &b_buffers[1];
    buffer_type* theta = &theta_buffers[0];
    buffer_type* next_theta = &theta_buffers[1];
    std::size_t shift = 1;

    int k = -1;
    int L = static_cast<int>(erasure_count);
    bool changed = false;

    for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
      const std::uint8_t discrepancy = delta[static_cast<std::size_t>(i)];

      if (discrepancy != 0) {
        changed = true;
        const bool length_change = (L < (i - k));

        if (length_change) {
          // previous = lambda / discrepancy, before lambda changes.
          const std::uint8_t inverse = bytes.tables().div(1, discrepancy);
          scale(bytes, next_b->c.data(), lambda.c.data(), lambda.size, inverse);
          scale(bytes, next_theta->data(), delta.data(), fec_length, inverse);
          next_b->size = lambda.size;
        }

        scaled_add(bytes, lambda.c.data() + shift, b->c.data(), b->size, discrepancy);
        lambda.size = std::max(lambda.size, shift + b->size);
        lambda.trim();

        if (shift < fec_length) scaled_add(bytes, delta.data() + shift, theta->data(), fec_length - shift, discrepancy);

        if (length_change) {
          std::swap(b, next_b);
          std::swap(theta, next_theta);
          shift = 0;

          const int old_L = L;
          L = i - k;
          k = i - old_L;
        }
      }

      ++shift;
    }

    return changed;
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
  // The polynomial updates by one scalar, dst[m] ^= c * src[m] and
  // dst[m] = c * src[m] for m < count, with the kernels' rules for
  // overlapping arrays. Below 8 bytes, the kernels' shortest vector, a byte
  // loop inline with log and antilog tables saves the call, its branches
  // and the nibble split; below fec_length 8 every update is that short.
  static constexpr bool bytewise_updates = fec_length < 8;

  static inline void scaled_add(const byte_arithmetic<fec_length>& bytes, std::uint8_t* dst, const std::uint8_t* src,
                                const std::size_t count, const std::uint8_t c) {
    if (bytewise_updates || (count < 8)) {
      // From the top down, as the kernels: dst may lie above src.
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t m = count - 1 - k;
        dst[m] = static_cast<std::uint8_t>(dst[m] ^ bytes.tables().mul(src[m], c));
      }
    } else {
      galois::scaled_add(bytes.path(), dst, src, count, bytes.products(), c);
    }
  }

  static inline void scale(const byte_arithmetic<fec_length>& bytes, std::uint8_t* dst, const std::uint8_t* src,
                           const std::size_t count, const std::uint8_t c) {
    if (bytewise_updates || (count < 8)) {
      for (std::size_t m = 0; m < count; ++m) {
        dst[m] = bytes.tables().mul(src[m], c);
      }
    } else {
      galois::scale(bytes.path(), dst, src, count, bytes.products(), c);
    }
  }

  std::array<std::uint8_t, code_length> erasure_locators_{};
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
