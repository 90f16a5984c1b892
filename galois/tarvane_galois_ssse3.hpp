// SPDX-License-Identifier: MIT
// The 16-byte vector operations the SSSE3 kernels share: the product of
// every byte of a vector with one scalar, by two byte shuffles of the
// scalar's nibble product tables; loads and stores of 16 bytes or of the low
// 8; and a mask of the low lanes.
#ifndef TARVANE_GALOIS_SSSE3_HPP
#define TARVANE_GALOIS_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

namespace tarvane {
namespace galois {

// low holds the scalar's products with n, high with n << 4, n = 0 .. 15.
TARVANE_GALOIS_TARGET("ssse3")
inline __m128i multiply_by_tables_ssse3(const __m128i v, const __m128i low, const __m128i high) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i lo = _mm_and_si128(v, nibble);
  const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
  return _mm_xor_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi));
}

// The two tables of a nibble product table at table (16-byte aligned).
TARVANE_GALOIS_TARGET("ssse3") inline __m128i low_table_ssse3(const std::uint8_t* table) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

TARVANE_GALOIS_TARGET("ssse3") inline __m128i high_table_ssse3(const std::uint8_t* table) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(table + 16));
}

// All ones in the byte lanes below r, r <= 16.
TARVANE_GALOIS_TARGET("ssse3") inline __m128i lanes_below_ssse3(const std::size_t r) {
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r)), index);
}

// width bytes, 16 or 8 (the low lanes; the others are zero on loading).
template <std::size_t width>
TARVANE_GALOIS_TARGET("ssse3")
inline __m128i load_bytes_ssse3(const std::uint8_t* p) {
  if (width == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <std::size_t width>
TARVANE_GALOIS_TARGET("ssse3")
inline void store_bytes_ssse3(std::uint8_t* p, const __m128i v) {
  if (width == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
