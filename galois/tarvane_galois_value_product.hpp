// SPDX-License-Identifier: MIT
// A square matrix over a field of power 8 applied to a word's values at f
// points (word_evaluation), in the forms the kernel sets read: the
// encoder's parity of the short codes, p = M (W(a_i)), is one evaluation
// and this product. Row t of the product is parity symbol t, column i takes
// the value at point i. Besides the matrix itself in split columns (the
// multiply-accumulate kernel's layout), it holds the matrix with column i
// divided by a_i, for the AVX2 evaluation that leaves a_i W(a_i), and for
// up to four points that matrix as 64-byte tables of pairs of entries
// (row t, pair j: entries (t, 2j) and (t, 2j + 1), one in each 16-byte
// lane) for the AVX2 product in registers. The columns are in the format of
// one kernel set (make_value_product, tarvane_galois_kernel_sets.hpp).
//
// parity_from_values is the plain form of the whole step, which the kernel
// sets without a form of their own run with their evaluation and
// multiply-accumulate kernels.
#ifndef TARVANE_GALOIS_VALUE_PRODUCT_HPP
#define TARVANE_GALOIS_VALUE_PRODUCT_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_byte_tables.hpp"
#include "tarvane_galois_column_constants.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

class value_product {
 public:
  // Up to this many points the AVX2 product stays in registers.
  static constexpr std::size_t register_limit = 4;
  // Low-nibble products of both entries, then high-nibble products.
  static constexpr std::size_t pair_entry_bytes = 64;

  // entry(t, i) is the matrix's entry in row t, column i; the points are
  // non-zero values of gfield, which has power 8.
  template <typename Layout, typename Entry>
  value_product(Layout, const field& gfield, const std::vector<int>& points, Entry entry) : size_(points.size()) {
    const byte_tables tables(gfield);
    const std::size_t f = size_;
    matrix_ = column_constants(Layout{}, f, f, [&](const std::size_t i, const std::size_t t) { return entry(t, i); });

    const auto scaled = [&](const std::size_t i, const std::size_t t) {
      return tables.div(static_cast<std::uint8_t>(entry(t, i)), static_cast<std::uint8_t>(points[i]));
    };
    scaled_ = column_constants(Layout{}, f, f, scaled);

    if (f <= register_limit) {
      pairs_ = aligned_buffer(f * pair_count() * pair_entry_bytes);

      for (std::size_t t = 0; t < f; ++t) {
        for (std::size_t i = 0; i < f; ++i) {
          const std::uint8_t e = scaled(i, t);
          std::uint8_t* table = pairs_.data() + (t * pair_count() + i / 2) * pair_entry_bytes + 16 * (i % 2);

          write_nibble_table(table, table + 32, 256,
                             [&](const int v) { return tables.mul(e, static_cast<std::uint8_t>(v)); });
        }
      }
    }
  }

  value_product(const value_product&) = delete;
  value_product& operator=(const value_product&) = delete;

  inline std::size_t size() const { return size_; }
  inline std::size_t pair_count() const { return (size_ + 1) / 2; }
  inline const column_constants& matrix() const { return matrix_; }
  inline const column_constants& scaled_matrix() const { return scaled_; }
  // The tables of row t, pair j (for up to register_limit points).
  inline const std::uint8_t* pair_table(const std::size_t t, const std::size_t j) const {
    return pairs_.data() + (t * pair_count() + j) * pair_entry_bytes;
  }

 private:
  std::size_t size_;
  column_constants matrix_;
  column_constants scaled_;
  aligned_buffer pairs_;
};

// The plain step on kernel set Set: the f values of the word's first length
// symbols (the rest counted as zero) times the matrix, written to the f
// symbols from length on.
template <std::size_t f, std::size_t length, typename Set, typename Symbol>
inline void parity_from_values(Symbol* word, const point_constants& points, const value_product& product,
                               const scalar_constants& products) {
  static_assert((f >= 1) && (f <= 16), "the product keeps its rows in one group of 16");
  alignas(32) std::uint8_t values[16];
  alignas(32) std::uint8_t rows[16] = {};

  Set::template evaluate_word<f, true, length>(word, points, values);
  Set::template multiply_accumulate<1>(values, f, product.matrix().data(), product.matrix().stride(), products, rows);

  for (std::size_t t = 0; t < f; ++t) {
    word[length + t] = rows[t];
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
