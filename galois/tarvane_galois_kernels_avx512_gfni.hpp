// SPDX-License-Identifier: MIT
// The AVX-512 + GFNI kernel set (x86-64 with AVX-512 F, BW, VL, VBMI and
// GFNI): the GFNI kernels (tarvane_galois_gfni_kernels.hpp) on 64-byte
// vectors, with 32- and 16-byte ones for fewer rows, and byte masks for the
// bottom bytes of the vector updates and the end of a word; for 16 or 32
// rows in columns side by side (the short parity and its check) a
// multiply-accumulate of its own, several columns a vector. Its constants
// are bit matrices (matrix_layout). The linear factors keep the polynomial
// in registers, shifted across them with byte permutes (VBMI). The
// code-word check multiplies by a different scalar in every byte
// (gf2p8mulb, in the isomorphic field of 0x11B; parity_check_constants),
// and the parity of a message is the same sum without the parity symbols.
// The short codes' parity is the plain step on its evaluation and
// multiply-accumulate, the shift register the plain steps on its
// multiply-accumulate. The range check of 64-bit entries compares eight a
// vector, under a mask at the end of the list.
#ifndef TARVANE_GALOIS_KERNELS_AVX512_GFNI_HPP
#define TARVANE_GALOIS_KERNELS_AVX512_GFNI_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tarvane_galois_berlekamp_massey.hpp"
#include "tarvane_galois_builtins.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_avx2.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_linear_factors.hpp"
#include "tarvane_galois_matrix_layout.hpp"
#include "tarvane_galois_parity_check.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_shift_register.hpp"
#include "tarvane_galois_vector_gfni.hpp"
#include "tarvane_galois_word_sums.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_AVX512_GFNI_KERNEL)

namespace avx512_gfni_detail {
typedef avx512_gfni_vector<64> vector;
#define TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX512_GFNI_ISA)
#include "tarvane_galois_gfni_kernels.hpp"

// The n scalars from p in the low bytes of a register, read as one integer
// or vector of their size (n sizeof(Symbol) is 2, 4, 8 or 16 bytes).
template <std::size_t n, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m128i)
    load_scalars(const Symbol* p) {
  constexpr std::size_t size = n * sizeof(Symbol);
  if constexpr (size == 16) {
    return TARVANE_GALOIS_X86(_mm_loadu_si128)(reinterpret_cast<const TARVANE_GALOIS_X86(__m128i)*>(p));
  } else if constexpr (size == 8) {
    return TARVANE_GALOIS_X86(_mm_loadl_epi64)(reinterpret_cast<const TARVANE_GALOIS_X86(__m128i)*>(p));
  } else {
    static_assert((size == 4) || (size == 2), "2 to 16 bytes");
    typedef typename std::conditional<size == 4, std::uint32_t, std::uint16_t>::type integer;
    integer value;
    std::memcpy(&value, p, size);
    return TARVANE_GALOIS_X86(_mm_cvtsi32_si128)(static_cast<int>(value));
  }
}

// The multiply-accumulate for 16 or 32 rows in columns side by side (stride
// equal to the rows): a 64-byte vector holds the rows of 64 / rows columns,
// and each qword takes the matrix of its column's scalar, selected from
// registers: the XOR of the matrices of the scalar's low nibble (entries 0 ..
// 15) and of its high nibble (the extra entries of 16 k), each a two-table
// qword permute by the scalar's bits.
template <std::size_t rows, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void multiply_accumulate_packed(const Symbol* scalars,
                                                                          const std::size_t count,
                                                                          const std::uint8_t* columns,
                                                                          const scalar_constants& products,
                                                                          std::uint8_t* out) {
  static_assert((rows == 16) || (rows == 32), "16 or 32 rows");
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  constexpr std::size_t per_vector = 64 / rows;
  constexpr std::size_t qwords_per_column = rows / 8;

  // Byte 0 of qword l: the low byte of the scalar of column l / qwords_per_column.
  alignas(64) std::uint8_t spread[64] = {};
  for (std::size_t l = 0; l < 8; ++l) {
    spread[8 * l] = static_cast<std::uint8_t>(sizeof(Symbol) * (l / qwords_per_column));
  }
  const zmm spread_index = TARVANE_GALOIS_X86(_mm512_loadu_si512)(spread);
  // The bit matrix that moves each byte's high nibble to its low one.
  zmm high_nibble_down = TARVANE_GALOIS_X86(_mm512_set1_epi64)(0x1020408000000000);
  TARVANE_GALOIS_KEEP_IN_REGISTER(high_nibble_down, "v");
  const zmm low_0 = TARVANE_GALOIS_X86(_mm512_loadu_si512)(products.table(0));
  const zmm low_1 = TARVANE_GALOIS_X86(_mm512_loadu_si512)(products.table(8));
  const zmm high_0 = TARVANE_GALOIS_X86(_mm512_loadu_si512)(products.table(matrix_layout::high_nibble_entries));
  const zmm high_1 = TARVANE_GALOIS_X86(_mm512_loadu_si512)(products.table(matrix_layout::high_nibble_entries + 8));

  // The product of per_vector columns with their scalars.
  const auto product = [&](const std::size_t k) TARVANE_GALOIS_GFNI_KERNELS_TARGET {
    const zmm bytes = TARVANE_GALOIS_X86(_mm512_maskz_broadcast_i32x4)(0xFFFF, load_scalars<per_vector>(scalars + k));
    // Only the low 4 bits of each qword index a permute.
    const zmm index = TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(~std::uint64_t{0}, spread_index, bytes);
    const zmm m = TARVANE_GALOIS_X86(_mm512_xor_si512)(
        TARVANE_GALOIS_X86(_mm512_permutex2var_epi64)(low_0, index, low_1),
        TARVANE_GALOIS_X86(_mm512_permutex2var_epi64)(
            high_0, TARVANE_GALOIS_X86(_mm512_gf2p8affine_epi64_epi8)(index, high_nibble_down, 0), high_1));
    const zmm column = TARVANE_GALOIS_X86(_mm512_loadu_si512)(columns + k * rows);
    return TARVANE_GALOIS_X86(_mm512_gf2p8affine_epi64_epi8)(column, m, 0);
  };

  // Two sums, so that the additions of neighbouring blocks overlap.
  zmm first = TARVANE_GALOIS_X86(_mm512_setzero_si512)();
  zmm second = TARVANE_GALOIS_X86(_mm512_setzero_si512)();
  const std::size_t whole = count - count % per_vector;
  std::size_t j = 0;

  TARVANE_GALOIS_UNROLL(2)
  for (; j + 2 * per_vector <= whole; j += 2 * per_vector) {
    first = TARVANE_GALOIS_X86(_mm512_xor_si512)(first, product(j));
    second = TARVANE_GALOIS_X86(_mm512_xor_si512)(second, product(j + per_vector));
  }

  if (j < whole) first = TARVANE_GALOIS_X86(_mm512_xor_si512)(first, product(j));

  // The columns' partial sums, rows bytes each, added together.
  alignas(64) std::uint8_t sums[64];
  TARVANE_GALOIS_X86(_mm512_storeu_si512)(sums, TARVANE_GALOIS_X86(_mm512_xor_si512)(first, second));
  for (std::size_t i = 0; i < rows; ++i) {
    std::uint8_t row = 0;
    for (std::size_t c = 0; c < per_vector; ++c) row = static_cast<std::uint8_t>(row ^ sums[c * rows + i]);
    out[i] = static_cast<std::uint8_t>(out[i] ^ row);
  }

  if (whole < count) {
    multiply_accumulate_rows<rows, vector>(scalars + whole, count - whole, columns + whole * rows, rows, products, out);
  }
}

// The polynomial kept in 64-byte registers and shifted up one coefficient
// per factor across them (a two-register byte permute), each register then
// adding its shifted self times the factor; from the top register down, so
// that every shift reads registers not yet updated. What the top register's
// shift drops lies at or above room.
template <std::size_t room>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void multiply_linear_factors_registers(std::uint8_t* poly,
                                                                                 const std::uint8_t* factors,
                                                                                 const std::size_t count,
                                                                                 const scalar_constants& products) {
  static_assert((room >= 1) && (room <= 256), "room is 1 to 256 coefficients");
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  constexpr std::size_t bytes = linear_factors_bytes(room);
  constexpr std::size_t registers = (bytes + 63) / 64;
  // Bytes of the top register inside poly: 32 or 64.
  constexpr std::size_t top_bytes = bytes - 64 * (registers - 1);
  zmm p[registers];

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < registers; ++r) {
    p[r] = ((r + 1 < registers) || (top_bytes == 64)) ? V::load(poly + 64 * r) : V::load_partial(poly + 64 * r, 32);
  }

  // Byte 0 from the register below's byte 63, byte k from this one's k - 1.
  alignas(64) std::uint8_t up[64];
  up[0] = 63;
  for (std::size_t k = 1; k < 64; ++k) up[k] = static_cast<std::uint8_t>(64 + k - 1);
  const zmm shift_up = V::load(up);
  const zmm zero = V::zero();

  for (std::size_t n = 0; n < count; ++n) {
    const zmm m = V::matrix(products.table(factors[n]));

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t k = 0; k < registers; ++k) {
      const std::size_t r = registers - 1 - k;
      const zmm shifted =
          TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)((r == 0) ? zero : p[r == 0 ? 0 : r - 1], shift_up, p[r]);
      p[r] = V::bit_xor(p[r], V::affine(shifted, m));
    }
  }

  // Nothing from room up.
  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < registers; ++r) {
    const std::size_t kept = (room > 64 * r) ? std::min<std::size_t>(room - 64 * r, 64) : 0;
    const zmm v = (kept == 64) ? p[r] : TARVANE_GALOIS_X86(_mm512_maskz_mov_epi8)(V::low_lanes(kept), p[r]);
    if ((r + 1 < registers) || (top_bytes == 64)) {
      V::store(poly + 64 * r, v);
    } else {
      V::store_partial(poly + 64 * r, v, 32);
    }
  }
}

// Bits of the bytes where a lane of positions bytes starts, for the first
// rows lanes.
constexpr std::uint64_t lane_starts(const std::size_t positions, const std::size_t rows) {
  std::uint64_t starts = 0;
  for (std::size_t b = 0; (b < 64) && (b / positions < rows); b += positions) starts |= std::uint64_t{1} << b;
  return starts;
}

// Every qword of x shifted down by bits (the masked form, which GCC 12
// does not take for an uninitialized source; SIMDe has the plain one only).
template <unsigned int bits>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    shift_qwords_down(const TARVANE_GALOIS_X86(__m512i) x) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
  return TARVANE_GALOIS_X86(_mm512_srli_epi64)(x, bits);
#else
  return TARVANE_GALOIS_X86(_mm512_maskz_srli_epi64)(0xFF, x, bits);
#endif
}

// sums[q] += the products of groups begin .. end - 1 of the message
// positions: group(g, v) sets v to group g's positions in every lane (taken
// into the field of 0x11B), times its blocks; two groups merged by one
// ternary XOR. group is called for g = begin, begin + 1, ... in turn.
template <std::size_t registers, typename Group>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void add_groups(
    TARVANE_GALOIS_X86(__m512i) * sums, Group& group, const std::uint8_t* blocks, const std::size_t begin,
    const std::size_t end) {
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  std::size_t g = begin;

  TARVANE_GALOIS_UNROLL(2)
  for (; g + 2 <= end; g += 2) {
    zmm first;
    zmm second;
    group(g, first);
    group(g + 1, second);
    const std::uint8_t* block = blocks + g * registers * 64;

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < registers; ++q) {
      sums[q] = TARVANE_GALOIS_X86(_mm512_ternarylogic_epi64)(
          sums[q], TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(first, V::load(block + q * 64)),
          TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(second, V::load(block + (registers + q) * 64)), 0x96);
    }
  }

  if (g < end) {
    zmm first;
    group(g, first);
    const std::uint8_t* block = blocks + g * registers * 64;

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < registers; ++q) {
      sums[q] = V::bit_xor(sums[q], TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(first, V::load(block + q * 64)));
    }
  }
}

// The n bytes at p (n at most positions, 4 or 8) in the low bytes of a
// lane, the rest zero, repeated in every lane of positions bytes; with n
// equal to positions, read by a broadcast load.
template <std::size_t positions>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    broadcast_bytes(const std::uint8_t* p, const std::size_t n) {
  static_assert((positions == 8) || (positions == 4), "4 or 8 positions");
  typedef typename std::conditional<positions == 8, std::uint64_t, std::uint32_t>::type lane;
  if (n == positions) {
    lane value;
    std::memcpy(&value, p, positions);
    if constexpr (positions == 8) {
      return TARVANE_GALOIS_X86(_mm512_set1_epi64)(static_cast<long long>(value));
    } else {
      return TARVANE_GALOIS_X86(_mm512_set1_epi32)(static_cast<int>(value));
    }
  }
  const TARVANE_GALOIS_X86(__m128i) x = avx512_gfni_vector<16>::load_partial(p, n);
  if constexpr (positions == 8) {
    return TARVANE_GALOIS_X86(_mm512_maskz_broadcastq_epi64)(0xFF, x);
  } else {
    return TARVANE_GALOIS_X86(_mm512_maskz_broadcastd_epi32)(0xFFFF, x);
  }
}

// A register's worth of bytes, as a 64-byte aligned table built at compile
// time (index vectors for byte and qword permutes).
struct byte_table {
  alignas(64) std::uint8_t bytes[64];
};

// The merge's index for rows of span bytes: byte p of the result from the
// other half of p's row, of x in a row's low half, of y in its high half.
constexpr byte_table swap_halves_index(const std::size_t span) {
  byte_table t{};
  const std::size_t half = span / 2;
  for (std::size_t p = 0; p < 64; ++p) {
    t.bytes[p] = static_cast<std::uint8_t>((p % span < half) ? p + half : 64 + p - half);
  }
  return t;
}

// The same as qwords (span 16 or 32).
constexpr byte_table swap_halves_qword_index(const std::size_t span) {
  byte_table t{};
  const std::size_t half = span / 16;
  for (std::size_t q = 0; q < 8; ++q) {
    t.bytes[8 * q] = static_cast<std::uint8_t>((q % (2 * half) < half) ? q + half : 8 + q - half);
  }
  return t;
}

template <std::size_t span>
struct merge_index {
  static constexpr byte_table bytes = swap_halves_index(span);
  static constexpr byte_table qwords = swap_halves_qword_index(span);
};

// Bits of the bytes in the high half of their row, rows of span bytes.
constexpr std::uint64_t high_halves(const std::size_t span) {
  std::uint64_t bits = 0;
  for (std::size_t p = 0; p < 64; ++p) {
    if (p % span >= span / 2) bits |= std::uint64_t{1} << p;
  }
  return bits;
}

// Bits of the qwords in the high half of their row (rows of 16 bytes or more).
constexpr std::uint8_t high_half_qwords(const std::size_t span) {
  std::uint8_t bits = 0;
  for (std::size_t q = 0; q < 8; ++q) {
    if ((8 * q) % span >= span / 2) bits = static_cast<std::uint8_t>(bits | (1u << q));
  }
  return bits;
}

// The rows of x and of y, span bytes each (two to 64), each row's two halves
// added into span / 2 bytes: x's row j into row 2 j of the result, y's into
// row 2 j + 1. Row j of x keeps its low half's place and y's row j its high
// half's, so one permute of the two registers (the other halves: a 16-byte
// piece shuffle for rows of 64 bytes, which needs no index register, a qword
// permute for 32 and 16, a byte permute below) and a blend by a mask line
// the halves up for one XOR; the order of a row's partial sums does not
// matter, they are all added in the end. y_zero: y is zero (an odd register
// merged alone), the blend a zero mask on the XOR. The masked shuffle: GCC 12
// reports the plain one's source as uninitialized.
template <std::size_t span, bool y_zero = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    merge_rows(const TARVANE_GALOIS_X86(__m512i) x, const TARVANE_GALOIS_X86(__m512i) y) {
  static_assert((span >= 2) && (span <= 64) && (span & (span - 1)) == 0, "rows of 2 to 64 bytes");
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  zmm other;
  if constexpr (span == 64) {
    // Pieces 2, 3 of x, then 0, 1 of y.
    other = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, x, y, 0x4E);
  } else if constexpr (span >= 16) {
    other = TARVANE_GALOIS_X86(_mm512_permutex2var_epi64)(x, vector::load(merge_index<span>::qwords.bytes), y);
  } else {
    other = TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)(x, vector::load(merge_index<span>::bytes.bytes), y);
  }
  if constexpr (span >= 16) {
    constexpr std::uint8_t high = high_half_qwords(span);
    if constexpr (y_zero) return TARVANE_GALOIS_X86(_mm512_maskz_xor_epi64)(static_cast<std::uint8_t>(~high), x, other);
    return vector::bit_xor(TARVANE_GALOIS_X86(_mm512_mask_blend_epi64)(high, x, y), other);
  } else {
    constexpr std::uint64_t high = high_halves(span);
    if constexpr (y_zero) return vector::bit_xor(TARVANE_GALOIS_X86(_mm512_maskz_mov_epi8)(~high, x), other);
    return vector::bit_xor(TARVANE_GALOIS_X86(_mm512_mask_blend_epi8)(high, x, y), other);
  }
}

// count registers of one row each, span bytes a row, merged pairwise
// (merge_rows) until one register holds them all (merged_row: in which
// place).
template <std::size_t count, std::size_t span>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void merge_tree(TARVANE_GALOIS_X86(__m512i) *
                                                                                       sums) {
  if constexpr (count > 1) {
    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t i = 0; i < count / 2; ++i) sums[i] = merge_rows<span>(sums[2 * i], sums[2 * i + 1]);
    if constexpr (count % 2 != 0) sums[count / 2] = merge_rows<span, true>(sums[count - 1], vector::zero());
    merge_tree<(count + 1) / 2, span / 2>(sums);
  }
}

// The row of the merged register (merge_tree of count registers) that
// register i's row becomes: each merge sends row j of an even register to
// row 2 j, of an odd one to 2 j + 1.
constexpr std::size_t merged_row(std::size_t count, std::size_t i) {
  std::size_t row = 0;
  for (; count > 1; count = (count + 1) / 2, i /= 2) row = 2 * row + i % 2;
  return row;
}

// Byte i from the first byte of lane i, lanes of lane bytes, for count
// lanes.
constexpr byte_table lane_firsts_index(const std::size_t count, const std::size_t lane) {
  byte_table t{};
  for (std::size_t i = 0; i < count; ++i) t.bytes[i] = static_cast<std::uint8_t>(i * lane);
  return t;
}

template <std::size_t count, std::size_t lane>
struct lane_firsts {
  static constexpr byte_table index = lane_firsts_index(count, lane);
};

// The bytes a row's sum takes in one register once count registers of a
// row each are merged (merge_tree): 64 over count rounded up to a power of
// two.
constexpr std::size_t merged_positions(const std::size_t count) {
  std::size_t per_vector = 1;
  while (per_vector < count) per_vector *= 2;
  return 64 / per_vector;
}

// After lane_sums: the registers that hold the rows' sums, and the bytes of
// a lane there (each row's sum in its lane's first byte). A row a vector
// ends merged into one register.
constexpr std::size_t folded_registers(const std::size_t rows) {
  return (parity_check_constants::lane_positions(rows) == 64) ? 1 : parity_check_constants::registers(rows);
}

constexpr std::size_t folded_positions(const std::size_t rows) {
  if (parity_check_constants::lane_positions(rows) != 64) return parity_check_constants::lane_positions(rows);
  return merged_positions(rows);
}

// Each lane's qwords added into its first one, lane bytes a lane (8 or
// more): halves of 32 and 16 bytes, then qwords.
template <std::size_t lane>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    fold_qwords(TARVANE_GALOIS_X86(__m512i) x) {
  typedef vector V;
  if constexpr (lane >= 64) x = V::bit_xor(x, TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, x, x, 0x4E));
  if constexpr (lane >= 32) x = V::bit_xor(x, TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, x, x, 0xB1));
  if constexpr (lane >= 16) x = V::bit_xor(x, TARVANE_GALOIS_X86(_mm512_maskz_unpackhi_epi64)(0xFF, x, x));
  return x;
}

// Each lane's bytes added into its first one, lane bytes a lane: its
// qwords (fold_qwords), then within a qword.
template <std::size_t lane>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    fold_lanes(TARVANE_GALOIS_X86(__m512i) x) {
  typedef vector V;
  x = fold_qwords<lane>(x);
  if constexpr (lane >= 8) x = V::bit_xor(x, shift_qwords_down<32>(x));
  if constexpr (lane >= 4) x = V::bit_xor(x, shift_qwords_down<16>(x));
  if constexpr (lane >= 2) x = V::bit_xor(x, shift_qwords_down<8>(x));
  return x;
}

// Byte k of each qword of x non-zero exactly when bit 7 - k of the sum of
// the qword's bytes is: an affine with the qword as its matrix and
// 1 << (7 - k) in byte k gives in byte k bit 7 - k of each of its bytes,
// and a second one each byte's parity (two operations, not three shifts
// and three XORs).
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline TARVANE_GALOIS_X86(__m512i)
    qword_sum_bits(const TARVANE_GALOIS_X86(__m512i) x) {
  typedef vector V;
  TARVANE_GALOIS_X86(__m512i) bits = TARVANE_GALOIS_X86(_mm512_set1_epi64)(0x0102040810204080);
  TARVANE_GALOIS_KEEP_IN_REGISTER(bits, "v");
  TARVANE_GALOIS_X86(__m512i) parity = TARVANE_GALOIS_X86(_mm512_set1_epi64)(-1);
  TARVANE_GALOIS_KEEP_IN_REGISTER(parity, "v");
  return V::affine(V::affine(bits, x), parity);
}

// Each row's sum over the message on products by a scalar per byte
// (gf2p8mulb in the field of 0x11B, parity_check_constants), in the first
// byte of its lane: the word's low bytes packed into registers and taken
// into that field; with_parity, each row's sum takes its parity symbol too
// (the sum is then zero exactly for a code word), otherwise it starts at
// zero and only the columns message symbols are read; then it adds its
// positions' message symbols times their coefficients, a group of positions
// permuted into every lane at a time (a row a vector: the chunks as they
// are, the parity symbols with them, the rows merged into one register at
// the end; the check above 32 rows: broadcast from the chunks stored once),
// two groups merged by one ternary XOR; last each lane's bytes are added
// together. Without fold, the lanes are left as they are.
template <bool with_parity, std::size_t rows, std::size_t columns, bool fold = true, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void lane_sums(
    const Symbol* word, const parity_check_constants& constants,
    TARVANE_GALOIS_X86(__m512i) (&sums)[parity_check_constants::registers(rows)]) {
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  constexpr std::size_t length = columns + (with_parity ? rows : 0);
  static_assert(columns + rows <= 255, "a word has at most 255 symbols");
  constexpr std::size_t positions = parity_check_constants::lane_positions(rows);
  constexpr std::size_t per_vector = 64 / positions;
  constexpr std::size_t registers = parity_check_constants::registers(rows);
  constexpr std::size_t groups = parity_check_constants::groups(rows, columns);
  constexpr std::size_t chunks = (length + 63) / 64;
  constexpr std::uint64_t all_lanes = ~std::uint64_t{0};

  const zmm map = V::matrix(constants.field_map());

  constexpr bool row_a_vector = (positions == 64);

  // A message of bytes alone, in groups of 4 or 8 positions (the lane
  // layouts from 7 rows): each group broadcast from memory straight into
  // every lane, then taken into the field of 0x11B. Other groups come from
  // the chunks.
  if constexpr (!with_parity && std::is_same<Symbol, std::uint8_t>::value && (positions <= 8)) {
    const auto broadcast = [&](const std::size_t g, zmm& v) TARVANE_GALOIS_GFNI_KERNELS_TARGET {
      const std::size_t first = g * positions;
      v = V::affine(broadcast_bytes<positions>(word + first, std::min(positions, columns - first)), map);
    };

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < registers; ++q) sums[q] = V::zero();
    add_groups<registers>(sums, broadcast, constants.blocks(), 0, groups);
  } else {
    zmm chunk[chunks + 1];

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t c = 0; c < chunks; ++c) {
      const std::size_t first = 64 * c;
      const zmm v = (first + 64 <= length) ? V::load_symbols(word + first)
                                           : V::load_symbols_partial(word + first, length - first);
      chunk[c] = V::affine(v, map);
    }
    chunk[chunks] = V::zero();

    if constexpr (with_parity && !row_a_vector) {
      // Byte b of a lane index: b / positions, the lane's row.
      const zmm lane_rows = V::load(constants.lane_rows());

      // Parity symbol r (word position columns + r) in the first byte of its
      // lane, from the two chunks it may span.
      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t q = 0; q < registers; ++q) {
        const std::size_t first = columns + q * per_vector;
        const std::uint64_t starts =
            (q + 1 < registers) ? lane_starts(positions, per_vector) : lane_starts(positions, rows - q * per_vector);
        const zmm index = TARVANE_GALOIS_X86(_mm512_maskz_add_epi8)(
            all_lanes, lane_rows, TARVANE_GALOIS_X86(_mm512_set1_epi8)(static_cast<char>(first % 64)));
        sums[q] =
            TARVANE_GALOIS_X86(_mm512_maskz_permutex2var_epi8)(starts, chunk[first / 64], index, chunk[first / 64 + 1]);
      }
    } else {
      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t q = 0; q < registers; ++q) sums[q] = V::zero();
    }

    // The chunks one by one, so that each stays in its register: group g's
    // positions permuted into every lane (only an index's low 6 bits count;
    // the index moves on by positions a group).
    const zmm step = TARVANE_GALOIS_X86(_mm512_set1_epi8)(static_cast<char>(positions));
    zmm index = V::load(constants.lane_rows() + 64);
    constexpr std::size_t per_chunk = 64 / positions;

    if constexpr (row_a_vector) {
      // A chunk is a group; the check's last chunks hold the parity symbols.
      const auto whole = [&](const std::size_t g, zmm& v) TARVANE_GALOIS_GFNI_KERNELS_TARGET { v = chunk[g]; };
      add_groups<registers>(sums, whole, constants.blocks(), 0, with_parity ? chunks : groups);
    } else if constexpr (with_parity && (positions == 4)) {
      // The check at more than 32 rows: the message's chunks stored once,
      // each group of 4 positions then a broadcast load into every lane (no
      // permute and index step a group), which leaves the vector units to
      // the products.
      constexpr std::size_t stored = (groups + per_chunk - 1) / per_chunk;
      alignas(64) std::uint8_t packed[64 * stored];

      TARVANE_GALOIS_UNROLL(4)
      for (std::size_t c = 0; c < stored; ++c) V::store(packed + 64 * c, chunk[c]);
      const auto broadcast = [&](const std::size_t g, zmm& v)
                                 TARVANE_GALOIS_GFNI_KERNELS_TARGET { v = broadcast_bytes<4>(packed + 4 * g, 4); };
      add_groups<registers>(sums, broadcast, constants.blocks(), 0, groups);
    } else {
      TARVANE_GALOIS_UNROLL(4)
      for (std::size_t c = 0; c < chunks; ++c) {
        if (c * per_chunk < groups) {
          const zmm source = chunk[c];
          const auto permuted = [&](std::size_t, zmm& v) TARVANE_GALOIS_GFNI_KERNELS_TARGET {
            v = TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(all_lanes, index, source);
            index = TARVANE_GALOIS_X86(_mm512_maskz_add_epi8)(all_lanes, index, step);
          };
          add_groups<registers>(sums, permuted, constants.blocks(), c * per_chunk,
                                std::min(groups, (c + 1) * per_chunk));
        }
      }
    }

    // The rows merged into one register.
    if constexpr (row_a_vector) merge_tree<rows, 64>(sums);
  }

  if constexpr (!fold) return;

  constexpr std::size_t lane = folded_positions(rows);
  constexpr std::size_t folded = folded_registers(rows);

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t q = 0; q < folded; ++q) sums[q] = fold_lanes<lane>(sums[q]);
}

// The code-word check on those sums: the lanes' first bytes tested. Up to
// 32 rows, with lanes of 8 bytes or more, the lanes are folded down to
// their first qwords only and each register's qword sums tested by
// qword_sum_bits.
template <std::size_t rows, std::size_t columns, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline bool parity_holds_by_byte(const Symbol* word,
                                                                    const parity_check_constants& constants) {
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  constexpr std::size_t positions = folded_positions(rows);
  constexpr std::size_t folded = folded_registers(rows);
  constexpr std::uint64_t starts = lane_starts(positions, 64 / positions);
  zmm sums[parity_check_constants::registers(rows)];
  zmm any = V::zero();

  if constexpr ((rows <= 32) && (positions >= 8)) {
    lane_sums<true, rows, columns, false>(word, constants, sums);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < folded; ++q) {
      any = TARVANE_GALOIS_X86(_mm512_or_si512)(any, qword_sum_bits(fold_qwords<positions>(sums[q])));
    }

    // The 8 bytes from each lane's start (starts has a bit every 8 or more).
    return TARVANE_GALOIS_X86(_mm512_mask_test_epi8_mask)(starts * 0xFF, any, any) == 0;
  } else {
    lane_sums<true, rows, columns>(word, constants, sums);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < folded; ++q) any = TARVANE_GALOIS_X86(_mm512_or_si512)(any, sums[q]);

    return TARVANE_GALOIS_X86(_mm512_mask_test_epi8_mask)(starts, any, any) == 0;
  }
}

// The low n bytes of x (n at most 16) stored with stores of exactly those
// bytes: a masked store's whole width counts as written to the loads after
// it, and for a word's parity that is the start of the next word.
template <std::size_t n>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void store_exactly(std::uint8_t* p,
                                                                                          TARVANE_GALOIS_X86(__m128i)
                                                                                              x) {
  static_assert((n >= 1) && (n <= 16), "1 to 16 bytes");
  if constexpr (n == 16) {
    TARVANE_GALOIS_X86(_mm_storeu_si128)(reinterpret_cast<TARVANE_GALOIS_X86(__m128i)*>(p), x);
  } else {
    std::size_t done = 0;
    if constexpr (n >= 8) {
      TARVANE_GALOIS_X86(_mm_storel_epi64)(reinterpret_cast<TARVANE_GALOIS_X86(__m128i)*>(p), x);
      x = TARVANE_GALOIS_X86(_mm_unpackhi_epi64)(x, x);
      done = 8;
    }
    if constexpr (n % 8 != 0) {
      const std::uint64_t rest = static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si64)(x));
      std::memcpy(p + done, &rest, n % 8);
    }
  }
}

// With a row a vector (paired_parity): the pairs of rows that share a
// register, from 5 rows (for fewer, the shuffle of each chunk that pairing
// takes costs more than the merges it saves: every row its own register),
// and the registers a word takes: one a pair, one for each row left.
constexpr std::size_t row_pairs(const std::size_t rows) { return (rows > 4) ? rows / 2 : 0; }

constexpr std::size_t pair_registers(const std::size_t rows) { return rows - row_pairs(rows); }

// Merges from count registers down to one (merge_tree).
constexpr std::size_t merge_levels(std::size_t count) {
  std::size_t levels = 0;
  for (; count > 1; count = (count + 1) / 2) ++levels;
  return levels;
}

// The bytes a row's sum takes once paired_parity of pass words has merged
// its registers: rows of 32 bytes after pairing, of 64 without.
constexpr std::size_t paired_lane(const std::size_t pass, const std::size_t rows) {
  const std::size_t count = pass * pair_registers(rows);
  return (row_pairs(rows) > 0) ? merged_positions(2 * count) : merged_positions(count);
}

// Byte w rows + r from the first byte of the lane where paired_parity of
// pass words leaves row r of word w: a paired row's half of its register
// (the top bit of the lane's number), and the register's row after
// merge_tree. A row of its own is in the low half once merged against zero.
constexpr byte_table paired_firsts_index(const std::size_t pass, const std::size_t rows) {
  byte_table t{};
  const std::size_t pairs = row_pairs(rows);
  const std::size_t count = pass * pair_registers(rows);
  for (std::size_t w = 0; w < pass; ++w) {
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t base = w * pair_registers(rows);
      const std::size_t row = (r < 2 * pairs)
                                  ? (r % 2) * (std::size_t{1} << merge_levels(count)) + merged_row(count, base + r / 2)
                                  : merged_row(count, base + pairs + (r - 2 * pairs));
      t.bytes[w * rows + r] = static_cast<std::uint8_t>(row * paired_lane(pass, rows));
    }
  }
  return t;
}

template <std::size_t pass, std::size_t rows>
struct paired_firsts {
  static constexpr byte_table index = paired_firsts_index(pass, rows);
};

// The parity of pass words with a row a vector (up to 16 rows), word w's
// columns message symbols at words + w * stride: in packed, word w's rows
// bytes from byte w rows on. The chunks, taken into the field of 0x11B,
// go in the outer loop, two at a time, so that each block is loaded once
// for all the words. Paired rows (row_pairs) go two a register
// (pair_blocks): the chunk and the chunk with its halves swapped (one
// shuffle, for all the rows) times the pair's two blocks, added by one
// ternary XOR, so that no merge of the two rows' registers is left to do;
// a row of its own takes two chunks' products a ternary XOR, and is merged
// against zero where the others are paired. Then the registers merged
// (merge_tree), the lanes folded, their first bytes gathered and mapped
// back.
template <std::size_t rows, std::size_t columns, std::size_t pass, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void paired_parity(
    const Symbol* words, const std::size_t stride, const parity_check_constants& constants,
    TARVANE_GALOIS_X86(__m512i) & packed) {
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  static_assert(parity_check_constants::lane_positions(rows) == 64, "a row a vector");
  static_assert(pass * rows <= 32, "at most 32 rows' sums in a register");
  constexpr std::size_t chunks = (columns + 63) / 64;
  constexpr std::size_t pairs = row_pairs(rows);
  constexpr std::size_t per_word = pair_registers(rows);
  constexpr std::size_t count = pass * per_word;
  const zmm map = V::matrix(constants.field_map());
  const std::uint8_t* pair_blocks = constants.pair_blocks();
  const std::uint8_t* blocks = constants.blocks();
  zmm sums[count];
  if constexpr (pairs == 0) {
    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t i = 0; i < count; ++i) sums[i] = V::zero();
  }

  // v = chunk c of word w in the field of 0x11B (an out parameter: SIMDe's
  // vectors are not returned from a lambda).
  const auto chunk = [&](const std::size_t w, const std::size_t c, zmm& v) TARVANE_GALOIS_GFNI_KERNELS_TARGET {
    const Symbol* p = words + w * stride + 64 * c;
    v = V::affine((64 * c + 64 <= columns) ? V::load_symbols(p) : V::load_symbols_partial(p, columns - 64 * c), map);
  };
  // sum = the two products, added to it after the first chunks.
  const auto add = [&](zmm& sum, const bool first, const zmm x, const zmm y) TARVANE_GALOIS_GFNI_KERNELS_TARGET {
    sum = first ? V::bit_xor(x, y) : TARVANE_GALOIS_X86(_mm512_ternarylogic_epi64)(sum, x, y, 0x96);
  };

  TARVANE_GALOIS_UNROLL(2)
  for (std::size_t c = 0; c < chunks; c += 2) {
    const bool two = (c + 1 < chunks);

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t w = 0; w < pass; ++w) {
      zmm straight[2];
      chunk(w, c, straight[0]);
      straight[1] = V::zero();
      if (two) chunk(w, c + 1, straight[1]);

      if constexpr (pairs > 0) {
        TARVANE_GALOIS_UNROLL(2)
        for (std::size_t h = 0; h < 2; ++h) {
          if ((h == 1) && !two) break;
          const zmm swapped = TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, straight[h], straight[h], 0x4E);

          TARVANE_GALOIS_UNROLL(8)
          for (std::size_t q = 0; q < pairs; ++q) {
            const std::uint8_t* block = pair_blocks + 2 * ((c + h) * pairs + q) * 64;
            add(sums[w * per_word + q], c + h == 0,
                TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(straight[h], V::load(block)),
                TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(swapped, V::load(block + 64)));
          }
        }
      }

      // The rows of their own (a row a vector: rows blocks a chunk).
      TARVANE_GALOIS_UNROLL(8)
      for (std::size_t r = 2 * pairs; r < rows; ++r) {
        const zmm first = TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(straight[0], V::load(blocks + (c * rows + r) * 64));
        const zmm second =
            two ? TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(straight[1], V::load(blocks + ((c + 1) * rows + r) * 64))
                : V::zero();
        add(sums[w * per_word + pairs + (r - 2 * pairs)], (pairs > 0) && (c == 0), first, second);
      }
    }
  }

  if constexpr (pairs > 0) {
    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t w = 0; w < pass; ++w) {
      TARVANE_GALOIS_UNROLL(2)
      for (std::size_t i = pairs; i < per_word; ++i) {
        sums[w * per_word + i] = merge_rows<64, true>(sums[w * per_word + i], V::zero());
      }
    }
    merge_tree<count, 32>(sums);
  } else {
    merge_tree<count, 64>(sums);
  }

  const zmm gather = V::load(paired_firsts<pass, rows>::index.bytes);
  packed = V::affine(TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(~std::uint64_t{0}, gather,
                                                                       fold_lanes<paired_lane(pass, rows)>(sums[0])),
                     V::matrix(constants.field_unmap()));
}

// The parity of the columns message symbols: with a row a vector by
// paired_parity, otherwise from lane_sums' sums, the lanes' first bytes
// moved together (a byte permute) and mapped back out of the field of
// 0x11B; stored, rows bytes in all.
template <std::size_t rows, std::size_t columns, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void parity_by_byte(const Symbol* message,
                                                              const parity_check_constants& constants,
                                                              std::uint8_t* parity) {
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;

  if constexpr (parity_check_constants::lane_positions(rows) == 64) {
    zmm packed;
    paired_parity<rows, columns, 1>(message, 0, constants, packed);
    store_exactly<rows>(parity, TARVANE_GALOIS_X86(_mm512_maskz_extracti32x4_epi32)(0xF, packed, 0));
  } else {
    constexpr std::size_t positions = folded_positions(rows);
    constexpr std::size_t per_vector = 64 / positions;
    constexpr std::size_t registers = folded_registers(rows);
    zmm sums[parity_check_constants::registers(rows)];
    lane_sums<false, rows, columns>(message, constants, sums);

    // Byte k from the first byte of lane k.
    const zmm gather = V::load(lane_firsts<per_vector, positions>::index.bytes);
    const zmm unmap = V::matrix(constants.field_unmap());

    // All but the last register hold per_vector rows.
    constexpr std::size_t last = rows - (registers - 1) * per_vector;

    TARVANE_GALOIS_UNROLL(16)
    for (std::size_t q = 0; q < registers; ++q) {
      const zmm packed =
          V::affine(TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(~std::uint64_t{0}, gather, sums[q]), unmap);
      const TARVANE_GALOIS_X86(__m128i) low = TARVANE_GALOIS_X86(_mm512_maskz_extracti32x4_epi32)(0xF, packed, 0);
      if (q + 1 < registers) {
        store_exactly<per_vector>(parity + q * per_vector, low);
      } else {
        store_exactly<last>(parity + q * per_vector, low);
      }
    }
  }
}

// Words a pass of parity_words_by_byte takes with a row a vector: their
// registers at most 16 (more would not stay in registers), their rows at
// most 32 (two bytes a row in the merged register).
constexpr std::size_t words_per_pass(const std::size_t rows) {
  if (parity_check_constants::lane_positions(rows) != 64) return 1;
  const std::size_t by_registers = 16 / pair_registers(rows);
  const std::size_t by_rows = 32 / rows;
  return std::max<std::size_t>(1, std::min(by_registers, by_rows));
}

// The parity of count byte words, word k at words + k * stride: its
// columns message bytes first, its rows parity bytes written after them;
// each word hinted to the cache records_ahead words before it is read (at
// least a pass before). With a row a vector, several words a pass
// (words_per_pass, paired_parity), so that one merge, fold and map back
// serve them all; the rest one at a time.
template <std::size_t rows, std::size_t columns>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void parity_words_by_byte(std::uint8_t* words, const std::size_t count,
                                                                    const std::size_t stride,
                                                                    const parity_check_constants& constants) {
  constexpr std::size_t pass = words_per_pass(rows);
  const std::size_t ahead = std::max(pass, records_ahead(stride));
  const auto hint = [&](const std::size_t k) {
    if (k + ahead < count) {
      prefetch_range(reinterpret_cast<std::uintptr_t>(words) + (k + ahead) * stride, columns + rows);
    }
  };
  std::size_t k = 0;

  if constexpr (pass > 1) {
    typedef TARVANE_GALOIS_X86(__m512i) zmm;

    for (; k + pass <= count; k += pass) {
      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t w = 0; w < pass; ++w) hint(k + w);

      zmm packed;
      paired_parity<rows, columns, pass>(words + k * stride, stride, constants, packed);
      alignas(32) std::uint8_t parity[32];
      if constexpr (pass * rows <= 16) {
        TARVANE_GALOIS_X86(_mm_store_si128)
        (reinterpret_cast<TARVANE_GALOIS_X86(__m128i)*>(parity),
         TARVANE_GALOIS_X86(_mm512_maskz_extracti32x4_epi32)(0xF, packed, 0));
      } else {
        TARVANE_GALOIS_X86(_mm256_store_si256)
        (reinterpret_cast<TARVANE_GALOIS_X86(__m256i)*>(parity),
         TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, packed, 0));
      }

      TARVANE_GALOIS_UNROLL(16)
      for (std::size_t w = 0; w < pass; ++w) std::memcpy(words + (k + w) * stride + columns, parity + w * rows, rows);
    }
  }

  for (; k < count; ++k) {
    hint(k);
    std::uint8_t* word = words + k * stride;
    parity_by_byte<rows, columns>(word, constants, word + columns);
  }
}

// The top register of an array whose last bytes bytes it holds: a whole
// vector, or those bytes alone.
template <std::size_t bytes>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline vector::reg load_top(const std::uint8_t* p) {
  if constexpr (bytes == 64) {
    return vector::load(p);
  } else {
    return vector::load_partial(p, bytes);
  }
}

template <std::size_t bytes>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void store_top(std::uint8_t* p,
                                                                                      const vector::reg v) {
  if constexpr (bytes == 64) {
    vector::store(p, v);
  } else {
    vector::store_partial(p, v, bytes);
  }
}

// The Berlekamp-Massey iteration (tarvane_galois_berlekamp_massey.hpp) with
// its four polynomials in registers, in the field of 0x11B: lambda and its
// correction x^shift B in the locator's registers, delta and x^shift theta
// in the evaluator's, each mapped in once and out once. A step broadcasts
// the discrepancy, delta's byte i, to every byte with a byte permute; the
// updates are gf2p8mulb by it; the corrections for a length change are the
// old lambda and delta times its inverse (gf2p8affineinvqb), chosen by a
// byte mask rather than a branch, then shifted up one byte across the
// registers. What a shift moves past the top of the evaluator's
// coefficients or out of the top register is never read again: the
// discrepancies lie below fec_length, and a correction added with a
// non-zero discrepancy has a degree of at most fec_length.
template <std::size_t fec_length>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline bool berlekamp_massey_registers(std::uint8_t* lambda, std::size_t& size,
                                                                          std::uint8_t* delta,
                                                                          const std::size_t erasure_count,
                                                                          const std::uint8_t* map_in,
                                                                          const std::uint8_t* map_out) {
  static_assert((fec_length >= 1) && (fec_length <= 128), "1 to 128 parity symbols");
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  constexpr std::size_t room = locator_bytes(fec_length);
  // Registers for fec_length + 1 locator and fec_length evaluator
  // coefficients.
  constexpr std::size_t locator_registers = (fec_length + 64) / 64;
  constexpr std::size_t evaluator_registers = (fec_length + 63) / 64;
  constexpr std::uint64_t all_lanes = ~std::uint64_t{0};

  const zmm into = V::matrix(map_in);
  const zmm back = V::matrix(map_out);
  // The identity matrix: gf2p8affineinvqb with it is the inverse.
  zmm identity = TARVANE_GALOIS_X86(_mm512_set1_epi64)(0x0102040810204080);
  TARVANE_GALOIS_KEEP_IN_REGISTER(identity, "v");

  // Byte 0 from the register below's byte 63, byte k from this one's k - 1.
  alignas(64) std::uint8_t up[64];
  up[0] = 63;
  for (std::size_t k = 1; k < 64; ++k) up[k] = static_cast<std::uint8_t>(64 + k - 1);
  const zmm shift_up = V::load(up);
  const zmm zero = V::zero();

  // Bytes of the arrays the top registers hold: whole vectors below them.
  constexpr std::size_t locator_top = std::min<std::size_t>(room - 64 * (locator_registers - 1), 64);
  constexpr std::size_t evaluator_top = fec_length - 64 * (evaluator_registers - 1);

  zmm l[locator_registers];
  zmm b[locator_registers];
  zmm e[evaluator_registers];
  zmm t[evaluator_registers];

  // The top registers apart, so that no whole-vector access past the
  // arrays is formed, even in a branch never taken.
  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r + 1 < locator_registers; ++r) l[r] = V::affine(V::load(lambda + 64 * r), into);
  l[locator_registers - 1] = V::affine(load_top<locator_top>(lambda + 64 * (locator_registers - 1)), into);

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r + 1 < evaluator_registers; ++r) e[r] = V::affine(V::load(delta + 64 * r), into);
  e[evaluator_registers - 1] = V::affine(load_top<evaluator_top>(delta + 64 * (evaluator_registers - 1)), into);

  // x B = x lambda and x theta = x delta to start with.
  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < locator_registers; ++r) {
    b[r] = TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)((r == 0) ? zero : l[r == 0 ? 0 : r - 1], shift_up, l[r]);
  }

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < evaluator_registers; ++r) {
    t[r] = TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)((r == 0) ? zero : e[r == 0 ? 0 : r - 1], shift_up, e[r]);
  }

  zmm index = TARVANE_GALOIS_X86(_mm512_set1_epi8)(static_cast<char>(erasure_count));
  const zmm one = TARVANE_GALOIS_X86(_mm512_set1_epi8)(1);
  std::uint64_t seen = 0;
  int k = -1;
  int L = static_cast<int>(erasure_count);

  for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
    // Byte i of delta in every byte (only an index's low 7 bits count, the
    // seventh choosing the register).
    zmm d;
    if constexpr (evaluator_registers == 1) {
      d = TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(all_lanes, index, e[0]);
    } else {
      d = TARVANE_GALOIS_X86(_mm512_maskz_permutex2var_epi8)(all_lanes, e[0], index, e[1]);
    }
    index = TARVANE_GALOIS_X86(_mm512_maskz_add_epi8)(all_lanes, index, one);

    // Every bit set for a non-zero discrepancy, none for zero.
    const std::uint64_t nonzero = TARVANE_GALOIS_X86(_mm512_mask_test_epi8_mask)(all_lanes, d, d);
    seen |= nonzero;
    const bool lengthens = L < (i - k);
    const std::uint64_t change = nonzero & (std::uint64_t{0} - static_cast<std::uint64_t>(lengthens));
    const zmm inverse = TARVANE_GALOIS_X86(_mm512_gf2p8affineinv_epi64_epi8)(d, identity, 0);

    // The next corrections before lambda and delta change, shifted up.
    zmm next_b[locator_registers];
    zmm next_t[evaluator_registers];

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t r = 0; r < locator_registers; ++r) {
      next_b[r] = TARVANE_GALOIS_X86(_mm512_mask_blend_epi8)(change, b[r],
                                                             TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(l[r], inverse));
      l[r] = V::bit_xor(l[r], TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(b[r], d));
    }

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t r = 0; r < evaluator_registers; ++r) {
      next_t[r] = TARVANE_GALOIS_X86(_mm512_mask_blend_epi8)(change, t[r],
                                                             TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(e[r], inverse));
      e[r] = V::bit_xor(e[r], TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(t[r], d));
    }

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t q = 0; q < locator_registers; ++q) {
      const std::size_t r = locator_registers - 1 - q;
      b[r] = TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)((r == 0) ? zero : next_b[r == 0 ? 0 : r - 1], shift_up,
                                                          next_b[r]);
    }

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t q = 0; q < evaluator_registers; ++q) {
      const std::size_t r = evaluator_registers - 1 - q;
      t[r] = TARVANE_GALOIS_X86(_mm512_permutex2var_epi8)((r == 0) ? zero : next_t[r == 0 ? 0 : r - 1], shift_up,
                                                          next_t[r]);
    }

    const int old_L = L;
    L = (change != 0) ? i - k : L;
    k = (change != 0) ? i - old_L : k;
  }

  // Back into the field, lambda's size from its last non-zero byte.
  size = 0;

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < locator_registers; ++r) {
    const zmm v = V::affine(l[r], back);
    if (r + 1 < locator_registers) {
      V::store(lambda + 64 * r, v);
    } else {
      store_top<locator_top>(lambda + 64 * r, v);
    }

    std::uint64_t nonzero = TARVANE_GALOIS_X86(_mm512_mask_test_epi8_mask)(all_lanes, l[r], l[r]);
    if (nonzero != 0) {
      std::size_t top = 0;
      for (unsigned int s = 32; s != 0; s /= 2) {
        if ((nonzero >> s) != 0) {
          nonzero >>= s;
          top += s;
        }
      }
      size = 64 * r + top + 1;
    }
  }

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t r = 0; r < evaluator_registers; ++r) {
    const zmm v = V::affine(e[r], back);
    if (r + 1 < evaluator_registers) {
      V::store(delta + 64 * r, v);
    } else {
      store_top<evaluator_top>(delta + 64 * r, v);
    }
  }

  return seen != 0;
}

// The sums over a whole word on products by a scalar per byte (gf2p8mulb in
// the field of 0x11B, word_sums_constants): the word's low bytes taken into
// that field 64 symbols at a time; each group of symbols permuted into the
// lanes (one symbol a lane, in all its bytes), times its block of
// coefficients; last the lanes of a vector added together and the sums
// mapped back.
template <std::size_t rows, std::size_t length, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void word_sums_by_byte(const Symbol* word,
                                                                 const word_sums_constants& constants,
                                                                 std::uint8_t* out) {
  static_assert((rows >= 1) && (rows <= 128), "1 to 128 rows");
  static_assert(length <= 255, "a word has at most 255 symbols");
  typedef vector V;
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  typedef word_sums_constants k;
  constexpr std::size_t lane = k::lane_rows(rows);
  constexpr std::size_t per_vector = k::lane_symbols(rows);
  constexpr std::size_t registers = k::registers(rows);
  constexpr std::size_t groups = k::groups(rows, length);
  constexpr std::size_t per_chunk = 64 / per_vector;
  constexpr std::size_t chunks = (length + 63) / 64;
  constexpr std::uint64_t all_lanes = ~std::uint64_t{0};

  const zmm into = V::matrix(constants.image().map_in());
  const zmm back = V::matrix(constants.image().map_out());
  const zmm first_index = V::load(constants.lane_symbol());
  const zmm step = TARVANE_GALOIS_X86(_mm512_set1_epi8)(static_cast<char>(per_vector));
  const std::uint8_t* blocks = constants.blocks();

  // Two sums a register, so that neighbouring groups' additions overlap.
  zmm first_sums[registers];
  zmm second_sums[registers];

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t q = 0; q < registers; ++q) {
    first_sums[q] = V::zero();
    second_sums[q] = V::zero();
  }

  // Group g's symbols in the lanes (only an index's low 6 bits count),
  // times its block, into sums.
  const auto add_group = [&](zmm(&sums)[registers], const zmm chunk, zmm& index,
                             const std::size_t g) TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE {
    const zmm spread = TARVANE_GALOIS_X86(_mm512_maskz_permutexvar_epi8)(all_lanes, index, chunk);
    index = TARVANE_GALOIS_X86(_mm512_maskz_add_epi8)(all_lanes, index, step);
    const std::uint8_t* block = blocks + g * registers * 64;

    TARVANE_GALOIS_UNROLL(2)
    for (std::size_t q = 0; q < registers; ++q) {
      sums[q] = V::bit_xor(sums[q], TARVANE_GALOIS_X86(_mm512_gf2p8mul_epi8)(spread, V::load(block + q * 64)));
    }
  };

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t first = 64 * c;
    const zmm chunk = V::affine(
        (first + 64 <= length) ? V::load_symbols(word + first) : V::load_symbols_partial(word + first, length - first),
        into);
    zmm index = first_index;
    const std::size_t end = std::min(groups, (c + 1) * per_chunk);
    std::size_t g = c * per_chunk;

    for (; g + 2 <= end; g += 2) {
      add_group(first_sums, chunk, index, g);
      add_group(second_sums, chunk, index, g + 1);
    }

    if (g < end) add_group(first_sums, chunk, index, g);
  }

  TARVANE_GALOIS_UNROLL(4)
  for (std::size_t q = 0; q < registers; ++q) {
    zmm x = V::bit_xor(first_sums[q], second_sums[q]);
    // The lanes added into the first: halves of 32, then of 16 bytes.
    if constexpr (lane <= 32) x = V::bit_xor(x, TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, x, x, 0x4E));
    if constexpr (lane <= 16) x = V::bit_xor(x, TARVANE_GALOIS_X86(_mm512_maskz_shuffle_i64x2)(0xFF, x, x, 0xB1));
    x = V::affine(x, back);

    constexpr std::size_t top = rows - 64 * (registers - 1);
    if ((q + 1 < registers) || (top == 64)) {
      V::store(out + 64 * q, x);
    } else {
      V::store_partial(out + 64 * q, x, top);
    }
  }
}

#undef TARVANE_GALOIS_GFNI_KERNELS_TARGET

// 64-bit entries, eight a vector and sixteen a step, the rest under a mask
// (a masked load reads nothing past the list, its other lanes zero). For a
// bound up to 2^63, as range_test takes it, an entry is out of range
// exactly when it is at least the bound compared unsigned (a negative one
// has its top bit set): the list's largest entry, compared once at its
// end, tells for all of them (no mask moved out of the vector unit a step).
template <typename Entry>
TARVANE_GALOIS_ISOLATED TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX512_GFNI_ISA) bool all_below_wide(
    const Entry* entries, const std::size_t count, const std::size_t bound) {
  static_assert(sizeof(Entry) == sizeof(std::uint64_t), "64-bit entries");
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  const auto* p = reinterpret_cast<const std::uint64_t*>(entries);
  zmm first = TARVANE_GALOIS_X86(_mm512_setzero_si512)();
  zmm second = TARVANE_GALOIS_X86(_mm512_setzero_si512)();
  std::size_t i = 0;

  // The masked maximum: GCC 12's plain one reads an undefined source.
  for (; i + 16 <= count; i += 16) {
    first = TARVANE_GALOIS_X86(_mm512_maskz_max_epu64)(0xFF, first, TARVANE_GALOIS_X86(_mm512_loadu_si512)(p + i));
    second =
        TARVANE_GALOIS_X86(_mm512_maskz_max_epu64)(0xFF, second, TARVANE_GALOIS_X86(_mm512_loadu_si512)(p + i + 8));
  }

  for (; i < count; i += 8) {
    const std::size_t left = std::min<std::size_t>(count - i, 8);
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    // SIMDe has no masked loads: the rest through a buffer of a whole vector.
    std::uint64_t buffer[8] = {};
    std::memcpy(buffer, p + i, left * sizeof(std::uint64_t));
    const zmm rest = TARVANE_GALOIS_X86(_mm512_loadu_si512)(buffer);
#else
    const auto lanes = static_cast<TARVANE_GALOIS_X86(__mmask8)>((1u << left) - 1);
    const zmm rest = TARVANE_GALOIS_X86(_mm512_maskz_loadu_epi64)(lanes, p + i);
#endif
    first = TARVANE_GALOIS_X86(_mm512_maskz_max_epu64)(0xFF, first, rest);
  }

  const zmm largest = TARVANE_GALOIS_X86(_mm512_maskz_max_epu64)(0xFF, first, second);
  return TARVANE_GALOIS_X86(_mm512_cmpge_epu64_mask)(
             largest, TARVANE_GALOIS_X86(_mm512_set1_epi64)(static_cast<long long>(bound))) == 0;
}

}  // namespace avx512_gfni_detail

struct avx512_gfni_kernels : avx512_gfni_detail::matrix_set<avx512_gfni_kernels> {
  static constexpr kernel_path path = kernel_path::avx512_gfni;
  static constexpr const char* name = "avx512_gfni";

  static bool cpu_runs() {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    return true;
#else
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("gfni");
#endif
  }

  // Up to 32 rows in columns side by side: several columns a vector.
  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    if constexpr (groups <= 2) {
      if (stride == 16 * groups) {
        avx512_gfni_detail::multiply_accumulate_packed<16 * groups>(scalars, count, columns, products, out);
        return;
      }
    }
    matrix_set::multiply_accumulate<groups>(scalars, count, columns, stride, products, out);
  }

  static constexpr bool fast_parity_check = true;

  template <std::size_t rows, std::size_t columns, typename Symbol>
  static bool parity_holds(const Symbol* word, const parity_check_constants& constants) {
    return avx512_gfni_detail::parity_holds_by_byte<rows, columns>(word, constants);
  }

  template <std::size_t rows, std::size_t columns, typename Symbol>
  static void parity(const Symbol* message, const parity_check_constants& constants, std::uint8_t* out) {
    avx512_gfni_detail::parity_by_byte<rows, columns>(message, constants, out);
  }

  template <std::size_t rows, std::size_t columns>
  static void parity_words(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           const parity_check_constants& constants) {
    avx512_gfni_detail::parity_words_by_byte<rows, columns>(words, count, stride, constants);
  }

  template <std::size_t room>
  static void multiply_linear_factors(std::uint8_t* poly, const std::size_t, const std::uint8_t* factors,
                                      const std::size_t count, const scalar_constants& products) {
    avx512_gfni_detail::multiply_linear_factors_registers<room>(poly, factors, count, products);
  }

  // A word's sums need the constants' gf2p8mulb form; without it the plain
  // version runs.
  template <std::size_t rows, std::size_t length, typename Symbol>
  static void word_sums(const Symbol* word, const word_sums_constants& constants, std::uint8_t* out) {
    if (!constants.products_by_byte()) {
      word_sums_plain<rows, length>(word, constants, out);
      return;
    }
    avx512_gfni_detail::word_sums_by_byte<rows, length>(word, constants, out);
  }

  static constexpr bool berlekamp_massey_in_field_image = true;

  // The plain iteration on a field without the map.
  template <std::size_t fec_length>
  static bool berlekamp_massey(std::uint8_t* lambda, std::size_t& size, std::uint8_t* delta,
                               const std::size_t erasure_count, const berlekamp_massey_constants& constants) {
    if (!constants.has_field_image()) {
      return berlekamp_massey_by_updates<fec_length, avx512_gfni_kernels>(lambda, size, delta, erasure_count,
                                                                          constants);
    }
    return avx512_gfni_detail::berlekamp_massey_registers<fec_length>(lambda, size, delta, erasure_count,
                                                                      constants.map_in(), constants.map_out());
  }

  template <typename Entry>
  static bool all_below(const Entry* entries, const std::size_t count, const std::size_t bound) {
    if constexpr (std::is_integral<Entry>::value && (sizeof(Entry) == sizeof(std::uint64_t))) {
      return avx512_gfni_detail::all_below_wide(entries, count, bound);
    } else {
      return all_below_plain(entries, count, bound);
    }
  }
};

#else

struct avx512_gfni_kernels : absent_kernels<kernel_path::avx512_gfni> {
  static constexpr const char* name = "avx512_gfni";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
