// SPDX-License-Identifier: MIT
// The AVX-512BW kernel set (x86-64 with AVX-512 F, BW and VL, no GFNI:
// Intel Skylake-X, Cascade Lake): nibble tables (nibble_layout) on 64-byte
// vectors, a vpshufb of zmm looking up in each of its four 16-byte lanes.
// - multiply_accumulate: one 64-byte shuffle of a scalar's nibble product
//   table, broadcast to both 32-byte halves, by two column groups (their low
//   nibbles, then their high nibbles) gives both groups' products; an odd
//   last group takes two scalars a shuffle, the table of each in its half.
//   The halves' lanes are folded at the end.
// - matrix_words: 64 words at a time transposed into their columns (byte j
//   of every word in one vector: unpacks within the 16-byte lanes, then
//   moves of whole lanes), eight parity rows a pass over the columns with
//   each coefficient's table from the shared products (8 KB, beside the
//   group's 16 KB of columns in the L1 data cache), the rows transposed
//   back into each word's parity bytes: ISA-L's batched shape of work.
// - scaled_add, scale, dot_product and dot_product_check: the generic vector
//   kernels, 64 bytes then 32 and 16 at a time, the dot product eight rows a
//   pass.
// - The rest is the AVX2 set's (same constants; a 512-bit form would not
//   pay): the shift register (which the parity does not take here: the
//   multiply-accumulate is faster) and the linear factors, which wait on
//   each step; the word evaluation and the short codes' parity, which fill
//   32-byte vectors with a 255-symbol word; the range check. In the test
//   build on SIMDe those are the generic and plain versions on this set's
//   own kernels.
#ifndef TARVANE_GALOIS_KERNELS_AVX512BW_HPP
#define TARVANE_GALOIS_KERNELS_AVX512BW_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tarvane_galois_builtins.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_avx2.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_value_product.hpp"
#include "tarvane_galois_vector_avx512bw.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_AVX512BW_KERNEL)

namespace avx512bw_detail {
typedef avx512bw_vector<64> vector;
typedef avx512bw_vector<16> sixteen_bytes;
#define TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX512BW_ISA)
#include "tarvane_galois_vector_kernels.hpp"

typedef TARVANE_GALOIS_X86(__m512i) zmm;
typedef TARVANE_GALOIS_X86(__m256i) ymm;
typedef TARVANE_GALOIS_X86(__m128i) xmm;
// The lane moves are written in their masked forms, all lanes kept: g++ 12
// reports the unmasked forms' undefined sources as uninitialized.

// The 32-byte nibble product table of v in both halves (the tables follow
// each other: a shift, not a multiplication, finds one).
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline zmm table_in_halves(
    const scalar_constants& products, const std::size_t v) {
  return TARVANE_GALOIS_X86(_mm512_maskz_broadcast_i64x4)(
      0xFF, TARVANE_GALOIS_X86(_mm256_load_si256)(
                reinterpret_cast<const ymm*>(products.table(0) + v * nibble_layout::scalar_bytes)));
}

// The table of s in both halves. From 6 row groups up the columns take most
// of the L1 data cache, and the 256 tables (8 KB) no longer fit beside them:
// the table is then the XOR of the tables of s's low nibble and of its high
// nibble, 32 tables that stay in the cache (the products are linear in s).
template <bool from_nibbles>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline zmm scalar_table(
    const scalar_constants& products, const std::size_t s) {
  if constexpr (from_nibbles) {
    return TARVANE_GALOIS_X86(_mm512_xor_si512)(table_in_halves(products, s & 0x0F),
                                                table_in_halves(products, s & 0xF0));
  } else {
    return table_in_halves(products, s);
  }
}

// The 32 bytes at p.
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline ymm load_half(const std::uint8_t* p) {
  return TARVANE_GALOIS_X86(_mm256_loadu_si256)(reinterpret_cast<const ymm*>(p));
}

// out[0 .. 15] ^= v.
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void add_rows(std::uint8_t* out, const xmm v) {
  xmm* target = reinterpret_cast<xmm*>(out);
  TARVANE_GALOIS_X86(_mm_storeu_si128)
  (target, TARVANE_GALOIS_X86(_mm_xor_si128)(TARVANE_GALOIS_X86(_mm_loadu_si128)(target), v));
}

// Scalars p[0] and p[1] in one integer, p[1] sizeof(Symbol) bytes up: one
// load for both.
template <typename Symbol>
inline std::uint64_t two_scalars(const Symbol* p) {
  typedef typename std::conditional<sizeof(Symbol) == 1, std::uint16_t, std::uint64_t>::type integer;
  static_assert(sizeof(integer) == 2 * sizeof(Symbol), "bytes or 32-bit symbols");
  integer value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

// Two scalars a step: each pair of row groups takes one shuffle per scalar,
// and the odd last group one shuffle for both, scalar j's table and column
// group in the low half, scalar j + 1's in the high half (one load when
// adjacent: one group a column, the columns side by side).
template <std::size_t groups, bool adjacent, typename Symbol>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void multiply_accumulate_pairs(
    const Symbol* scalars, const std::size_t count, const std::uint8_t* columns, const std::size_t stride,
    const scalar_constants& products, std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");
  constexpr std::size_t pairs = groups / 2;
  constexpr bool odd = (groups % 2) != 0;
  constexpr bool from_nibbles = (groups >= 6);
  constexpr std::size_t last = 2 * pairs * nibble_group_bytes;

  // acc[pairs] is the odd group's.
  zmm acc[pairs + 1];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t p = 0; p <= pairs; ++p) {
    acc[p] = TARVANE_GALOIS_X86(_mm512_setzero_si512)();
  }

  std::size_t j = 0;

  TARVANE_GALOIS_UNROLL(2)
  for (; j + 2 <= count; j += 2) {
    const std::uint64_t two = two_scalars(scalars + j);
    const zmm first = scalar_table<from_nibbles>(products, static_cast<std::size_t>(two & 0xFF));
    const zmm second =
        scalar_table<from_nibbles>(products, static_cast<std::size_t>((two >> (8 * sizeof(Symbol))) & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t p = 0; p < pairs; ++p) {
      const zmm a = TARVANE_GALOIS_X86(_mm512_shuffle_epi8)(first, vector::load(column + 2 * p * nibble_group_bytes));
      const zmm b =
          TARVANE_GALOIS_X86(_mm512_shuffle_epi8)(second, vector::load(column + stride + 2 * p * nibble_group_bytes));
      acc[p] = TARVANE_GALOIS_X86(_mm512_ternarylogic_epi64)(acc[p], a, b, 0x96);
    }

    if constexpr (odd) {
      const zmm both = TARVANE_GALOIS_X86(_mm512_mask_blend_epi64)(0xF0, first, second);
      const zmm group = adjacent ? vector::load(column)
                                 : TARVANE_GALOIS_X86(_mm512_maskz_inserti64x4)(
                                       0xFF, TARVANE_GALOIS_X86(_mm512_castsi256_si512)(load_half(column + last)),
                                       load_half(column + stride + last), 1);
      acc[pairs] =
          TARVANE_GALOIS_X86(_mm512_xor_si512)(acc[pairs], TARVANE_GALOIS_X86(_mm512_shuffle_epi8)(both, group));
    }
  }

  // The odd group's sums, in one half.
  ymm odd_sum =
      TARVANE_GALOIS_X86(_mm256_xor_si256)(TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, acc[pairs], 0),
                                           TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, acc[pairs], 1));

  if (j < count) {
    const zmm table = scalar_table<from_nibbles>(products, static_cast<std::size_t>(scalars[j] & 0xFF));
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t p = 0; p < pairs; ++p) {
      acc[p] = TARVANE_GALOIS_X86(_mm512_xor_si512)(
          acc[p], TARVANE_GALOIS_X86(_mm512_shuffle_epi8)(table, vector::load(column + 2 * p * nibble_group_bytes)));
    }

    if constexpr (odd) {
      odd_sum = TARVANE_GALOIS_X86(_mm256_xor_si256)(
          odd_sum, TARVANE_GALOIS_X86(_mm256_shuffle_epi8)(
                       TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, table, 0), load_half(column + last)));
    }
  }

  // Each group's low-nibble and high-nibble products added: lanes 0 and 1
  // of a pair are its first group's, lanes 2 and 3 its second's.
  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t p = 0; p < pairs; ++p) {
    const zmm sums = TARVANE_GALOIS_X86(_mm512_xor_si512)(
        acc[p], TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, acc[p], acc[p], 0xB1));
    add_rows(out + 2 * p * 16, TARVANE_GALOIS_X86(_mm512_maskz_extracti32x4_epi32)(0xF, sums, 0));
    add_rows(out + (2 * p + 1) * 16, TARVANE_GALOIS_X86(_mm512_maskz_extracti32x4_epi32)(0xF, sums, 2));
  }

  if constexpr (odd) {
    add_rows(out + 2 * pairs * 16,
             TARVANE_GALOIS_X86(_mm_xor_si128)(TARVANE_GALOIS_X86(_mm256_castsi256_si128)(odd_sum),
                                               TARVANE_GALOIS_X86(_mm256_extracti128_si256)(odd_sum, 1)));
  }
}

template <std::size_t groups, typename Symbol>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void multiply_accumulate_wide(
    const Symbol* scalars, const std::size_t count, const std::uint8_t* columns, const std::size_t stride,
    const scalar_constants& products, std::uint8_t* out) {
  if constexpr (groups == 1) {
    if (stride == nibble_group_bytes) {
      multiply_accumulate_pairs<1, true>(scalars, count, columns, stride, products, out);
      return;
    }
  }
  multiply_accumulate_pairs<groups, false>(scalars, count, columns, stride, products, out);
}

// ---- many byte words at once, through their columns ----

// The 64-bit mask of the bytes below n, n <= 64.
inline std::uint64_t bytes_below(const std::size_t n) {
  return (n >= 64) ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
}

// r[0 .. 15] the rows of a 16 x 16 byte matrix in each 16-byte lane,
// transposed in place in four rounds of unpacks, each of which pairs the
// registers that differ in one index bit: afterwards r[i] holds column
// reversed_index[i] of each lane's matrix.
inline constexpr std::size_t reversed_index[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};

TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void transpose_lanes(zmm* r) {
  zmm t[16];

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < 16; i += 2) {
    t[i] = TARVANE_GALOIS_X86(_mm512_maskz_unpacklo_epi8)(~std::uint64_t{0}, r[i], r[i + 1]);
    t[i + 1] = TARVANE_GALOIS_X86(_mm512_maskz_unpackhi_epi8)(~std::uint64_t{0}, r[i], r[i + 1]);
  }

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < 16; ++i) {
    if ((i & 2) != 0) continue;
    r[i] = TARVANE_GALOIS_X86(_mm512_maskz_unpacklo_epi16)(0xFFFFFFFFU, t[i], t[i + 2]);
    r[i + 2] = TARVANE_GALOIS_X86(_mm512_maskz_unpackhi_epi16)(0xFFFFFFFFU, t[i], t[i + 2]);
  }

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < 16; ++i) {
    if ((i & 4) != 0) continue;
    t[i] = TARVANE_GALOIS_X86(_mm512_maskz_unpacklo_epi32)(0xFFFF, r[i], r[i + 4]);
    t[i + 4] = TARVANE_GALOIS_X86(_mm512_maskz_unpackhi_epi32)(0xFFFF, r[i], r[i + 4]);
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t i = 0; i < 8; ++i) {
    r[i] = TARVANE_GALOIS_X86(_mm512_maskz_unpacklo_epi64)(0xFF, t[i], t[i + 8]);
    r[i + 8] = TARVANE_GALOIS_X86(_mm512_maskz_unpackhi_epi64)(0xFF, t[i], t[i + 8]);
  }
}

// The transpose of a 64 x 64 byte matrix: row k the bytes in in_mask of
// the 64 at in + k * in_stride, rows from in_rows on zero; column j written
// to out + j * out_stride, the bytes in out_mask, columns from out_columns
// on not at all. Each quarter of rows is transposed within the 16-byte
// lanes, then the 4 x 4 lanes of every fourth register among the quarters.
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void transpose_64(const std::uint8_t* in, const std::size_t in_stride,
                                                              const std::size_t in_rows, const std::uint64_t in_mask,
                                                              std::uint8_t* out, const std::size_t out_stride,
                                                              const std::size_t out_columns,
                                                              const std::uint64_t out_mask) {
  alignas(64) std::uint8_t quarters[64 * 64];

  for (std::size_t q = 0; q < 4; ++q) {
    zmm r[16];

    // A quarter of zero rows stays zero.
    if (16 * q >= in_rows) {
      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t i = 0; i < 16; ++i) {
        vector::store(quarters + (16 * q + i) * 64, vector::zero());
      }
      continue;
    }

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t p = 0; p < 16; ++p) {
      const std::size_t k = 16 * q + p;
      r[p] =
          (k < in_rows) ? vector::load_masked(in + k * in_stride, in_mask) : TARVANE_GALOIS_X86(_mm512_setzero_si512)();
    }

    transpose_lanes(r);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = 0; i < 16; ++i) {
      vector::store(quarters + (16 * q + i) * 64, r[i]);
    }
  }

  for (std::size_t i = 0; i < 16; ++i) {
    const zmm a = vector::load(quarters + i * 64);
    const zmm b = vector::load(quarters + (16 + i) * 64);
    const zmm c = vector::load(quarters + (32 + i) * 64);
    const zmm d = vector::load(quarters + (48 + i) * 64);
    // Lanes 0 and 2, and 1 and 3, of each pair, then of the pairs.
    const zmm ab_even = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, a, b, 0x88);
    const zmm ab_odd = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, a, b, 0xDD);
    const zmm cd_even = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, c, d, 0x88);
    const zmm cd_odd = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, c, d, 0xDD);
    const zmm column[4] = {TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, ab_even, cd_even, 0x88),
                           TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, ab_odd, cd_odd, 0x88),
                           TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, ab_even, cd_even, 0xDD),
                           TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, ab_odd, cd_odd, 0xDD)};

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t l = 0; l < 4; ++l) {
      const std::size_t j = 16 * l + reversed_index[i];
      if (j < out_columns) vector::store_masked(out + j * out_stride, out_mask, column[l]);
    }
  }
}

// The rows of the product (row t at out + 64 t, byte w word w's) into the
// group's parity bytes (at words + w * stride, n words), 16 rows at a time:
// after the transpose within the lanes, lane g of register i holds the 16
// rows of word 16 g + reversed_index[i], stored through a mask of that lane
// alone.
template <std::size_t rows>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void rows_to_words(const std::uint8_t* out, std::uint8_t* words,
                                                               const std::size_t stride, const std::size_t n) {
  for (std::size_t t = 0; t < rows; t += 16) {
    const std::size_t height = (rows - t < 16) ? rows - t : 16;
    const std::uint64_t lane_mask = (std::uint64_t{1} << height) - 1;
    zmm r[16];

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t p = 0; p < 16; ++p) {
      r[p] = (p < height) ? vector::load(out + 64 * (t + p)) : vector::zero();
    }

    transpose_lanes(r);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = 0; i < 16; ++i) {
      TARVANE_GALOIS_UNROLL(4)
      for (std::size_t g = 0; g < 4; ++g) {
        const std::size_t w = 16 * g + reversed_index[i];
        if (w < n) {
          vector::store_masked(words + w * stride + t - 16 * g, lane_mask << (16 * g), r[i]);
        }
      }
    }
  }
}

// Rows first .. first + rows - 1 of the product of the matrix with the
// columns (64 bytes each, column j at in + 64 j), row r to out + 64 r: per
// column, its nibbles once for all rows, each row's table the coefficient's.
// In halves, the nibbles go low, high, low, high for the column's lanes 0
// and 1, and again for lanes 2 and 3, so that one load of a coefficient's
// 32-byte table in both halves of a register serves both: two moves a
// column for half the table loads, which pays where many rows share the
// moves (each half's low and high products added at the end). The next
// group's words (ahead, ahead_bytes long; none when zero) are hinted to the
// cache a line a column on the way.
template <std::size_t rows, bool halves>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void column_rows(const std::uint8_t* coefficients,
                                                             const std::size_t columns, const std::uint8_t* in,
                                                             const scalar_constants& products, std::uint8_t* out,
                                                             const std::uint8_t* ahead, const std::size_t ahead_bytes) {
  static_assert((rows >= 1) && (rows <= 8), "eight sums (sixteen in halves) stay in registers beside the tables");
  const zmm low_nibbles = vector::set_bytes(0x0F);
  const zmm first_half = TARVANE_GALOIS_X86(_mm512_set_epi64)(11, 10, 3, 2, 9, 8, 1, 0);
  const zmm second_half = TARVANE_GALOIS_X86(_mm512_set_epi64)(15, 14, 7, 6, 13, 12, 5, 4);
  const std::uint8_t* tables = products.table(0);
  zmm sums[rows];
  zmm second_sums[rows];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t r = 0; r < rows; ++r) {
    sums[r] = vector::zero();
    second_sums[r] = vector::zero();
  }

  for (std::size_t j = 0; j < columns; ++j) {
    if (64 * j < ahead_bytes) prefetch(ahead + 64 * j);
    const zmm v = vector::load(in + 64 * j);
    const zmm low = vector::bit_and(v, low_nibbles);
    const zmm high = vector::high_nibbles(v);

    if constexpr (halves) {
      const zmm a = TARVANE_GALOIS_X86(_mm512_maskz_permutex2var_epi64)(0xFF, low, first_half, high);
      const zmm b = TARVANE_GALOIS_X86(_mm512_maskz_permutex2var_epi64)(0xFF, low, second_half, high);

      TARVANE_GALOIS_UNROLL(8)
      for (std::size_t r = 0; r < rows; ++r) {
        const zmm table = table_in_halves(products, static_cast<std::size_t>(coefficients[r * columns + j]));
        sums[r] = vector::bit_xor(sums[r], vector::lookup(table, a));
        second_sums[r] = vector::bit_xor(second_sums[r], vector::lookup(table, b));
      }
    } else {
      TARVANE_GALOIS_UNROLL(8)
      for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* table = tables + nibble_layout::scalar_bytes * coefficients[r * columns + j];
        sums[r] = TARVANE_GALOIS_X86(_mm512_ternarylogic_epi64)(sums[r], vector::lookup(vector::table(table), low),
                                                                vector::lookup(vector::table(table + 16), high), 0x96);
      }
    }
  }

  if constexpr (halves) {
    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t r = 0; r < rows; ++r) {
      sums[r] = vector::bit_xor(TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, sums[r], second_sums[r], 0x88),
                                TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, sums[r], second_sums[r], 0xDD));
    }
  }

  for (std::size_t at = 64 * columns; at < ahead_bytes; at += 64) {
    prefetch(ahead + at);
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t r = 0; r < rows; ++r) {
    vector::store(out + 64 * r, sums[r]);
  }
}

// Rows first and up, eight a pass, in halves from 32 rows on (measured:
// about 7 % faster at 64 and 128 rows, 5 % slower at 2 and 8); the first
// pass hints the next group.
template <std::size_t rows, std::size_t first = 0>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void column_product(
    const std::uint8_t* coefficients, const std::size_t columns, const std::uint8_t* in,
    const scalar_constants& products, std::uint8_t* out, const std::uint8_t* ahead, const std::size_t ahead_bytes) {
  constexpr std::size_t here = (rows - first < 8) ? rows - first : 8;
  column_rows<here, (rows >= 32)>(coefficients + first * columns, columns, in, products, out + 64 * first, ahead,
                                  (first == 0) ? ahead_bytes : 0);
  if constexpr (first + here < rows) {
    column_product<rows, first + here>(coefficients, columns, in, products, out, ahead, 0);
  }
}

// 64 words at a time (the last group may be short): their message bytes
// transposed into columns, the product of erasure coding on those, its rows
// transposed back into each word's parity bytes. Every word's bytes from
// columns + rows on are neither read nor written.
template <std::size_t rows, std::size_t columns>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void matrix_words(std::uint8_t* words, const std::size_t count,
                                                              const std::size_t stride,
                                                              const std::uint8_t* coefficients,
                                                              const scalar_constants& products) {
  constexpr std::size_t column_blocks = (columns + 63) / 64;
  alignas(64) std::uint8_t in[column_blocks * 64 * 64];
  alignas(64) std::uint8_t out[rows * 64];

  for (std::size_t k = 0; k < count; k += 64) {
    const std::size_t n = (count - k < 64) ? count - k : 64;
    std::uint8_t* group = words + k * stride;

    for (std::size_t b = 0; b < column_blocks; ++b) {
      const std::size_t width = (columns - 64 * b < 64) ? columns - 64 * b : 64;
      transpose_64(group + 64 * b, stride, n, bytes_below(width), in + 64 * 64 * b, 64, 64, ~std::uint64_t{0});
    }

    const std::size_t next = (count - k - n < 64) ? count - k - n : 64;
    column_product<rows>(coefficients, columns, in, products, out, (next != 0) ? group + 64 * stride : nullptr,
                         next * stride);

    rows_to_words<rows>(out, group + columns, stride, n);
  }
}

#undef TARVANE_GALOIS_VECTOR_KERNELS_TARGET
}  // namespace avx512bw_detail

// Natively the operations the AVX2 set keeps on 32-byte vectors are its
// own; the SIMDe build runs this set's generic and plain forms instead.
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL) && !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
#define TARVANE_GALOIS_AVX512BW_WITH_AVX2 1
#endif

struct avx512bw_kernels : avx512bw_detail::vector_set<avx512bw_kernels> {
  static constexpr kernel_path path = kernel_path::avx512bw;
  static constexpr const char* name = "avx512bw";

  static bool cpu_runs() {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    return true;
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
#endif
  }

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    avx512bw_detail::multiply_accumulate_wide<groups>(scalars, count, columns, stride, products, out);
  }

  // From 2 to 63 parity rows, whole groups of 64 words through their
  // columns: at 2 to 48 rows 1.2 to 2.6 times as fast as the one-word
  // product; from 64 rows on both are bound by the table lookups, and the
  // one-word product, without the transposes, was as fast or faster.
  static constexpr std::size_t matrix_words_from(const std::size_t rows) {
    return ((rows >= 2) && (rows < 64)) ? 64 : 0;
  }

  template <std::size_t rows, std::size_t columns>
  static void matrix_words(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           const std::uint8_t* coefficients, const scalar_constants& products) {
    avx512bw_detail::matrix_words<rows, columns>(words, count, stride, coefficients, products);
  }

#if defined(TARVANE_GALOIS_AVX512BW_WITH_AVX2)
  // The 64-byte multiply-accumulate over a long code's message beats the
  // AVX2 shift register (parity_matrix): bytes at fec_length 96 and 128
  // encode in 140 to 187 ns instead of 213 to 221 ns.
  static constexpr bool fast_shift_register = false;

  template <std::size_t room>
  static void multiply_linear_factors(std::uint8_t* poly, const std::size_t size, const std::uint8_t* factors,
                                      const std::size_t count, const scalar_constants& products) {
    avx2_kernels::multiply_linear_factors<room>(poly, size, factors, count, products);
  }

  template <std::size_t groups, typename Symbol>
  static void shift_register_remainder(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                       const scalar_constants& products, std::uint8_t* out) {
    avx2_kernels::shift_register_remainder<groups>(symbols, count, columns, products, out);
  }

  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return avx2_kernels::evaluate_word<points, exact, length>(word, constants, values);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values(Symbol* word, const point_constants& points, const value_product& product,
                                 const scalar_constants& products) {
    avx2_kernels::parity_from_values<f, length>(word, points, product, products);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values_two(Symbol* first, Symbol* second, const point_constants& points,
                                     const value_product& product, const scalar_constants& products) {
    avx2_kernels::parity_from_values_two<f, length>(first, second, points, product, products);
  }

  template <typename Entry>
  static bool all_below(const Entry* entries, const std::size_t count, const std::size_t bound) {
    return avx2_kernels::all_below(entries, count, bound);
  }
#else
  // The generic word evaluation on 16-byte vectors is the SSSE3 set's,
  // tested natively; on SIMDe's portable intrinsics it alone takes the
  // compiler minutes. The plain version stands in.
  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return evaluate_word_plain<length>(word, constants, values);
  }
#endif
};

#undef TARVANE_GALOIS_AVX512BW_WITH_AVX2

#else

struct avx512bw_kernels : absent_kernels<kernel_path::avx512bw> {
  static constexpr const char* name = "avx512bw";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
