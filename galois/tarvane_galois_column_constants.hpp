// SPDX-License-Identifier: MIT
// A set of constant columns prepared in the constant format of one kernel
// set (its layout), the columns the multiply-accumulate and shift-register
// kernels read: column j, row i is entry(j, i) for rows below the given
// count and zero above. Rows come in groups of 16, each group taking
// layout::group_bytes; columns follow each other at stride() bytes,
// 32-byte aligned. prepare_columns (tarvane_galois_kernel_sets.hpp) prepares
// them for a path.
#ifndef TARVANE_GALOIS_COLUMN_CONSTANTS_HPP
#define TARVANE_GALOIS_COLUMN_CONSTANTS_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_aligned_buffer.hpp"

namespace tarvane {
namespace galois {

class column_constants {
 public:
  column_constants() : groups_(0), columns_(0), group_bytes_(0) {}

  template <typename Layout, typename Entry>
  column_constants(Layout, const std::size_t columns, const std::size_t rows, Entry entry)
      : groups_((rows + 15) / 16),
        columns_(columns),
        group_bytes_(Layout::group_bytes),
        storage_(columns * groups_ * group_bytes_) {
    for (std::size_t j = 0; j < columns; ++j) {
      for (std::size_t i = 0; i < rows; ++i) {
        Layout::write_entry(mutable_group(j, i / 16), i % 16, static_cast<std::uint8_t>(entry(j, i)));
      }
    }
  }

  column_constants(column_constants&&) = default;
  column_constants& operator=(column_constants&&) = default;
  column_constants(const column_constants&) = delete;
  column_constants& operator=(const column_constants&) = delete;

  inline std::size_t groups() const { return groups_; }
  inline std::size_t columns() const { return columns_; }
  inline std::size_t stride() const { return groups_ * group_bytes_; }
  inline const std::uint8_t* data() const { return storage_.data(); }
  // Row group g of column j.
  inline const std::uint8_t* group(const std::size_t j, const std::size_t g) const {
    return storage_.data() + (j * groups_ + g) * group_bytes_;
  }

 private:
  inline std::uint8_t* mutable_group(const std::size_t j, const std::size_t g) {
    return storage_.data() + (j * groups_ + g) * group_bytes_;
  }

  std::size_t groups_;
  std::size_t columns_;
  std::size_t group_bytes_;
  aligned_buffer storage_;
};

}  // namespace galois
}  // namespace tarvane

#endif
