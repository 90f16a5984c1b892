// SPDX-License-Identifier: MIT
// The NEON versions of scaled_add and scale (see
// tarvane_galois_scaled_add.hpp), 16 bytes at a time from the top down. The
// bytes below the last whole vector are done by one more vector over the
// first 16 bytes whose lanes above them keep what dst holds; arrays shorter
// than 16 bytes take the plain loop. Each reads and writes exactly count
// bytes of each array, and every vector reads its src bytes before any of
// them is written, so scaled_add allows dst above src in the same array and
// scale allows dst == src.
#ifndef TARVANE_GALOIS_SCALED_ADD_NEON_HPP
#define TARVANE_GALOIS_SCALED_ADD_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_neon.hpp"
#include "tarvane_galois_nibble_products.hpp"

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

namespace tarvane {
namespace galois {

inline void scaled_add_neon(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                            const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  if (count < 16) {
    scale_bytes<true>(dst, src, count, table);
    return;
  }

  const uint8x16_t low = vld1q_u8(table);
  const uint8x16_t high = vld1q_u8(table + 16);
  const std::size_t rest = count % 16;

  // Whole vectors from the top down to the lowest one, at [rest, rest + 16).
  for (std::size_t m = count; m > rest + 16; m -= 16) {
    const uint8x16_t v = vld1q_u8(src + m - 16);
    vst1q_u8(dst + m - 16, veorq_u8(vld1q_u8(dst + m - 16), multiply_by_tables_neon(v, low, high)));
  }

  // The lowest whole vector and the bottom one [0, 16) for the bytes below
  // it: both loaded first, the bottom one stored first with dst's old bytes
  // from rest up, the lowest whole one over them.
  const uint8x16_t lowest_sum =
      veorq_u8(vld1q_u8(dst + rest), multiply_by_tables_neon(vld1q_u8(src + rest), low, high));
  const uint8x16_t product = vandq_u8(multiply_by_tables_neon(vld1q_u8(src), low, high), lanes_below_neon(rest));
  vst1q_u8(dst, veorq_u8(vld1q_u8(dst), product));
  vst1q_u8(dst + rest, lowest_sum);
}

inline void scale_neon(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                       const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  if (count < 16) {
    scale_bytes<false>(dst, src, count, table);
    return;
  }

  const uint8x16_t low = vld1q_u8(table);
  const uint8x16_t high = vld1q_u8(table + 16);
  // The first 16 bytes lie inside count: computed first (dst == src works)
  // and stored last, whole, over the lowest vector's equal bytes.
  const uint8x16_t bottom = multiply_by_tables_neon(vld1q_u8(src), low, high);

  for (std::size_t m = count; m >= 16; m -= 16) {
    vst1q_u8(dst + m - 16, multiply_by_tables_neon(vld1q_u8(src + m - 16), low, high));
  }

  vst1q_u8(dst, bottom);
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
