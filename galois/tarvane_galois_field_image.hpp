// SPDX-License-Identifier: MIT
// The map of a field of power 8 into the field of 0x11B, where gf2p8mulb
// multiplies: its bit matrix, its inverse's, and the image of every value.
// It is the code-word check's map (parity_check_constants finds it): sums go
// to sums and products to products, so a computation done on the images
// and mapped back gives the field's own result. A field without such a map
// gets none (valid is false).
#ifndef TARVANE_GALOIS_FIELD_IMAGE_HPP
#define TARVANE_GALOIS_FIELD_IMAGE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_field.hpp"
#include "tarvane_galois_matrix_layout.hpp"
#include "tarvane_galois_parity_check.hpp"

namespace tarvane {
namespace galois {

class field_image {
 public:
  field_image() = default;

  // gfield has power 8.
  explicit field_image(const field& gfield) {
    const parity_check_constants probe(
        gfield, 1, 1, [](std::size_t, std::size_t) { return 1; }, true);
    if (!probe.products_by_byte()) return;

    std::memcpy(map_in_, probe.field_map(), matrix_bytes);

    std::uint8_t preimage[256] = {};
    for (unsigned int v = 0; v < 256; ++v) {
      images_[v] = probe.image(static_cast<std::uint8_t>(v));
      preimage[images_[v]] = static_cast<std::uint8_t>(v);
    }

    // Byte 7 - i the row of output bit i, whose bit t is bit i of the value
    // whose image is x^t.
    for (std::size_t i = 0; i < 8; ++i) {
      unsigned int row = 0;
      for (std::size_t t = 0; t < 8; ++t) {
        if (((preimage[1u << t] >> i) & 1) != 0) row |= 1u << t;
      }
      map_out_[7 - i] = static_cast<std::uint8_t>(row);
    }

    valid_ = true;
  }

  inline bool valid() const { return valid_; }
  // The bit matrices (matrix_layout) of the map and of its inverse.
  inline const std::uint8_t* map_in() const { return map_in_; }
  inline const std::uint8_t* map_out() const { return map_out_; }
  inline std::uint8_t image(const std::uint8_t v) const { return images_[v]; }

 private:
  bool valid_ = false;
  std::uint8_t map_in_[matrix_bytes] = {};
  std::uint8_t map_out_[matrix_bytes] = {};
  std::uint8_t images_[256] = {};
};

}  // namespace galois
}  // namespace tarvane

#endif
