// SPDX-License-Identifier: MIT
// The generator polynomial with roots alpha^(s*b), alpha^(s*(b+1)), ...,
// alpha^(s*(b+k-1)): consecutive powers of beta = alpha^s, the spacing s being
// 1 for the usual code. Its roots and their rules are the code parameters'.
#ifndef TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP
#define TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP

#include <cstddef>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"

namespace tarvane {

namespace reed_solomon {

// Builds g(x) = (x + root_0) ... (x + root_(fec_length - 1)) from the roots
// of parameters on field into generator. Fails, leaving generator
// untouched, when the roots do not fit (code_properties::roots_fit).
inline bool make_generator_polynomial(const galois::field& field, const code_properties& parameters,
                                      galois::field_polynomial& generator) {
  if (!parameters.roots_fit()) return false;

  const galois::field_element x_terms[] = {galois::field_element(field, 0), galois::field_element(field, 1)};
  const galois::field_polynomial x(field, 1, x_terms);

  generator = galois::field_element(field, 1);

  for (const int root : parameters.roots(field)) {
    galois::field_polynomial factor = x;
    factor += galois::field_element(field, root);
    generator *= factor;
  }

  return true;
}

}  // namespace reed_solomon

// Builds g(x) = (x + beta^b)...(x + beta^(b+k-1)), beta = alpha^root_spacing,
// into generator. Fails, leaving generator untouched, when the exponents
// b ... b + k - 1 do not all lie in [0, field_size - 1] or the spacing is not
// coprime to field_size.
inline bool make_sequential_root_generator_polynomial(const galois::field& field, const std::size_t first_root_index,
                                                      const std::size_t root_count, galois::field_polynomial& generator,
                                                      const std::size_t root_spacing = 1) {
  // The code length plays no part in the roots.
  const reed_solomon::code_properties parameters(field.size(), field.size(), root_count, first_root_index,
                                                 root_spacing);
  return reed_solomon::make_generator_polynomial(field, parameters, generator);
}

}  // namespace tarvane

#endif
