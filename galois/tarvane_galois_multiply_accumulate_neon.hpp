// SPDX-License-Identifier: MIT
// The NEON version of multiply_accumulate (see
// tarvane_galois_multiply_accumulate.hpp): per scalar and group of 16 rows,
// one 16-entry table lookup (vqtbl1q_u8) of the low-nibble products by the
// low nibbles and one of the high-nibble products by the high nibbles.
#ifndef TARVANE_GALOIS_MULTIPLY_ACCUMULATE_NEON_HPP
#define TARVANE_GALOIS_MULTIPLY_ACCUMULATE_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_neon.hpp"
#include "tarvane_galois_nibble_products.hpp"

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

namespace tarvane {
namespace galois {

template <std::size_t groups, typename Symbol>
inline void multiply_accumulate_neon(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                     const std::size_t stride, const nibble_products& products, std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");

  uint8x16_t acc[groups];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = vdupq_n_u8(0);
  }

  TARVANE_GALOIS_UNROLL(2)
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const uint8x16_t low = vld1q_u8(table);
    const uint8x16_t high = vld1q_u8(table + 16);
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;
      acc[g] = veorq_u8(acc[g], veorq_u8(vqtbl1q_u8(low, vld1q_u8(group)), vqtbl1q_u8(high, vld1q_u8(group + 16))));
    }
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    vst1q_u8(out + g * 16, veorq_u8(vld1q_u8(out + g * 16), acc[g]));
  }
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
