// SPDX-License-Identifier: MIT
// The parameters of a Reed-Solomon code, the rules they must keep, and every
// value that follows from them. A code over a field with field_size non-zero
// elements has code_length symbols, fec_length of them parity, and a
// generator whose roots are beta^b, ..., beta^(b + fec_length - 1) for the
// first root b and beta = alpha^spacing. The generator builder, the encoder,
// the decoder and the codec all read their roots, root exponents, symbol
// locators and the short-code threshold from here.
#ifndef TARVANE_REED_SOLOMON_CODE_PROPERTIES_HPP
#define TARVANE_REED_SOLOMON_CODE_PROPERTIES_HPP

#include <cstddef>
#include <numeric>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"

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

namespace reed_solomon {

// True when a field with field_size non-zero elements serves code words of
// code_length symbols: the full length field_size or a shortened one. Each
// position then has its own locator.
inline constexpr bool code_length_fits(const std::size_t field_size, const std::size_t code_length) {
  return code_length <= field_size;
}

// Up to this many parity symbols, a full-length code over GF(2^8) (255
// symbols, the words the word evaluator takes) evaluates the word at the
// generator's roots: the encoder for its parity, the decoder for its
// syndromes. That beats the matrix product there; above it the product
// wins. Shortened codes always take the product.
inline constexpr std::size_t short_code_limit = 12;

inline constexpr bool is_short_code(const std::size_t code_length, const std::size_t fec_length) {
  return (code_length == 255) && (fec_length <= short_code_limit);
}

class code_properties {
 public:
  code_properties() = default;

  code_properties(const std::size_t field_size, const std::size_t code_length, const std::size_t fec_length,
                  const std::size_t first_root, const std::size_t spacing)
      : field_size_(field_size),
        code_length_(code_length),
        fec_length_(fec_length),
        first_root_(first_root),
        spacing_(spacing) {}

  inline std::size_t field_size() const { return field_size_; }
  inline std::size_t code_length() const { return code_length_; }
  inline std::size_t fec_length() const { return fec_length_; }
  inline std::size_t first_root() const { return first_root_; }
  inline std::size_t spacing() const { return spacing_; }

  // The generator's rules: the root exponents b ... b + fec_length - 1 lie
  // in [0, field_size - 1] and the spacing is coprime to field_size, so
  // that the fec_length roots are distinct.
  inline bool roots_fit() const {
    return root_range_fits(field_size_, first_root_, fec_length_) && root_spacing_fits(field_size_, spacing_);
  }

  // Every rule: the roots' and the code length's.
  inline bool is_valid() const { return roots_fit() && code_length_fits(field_size_, code_length_); }

  // The exponent of root i, beta^(b + i) = alpha^(spacing (b + i)), in
  // [0, field_size - 1]; i < fec_length on valid parameters.
  inline std::size_t root_exponent(const std::size_t i) const {
    // Both factors are below field_size (at most 4095): no overflow.
    return ((spacing_ % field_size_) * (first_root_ + i)) % field_size_;
  }

  // The fec_length roots as values of gfield, a field of field_size
  // non-zero elements.
  std::vector<int> roots(const galois::field& gfield) const {
    std::vector<int> values;
    values.reserve(fec_length_);

    for (std::size_t i = 0; i < fec_length_; ++i) {
      values.push_back(gfield.alpha(static_cast<unsigned int>(root_exponent(i))));
    }

    return values;
  }

  // The exponent of the locator of symbol j (j < code_length), the
  // coefficient of x^(code_length - 1 - j):
  // X_j = beta^(code_length - 1 - j) = alpha^(spacing (code_length - 1 - j)),
  // in [0, field_size - 1].
  inline std::size_t locator_exponent(const std::size_t j) const {
    // Both factors are below field_size (at most 4095): no overflow.
    return ((spacing_ % field_size_) * (code_length_ - 1 - j)) % field_size_;
  }

 private:
  std::size_t field_size_ = 255;
  std::size_t code_length_ = 255;
  std::size_t fec_length_ = 32;
  std::size_t first_root_ = 0;
  std::size_t spacing_ = 1;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
