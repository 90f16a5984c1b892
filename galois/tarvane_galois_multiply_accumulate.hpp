// SPDX-License-Identifier: MIT
// The codec's hot kernel: a GF(2^8) matrix-vector product
//
//    out[i] ^= sum over j of column_j[i] * scalar_j      (i < 16 * chunks)
//
// where the columns are constants prepared once and the scalars are symbols
// of the word being decoded. It computes syndromes, re-encoded parity and
// polynomial values at every field element.
//
// The columns are split_columns, the scalars come with their nibble product
// tables (nibble_products). One byte shuffle of that table by a column group gives the
// products with the low nibbles in the low half and with the high nibbles in
// the high half; their XOR is the product with the whole entry.
//
// The plain version runs on every CPU and is the reference the SIMD versions
// (AVX2 here, SSSE3 and NEON in their own headers) are tested against; which
// one runs is chosen at run time.
#ifndef TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP
#define TARVANE_GALOIS_MULTIPLY_ACCUMULATE_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_multiply_accumulate_neon.hpp"
#include "tarvane_galois_multiply_accumulate_ssse3.hpp"
#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_split_columns.hpp"

namespace tarvane {
namespace galois {

// The plain version: out gets 16 * groups rows, XORed into what it holds.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate_scalar(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                       const std::size_t stride, const nibble_products& products, std::uint8_t* out) {
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;

      for (std::size_t l = 0; l < 16; ++l) {
        out[g * 16 + l] ^= static_cast<std::uint8_t>(table[group[l]] ^ table[16 + group[16 + l]]);
      }
    }
  }
}

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

// The nibble product table of s. From 6 row groups up the columns take
// most of the L1 data cache (24 KB and more), and the 256 tables (8 KB) no
// longer fit beside them: the table is then put together as the XOR of the
// tables of s's low nibble and of its high nibble, 32 tables that stay in
// the cache (the products are linear in s).
template <bool from_nibbles>
__attribute__((target("avx2"))) inline __m256i scalar_table(const nibble_products& products, const std::size_t s) {
  if (from_nibbles) {
    return _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s & 0x0F))),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s & 0xF0))));
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s)));
}

template <std::size_t groups, typename Symbol>
__attribute__((target("avx2"))) inline void multiply_accumulate_avx2(const Symbol* scalars, const std::size_t count,
                                                                     const std::uint8_t* columns,
                                                                     const std::size_t stride,
                                                                     const nibble_products& products,
                                                                     std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");

  // Fully unrolled so that the accumulators live in registers.
  __m256i acc[groups];

#pragma GCC unroll 8
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = _mm256_setzero_si256();
  }

#pragma GCC unroll 4
  for (std::size_t j = 0; j < count; ++j) {
    const __m256i table = scalar_table<(groups >= 6)>(products, static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

#pragma GCC unroll 8
    for (std::size_t g = 0; g < groups; ++g) {
      const __m256i nibbles = _mm256_load_si256(reinterpret_cast<const __m256i*>(column + g * nibble_group_bytes));
      acc[g] = _mm256_xor_si256(acc[g], _mm256_shuffle_epi8(table, nibbles));
    }
  }

#pragma GCC unroll 8
  for (std::size_t g = 0; g < groups; ++g) {
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(acc[g]), _mm256_extracti128_si256(acc[g], 1));
    __m128i* target = reinterpret_cast<__m128i*>(out + g * 16);
    _mm_storeu_si128(target, _mm_xor_si128(_mm_loadu_si128(target), folded));
  }
}

#endif

// The one entry point: path is a resolved path (resolve_kernel_path), one
// this CPU runs; any path without a version in this build runs the plain one.
template <std::size_t groups, typename Symbol>
inline void multiply_accumulate(const kernel_path path, const Symbol* scalars, const std::size_t count,
                                const std::uint8_t* columns, const std::size_t stride, const nibble_products& products,
                                std::uint8_t* out) {
  switch (path) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    case kernel_path::avx2:
      multiply_accumulate_avx2<groups>(scalars, count, columns, stride, products, out);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)
    case kernel_path::ssse3:
      multiply_accumulate_ssse3<groups>(scalars, count, columns, stride, products, out);
      return;
#endif
#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)
    case kernel_path::neon:
      multiply_accumulate_neon<groups>(scalars, count, columns, stride, products, out);
      return;
#endif
    default:
      multiply_accumulate_scalar<groups>(scalars, count, columns, stride, products, out);
      return;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
