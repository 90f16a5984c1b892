// SPDX-License-Identifier: MIT
// The decoder's third stage: the roots of the locator lambda that name
// symbols of the word, as root exponents r (lambda(alpha^r) = 0) in
// increasing order (symbol_positions gives each one's position).
//
// polynomial_root_search is the reference form in the polynomial algebra,
// for any field. byte_root_search is the form over GF(2^8): locators of
// degree 1 to 4 solved directly, larger ones evaluated at every field
// element with the multiply-accumulate kernel, and the erasure locator's
// roots read off the erasure list. Shortened codes keep the root exponents
// that name symbols in a bit mask.
#ifndef TARVANE_REED_SOLOMON_ROOT_SEARCH_HPP
#define TARVANE_REED_SOLOMON_ROOT_SEARCH_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_low_degree_roots.hpp"
#include "tarvane_reed_solomon_byte_arithmetic.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"

namespace tarvane {
namespace reed_solomon {

// Lists, in increasing order, every root exponent r of the word's symbols
// (1 .. code_length for the full code with spacing 1) with poly(alpha^r) = 0;
// stops once as many roots as the degree are found. room is the list's
// usual size.
template <std::size_t code_length>
void polynomial_root_search(const galois::field& gfield, const symbol_positions<code_length>& positions,
                            const galois::field_polynomial& poly, const std::size_t room, std::vector<int>& root_list) {
  root_list.reserve(room);
  root_list.clear();

  const int degree = static_cast<int>(poly.size()) - 1;
  int found = 0;

  for (const int r : positions.root_exponents()) {
    if (poly.evaluate(gfield.alpha(static_cast<unsigned int>(r))).is_zero()) {
      root_list.push_back(r);

      if (++found == degree) break;
    }
  }
}

template <std::size_t code_length, std::size_t fec_length>
class byte_root_search {
 public:
  typedef std::array<int, code_length> root_array;
  typedef byte_poly<fec_length> poly_type;

  // positions are those of a code over a field of power 8.
  byte_root_search(const byte_arithmetic<fec_length>& bytes, const symbol_positions<code_length>& positions)
      : low_degree_(bytes.tables()) {
    for (std::size_t j = 0; j < code_length; ++j) {
      // alpha^r = X_j^-1, r in 1 .. 255.
      erasure_roots_[j] = static_cast<std::uint8_t>(255 - positions.locator_exponent(j));
    }

    // The top bit of byte r of word r / 8 is set when root exponent r names
    // a symbol of the shortened word.
    if constexpr (shortened) {
      for (const int r : positions.root_exponents()) {
        const std::size_t bit = 8 * (static_cast<std::size_t>(r) % 8) + 7;
        root_mask_[static_cast<std::size_t>(r) / 8] |= std::uint64_t{1} << bit;
      }
    }
  }

  byte_root_search(const byte_root_search&) = delete;
  byte_root_search& operator=(const byte_root_search&) = delete;

  // Root exponents r that name a symbol with lambda(alpha^r) = 0, in
  // increasing order; returns how many. Locators of degree 1 to 4 are
  // solved directly (but for a quartic with a single root), larger ones
  // searched at every field element.
  std::size_t find_roots(const byte_arithmetic<fec_length>& bytes, const poly_type& lambda, root_array& roots) const {
    const std::size_t degree = lambda.size - 1;

    if ((lambda.size >= 2) && (degree <= galois::low_degree_roots::max_degree) && (lambda.c[0] != 0)) {
      std::size_t exponents[galois::low_degree_roots::max_degree];
      const std::size_t count = low_degree_.find(lambda.c.data(), degree, exponents);

      if (count != galois::low_degree_roots::unsolved) return named_roots(exponents, count, roots);
    }

    return search_roots(bytes, lambda, roots);
  }

  // The roots of the erasure locator of an accepted list: the root exponents
  // of the listed positions, each once and in increasing order, as the
  // search finds them.
  template <typename Position>
  std::size_t erasure_roots(const Position* erasures, const std::size_t listed, root_array& roots) const {
    // The four words of the bit set stay in registers: an OR into an array
    // would wait on the store before it for every entry.
    std::uint64_t named0 = 0;
    std::uint64_t named1 = 0;
    std::uint64_t named2 = 0;
    std::uint64_t named3 = 0;

    for (std::size_t i = 0; i < listed; ++i) {
      const std::size_t r = erasure_roots_[static_cast<std::size_t>(erasures[i])];
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      const std::size_t word = r / 64;
      named0 |= (word == 0) ? bit : 0;
      named1 |= (word == 1) ? bit : 0;
      named2 |= (word == 2) ? bit : 0;
      named3 |= (word == 3) ? bit : 0;
    }

    const std::uint64_t named[4] = {named0, named1, named2, named3};

    std::size_t count = 0;

    for (std::size_t word = 0; word < 4; ++word) {
      for (std::uint64_t t = named[word]; t != 0; t &= t - 1) {
        roots[count++] = static_cast<int>(64 * word + static_cast<std::size_t>(galois::count_trailing_zeros(t)));
      }
    }

    return count;
  }

  // The same roots, found by evaluating lambda at every field element.
  std::size_t search_roots(const byte_arithmetic<fec_length>& bytes, const poly_type& lambda, root_array& roots) const {
    typename byte_arithmetic<fec_length>::byte_values values;
    bytes.evaluate_everywhere(lambda.c.data(), lambda.size, values);

    // Scan eight values at a time; t has the top bit of each zero byte set.
    std::size_t count = 0;

    for (std::size_t word = 0; word < 32; ++word) {
      std::uint64_t w;
      std::memcpy(&w, values.data() + 8 * word, sizeof(w));

      const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
      std::uint64_t t = ~(((w & low7) + low7) | w | low7);

      if constexpr (shortened) t &= root_mask_[word];

      while (t != 0) {
        const std::size_t r = 8 * word + static_cast<std::size_t>(galois::count_trailing_zeros(t)) / 8;

        // Row 0 repeats row 255 (alpha^0 = alpha^255); roots are 1 .. 255,
        // and in the full-length code every one names a symbol.
        if (shortened || (r != 0)) roots[count++] = static_cast<int>(r);

        t &= t - 1;
      }
    }

    return count;
  }

 private:
  static constexpr bool shortened = code_length < 255;

  // The root exponent of alpha^e, e in 0 ... 254: 1 ... 255.
  static std::size_t root_exponent(const std::size_t e) { return (e == 0) ? 255 : e; }

  // Whether root exponent r, 1 .. 255, names a symbol of the word.
  inline bool names_symbol(const std::size_t r) const {
    if constexpr (shortened) return ((root_mask_[r / 8] >> (8 * (r % 8) + 7)) & 1) != 0;
    return true;
  }

  // The root exponents of the roots alpha^e found directly that name a
  // symbol, in increasing order.
  std::size_t named_roots(const std::size_t* exponents, const std::size_t count, root_array& roots) const {
    std::size_t named = 0;

    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t r = root_exponent(exponents[n]);

      if (!names_symbol(r)) continue;

      // Insertion into the sorted ones; at most four.
      std::size_t m = named++;

      for (; (m > 0) && (static_cast<std::size_t>(roots[m - 1]) > r); --m) {
        roots[m] = roots[m - 1];
      }

      roots[m] = static_cast<int>(r);
    }

    return named;
  }

  galois::low_degree_roots low_degree_;
  std::array<std::uint8_t, code_length> erasure_roots_{};
  std::array<std::uint64_t, shortened ? 32 : 0> root_mask_{};
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
