// SPDX-License-Identifier: MIT
// The SSSE3 version of multiply_accumulate (see
// tarvane_galois_multiply_accumulate.hpp): per scalar and group of 16 rows,
// one 16-byte shuffle of the low-nibble products by the low nibbles and one
// of the high-nibble products by the high nibbles.
#ifndef TARVANE_GALOIS_MULTIPLY_ACCUMULATE_SSSE3_HPP
#define TARVANE_GALOIS_MULTIPLY_ACCUMULATE_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_ssse3.hpp"

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

namespace tarvane {
namespace galois {

template <std::size_t groups, typename Symbol>
TARVANE_GALOIS_TARGET("ssse3")
inline void multiply_accumulate_ssse3(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                      const std::size_t stride, const nibble_products& products, std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");

  __m128i acc[groups];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = _mm_setzero_si128();
  }

  TARVANE_GALOIS_UNROLL(2)
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const __m128i low = low_table_ssse3(table);
    const __m128i high = high_table_ssse3(table);
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;
      const __m128i lo = _mm_load_si128(reinterpret_cast<const __m128i*>(group));
      const __m128i hi = _mm_load_si128(reinterpret_cast<const __m128i*>(group + 16));
      acc[g] = _mm_xor_si128(acc[g], _mm_xor_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi)));
    }
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    __m128i* target = reinterpret_cast<__m128i*>(out + g * 16);
    _mm_storeu_si128(target, _mm_xor_si128(_mm_loadu_si128(target), acc[g]));
  }
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
