// The generator polynomial with consecutive roots
// alpha^b, alpha^(b+1), ..., alpha^(b+k-1).
#ifndef TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP
#define TARVANE_REED_SOLOMON_GENERATOR_POLYNOMIAL_HPP

#include <cstddef>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"

namespace tarvane {

// Builds g(x) = (x + alpha^b)...(x + alpha^(b+k-1)) into generator. Fails,
// leaving generator untouched, when the exponents do not all lie in
// [0, field_size - 1], where the roots would not be distinct.
inline bool make_sequential_root_generator_polynomial(const galois::field& field, const std::size_t first_root_index,
                                                      const std::size_t root_count,
                                                      galois::field_polynomial& generator) {
  const std::size_t n = field.size();

  if ((first_root_index >= n) || (root_count > n) || ((first_root_index + root_count) > n)) {
    return false;
  }

  const galois::field_element x_terms[] = {galois::field_element(field, 0), galois::field_element(field, 1)};
  const galois::field_polynomial x(field, 1, x_terms);

  generator = galois::field_element(field, 1);

  for (std::size_t i = first_root_index; i < (first_root_index + root_count); ++i) {
    galois::field_polynomial factor = x;
    factor += galois::field_element(field, field.exp(2, static_cast<int>(i)));
    generator *= factor;
  }

  return true;
}

}  // namespace tarvane

#endif
