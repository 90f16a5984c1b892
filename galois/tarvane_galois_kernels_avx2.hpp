// SPDX-License-Identifier: MIT
// The AVX2 kernel set (x86-64 with AVX2): 32-byte vectors throughout.
// - multiply_accumulate: one 32-byte shuffle of a scalar's nibble product
//   table (low-nibble products in the low lane, high-nibble products in the
//   high one) by a column group (its low nibbles, then its high nibbles)
//   gives both halves' products; the lanes are folded at the end.
// - scaled_add and scale: the generic vector kernels, 32 bytes then 16 and 8
//   at a time.
// - multiply_linear_factors: the polynomial kept in registers, shifted by
//   one coefficient per factor.
// - shift_register_remainder: each of a step's 16 tables loaded once and
//   kept for the groups below while the next step's feedback forms.
// - evaluate_word: the word packed into eight 32-byte chunks and summed lane
//   by lane, chunk c times point^(32 (7 - c)) (for up to four points by
//   Horner's rule in point^64 over pairs of chunks), then a halving fold of
//   the 32 lanes with point^16, point^8, point^4, point^2 and point for
//   bytes (in the order they come) and point^4, point^16, point^8, point^2
//   and point for 32-bit symbols (in the lane order their packs leave).
//   Each chunk is split into nibbles once for all points.
// - parity_from_values: the evaluation leaves a_i W(a_i) and the matrix with
//   column i divided by a_i takes them, in one function; up to four points
//   the product stays in registers (the values two to a register, each
//   parity symbol the sum of the pair registers times the two matching
//   entries, a few unpacks gathering the sums), and the parity symbols are
//   written a few at a time.
// - all_below: 64-bit entries four at a time.
#ifndef TARVANE_GALOIS_KERNELS_AVX2_HPP
#define TARVANE_GALOIS_KERNELS_AVX2_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_linear_factors.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_range_check.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_shift_register.hpp"
#include "tarvane_galois_value_product.hpp"
#include "tarvane_galois_vector_x86.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

namespace avx2_detail {
typedef avx2_vector vector;
typedef sse_vector<16> sixteen_bytes;
#define TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_TARGET("avx2")
#include "tarvane_galois_vector_kernels.hpp"
#undef TARVANE_GALOIS_VECTOR_KERNELS_TARGET

// The products of v, already split into its low nibbles lo and high nibbles
// hi (each in the low four bits of its byte), with the scalar whose 64 bytes
// of tables are at table, 32-byte aligned: low-nibble products for both
// lanes, then high-nibble products.
TARVANE_GALOIS_TARGET("avx2")
TARVANE_GALOIS_ALWAYS_INLINE inline __m256i multiply_split(const __m256i lo, const __m256i hi,
                                                           const std::uint8_t* table) {
  return _mm256_xor_si256(_mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(table)), lo),
                          _mm256_shuffle_epi8(_mm256_load_si256(reinterpret_cast<const __m256i*>(table + 32)), hi));
}

// The nibble product table of s. From 6 row groups up the columns take
// most of the L1 data cache, and the 256 tables (8 KB) no longer fit beside
// them: the table is then put together as the XOR of the tables of s's low
// nibble and of its high nibble, 32 tables that stay in the cache (the
// products are linear in s).
template <bool from_nibbles>
TARVANE_GALOIS_TARGET("avx2")
TARVANE_GALOIS_ALWAYS_INLINE inline __m256i scalar_table(const scalar_constants& products, const std::size_t s) {
  if (from_nibbles) {
    return _mm256_xor_si256(_mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s & 0x0F))),
                            _mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s & 0xF0))));
  }
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(products.table(s)));
}

template <std::size_t groups, typename Symbol>
TARVANE_GALOIS_TARGET("avx2")
inline void multiply_accumulate_wide(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                     const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");

  // Fully unrolled so that the accumulators live in registers.
  __m256i acc[groups];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = _mm256_setzero_si256();
  }

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t j = 0; j < count; ++j) {
    const __m256i table = scalar_table<(groups >= 6)>(products, static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < groups; ++g) {
      const __m256i nibbles = _mm256_load_si256(reinterpret_cast<const __m256i*>(column + g * nibble_group_bytes));
      acc[g] = _mm256_xor_si256(acc[g], _mm256_shuffle_epi8(table, nibbles));
    }
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(acc[g]), _mm256_extracti128_si256(acc[g], 1));
    __m128i* target = reinterpret_cast<__m128i*>(out + g * 16);
    _mm_storeu_si128(target, _mm_xor_si128(_mm_loadu_si128(target), folded));
  }
}

// One factor over the low active registers: each register takes the
// product of f with itself shifted up one byte, the byte that leaves the
// register below coming in at its bottom. From the top register down, so
// that every shift reads registers not yet updated.
template <std::size_t registers, std::size_t active>
TARVANE_GALOIS_TARGET("avx2")
TARVANE_GALOIS_ALWAYS_INLINE
    inline void linear_factor_step(__m256i (&p)[registers], const scalar_constants& products, const std::uint8_t f) {
  const std::uint8_t* table = products.table(f);
  const __m256i low = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table)));
  const __m256i high = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(table + 16)));

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t k = 0; k < active; ++k) {
    const std::size_t r = active - 1 - k;
    // [top half of the register below | bottom half of this one]; zero
    // below register 0.
    const __m256i carry = (r == 0) ? _mm256_permute2x128_si256(p[0], p[0], 0x08)
                                   : _mm256_permute2x128_si256(p[r == 0 ? 0 : r - 1], p[r], 0x21);
    const __m256i shifted = _mm256_alignr_epi8(p[r], carry, 15);
    p[r] = _mm256_xor_si256(p[r], avx2_vector::multiply(shifted, low, high));
  }
}

// The factors from next on while the product's non-zero coefficients fit
// in active registers (below 32 active), then the next register joins.
template <std::size_t registers, std::size_t active>
TARVANE_GALOIS_TARGET("avx2")
TARVANE_GALOIS_ALWAYS_INLINE
    inline void linear_factor_steps(__m256i (&p)[registers], const std::size_t size, const std::uint8_t* factors,
                                    std::size_t next, const std::size_t count, const scalar_constants& products) {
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
TARVANE_GALOIS_TARGET("avx2")
inline void multiply_linear_factors_avx2(std::uint8_t* poly, const std::size_t size, const std::uint8_t* factors,
                                         const std::size_t count, const scalar_constants& products) {
  static_assert((room >= 1) && (room <= 256), "room is 1 to 256 coefficients");
  constexpr std::size_t registers = linear_factors_bytes(room) / 32;
  __m256i p[registers];

  TARVANE_GALOIS_UNROLL(8)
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

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t r = 0; r < registers; ++r) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(poly + 32 * r), p[r]);
  }
}

// 16 symbols as bytes, their low bytes for wider symbols.
TARVANE_GALOIS_TARGET("avx2") inline __m128i load_step(const std::uint8_t* symbols) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(symbols));
}

TARVANE_GALOIS_TARGET("avx2") inline __m128i load_step(const std::uint32_t* symbols) {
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
TARVANE_GALOIS_TARGET("avx2")
inline __m256i table_of_byte(const std::uint8_t* tables, const std::uint64_t bytes, const unsigned l) {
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
TARVANE_GALOIS_TARGET("avx2")
inline void shift_register_remainder_avx2(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                          const scalar_constants& products, std::uint8_t* out) {
  static_assert((groups >= 2) && (groups <= 8), "at most 8 row groups stay in registers");
  constexpr std::size_t stride = groups * nibble_group_bytes;
  constexpr std::size_t below = groups - 1;
  // The tables kept for after the feedback: as many as the registers beside
  // the state hold, the fastest count measured at 6 and 8 groups.
  constexpr unsigned kept_count = static_cast<unsigned>(below);
  constexpr unsigned early = 16 - kept_count;

  // rest[g] holds row group g + 1 of the state; group 0 goes into f.
  __m256i rest[below];

  TARVANE_GALOIS_UNROLL(8)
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

    TARVANE_GALOIS_UNROLL(16)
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
        TARVANE_GALOIS_UNROLL(8)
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
    TARVANE_GALOIS_UNROLL(8)
    for (unsigned k = 0; k < kept_count; ++k) {
      asm("" : "+x"(kept[k]));
    }

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < below; ++g) {
      TARVANE_GALOIS_UNROLL(8)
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

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < below; ++g) {
    const __m128i folded = _mm_xor_si128(_mm256_castsi256_si128(rest[g]), _mm256_extracti128_si256(rest[g], 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (g + 1) * 16), folded);
  }
}

// The word evaluation on the constants of its points.
struct word_evaluation {
  const point_constants& k;

  // Points whose sums are formed in one pass over the chunks; more take
  // another pass (their sums and the two nibble registers stay in the 16
  // vector registers).
  static constexpr std::size_t points_per_pass = 12;
  // Up to this many points the chunks are summed in pairs.
  static constexpr std::size_t chunk_pair_limit = 4;

  // Offset of the constant of fold step s among the fold constants
  // (a^16, a^8, a^4, a^2, a): the symbol in lane k's partner is 16, 8, 4, 2
  // then 1 symbols on for bytes, 4, 16, 8, 2 then 1 in the lane order of
  // the packs of 32-bit symbols.
  template <typename Symbol>
  static constexpr std::size_t fold_table(const std::size_t s) {
    constexpr bool packed = !std::is_same<Symbol, std::uint8_t>::value;
    return ((packed && (s < 3)) ? (s + 2) % 3 : s) * point_constants::wide_bytes;
  }

  // points must equal point_count(); as a constant it lets the points be
  // interleaved, two at a time. With exact false the values come out
  // multiplied by their points, which keeps them zero or non-zero alike and
  // saves the last multiplication when only that is asked.
  template <std::size_t points, bool exact = true, std::size_t length = point_constants::word_length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  int evaluate(const Symbol* word, std::uint8_t* values) const {
    // The weighted chunks, lane by lane, for every point.
    __m256i sum[points];
    sum_chunks<0, points, length>(word, sum);

    int any = 0;

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = 0; i + 1 < points; i += 2) {
      const __m256i first = sum[i];
      const __m256i second = sum[i + 1];

      const std::uint8_t* table = k.pair(i / 2, 0);
      __m256i v = fold_pair<Symbol>(first, second, table);
      if (exact) v = multiply(v, table + point_constants::inverse_offset);

      const std::uint8_t value_first = static_cast<std::uint8_t>(_mm256_extract_epi8(v, 0));
      const std::uint8_t value_second = static_cast<std::uint8_t>(_mm256_extract_epi8(v, 16));

      values[i] = value_first;
      values[i + 1] = value_second;
      any |= value_first | value_second;
    }

    if ((points % 2) != 0) {
      const std::size_t i = points - 1;
      const std::uint8_t* constants = k.wide(i, point_constants::first_fold);
      const __m256i acc = sum[i];

      __m128i v = _mm_xor_si128(multiply(_mm256_castsi256_si128(acc), constants + fold_table<Symbol>(0)),
                                _mm256_extracti128_si256(acc, 1));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(1)), _mm_srli_si128(v, 8));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(2)), _mm_srli_si128(v, 4));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(3)), _mm_srli_si128(v, 2));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(4)), _mm_srli_si128(v, 1));
      if (exact) v = multiply(v, constants + point_constants::inverse_offset);

      const std::uint8_t value = static_cast<std::uint8_t>(_mm_cvtsi128_si32(v) & 0xFF);
      values[i] = value;
      any |= value;
    }

    return any;
  }

  // The values a_i W(a_i) left in registers, two points a register:
  // register j holds point 2j's in byte 0 and point 2j + 1's in byte 16, or
  // zero there after an odd count's last point; the other bytes are what the
  // fold leaves. points must equal point_count().
  template <std::size_t points, std::size_t length = point_constants::word_length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void evaluate_pairs(const Symbol* word, __m256i* pairs) const {
    __m256i sum[points];
    sum_chunks<0, points, length>(word, sum);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = 0; i < points; i += 2) {
      const __m256i second = (i + 1 < points) ? sum[i + 1] : _mm256_setzero_si256();
      pairs[i / 2] = fold_pair<Symbol>(sum[i], second, k.pair(i / 2, 0));
    }
  }

  TARVANE_GALOIS_TARGET("avx2") static inline __m256i multiply(const __m256i v, const std::uint8_t* table) {
    return avx2_vector::multiply(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(table)),
                                 _mm256_load_si256(reinterpret_cast<const __m256i*>(table + 32)));
  }

  TARVANE_GALOIS_TARGET("avx2") static inline __m128i multiply(const __m128i v, const std::uint8_t* table) {
    return sse_vector<16>::multiply(v, _mm_load_si128(reinterpret_cast<const __m128i*>(table)),
                                    _mm_load_si128(reinterpret_cast<const __m128i*>(table + 32)));
  }

  // Two points' sums folded at once, the first in the low half of the
  // register, the second in the high half: lane 0 of each half ends up with
  // its point's a W(a).
  template <typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline __m256i
      fold_pair(const __m256i first, const __m256i second, const std::uint8_t* table) {
    const __m256i lows = _mm256_permute2x128_si256(first, second, 0x20);
    const __m256i highs = _mm256_permute2x128_si256(first, second, 0x31);

    __m256i v = _mm256_xor_si256(multiply(lows, table + fold_table<Symbol>(0)), highs);
    v = _mm256_xor_si256(multiply(v, table + fold_table<Symbol>(1)), _mm256_srli_si256(v, 8));
    v = _mm256_xor_si256(multiply(v, table + fold_table<Symbol>(2)), _mm256_srli_si256(v, 4));
    v = _mm256_xor_si256(multiply(v, table + fold_table<Symbol>(3)), _mm256_srli_si256(v, 2));
    return _mm256_xor_si256(multiply(v, table + fold_table<Symbol>(4)), _mm256_srli_si256(v, 1));
  }

  // 32-bit symbols: chunk c holds symbols 32c .. 32c + 31 as bytes in the
  // lane order of the two packs: byte k is symbol 8(k/4 % 4) + k%4 (+4 for
  // k >= 16). Symbols from length on count as zero and are not read; the
  // word has 255 symbols, and the 256th byte is zero, which makes the folded
  // sum a * W(a).
  template <std::size_t c, std::size_t length>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline __m256i load_chunk(const std::uint32_t* word) {
    const __m256i a = load_symbols<32 * c, length>(word);
    const __m256i b = load_symbols<32 * c + 8, length>(word);
    const __m256i d3 = load_symbols<32 * c + 16, length>(word);
    const __m256i d4 = load_symbols<32 * c + 24, length>(word);
    return _mm256_packus_epi16(_mm256_packus_epi32(a, b), _mm256_packus_epi32(d3, d4));
  }

  // The low bytes of symbols first .. first + 7, those from length on zero,
  // without reading them: a group that holds length is read from length - 8
  // and moved down.
  template <std::size_t first, std::size_t length>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline __m256i load_symbols(const std::uint32_t* word) {
    const __m256i low_bytes = _mm256_set1_epi32(0xFF);

    if constexpr (first + 8 <= length) {
      return _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + first)), low_bytes);
    } else if constexpr (first >= length) {
      return _mm256_setzero_si256();
    } else {
      constexpr int held = static_cast<int>(length - first);
      const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + length - 8));
      const __m256i moved = _mm256_permutevar8x32_epi32(
          tail, _mm256_setr_epi32(moved_lane(0, held), moved_lane(1, held), moved_lane(2, held), moved_lane(3, held),
                                  moved_lane(4, held), moved_lane(5, held), moved_lane(6, held), moved_lane(7, held)));
      return _mm256_and_si256(
          moved, _mm256_setr_epi32(held > 0 ? 0xFF : 0, held > 1 ? 0xFF : 0, held > 2 ? 0xFF : 0, held > 3 ? 0xFF : 0,
                                   held > 4 ? 0xFF : 0, held > 5 ? 0xFF : 0, held > 6 ? 0xFF : 0, 0));
    }
  }

  // The lane of a group read from length - 8 that holds lane i of the group
  // of which the first held lanes are before length.
  static constexpr int moved_lane(const int i, const int held) { return (i < held) ? i + 8 - held : 7; }

  // Bytes stay in their order: byte k of chunk c is symbol 32c + k. A chunk
  // that holds length is read from length - 32 and moved down across the
  // two lanes.
  template <std::size_t c, std::size_t length>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline __m256i load_chunk(const std::uint8_t* word) {
    constexpr std::size_t first = 32 * c;

    if constexpr (first + 32 <= length) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + first));
    } else {
      static_assert((first < length) && (length >= 32), "a chunk with symbols before length");
      constexpr int shift = static_cast<int>(first + 32 - length);
      const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(word + length - 32));
      const __m256i high_down = _mm256_permute2x128_si256(tail, tail, 0x81);

      if constexpr (shift < 16) {
        return _mm256_alignr_epi8(high_down, tail, shift);
      } else {
        return _mm256_srli_si256(high_down, shift - 16);
      }
    }
  }

  // sum[i] for points first .. last - 1: the chunks combined lane by lane
  // with the weights a^(32 (7 - c)). Inlined, so that the sums stay in
  // registers.
  template <std::size_t first, std::size_t last, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void sum_chunks(const Symbol* word, __m256i* sum) const {
    if constexpr (last - first <= chunk_pair_limit) {
      sum_chunk_pairs<first, last, length>(word, sum);
    } else {
      sum_weighted_chunks<first, last, length>(word, sum);
    }
  }

  // For a few points: Horner's rule in a^64 over the pairs of chunks,
  // chunk c a^32 + chunk c + 1. Each point reads two constants instead of
  // seven, at the price of splitting its sum into nibbles once a pair; with
  // more points those shifts, on the shuffle ports, cost more than the loads
  // they save.
  template <std::size_t first, std::size_t last, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void sum_chunk_pairs(const Symbol* word, __m256i* sum) const {
    chunk_pair<first, last, 0, length>(word, sum + first);
    add_chunk_pair<first, last, 2, length>(word, sum);
    add_chunk_pair<first, last, 4, length>(word, sum);
    add_chunk_pair<first, last, 6, length>(word, sum);
  }

  template <std::size_t first, std::size_t last, std::size_t c, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void add_chunk_pair(const Symbol* word, __m256i* sum) const {
    __m256i pair[last - first];
    chunk_pair<first, last, c, length>(word, pair);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = first; i < last; ++i) {
      sum[i] = _mm256_xor_si256(multiply(sum[i], k.wide(i, point_constants::power_64_wide)), pair[i - first]);
      asm("" : "+x"(sum[i]));
    }
  }

  // pair[i - first] = chunk c a^32 + chunk c + 1 for point i.
  template <std::size_t first, std::size_t last, std::size_t c, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void chunk_pair(const Symbol* word, __m256i* pair) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i chunk = load_chunk<c, length>(word);
    const __m256i lo = _mm256_and_si256(chunk, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);
    const __m256i next = load_chunk<c + 1, length>(word);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = first; i < last; ++i) {
      pair[i - first] = _mm256_xor_si256(multiply_split(lo, hi, k.wide(i, point_constants::power_32_wide)), next);
      asm("" : "+x"(pair[i - first]));
    }
  }

  // For more points: each chunk times its weight, added to the sums, in
  // passes of points_per_pass.
  template <std::size_t first, std::size_t last, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void sum_weighted_chunks(const Symbol* word, __m256i* sum) const {
    constexpr std::size_t end = (last - first > points_per_pass) ? first + points_per_pass : last;

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = first; i < end; ++i) {
      sum[i] = _mm256_setzero_si256();
    }

    add_weighted_chunk<first, end, 0, length>(word, sum);
    add_weighted_chunk<first, end, 1, length>(word, sum);
    add_weighted_chunk<first, end, 2, length>(word, sum);
    add_weighted_chunk<first, end, 3, length>(word, sum);
    add_weighted_chunk<first, end, 4, length>(word, sum);
    add_weighted_chunk<first, end, 5, length>(word, sum);
    add_weighted_chunk<first, end, 6, length>(word, sum);

    // The last chunk, weight 1, comes last: its load straddles what a copy
    // of the word just stored, which can keep it waiting.
    const __m256i last_chunk = load_chunk<7, length>(word);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = first; i < end; ++i) {
      sum[i] = _mm256_xor_si256(sum[i], last_chunk);
    }

    if constexpr (end < last) sum_weighted_chunks<end, last, length>(word, sum);
  }

  template <std::size_t first, std::size_t end, std::size_t c, std::size_t length, typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE inline void add_weighted_chunk(const Symbol* word, __m256i* sum) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i chunk = load_chunk<c, length>(word);
    const __m256i lo = _mm256_and_si256(chunk, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = first; i < end; ++i) {
      sum[i] = _mm256_xor_si256(sum[i], multiply_split(lo, hi, k.wide(i, c)));
      // Each sum is complete after each chunk: left to itself the compiler
      // reorders the XORs to the end and keeps every product until then,
      // which runs out of registers.
      asm("" : "+x"(sum[i]));
    }
  }
};

// The parity of the short codes from the word's values at the points.
template <std::size_t fec_length, std::size_t data_length>
struct parity_product {
  const point_constants& k;
  const value_product& m;
  const scalar_constants& products;

  static constexpr bool uses_register_product = (fec_length <= value_product::register_limit);
  static constexpr std::size_t pair_count = (fec_length + 1) / 2;

  template <typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  void encode(Symbol* word) const {
    const word_evaluation evaluation{k};
    if constexpr (uses_register_product) {
      __m256i pairs[pair_count];
      evaluation.template evaluate_pairs<fec_length, data_length>(word, pairs);
      set_parity(word, pair_product(pairs));
    } else {
      alignas(32) std::uint8_t rows[16] = {};
      alignas(32) std::uint8_t values[16];
      evaluation.template evaluate<fec_length, false, data_length>(word, values);
      multiply_accumulate_wide<1>(values, fec_length, m.scaled_matrix().data(), m.scaled_matrix().stride(), products,
                                  rows);
      set_parity(word, _mm_load_si128(reinterpret_cast<const __m128i*>(rows)));
    }
  }

  template <typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  void encode_two(Symbol* first, Symbol* second) const {
    const word_evaluation evaluation{k};
    if constexpr (uses_register_product) {
      __m256i pairs[2][pair_count];
      evaluation.template evaluate_pairs<fec_length, data_length>(first, pairs[0]);
      evaluation.template evaluate_pairs<fec_length, data_length>(second, pairs[1]);
      set_parity(first, pair_product(pairs[0]));
      set_parity(second, pair_product(pairs[1]));
    } else {
      alignas(32) std::uint8_t rows[2][16] = {};
      alignas(32) std::uint8_t values[2][16];
      evaluation.template evaluate<fec_length, false, data_length>(first, values[0]);
      evaluation.template evaluate<fec_length, false, data_length>(second, values[1]);
      multiply_accumulate_wide<1>(values[0], fec_length, m.scaled_matrix().data(), m.scaled_matrix().stride(), products,
                                  rows[0]);
      multiply_accumulate_wide<1>(values[1], fec_length, m.scaled_matrix().data(), m.scaled_matrix().stride(), products,
                                  rows[1]);
      set_parity(first, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[0])));
      set_parity(second, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[1])));
    }
  }

  // set_rows for the rows in the bytes of p, without a byte-by-byte trip
  // through memory: the parity symbols are written a few at a time.
  template <typename Symbol>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline void set_parity(Symbol* word, const __m128i p) {
    Symbol* parity = word + data_length;

    if constexpr (sizeof(Symbol) == 4) {
      set_symbols<0>(parity, p);
    } else {
      set_bytes<0>(parity, static_cast<std::uint64_t>(_mm_cvtsi128_si64(p)));
      if constexpr (fec_length > 8) set_bytes<8>(parity, static_cast<std::uint64_t>(_mm_extract_epi64(p, 1)));
    }
  }

  // Rows t .. t + 7 (those below fec_length), in the bytes of rows: four,
  // two, then one byte at a time, each piece an integer of its own size so
  // that none of them is put together in memory.
  template <std::size_t t>
  static inline void set_bytes(std::uint8_t* parity, const std::uint64_t rows) {
    constexpr std::size_t n = (fec_length - t < 8) ? fec_length - t : 8;
    set_piece<n>(parity + t, rows);
  }

  template <std::size_t n>
  static inline void set_piece(std::uint8_t* at, const std::uint64_t rows) {
    if constexpr (n >= 4) {
      const std::uint32_t piece = static_cast<std::uint32_t>(rows);
      std::memcpy(at, &piece, 4);
      set_piece<n - 4>(at + 4, rows >> 32);
    } else if constexpr (n >= 2) {
      const std::uint16_t piece = static_cast<std::uint16_t>(rows);
      std::memcpy(at, &piece, 2);
      set_piece<n - 2>(at + 2, rows >> 16);
    } else if constexpr (n == 1) {
      at[0] = static_cast<std::uint8_t>(rows);
    }
  }

  // 32-bit symbols t .. t + 3 (those below fec_length), then the next four.
  template <std::size_t t>
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline void set_symbols(std::uint32_t* parity, const __m128i p) {
    constexpr std::size_t n = (fec_length - t < 4) ? fec_length - t : 4;
    const __m128i rows = _mm_cvtepu8_epi32(_mm_srli_si128(p, t));
    std::uint32_t* at = parity + t;

    if constexpr (n == 4) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), rows);
    } else if constexpr (n >= 2) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(at), rows);
      if constexpr (n == 3) at[2] = static_cast<std::uint32_t>(_mm_extract_epi32(rows, 2));
    } else {
      at[0] = static_cast<std::uint32_t>(_mm_cvtsi128_si32(rows));
    }

    if constexpr (t + 4 < fec_length) set_symbols<t + 4>(parity, p);
  }

  // Byte t: parity row t of the scaled inverse times the values that
  // evaluate_pairs_avx2 left in pairs.
  TARVANE_GALOIS_TARGET("avx2") TARVANE_GALOIS_ALWAYS_INLINE inline __m128i pair_product(const __m256i* pairs) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[pair_count];
    __m256i high[pair_count];

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t j = 0; j < pair_count; ++j) {
      low[j] = _mm256_and_si256(pairs[j], nibble);
      high[j] = _mm256_and_si256(_mm256_srli_epi16(pairs[j], 4), nibble);
    }

    // Row t's two partial sums, in byte 0 of each half.
    __m256i sums[fec_length];

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t t = 0; t < fec_length; ++t) {
      __m256i sum = _mm256_setzero_si256();

      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t j = 0; j < pair_count; ++j) {
        const std::uint8_t* table = m.pair_table(t, j);
        sum = _mm256_xor_si256(sum, multiply_split(low[j], high[j], table));
      }

      sums[t] = sum;
    }

    const __m256i gathered = first_bytes_together(sums);
    return _mm_xor_si128(_mm256_castsi256_si128(gathered), _mm256_extracti128_si256(gathered, 1));
  }

  // Byte t of each half: byte 0 of that half of r[t], for t < fec_length:
  // unpacks of bytes, then of pairs of them.
  TARVANE_GALOIS_TARGET("avx2")
  TARVANE_GALOIS_ALWAYS_INLINE static inline __m256i first_bytes_together(const __m256i* r) {
    static_assert(fec_length <= 4, "two levels of unpacks gather four rows");

    if constexpr (fec_length <= 2) {
      return _mm256_unpacklo_epi8(r[0], r[fec_length - 1]);
    } else {
      return _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(r[0], r[1]), _mm256_unpacklo_epi8(r[2], r[fec_length - 1]));
    }
  }
};

// The entry points of the word evaluation and the parity: one call each,
// so that nothing but the values passes between the evaluation and the
// product.
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
TARVANE_GALOIS_TARGET("avx2")
inline int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
  return word_evaluation{constants}.template evaluate<points, exact, length>(word, values);
}

template <std::size_t f, std::size_t length, typename Symbol>
TARVANE_GALOIS_TARGET("avx2")
inline void parity_from_values(Symbol* word, const point_constants& points, const value_product& product,
                               const scalar_constants& products) {
  parity_product<f, length>{points, product, products}.encode(word);
}

template <std::size_t f, std::size_t length, typename Symbol>
TARVANE_GALOIS_TARGET("avx2")
inline void parity_from_values_two(Symbol* first, Symbol* second, const point_constants& points,
                                   const value_product& product, const scalar_constants& products) {
  parity_product<f, length>{points, product, products}.encode_two(first, second);
}

// 64-bit entries, eight a step, one test of the whole list at its end (a
// list holds at most a few hundred entries).
template <typename Entry>
TARVANE_GALOIS_ISOLATED TARVANE_GALOIS_TARGET("avx2") bool all_below_wide(const Entry* entries, const std::size_t count,
                                                                          const std::size_t bound) {
  static_assert(sizeof(Entry) == sizeof(std::uint64_t), "64-bit entries");
  const __m256i limit = _mm256_set1_epi64x(static_cast<long long>(bound));
  __m256i all = _mm256_set1_epi64x(-1);
  std::size_t i = 0;

  for (; i + 8 <= count; i += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(entries + i + 4));
    all = _mm256_and_si256(all, _mm256_andnot_si256(a, _mm256_sub_epi64(a, limit)));
    all = _mm256_and_si256(all, _mm256_andnot_si256(b, _mm256_sub_epi64(b, limit)));
  }

  std::uintmax_t rest = ~std::uintmax_t{0};

  for (; i < count; ++i) {
    rest &= range_test(entries[i], bound);
  }

  return (_mm256_movemask_pd(_mm256_castsi256_pd(all)) == 0xF) && ((rest >> range_test_top_bit) != 0);
}

}  // namespace avx2_detail

struct avx2_kernels : avx2_detail::vector_set<avx2_kernels> {
  static constexpr kernel_path path = kernel_path::avx2;
  static constexpr const char* name = "avx2";
  static bool cpu_runs() { return __builtin_cpu_supports("avx2"); }
  static constexpr bool fast_shift_register = true;

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    avx2_detail::multiply_accumulate_wide<groups>(scalars, count, columns, stride, products, out);
  }

  template <std::size_t room>
  static void multiply_linear_factors(std::uint8_t* poly, const std::size_t size, const std::uint8_t* factors,
                                      const std::size_t count, const scalar_constants& products) {
    avx2_detail::multiply_linear_factors_avx2<room>(poly, size, factors, count, products);
  }

  // The register form needs two row groups or more.
  template <std::size_t groups, typename Symbol>
  static void shift_register_remainder(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                       const scalar_constants& products, std::uint8_t* out) {
    if constexpr (groups >= 2) {
      avx2_detail::shift_register_remainder_avx2<groups>(symbols, count, columns, products, out);
    } else {
      shift_register_remainder_scalar<groups>(symbols, count, columns, products, out);
    }
  }

  // points must equal constants.count().
  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return avx2_detail::evaluate_word<points, exact, length>(word, constants, values);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values(Symbol* word, const point_constants& points, const value_product& product,
                                 const scalar_constants& products) {
    avx2_detail::parity_from_values<f, length>(word, points, product, products);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values_two(Symbol* first, Symbol* second, const point_constants& points,
                                     const value_product& product, const scalar_constants& products) {
    avx2_detail::parity_from_values_two<f, length>(first, second, points, product, products);
  }

  template <typename Entry>
  static bool all_below(const Entry* entries, const std::size_t count, const std::size_t bound) {
    if constexpr (std::is_integral<Entry>::value && (sizeof(Entry) == sizeof(std::uint64_t))) {
      // Below a whole step the plain version does the same work. Signed
      // entries test the same bits: a negative one has its top bit set
      // either way.
      if (count >= 8) return avx2_detail::all_below_wide(entries, count, bound);
    }
    return all_below_plain(entries, count, bound);
  }
};

#else

struct avx2_kernels : absent_kernels<kernel_path::avx2> {
  static constexpr const char* name = "avx2";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
