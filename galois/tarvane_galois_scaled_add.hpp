// Vector updates by one field scalar, over GF(2^8):
//
//    scaled_add:  dst[m] ^= c * src[m]      for m < count
//    scale:       dst[m]  = c * src[m]      for m < count
//
// They carry the polynomial updates of the decoder's first pass: the erasure
// locator's factors, the Berlekamp-Massey corrections and the error
// evaluator. The AVX2 versions work on 32 bytes at a time with the scalar's
// nibble product tables, splitting src into nibbles on the fly; they round
// count up to a multiple of 32, so both arrays need that much room and the
// bytes of dst beyond count receive c times the bytes of src beyond count.
// scaled_add works from the top down, so dst may lie above src in the same
// array (dst = src + 1 multiplies by (1 + c x) in place).
//
// The plain versions run on every CPU and are the reference the AVX2
// versions are tested against.
#ifndef TARVANE_GALOIS_SCALED_ADD_HPP
#define TARVANE_GALOIS_SCALED_ADD_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_multiply_accumulate.hpp"

namespace tarvane {
namespace galois {

inline void scaled_add_scalar(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                              const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  for (std::size_t m = count; m-- > 0;) {
    dst[m] ^= static_cast<std::uint8_t>(table[src[m] & 0x0F] ^ table[16 + (src[m] >> 4)]);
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

__attribute__((target("avx2"))) inline __m256i multiply_by_tables(const __m256i v, const __m256i low,
                                                                  const __m256i high) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i lo = _mm256_and_si256(v, nibble);
  const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
  return _mm256_xor_si256(_mm256_shuffle_epi8(low, lo), _mm256_shuffle_epi8(high, hi));
}

__attribute__((target("avx2"))) inline void scaled_add_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                            const std::size_t count, const nibble_products& products,
                                                            const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);
  const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + 16)));

  for (std::size_t m = (count + 31) & ~static_cast<std::size_t>(31); m > 0; m -= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + m - 32));
    __m256i* target = reinterpret_cast<__m256i*>(dst + m - 32);
    _mm256_storeu_si256(target, _mm256_xor_si256(_mm256_loadu_si256(target), multiply_by_tables(v, low, high)));
  }
}

__attribute__((target("avx2"))) inline void scale_avx2(std::uint8_t* dst, const std::uint8_t* src,
                                                       const std::size_t count, const nibble_products& products,
                                                       const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);
  const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + 16)));

  for (std::size_t m = 0; m < count; m += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + m));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + m), multiply_by_tables(v, low, high));
  }
}

#endif

// The entry points: the AVX2 version when asked for and available.
inline void scaled_add(const bool avx2, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                       const nibble_products& products, const std::uint8_t c) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  if (avx2) {
    scaled_add_avx2(dst, src, count, products, c);
    return;
  }
#else
  (void)avx2;
#endif
  scaled_add_scalar(dst, src, count, products, c);
}

inline void scale(const bool avx2, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                  const nibble_products& products, const std::uint8_t c) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  if (avx2) {
    scale_avx2(dst, src, count, products, c);
    return;
  }
#else
  (void)avx2;
#endif
  scale_scalar(dst, src, count, products, c);
}

}  // namespace galois
}  // namespace tarvane

#endif
