// SPDX-License-Identifier: MIT
// The AVX-512BW kernel set (x86-64 with AVX-512 F, BW and VL, no GFNI:
// Intel Skylake-X, Cascade Lake): nibble tables (nibble_layout) on 64-byte
// vectors, a vpshufb of zmm looking up in each of its four 16-byte lanes.
// - multiply_accumulate: one 64-byte shuffle of a scalar's nibble product
//   table, broadcast to both 32-byte halves, by two column groups (their low
//   nibbles, then their high nibbles) gives both groups' products; an odd
//   last group takes two scalars a shuffle, the table of each in its half.
//   The halves' lanes are folded at the end.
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
