// SPDX-License-Identifier: MIT
// Every value s of a field of power 8 or less, prepared in the constant
// format of one kernel set (its layout): 256 entries, 32-byte aligned, each
// of layout::scalar_bytes, then layout::extra_entries more, entry 256 + k
// the one of layout::extra_scalar(k) (a layout's kernels may want some
// entries side by side). The kernels of that set read them;
// make_scalar_constants (tarvane_galois_kernel_sets.hpp) prepares them for a
// path.
#ifndef TARVANE_GALOIS_SCALAR_CONSTANTS_HPP
#define TARVANE_GALOIS_SCALAR_CONSTANTS_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

class scalar_constants {
 public:
  template <typename Layout>
  scalar_constants(Layout, const field& gfield)
      : bytes_(Layout::scalar_bytes), entries_((256 + Layout::extra_entries) * bytes_) {
    const int values = static_cast<int>(gfield.size()) + 1;

    for (int s = 0; s < values; ++s) {
      Layout::write_scalar(entries_.data() + static_cast<std::size_t>(s) * bytes_, gfield, s);
    }

    for (std::size_t k = 0; k < Layout::extra_entries; ++k) {
      const int s = Layout::extra_scalar(k);
      if (s < values) Layout::write_scalar(entries_.data() + (256 + k) * bytes_, gfield, s);
    }
  }

  scalar_constants(scalar_constants&&) = default;
  scalar_constants& operator=(scalar_constants&&) = default;
  scalar_constants(const scalar_constants&) = delete;
  scalar_constants& operator=(const scalar_constants&) = delete;

  // The entry of s (s < 256), or extra entry s - 256.
  inline const std::uint8_t* table(const std::size_t s) const { return entries_.data() + s * bytes_; }

 private:
  std::size_t bytes_;
  aligned_buffer entries_;
};

}  // namespace galois
}  // namespace tarvane

#endif
