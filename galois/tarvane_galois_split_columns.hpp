// SPDX-License-Identifier: MIT
// A set of constant columns in split form, the layout the multiply-accumulate
// kernel reads: column j, row i is entry(j, i) for rows below the given count
// and zero above. Each group of 16 rows takes 32 bytes, the low nibbles of
// its entries then their high nibbles; columns follow each other at stride()
// bytes, 32-byte aligned.
#ifndef TARVANE_GALOIS_SPLIT_COLUMNS_HPP
#define TARVANE_GALOIS_SPLIT_COLUMNS_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_nibble_products.hpp"

namespace tarvane {
namespace galois {

class split_columns {
 public:
  split_columns() : groups_(0), columns_(0) {}

  template <typename Entry>
  split_columns(const std::size_t columns, const std::size_t rows, Entry entry)
      : groups_((rows + 15) / 16), columns_(columns), storage_(columns * groups_ * nibble_group_bytes) {
    for (std::size_t j = 0; j < columns; ++j) {
      for (std::size_t i = 0; i < rows; ++i) {
        const std::uint8_t v = static_cast<std::uint8_t>(entry(j, i));
        std::uint8_t* group = storage_.data() + (j * groups_ + i / 16) * nibble_group_bytes;
        group[i % 16] = static_cast<std::uint8_t>(v & 0x0F);
        group[16 + i % 16] = static_cast<std::uint8_t>(v >> 4);
      }
    }
  }

  split_columns(split_columns&&) = default;
  split_columns& operator=(split_columns&&) = default;

  inline std::size_t groups() const { return groups_; }
  inline std::size_t columns() const { return columns_; }
  inline std::size_t stride() const { return groups_ * nibble_group_bytes; }
  inline const std::uint8_t* data() const { return storage_.data(); }

 private:
  std::size_t groups_;
  std::size_t columns_;
  aligned_buffer storage_;
};

}  // namespace galois
}  // namespace tarvane

#endif
