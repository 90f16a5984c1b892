// SPDX-License-Identifier: MIT
// The parity of the short codes over GF(2^8) from the word's values at the
// generator's roots, for generators with fec_length distinct non-zero roots
// a_0 ... a_(f-1).
//
// A code word vanishes at every root, so the parity p of a message is the
// one whose part of the word, P(x) = sum over t of p_t x^(f-1-t), takes the
// values of the message part M(x) at the roots: P(a_i) = M(a_i), a
// Vandermonde system V p = (M(a_i)) with V[i][t] = a_i^(f-1-t). So
// p = V^-1 (M(a_i)): one evaluation of the message symbols (the parity
// symbols counted as zero and not read: what they held is no input) and a
// small matrix product, with no copy of the message. Both are the kernel
// sets' (galois::parity_from_values, on the constants of
// galois::point_constants and galois::value_product).
#ifndef TARVANE_REED_SOLOMON_ROOT_VALUE_PARITY_HPP
#define TARVANE_REED_SOLOMON_ROOT_VALUE_PARITY_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_point_constants.hpp"
#include "../galois/tarvane_galois_scalar_constants.hpp"
#include "../galois/tarvane_galois_value_product.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t fec_length>
class root_value_parity {
 public:
  static_assert((fec_length >= 1) && (fec_length <= 16), "the inverse keeps its rows in one group of 16");

  static constexpr std::size_t code_length = galois::point_constants::word_length;
  static constexpr std::size_t data_length = code_length - fec_length;

  // gfield has power 8; roots are fec_length distinct non-zero values.
  root_value_parity(const galois::field& gfield, const std::vector<int>& roots,
                    std::shared_ptr<const galois::scalar_constants> products,
                    const galois::kernel_path path = galois::kernel_path::automatic)
      : products_(std::move(products)), path_(galois::resolve_kernel_path(path)), points_(gfield, roots) {
    const galois::byte_tables tables(gfield);
    constexpr std::size_t f = fec_length;

    // Gauss-Jordan on [V | I]; V is invertible because the roots differ.
    std::vector<std::vector<std::uint8_t>> v(f, std::vector<std::uint8_t>(2 * f, 0));

    for (std::size_t i = 0; i < f; ++i) {
      std::uint8_t power = 1;

      for (std::size_t t = f; t-- > 0;) {
        v[i][t] = power;
        power = tables.mul(power, static_cast<std::uint8_t>(roots[i]));
      }

      v[i][f + i] = 1;
    }

    for (std::size_t c = 0; c < f; ++c) {
      std::size_t pivot = c;

      while (v[pivot][c] == 0) {
        ++pivot;
      }

      std::swap(v[c], v[pivot]);

      const std::uint8_t inverse = tables.div(1, v[c][c]);

      for (std::size_t k = 0; k < 2 * f; ++k) {
        v[c][k] = tables.mul(v[c][k], inverse);
      }

      for (std::size_t r = 0; r < f; ++r) {
        const std::uint8_t factor = v[r][c];

        if ((r == c) || (factor == 0)) continue;

        for (std::size_t k = 0; k < 2 * f; ++k) {
          v[r][k] = static_cast<std::uint8_t>(v[r][k] ^ tables.mul(factor, v[c][k]));
        }
      }
    }

    // Column i of the inverse multiplies the value at root i; row t is
    // parity symbol t.
    product_ = galois::make_value_product(path_, gfield, roots,
                                          [&](const std::size_t t, const std::size_t i) { return v[t][f + i]; });
  }

  root_value_parity(const root_value_parity&) = delete;
  root_value_parity& operator=(const root_value_parity&) = delete;

  // Writes the parity symbols of word (code_length symbols, low bytes read,
  // or bytes) from its message symbols; the parity symbols are not read.
  template <typename Symbol>
  void encode(Symbol* word) const {
    galois::parity_from_values<fec_length, data_length>(path_, word, points_, *product_, *products_);
  }

  // The same for two words; a kernel set may interleave them, so that one
  // word's sums fill the time the other's fold and product wait on each
  // other.
  template <typename Symbol>
  void encode_two(Symbol* first, Symbol* second) const {
    galois::parity_from_values_two<fec_length, data_length>(path_, first, second, points_, *product_, *products_);
  }

  // The kernel path the encoding runs on.
  inline galois::kernel_path kernel() const { return path_; }

 private:
  std::shared_ptr<const galois::scalar_constants> products_;
  galois::kernel_path path_;
  galois::point_constants points_;
  std::unique_ptr<const galois::value_product> product_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
