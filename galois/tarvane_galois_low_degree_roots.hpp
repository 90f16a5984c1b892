// SPDX-License-Identifier: MIT
// The distinct roots of a polynomial of degree 1 to 4 over a field of power
// 8, without trying every element: each degree is reduced to y^2 + y = c
// (quadratic_solver) or z^3 + z = e (a table of its roots), in characteristic
// 2 where squaring is linear.
//
// - x^2 + a x + b: x = a y gives y^2 + y = b / a^2; a = 0 leaves x^2 = b.
// - x^3 + a x^2 + b x + c: x = y + a gives y^3 + p y + q, p = a^2 + b,
//   q = a b + c; then y = sqrt(p) z gives z^3 + z = q / sqrt(p)^3, and p = 0
//   leaves y^3 = q.
// - x^4 + a x^3 + b x^2 + c x + d: x = y + k, k^2 = c / a, removes the
//   linear term, and y = 1 / z turns the rest into z^4 + p z^2 + q z + r.
//   That factors as (z^2 + s z + t)(z^2 + s z + u) for a root s of the
//   resolvent s^3 + p s + q, with t and u the roots of
//   w^2 + (p + s^2) w + r; a root z in the field needs s, t and u in it.
//   When the resolvent has no root in the field, z -> z^4 + p z^2 + q z is
//   one to one and the quartic has exactly one root, which this class does
//   not look for: find returns unsolved and the caller searches.
#ifndef TARVANE_GALOIS_LOW_DEGREE_ROOTS_HPP
#define TARVANE_GALOIS_LOW_DEGREE_ROOTS_HPP

#include <array>
#include <cstddef>
#include <cstdint>

#include "tarvane_galois_byte_tables.hpp"
#include "tarvane_galois_quadratic_solver.hpp"

namespace tarvane {
namespace galois {

class low_degree_roots {
 public:
  static constexpr std::size_t max_degree = 4;
  // find's answer for a quartic it leaves to the caller.
  static constexpr std::size_t unsolved = max_degree + 1;

  // tables outlive the solver.
  explicit low_degree_roots(const byte_tables& tables) : tables_(&tables), quadratic_(tables) {
    for (std::size_t z = 0; z < 256; ++z) {
      const std::uint8_t v = static_cast<std::uint8_t>(z);
      std::array<std::uint8_t, 4>& entry = cubic_[mul(mul(v, v), v) ^ v];
      entry[1 + entry[0]++] = v;
    }
  }

  // The distinct roots of coefficients[0] + coefficients[1] x + ... +
  // coefficients[degree] x^degree, in no particular order, as exponents:
  // root n is alpha^exponents[n], exponents[n] in 0 ... 254. Returns how
  // many; degree is 1 to 4 and both end coefficients are non-zero (so no
  // root is 0). unsolved for a quartic with exactly one root.
  std::size_t find(const std::uint8_t* coefficients, const std::size_t degree, std::size_t* exponents) const {
    if (degree == 1) {
      exponents[0] = (tables_->log(coefficients[0]) + 255 - tables_->log(coefficients[1])) % 255;
      return 1;
    }

    if (degree == 2) return quadratic_exponents(coefficients[0], coefficients[1], coefficients[2], exponents);

    // Monic: a_i = coefficients[i] / coefficients[degree].
    const std::uint8_t top = coefficients[degree];
    std::uint8_t a[max_degree];

    for (std::size_t i = 0; i < degree; ++i) {
      a[i] = div(coefficients[i], top);
    }

    std::uint8_t roots[max_degree] = {0, 0, 0, 0};
    const std::size_t count = (degree == 3) ? cubic(a[2], a[1], a[0], roots) : quartic(a[3], a[2], a[1], a[0], roots);

    if (count == unsolved) return unsolved;

    for (std::size_t n = 0; n < count; ++n) {
      exponents[n] = tables_->log(roots[n]);
    }

    return count;
  }

 private:
  inline std::uint8_t mul(const std::uint8_t x, const std::uint8_t y) const { return tables_->mul(x, y); }

  // x / y for y != 0.
  inline std::uint8_t div(const std::uint8_t x, const std::uint8_t y) const { return tables_->div(x, y); }

  // The square root of x is x^128: 2 * 128 = 1 mod 255.
  inline std::uint8_t sqrt(const std::uint8_t x) const {
    return (x == 0) ? 0 : tables_->exp((128 * static_cast<std::size_t>(tables_->log(x))) % 255);
  }

  // c0 + c1 x + c2 x^2, c0 and c2 non-zero, straight to exponents. With
  // c1 = 0, x^2 = c0 / c2: one distinct root.
  std::size_t quadratic_exponents(const std::uint8_t c0, const std::uint8_t c1, const std::uint8_t c2,
                                  std::size_t* exponents) const {
    const std::size_t log_c0 = tables_->log(c0);
    const std::size_t log_c2 = tables_->log(c2);

    if (c1 == 0) {
      exponents[0] = (128 * (log_c0 + 255 - log_c2)) % 255;
      return 1;
    }

    // x = (c1 / c2) y: y^2 + y = c0 c2 / c1^2.
    const std::size_t log_c1 = tables_->log(c1);
    const std::uint8_t y = quadratic_.root(tables_->exp((log_c0 + log_c2 + 2 * (255 - log_c1)) % 255));

    if (y == 0) return 0;

    const std::size_t shift = log_c1 + 255 - log_c2;
    exponents[0] = (shift + tables_->log(y)) % 255;
    exponents[1] = (shift + tables_->log(static_cast<std::uint8_t>(y ^ 1))) % 255;
    return 2;
  }

  // x^2 + a x + b.
  std::size_t quadratic(const std::uint8_t a, const std::uint8_t b, std::uint8_t* roots) const {
    if (a == 0) {
      roots[0] = sqrt(b);
      return 1;
    }

    const std::uint8_t y = quadratic_.root(div(b, mul(a, a)));

    if (y == 0) return 0;

    roots[0] = mul(a, y);
    roots[1] = mul(a, static_cast<std::uint8_t>(y ^ 1));
    return 2;
  }

  // y^3 + p y + q; roots has room for three.
  std::size_t depressed_cubic(const std::uint8_t p, const std::uint8_t q, std::uint8_t* roots) const {
    if (p == 0) {
      if (q == 0) {
        roots[0] = 0;
        return 1;
      }

      // Cube roots: 255 = 3 * 85, so q has three or none.
      const std::size_t log_q = tables_->log(q);

      if (log_q % 3 != 0) return 0;

      for (std::size_t k = 0; k < 3; ++k) {
        roots[k] = tables_->exp(log_q / 3 + 85 * k);
      }

      return 3;
    }

    // All three entries, the unused ones too: no branch per root.
    const std::uint8_t s = sqrt(p);
    const std::array<std::uint8_t, 4>& entry = cubic_[div(q, mul(mul(s, s), s))];
    roots[0] = mul(s, entry[1]);
    roots[1] = mul(s, entry[2]);
    roots[2] = mul(s, entry[3]);
    return entry[0];
  }

  // x^3 + a x^2 + b x + c; roots has room for three.
  std::size_t cubic(const std::uint8_t a, const std::uint8_t b, const std::uint8_t c, std::uint8_t* roots) const {
    const std::size_t count = depressed_cubic(mul(a, a) ^ b, mul(a, b) ^ c, roots);
    roots[0] ^= a;
    roots[1] ^= a;
    roots[2] ^= a;
    return count;
  }

  // z^4 + p z^2 + q z + r, r != 0; roots has room for four, all zero, and
  // those not written stay so.
  std::size_t depressed_quartic(const std::uint8_t p, const std::uint8_t q, const std::uint8_t r,
                                std::uint8_t* roots) const {
    // q = 0: the square of z^2 + sqrt(p) z + sqrt(r).
    if (q == 0) return quadratic(sqrt(p), sqrt(r), roots);

    std::uint8_t resolvent[3] = {0, 0, 0};

    if (depressed_cubic(p, q, resolvent) == 0) return unsolved;

    // q = s (t + u) != 0: s != 0 and t != u, so t and u are two roots or
    // none, and the two factors share no root; t u = r != 0.
    const std::uint8_t s = resolvent[0];
    std::uint8_t tu[2] = {0, 0};

    if (quadratic(p ^ mul(s, s), r, tu) == 0) return 0;

    const std::size_t count = quadratic(s, tu[0], roots);
    return count + quadratic(s, tu[1], roots + count);
  }

  // x^4 + a x^3 + b x^2 + c x + d, d != 0; roots has room for four, all
  // zero.
  std::size_t quartic(const std::uint8_t a, const std::uint8_t b, const std::uint8_t c, const std::uint8_t d,
                      std::uint8_t* roots) const {
    if (a == 0) return depressed_quartic(b, c, d, roots);

    // x = y + k: y^4 + a y^3 + big_b y^2 + big_d.
    const std::uint8_t k = sqrt(div(c, a));
    const std::uint8_t big_b = mul(a, k) ^ b;
    const std::uint8_t big_d = mul(mul(mul(k ^ a, k) ^ b, k) ^ c, k) ^ d;

    std::size_t count = 0;

    if (big_d == 0) {
      // y^2 (y^2 + a y + big_b): y = 0 and the quadratic's roots, y = 0
      // among them when big_b = 0.
      if (big_b == 0) {
        count = quadratic(a, 0, roots);
      } else {
        roots[0] = 0;
        count = 1 + quadratic(a, big_b, roots + 1);
      }
    } else {
      // y = 1 / z: z^4 + (big_b / big_d) z^2 + (a / big_d) z + 1 / big_d.
      count = depressed_quartic(div(big_b, big_d), div(a, big_d), div(1, big_d), roots);

      if (count == unsolved) return unsolved;

      // Every entry, the unused ones (zero) too: no branch per root.
      for (std::size_t n = 0; n < max_degree; ++n) {
        roots[n] = (roots[n] == 0) ? 0 : div(1, roots[n]);
      }
    }

    for (std::size_t n = 0; n < max_degree; ++n) {
      roots[n] ^= k;
    }

    return count;
  }

  const byte_tables* tables_;
  quadratic_solver quadratic_;
  // For each e, the number of distinct roots of z^3 + z = e, then the roots.
  std::array<std::array<std::uint8_t, 4>, 256> cubic_{};
};

}  // namespace galois
}  // namespace tarvane

#endif
