// SPDX-License-Identifier: MIT
// The generator polynomial with roots alpha^(s*b), alpha^(s*(b+1)), ...,
// alpha^(s*(b+k-1)): consecutive powers of beta = alpha^s, the spacing s being
// 1 for the usual code. Also the rules for a first root, a root count and a
// spacing, which the decoder applies too.
#ifndef TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP
#define TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP

#include <cstddef>
#include <numeric>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"

namespace tarvane {

// True when the exponents b, b + 1, ..., b + k - 1 all lie in
// [0, field_size - 1], so that the k roots are distinct; b itself must lie
// there even when k is 0. Written without b + k, which could wrap.
inline bool root_range_fits(const std::size_t field_size, const std::size_t first_root_index,
                            const std::size_t root_count) {
  return (first_root_index < field_size) && (root_count <= field_size - first_root_index);
}

// True when beta = alpha^spacing, like alpha, has order field_size, that is
// when the spacing is coprime to field_size; then distinct exponents in
// [0, field_size - 1] give distinct roots. A spacing of 0 is refused.
inline bool root_spacing_fits(const std::size_t field_size, const std::size_t root_spacing) {
  return (root_spacing != 0) && (std::gcd(root_spacing, field_size) == 1);
}

// Builds g(x) = (x + beta^b)...(x + beta^(b+k-1)), beta = alpha^root_spacing,
// into generator. Fails, leaving generator untouched, when the exponents
// b ... b + k - 1 do not all lie in [0, field_size - 1] or the spacing is not
// coprime to field_size.
inline bool make_sequential_root_generator_polynomial(const galois::field& field, const std::size_t first_root_index,
                                                      const std::size_t root_count, galois::field_polynomial& generator,
                                                      const std::size_t root_spacing = 1) {
  const std::size_t n = field.size();

  if (!root_range_fits(n, first_root_index, root_count) || !root_spacing_fits(n, root_spacing)) {
    return false;
  }

  const galois::field_element x_terms[] = {galois::field_element(field, 0), galois::field_element(field, 1)};
  const galois::field_polynomial x(field, 1, x_terms);

  // Both factors are below field_size (at most 4095), so the product does not
  // overflow even a 32-bit std::size_t.
  const std::size_t spacing = root_spacing % n;

  generator = galois::field_element(field, 1);

  for (std::size_t i = first_root_index; i < (first_root_index + root_count); ++i) {
    const std::size_t exponent = (spacing * i) % n;
    galois::field_polynomial factor = x;
    factor += galois::field_element(field, field.exp(2, static_cast<int>(exponent)));
    generator *= factor;
  }

  return true;
}

}  // namespace tarvane

#endif
