// SPDX-License-Identifier: MIT
// The 16-byte vector operations the NEON kernels share: the product of every
// byte of a vector with one scalar, by two 16-entry table lookups (vqtbl1q_u8)
// in the scalar's nibble product tables, and a mask of the low lanes.
#ifndef TARVANE_GALOIS_NEON_HPP
#define TARVANE_GALOIS_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

namespace tarvane {
namespace galois {

// low holds the scalar's products with n, high with n << 4, n = 0 .. 15.
inline uint8x16_t multiply_by_tables_neon(const uint8x16_t v, const uint8x16_t low, const uint8x16_t high) {
  return veorq_u8(vqtbl1q_u8(low, vandq_u8(v, vdupq_n_u8(0x0F))), vqtbl1q_u8(high, vshrq_n_u8(v, 4)));
}

// All ones in the byte lanes below r, r <= 16.
inline uint8x16_t lanes_below_neon(const std::size_t r) {
  static const std::uint8_t index[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  return vcltq_u8(vld1q_u8(index), vdupq_n_u8(static_cast<std::uint8_t>(r)));
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
