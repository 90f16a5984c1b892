// SPDX-License-Identifier: MIT
// A constant matrix over GF(2^8) of any size up to 256 x 256, chosen at run
// time, applied to byte vectors on one kernel path:
//
//    out[i] = sum over j < columns of entry(i, j) * in[j]      (i < rows)
//
// The matrix is kept as column_constants, in bands of at most 128 rows (8
// row groups, what the kernels keep in registers), and applied with the
// multiply-accumulate kernel, whose row-group count is a compile-time
// value: apply picks the instantiation for each band from a table of the 8
// possible counts.
#ifndef TARVANE_GALOIS_MATRIX_PRODUCT_HPP
#define TARVANE_GALOIS_MATRIX_PRODUCT_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "tarvane_galois_column_constants.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernel_sets.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

class matrix_product {
 public:
  static constexpr std::size_t max_rows = 256;

  matrix_product() = default;

  // entry(i, j) for row i < rows and column j < columns; path is a resolved
  // path and products the field's constants for it.
  template <typename Entry>
  matrix_product(const kernel_path path, std::shared_ptr<const scalar_constants> products, const std::size_t rows,
                 const std::size_t columns, Entry entry)
      : path_(path), rows_(rows), columns_count_(columns), products_(std::move(products)) {
    for (std::size_t top = 0; top < rows; top += band_rows) {
      const std::size_t band = std::min(band_rows, rows - top);
      bands_[top / band_rows] = prepare_columns(
          path, columns, band, [&](const std::size_t j, const std::size_t i) { return entry(top + i, j); });
    }
  }

  inline std::size_t rows() const { return rows_; }
  inline std::size_t columns() const { return columns_count_; }
  inline kernel_path path() const { return path_; }

  // out gets rows bytes; in holds columns bytes. in and out may not overlap.
  void apply(const std::uint8_t* in, std::uint8_t* out) const {
    if (rows_ == 0) return;

    for (std::size_t top = 0; top < rows_; top += band_rows) {
      const std::size_t band = std::min(band_rows, rows_ - top);
      const column_constants& constants = bands_[top / band_rows];
      std::uint8_t sums[band_rows];
      const std::size_t groups = (band + 15) / 16;
      std::memset(sums, 0, 16 * groups);
      kernels()[groups - 1](path_, in, columns_count_, constants.data(), constants.stride(), *products_, sums);
      std::memcpy(out + top, sums, band);
    }
  }

  // Whether every row of the product is zero, without writing it out.
  bool annihilates(const std::uint8_t* in) const {
    std::uint8_t sums[max_rows];
    apply(in, sums);

    std::uint8_t any = 0;

    for (std::size_t i = 0; i < rows_; ++i) {
      any = static_cast<std::uint8_t>(any | sums[i]);
    }

    return any == 0;
  }

 private:
  typedef void (*kernel)(kernel_path, const std::uint8_t*, std::size_t, const std::uint8_t*, std::size_t,
                         const scalar_constants&, std::uint8_t*);

  template <std::size_t... g>
  static const kernel* table(std::index_sequence<g...>) {
    static const kernel entries[] = {&multiply_accumulate<g + 1, std::uint8_t>...};
    return entries;
  }

  static constexpr std::size_t band_rows = 128;

  static const kernel* kernels() { return table(std::make_index_sequence<band_rows / 16>{}); }

  kernel_path path_ = kernel_path::scalar;
  std::size_t rows_ = 0;
  std::size_t columns_count_ = 0;
  std::shared_ptr<const scalar_constants> products_;
  std::array<column_constants, max_rows / band_rows> bands_;
};

}  // namespace galois
}  // namespace tarvane

#endif
