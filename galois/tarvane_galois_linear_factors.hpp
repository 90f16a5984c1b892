// SPDX-License-Identifier: MIT
// A polynomial times linear factors, over GF(2^8):
//
//    poly(x) <- poly(x) (1 + f_0 x) (1 + f_1 x) ... (1 + f_(count-1) x)
//               mod x^room
//
// with poly[i] the coefficient of x^i. The decoder builds its erasure
// locator with it (from 1, one factor per erased position) and the error
// evaluator that goes with it (from the syndromes, the same factors).
//
// poly holds room rounded up to a multiple of 32 bytes; its coefficients
// from size up are zero on entry, those from room up on return. The plain
// version is one update poly += f x poly per factor over the coefficients
// that may be non-zero (scaled_add, on any path), the reference the AVX2
// version is tested against. The AVX2 version keeps the polynomial in
// registers, 32 coefficients each, and shifts it by one coefficient per
// factor across them; while the product is short only its low registers
// take part.
#ifndef TARVANE_GALOIS_LINEAR_FACTORS_HPP
#define TARVANE_GALOIS_LINEAR_FACTORS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_scaled_add.hpp"

namespace tarvane {
namespace galois {

// The bytes poly takes for a given room.
constexpr std::size_t linear_factors_bytes(const std::size_t room) { return ((room + 31) / 32) * 32; }

// The plain version; its updates run on path (scaled_add).
template <std::size_t room>
inline void multiply_linear_factors_by_updates(const kernel_path path, std::uint8_t* poly, const std::size_t size,
                                               const std::uint8_t* factors, const std::size_t count,
                                               const nibble_products& products) {
  static_assert((room >= 1) && (room <= 256), "room is 1 to 256 coefficients");
  std::size_t length = std::min(size, room);

  for (std::size_t n = 0; n < count; ++n) {
    // poly[m + 1] ^= f poly[m], from the top down, below room.
    scaled_add(path, poly + 1, poly, std::min(length, room - 1), products, factors[n]);
    length = std::min(length + 1, room);
  }

  std::memset(poly + room, 0, linear_factors_bytes(room) - room);
}

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

// One factor over the low active registers: each register takes the
// product of f with itself shifted up one byte, the byte that leaves the
// register below coming in at its bottom. From the top register down, so
// that every shift reads registers not yet updated.
template <std::size_t registers, std::size_t active>
__attribute__((target("avx2"), always_inline)) inline void linear_factor_step(__m256i (&p)[registers],
                                                                              const nibble_products& products,
                                                                              const std::uint8_t f) {
  const std::uint8_t* table = products.table(f);
  const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + 16)));

#pragma GCC unroll 8
  for (std::size_t k = 0; k < active; ++k) {
    const std::size_t r = active - 1 - k;
    // [top half of the register below | bottom half of this one]; zero
    // below register 0.
    const __m256i carry = (r == 0) ? _mm256_permute2x128_si256(p[0], p[0], 0x08)
                                   : _mm256_permute2x128_si256(p[r == 0 ? 0 : r - 1], p[r], 0x21);
    const __m256i shifted = _mm256_alignr_epi8(p[r], carry, 15);
    p[r] = _mm256_xor_si256(p[r], multiply_by_tables(shifted, low, high));
  }
}

// The factors from next on while the product's non-zero coefficients fit
// in active registers (below 32 active), then the next register joins.
template <std::size_t registers, std::size_t active>
__attribute__((target("avx2"), always_inline)) inline void linear_factor_steps(
    __m256i (&p)[registers], const std::size_t size, const std::uint8_t* factors, std::size_t next,
    const std::size_t count, const nibble_products& products) {
  // Before factor n the non-zero coefficients lie below size + n; after
  // it below size + n + 1, which active registers hold while
  // size + n + 1 <= 32 active. The last register takes all the rest: what
  // its shift drops lies at or above room.
  std::size_t end = count;

  if constexpr (active < registers) {
    const std::size_t fits = (32 * active > size) ? 32 * active - size : 0;
    end = std::min(count, std::max(next, fits));
  }

  for (; next < end; ++next) {
    linear_factor_step<registers, active>(p, products, factors[next]);
  }

  if constexpr (active < registers) linear_factor_steps<registers, active + 1>(p, size, factors, next, count, products);
}

template <std::size_t room>
__attribute__((target("avx2"))) inline void multiply_linear_factors_avx2(std::uint8_t* poly, const std::size_t size,
                                                                         const std::uint8_t* factors,
                                                                         const std::size_t count,
                                                                         const nibble_products& products) {
  static_assert((room >= 1) && (room <= 256), "room is 1 to 256 coefficients");
  constexpr std::size_t registers = linear_factors_bytes(room) / 32;
  __m256i p[registers];

#pragma GCC unroll 8
  for (std::size_t r = 0; r < registers; ++r) {
    p[r] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(poly + 32 * r));
  }

  linear_factor_steps<registers, 1>(p, std::min(size, room), factors, 0, count, products);

  // Nothing from room up.
  const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
  constexpr std::size_t top_lanes = room - 32 * (registers - 1);
  p[registers - 1] =
      _mm256_and_si256(p[registers - 1], _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(top_lanes)), index));

#pragma GCC unroll 8
  for (std::size_t r = 0; r < registers; ++r) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(poly + 32 * r), p[r]);
  }
}

#endif

// The one entry point: path is a resolved path (resolve_kernel_path), one
// this CPU runs.
template <std::size_t room>
inline void multiply_linear_factors(const kernel_path path, std::uint8_t* poly, const std::size_t size,
                                    const std::uint8_t* factors, const std::size_t count,
                                    const nibble_products& products) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  if (path == kernel_path::avx2) {
    multiply_linear_factors_avx2<room>(poly, size, factors, count, products);
    return;
  }
#endif
  multiply_linear_factors_by_updates<room>(path, poly, size, factors, count, products);
}

}  // namespace galois
}  // namespace tarvane

#endif
