// SPDX-License-Identifier: MIT
// The thin vector layer of the x86-64 kernel sets: the few operations the
// generic vector kernels (tarvane_galois_vector_kernels.hpp) are written in,
// for 16-byte SSSE3 vectors, the same registers read and written 8 bytes at
// a time, and 32-byte AVX2 vectors. A 16-entry byte lookup works in each
// 16-byte lane; a table is 16 bytes, repeated in every lane. Everything is
// inlined into the kernels that use it; a kernel compiled for AVX2 runs the
// 16-byte operations with the AVX2 (VEX) encoding.
#ifndef TARVANE_GALOIS_VECTOR_X86_HPP
#define TARVANE_GALOIS_VECTOR_X86_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

#define TARVANE_GALOIS_SSSE3_INLINE TARVANE_GALOIS_TARGET("ssse3") TARVANE_GALOIS_ALWAYS_INLINE static inline
#define TARVANE_GALOIS_AVX2_INLINE TARVANE_GALOIS_TARGET("avx2") TARVANE_GALOIS_ALWAYS_INLINE static inline

namespace tarvane {
namespace galois {

// 16-byte registers, memory read and written bytes (16 or 8) at a time (the
// other lanes zero on loading).
template <std::size_t width>
struct sse_vector {
  static_assert((width == 16) || (width == 8), "16 or 8 bytes");
  typedef __m128i reg;
  static constexpr std::size_t bytes = width;
  // The next narrower vector for what is left below this one's width.
  typedef sse_vector<8> narrower;
  static constexpr bool has_narrower = (width == 16);

  TARVANE_GALOIS_SSSE3_INLINE reg load(const std::uint8_t* p) {
    if constexpr (width == 16) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    } else {
      return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    }
  }

  // 16 bytes at a 16-byte aligned address.
  TARVANE_GALOIS_SSSE3_INLINE reg load_aligned(const std::uint8_t* p) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  }

  TARVANE_GALOIS_SSSE3_INLINE void store(std::uint8_t* p, const reg v) {
    if constexpr (width == 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    }
  }

  TARVANE_GALOIS_SSSE3_INLINE reg zero() { return _mm_setzero_si128(); }
  TARVANE_GALOIS_SSSE3_INLINE reg bit_xor(const reg a, const reg b) { return _mm_xor_si128(a, b); }
  TARVANE_GALOIS_SSSE3_INLINE reg bit_and(const reg a, const reg b) { return _mm_and_si128(a, b); }

  // A 16-byte table at a 16-byte aligned address.
  TARVANE_GALOIS_SSSE3_INLINE reg table(const std::uint8_t* t) { return load_aligned(t); }

  // Byte k is t[index byte k], for indices 0 .. 15.
  TARVANE_GALOIS_SSSE3_INLINE reg lookup(const reg t, const reg index) { return _mm_shuffle_epi8(t, index); }

  // Every byte of v times the scalar whose products with n are in low and
  // with n << 4 in high, n = 0 .. 15.
  TARVANE_GALOIS_SSSE3_INLINE reg multiply(const reg v, const reg low, const reg high) {
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i lo = _mm_and_si128(v, nibble);
    const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), nibble);
    return _mm_xor_si128(_mm_shuffle_epi8(low, lo), _mm_shuffle_epi8(high, hi));
  }

  // All ones in the byte lanes below r, r <= 16.
  TARVANE_GALOIS_SSSE3_INLINE reg lanes_below(const std::size_t r) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(r)), index);
  }

  // The bytes moved down n lanes, zeros coming in at the top.
  template <int n>
  TARVANE_GALOIS_SSSE3_INLINE reg shift_down(const reg v) {
    return _mm_srli_si128(v, n);
  }

  TARVANE_GALOIS_SSSE3_INLINE std::uint8_t first_byte(const reg v) {
    return static_cast<std::uint8_t>(_mm_cvtsi128_si32(v) & 0xFF);
  }

  // 16 symbols as bytes, in order: bytes as they are, the low bytes of
  // 32-bit symbols.
  TARVANE_GALOIS_SSSE3_INLINE reg load_symbols(const std::uint8_t* p) { return load(p); }

  TARVANE_GALOIS_SSSE3_INLINE reg load_symbols(const std::uint32_t* p) {
    const __m128i low_bytes = _mm_set1_epi32(0xFF);
    const __m128i* q = reinterpret_cast<const __m128i*>(p);
    const __m128i a = _mm_and_si128(_mm_loadu_si128(q), low_bytes);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(q + 1), low_bytes);
    const __m128i d = _mm_and_si128(_mm_loadu_si128(q + 2), low_bytes);
    const __m128i e = _mm_and_si128(_mm_loadu_si128(q + 3), low_bytes);
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e));
  }
};

// 32-byte AVX2 registers; below 32 bytes the 16-byte vectors take over.
struct avx2_vector {
  typedef __m256i reg;
  static constexpr std::size_t bytes = 32;
  typedef sse_vector<16> narrower;
  static constexpr bool has_narrower = true;

  TARVANE_GALOIS_AVX2_INLINE reg load(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  // 32 bytes at a 32-byte aligned address.
  TARVANE_GALOIS_AVX2_INLINE reg load_aligned(const std::uint8_t* p) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(p));
  }

  TARVANE_GALOIS_AVX2_INLINE void store(std::uint8_t* p, const reg v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }

  TARVANE_GALOIS_AVX2_INLINE reg zero() { return _mm256_setzero_si256(); }
  TARVANE_GALOIS_AVX2_INLINE reg bit_xor(const reg a, const reg b) { return _mm256_xor_si256(a, b); }
  TARVANE_GALOIS_AVX2_INLINE reg bit_and(const reg a, const reg b) { return _mm256_and_si256(a, b); }

  // A 16-byte table at a 16-byte aligned address, in both lanes.
  TARVANE_GALOIS_AVX2_INLINE reg table(const std::uint8_t* t) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
  }

  // In each 16-byte lane, byte k is the lane's t[index byte k].
  TARVANE_GALOIS_AVX2_INLINE reg lookup(const reg t, const reg index) { return _mm256_shuffle_epi8(t, index); }

  TARVANE_GALOIS_AVX2_INLINE reg multiply(const reg v, const reg low, const reg high) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i lo = _mm256_and_si256(v, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
    return _mm256_xor_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
  }

  // All ones in the byte lanes below r, r < 32.
  TARVANE_GALOIS_AVX2_INLINE reg lanes_below(const std::size_t r) {
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    return _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(r)), index);
  }
};

}  // namespace galois
}  // namespace tarvane

#undef TARVANE_GALOIS_SSSE3_INLINE
#undef TARVANE_GALOIS_AVX2_INLINE

#endif

#endif
