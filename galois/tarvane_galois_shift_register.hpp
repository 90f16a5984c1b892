// SPDX-License-Identifier: MIT
// A GF(2^8) shift register that divides by a fixed polynomial, 16 symbols a
// step:
//
//    rows = m(x) x^r mod g(x)
//
// for a divisor g(x) of degree r and the count symbols of m, highest degree
// first. Row i is the coefficient of x^(r - 1 - i), rows at and beyond r are
// zero. A step takes the next 16 symbols c_0 .. c_15 of m with the top 16
// rows: f_l = row l + c_l, the rows move up by 16 (row i + 16 becomes row i)
// and each f_l adds f_l times column l, x^(r + 15 - l) mod g(x). The first
// step pads m with leading zeros to a whole 16 symbols, which changes no
// remainder.
//
// The whole product over all message positions (multiply_accumulate) reads a
// column per symbol; this reads the same 16 columns at every step, which
// stay in the L1 data cache when the whole set of columns would not. The
// steps depend on each other through the top rows only.
//
// The columns are split_columns; out receives 16 * groups rows. The plain
// version runs on every CPU and is the reference the AVX2 version is tested
// against.
#ifndef TARVANE_GALOIS_SHIFT_REGISTER_HPP
#define TARVANE_GALOIS_SHIFT_REGISTER_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_multiply_accumulate.hpp"
#include "tarvane_galois_nibble_products.hpp"

namespace tarvane {
namespace galois {

// Symbols per step: the rows of one group.
constexpr std::size_t shift_register_step = 16;

// The first step's symbols: the count % 16 leading ones, or a whole step
// (none for no symbols).
inline std::size_t shift_register_head(const std::size_t count) {
  const std::size_t head = count % shift_register_step;
  return ((head == 0) && (count > 0)) ? shift_register_step : head;
}

// The plain version.
template <std::size_t groups, typename Symbol>
inline void shift_register_remainder_scalar(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                            const nibble_products& products, std::uint8_t* out) {
  constexpr std::size_t rows = 16 * groups;
  constexpr std::size_t stride = groups * nibble_group_bytes;
  std::uint8_t state[rows] = {};

  std::size_t taken = 0;
  std::size_t step = shift_register_head(count);

  while (taken < count) {
    // The step's symbols, behind leading zeros in a short first step.
    std::uint8_t f[shift_register_step];
    const std::size_t pad = shift_register_step - step;

    for (std::size_t l = 0; l < shift_register_step; ++l) {
      f[l] = (l < pad) ? 0 : static_cast<std::uint8_t>(symbols[taken + l - pad] & 0xFF);
    }

    for (std::size_t l = 0; l < shift_register_step; ++l) {
      f[l] = static_cast<std::uint8_t>(f[l] ^ state[l]);
    }

    std::memmove(state, state + shift_register_step, rows - shift_register_step);
    std::memset(state + rows - shift_register_step, 0, shift_register_step);

    // The 16 products, added to the moved rows.
    multiply_accumulate_scalar<groups>(f, shift_register_step, columns, stride, products, state);

    taken += step;
    step = shift_register_step;
  }

  std::memcpy(out, state, rows);
}

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

// 16 symbols as bytes, their low bytes for wider symbols.
__attribute__((target("avx2"))) inline __m128i load_step(const std::uint8_t* symbols) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols));
}

__attribute__((target("avx2"))) inline __m128i load_step(const std::uint32_t* symbols) {
  const __m128i low = _mm_set1_epi32(0xFF);
  const __m128i* p = reinterpret_cast<const __m128i*>(symbols);
  const __m128i a =
      _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(p), low), _mm_and_si128(_mm_loadu_si128(p + 1), low));
  const __m128i b =
      _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(p + 2), low), _mm_and_si128(_mm_loadu_si128(p + 3), low));
  return _mm_packus_epi16(a, b);
}

// The table of the byte at index l (0 .. 7) of a 64-bit word of bytes;
// tables is the table of 0, the others follow it.
__attribute__((target("avx2"))) inline __m256i table_of_byte(const std::uint8_t* tables, const std::uint64_t bytes,
                                                             const unsigned l) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(tables + ((bytes >> (8 * l)) & 0xFF) * nibble_group_bytes));
}

// Byte l of the 16 from shift_register_head_mask + head is the index of
// symbol l - (16 - head) of the first step, or zero (0x80) before the first.
inline constexpr std::uint8_t shift_register_head_mask[32] = {
    0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80,
    0,    1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   11,   12,   13,   14,   15};

// Each table is loaded once a step and serves every group. Group 0 takes
// its products first, as the next step waits for it alone; the products of
// the last tables for the other groups come after the next step's symbols
// are formed, from the tables kept in registers, so that they fill the wait
// of the next step for its tables.
template <std::size_t groups, typename Symbol>
__attribute__((target("avx2"))) inline void shift_register_remainder_avx2(const Symbol* symbols,
                                                                          const std::size_t count,
                                                                          const std::uint8_t* columns,
                                                                          const nibble_products& products,
                                                                          std::uint8_t* out) {
  static_assert((groups >= 2) && (groups <= 8), "at most 8 row groups stay in registers");
  constexpr std::size_t stride = groups * nibble_group_bytes;
  constexpr std::size_t below = groups - 1;
  // The tables kept for after the feedback: as many as the registers beside
  // the state hold, the fastest count measured at 6 and 8 groups.
  constexpr unsigned kept_count = static_cast<unsigned>(below);
  constexpr unsigned early = 16 - kept_count;

  // rest[g] holds row group g + 1 of the state; group 0 goes into f.
  __m256i rest[below];

#pragma GCC unroll 8
  for (std::size_t g = 0; g < below; ++g) {
    rest[g] = _mm256_setzero_si256();
  }

  // The first step's symbols behind leading zeros: one shuffle of the first
  // 16 symbols when there are as many.
  const std::size_t head = shift_register_head(count);
  __m128i f;

  if (count >= shift_register_step) {
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shift_register_head_mask + head));
    f = _mm_shuffle_epi8(load_step(symbols), mask);
  } else {
    const std::size_t pad = shift_register_step - head;
    alignas(16) std::uint8_t first[shift_register_step];

    for (std::size_t l = 0; l < shift_register_step; ++l) {
      first[l] = (l < pad) ? 0 : static_cast<std::uint8_t>(symbols[l - pad] & 0xFF);
    }

    f = _mm_load_si128(reinterpret_cast<const __m128i*>(first));
  }

  std::size_t taken = head;
  __m256i top;
  __m256i kept[kept_count];

  for (;;) {
    // The same columns at every step: kept from being loaded once for all
    // steps, which would not fit in registers.
    asm("" : "+r"(columns));
    const std::uint8_t* tables = products.table(0);

    const std::uint64_t f_low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(f));
    const std::uint64_t f_high = static_cast<std::uint64_t>(_mm_extract_epi64(f, 1));

    // Row group 1 of the state moves up; it is added last, as its own last
    // products may still be on their way.
    const __m256i moved = rest[0];
    __m256i even = _mm256_setzero_si256();
    __m256i odd = _mm256_setzero_si256();

#pragma GCC unroll 16
    for (unsigned l = 0; l < 16; ++l) {
      const __m256i table = table_of_byte(tables, (l < 8) ? f_low : f_high, l % 8);
      const std::uint8_t* column = columns + l * stride;
      const __m256i product = _mm256_shuffle_epi8(table, _mm256_load_si256(reinterpret_cast<const __m256i*>(column)));
      if (l % 2 == 0) {
        even = _mm256_xor_si256(even, product);
      } else {
        odd = _mm256_xor_si256(odd, product);
      }
      // Two chains in this order: g++ would otherwise regroup the sums and
      // keep every table in a register at once.
      asm("" : "+x"(even), "+x"(odd));

      if (l >= early) {
        kept[l - early] = table;
      } else {
#pragma GCC unroll 8
        for (std::size_t g = 0; g < below; ++g) {
          const __m256i nibbles =
              _mm256_load_si256(reinterpret_cast<const __m256i*>(column + (g + 1) * nibble_group_bytes));
          // The first products take the group below, moved up one.
          const __m256i sum = (l > 0) ? rest[g] : (g + 1 < below) ? rest[g + 1] : _mm256_setzero_si256();
          rest[g] = _mm256_xor_si256(sum, _mm256_shuffle_epi8(table, nibbles));
          asm("" : "+x"(rest[g]));
        }
      }
    }

    top = _mm256_xor_si256(_mm256_xor_si256(even, odd), moved);
    const bool last = taken >= count;

    if (!last) {
      const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(top), _mm256_extracti128_si256(top, 1));
      f = _mm_xor_si128(folded, load_step(symbols + taken));
      taken += shift_register_step;
    }

    // The kept tables' products for the other groups, group 1 first: the
    // next step adds it soonest.
#pragma GCC unroll 8
    for (unsigned k = 0; k < kept_count; ++k) {
      asm("" : "+x"(kept[k]));
    }

#pragma GCC unroll 8
    for (std::size_t g = 0; g < below; ++g) {
#pragma GCC unroll 8
      for (unsigned k = 0; k < kept_count; ++k) {
        const __m256i nibbles = _mm256_load_si256(
            reinterpret_cast<const __m256i*>(columns + (early + k) * stride + (g + 1) * nibble_group_bytes));
        rest[g] = _mm256_xor_si256(rest[g], _mm256_shuffle_epi8(kept[k], nibbles));
        asm("" : "+x"(rest[g]));
      }
    }

    if (last) break;
  }

  const __m128i folded_top = _mm_xor_si128(_mm256_castsi256_si128(top), _mm256_extracti128_si256(top, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), folded_top);

#pragma GCC unroll 8
  for (std::size_t g = 0; g < below; ++g) {
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(rest[g]), _mm256_extracti128_si256(rest[g], 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (g + 1) * 16), folded);
  }
}

#endif

// The one entry point: path is a resolved path; any path without a version
// here runs the plain one.
template <std::size_t groups, typename Symbol>
inline void shift_register_remainder(const kernel_path path, const Symbol* symbols, const std::size_t count,
                                     const std::uint8_t* columns, const nibble_products& products, std::uint8_t* out) {
  switch (path) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    case kernel_path::avx2:
      shift_register_remainder_avx2<groups>(symbols, count, columns, products, out);
      return;
#endif
    default:
      shift_register_remainder_scalar<groups>(symbols, count, columns, products, out);
      return;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
