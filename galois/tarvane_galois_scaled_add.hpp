// SPDX-License-Identifier: MIT
// Vector updates by one field scalar, over GF(2^8):
//
//    scaled_add:  dst[m] ^= c * src[m]      for m < count
//    scale:       dst[m]  = c * src[m]      for m < count
//
// They carry the polynomial updates of the decoder's first pass: the erasure
// locator's factors, the Berlekamp-Massey corrections and the error
// evaluator. Both read and write exactly count bytes of each array. The AVX2
// versions work on 32 bytes at a time with the scalar's nibble product
// tables, from the top down; the bytes below the lowest whole vector are done
// by one more vector over the first 32 bytes, overlapping it. Shorter arrays
// take 16- or 8-byte vectors the same way, fewer than 8 bytes the plain loop.
//
// scaled_add works from the top down, so dst may lie above src in the same
// array (dst = src + 1 multiplies by (1 + c x) in place): every vector reads
// its src bytes before any of them is written. scale allows dst == src or
// arrays that do not overlap.
//
// The plain versions run on every CPU and are the reference the SIMD
// versions (AVX2 here, SSSE3 and NEON in their own headers) are tested
// against.
#ifndef TARVANE_GALOIS_SCALED_ADD_HPP
#define TARVANE_GALOIS_SCALED_ADD_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_scaled_add_neon.hpp"
#include "tarvane_galois_scaled_add_ssse3.hpp"

namespace tarvane {
namespace galois {

inline void scaled_add_scalar(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                              const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t m = count - 1 - k;
    const std::uint8_t v = src[m];
    dst[m] ^= static_cast<std::uint8_t>(table[v & 0x0F] ^ table[16 + (v >> 4)]);
  }
}

inline void scale_scalar(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  for (std::size_t m = 0; m < count; ++m) {
    dst[m] = static_cast<std::uint8_t>(table[src[m] & 0x0F] ^ table[16 + (src[m] >> 4)]);
  }
}

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

// Lane mask: all ones in the byte lanes below r (r < 32, or < 16).
__attribute__((target("avx2"))) inline __m256i lanes_below_256(const std::size_t r) {
  const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(r)), index);
}

__attribute__((target("avx2"))) inline __m128i lanes_below_128(const std::size_t r) {
  const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r)), index);
}

// Loads and stores of 16 bytes, or of the low 8 bytes of a register.
template <std::size_t width>
__attribute__((target("avx2"))) inline __m128i load_bytes(const std::uint8_t* p) {
  if (width == 16) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

template <std::size_t width>
__attribute__((target("avx2"))) inline void store_bytes(std::uint8_t* p, const __m128i v) {
  if (width == 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  }
}

// scaled_add for width <= count < 2 * width, width 8 or 16: the top vector
// and the bottom one for the bytes below it. Everything is loaded before
// anything is stored (so that no load waits on an overlapping store, and
// dst above src works); the bottom vector is stored first, its lanes from
// top up holding dst's old bytes, which the top vector then overwrites.
template <std::size_t width>
__attribute__((target("avx2"))) inline void scaled_add_short(std::uint8_t* dst, const std::uint8_t* src,
                                                             const std::size_t count, const __m128i low,
                                                             const __m128i high) {
  const std::size_t top = count - width;
  const __m128i top_sum =
      _mm_xor_si128(load_bytes<width>(dst + top), multiply_by_tables(load_bytes<width>(src + top), low, high));
  const __m128i product = _mm_and_si128(multiply_by_tables(load_bytes<width>(src), low, high), lanes_below_128(top));
  store_bytes<width>(dst, _mm_xor_si128(load_bytes<width>(dst), product));
  store_bytes<width>(dst + top, top_sum);
}

// scale for width <= count < 2 * width: both vectors lie inside count, so
// the bottom one, computed first (dst == src works), is stored last whole.
template <std::size_t width>
__attribute__((target("avx2"))) inline void scale_short(std::uint8_t* dst, const std::uint8_t* src,
                                                        const std::size_t count, const __m128i low,
                                                        const __m128i high) {
  const std::size_t top = count - width;
  const __m128i bottom = multiply_by_tables(load_bytes<width>(src), low, high);
  store_bytes<width>(dst + top, multiply_by_tables(load_bytes<width>(src + top), low, high));
  store_bytes<width>(dst, bottom);
}

__attribute__((target("avx2"))) inline void scaled_add_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                            const std::size_t count, const nibble_products& products,
                                                            const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(table + 16));

  if (count < 32) {
    if (count >= 16) {
      scaled_add_short<16>(dst, src, count, low, high);
    } else if (count >= 8) {
      scaled_add_short<8>(dst, src, count, low, high);
    } else {
      scaled_add_scalar(dst, src, count, products, c);
    }
    return;
  }

  const __m256i low2 = _mm256_broadcastsi128_si256(low);
  const __m256i high2 = _mm256_broadcastsi128_si256(high);
  const std::size_t rest = count % 32;

  // Whole vectors from the top down to the lowest one, at [rest, rest + 32).
  for (std::size_t m = count; m > rest + 32; m -= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + m - 32));
    __m256i* target = reinterpret_cast<__m256i*>(dst + m - 32);
    _mm256_storeu_si256(target, _mm256_xor_si256(_mm256_loadu_si256(target), multiply_by_tables(v, low2, high2)));
  }

  // The lowest whole vector and the bytes below it, as in scaled_add_short:
  // all loaded first (none of their bytes is written yet), the bottom vector
  // [0, 32) stored with dst's old bytes from rest up, then the lowest whole
  // vector over them.
  __m256i* lowest = reinterpret_cast<__m256i*>(dst + rest);
  __m256i* bottom = reinterpret_cast<__m256i*>(dst);
  const __m256i lowest_sum = _mm256_xor_si256(
      _mm256_loadu_si256(lowest),
      multiply_by_tables(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + rest)), low2, high2));
  const __m256i product =
      _mm256_and_si256(multiply_by_tables(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), low2, high2),
                       lanes_below_256(rest));
  _mm256_storeu_si256(bottom, _mm256_xor_si256(_mm256_loadu_si256(bottom), product));
  _mm256_storeu_si256(lowest, lowest_sum);
}

__attribute__((target("avx2"))) inline void scale_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                       const std::size_t count, const nibble_products& products,
                                                       const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);
  const __m128i low = _mm_load_si128(reinterpret_cast<const __m128i*>(table));
  const __m128i high = _mm_load_si128(reinterpret_cast<const __m128i*>(table + 16));

  if (count < 32) {
    if (count >= 16) {
      scale_short<16>(dst, src, count, low, high);
    } else if (count >= 8) {
      scale_short<8>(dst, src, count, low, high);
    } else {
      scale_scalar(dst, src, count, products, c);
    }
    return;
  }

  const __m256i low2 = _mm256_broadcastsi128_si256(low);
  const __m256i high2 = _mm256_broadcastsi128_si256(high);
  // The first 32 bytes lie inside count: computed first (dst == src works)
  // and stored last, whole, over the lowest vector's equal bytes.
  const __m256i bottom = multiply_by_tables(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src)), low2, high2);

  for (std::size_t m = count; m >= 32; m -= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + m - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m - 32), multiply_by_tables(v, low2, high2));
  }

  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), bottom);
}

#endif

// The entry points: path is a resolved path (resolve_kernel_path), one this
// CPU runs; any path without a version in this build runs the plain one.
inline void scaled_add(const kernel_path path, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                       const nibble_products& products, const std::uint8_t c) {
  switch (path) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    case kernel_path::avx2:
      scaled_add_avx2(dst, src, count, products, c);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)
    case kernel_path::ssse3:
      scaled_add_ssse3(dst, src, count, products, c);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)
    case kernel_path::neon:
      scaled_add_neon(dst, src, count, products, c);
      return;
#endif
    default:
      scaled_add_scalar(dst, src, count, products, c);
      return;
  }
}

inline void scale(const kernel_path path, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                  const nibble_products& products, const std::uint8_t c) {
  switch (path) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    case kernel_path::avx2:
      scale_avx2(dst, src, count, products, c);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)
    case kernel_path::ssse3:
      scale_ssse3(dst, src, count, products, c);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)
    case kernel_path::neon:
      scale_neon(dst, src, count, products, c);
      return;
#endif
    default:
      scale_scalar(dst, src, count, products, c);
      return;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
