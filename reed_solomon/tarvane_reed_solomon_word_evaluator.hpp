// SPDX-License-Identifier: MIT
// Evaluates one code word of the 255-symbol codes over GF(2^8), its symbols
// held in 32 bits as in a block or in bytes, at a few fixed points:
//
//    value_i = W(point_i),  W(x) = sum over j of (symbol_j & 0xFF) x^(254 - j)
//
// This is the syndrome computation of the short codes, where few points make
// a matrix product wasteful. The AVX2 version packs the word into eight
// 32-byte chunks and sums them lane by lane, chunk c times the constant
// point^(32 (7 - c)) (for up to four points by Horner's rule in point^64
// over pairs of chunks), so that 32 symbols take one step; a halving fold
// then sums the 32 lanes with their weights, with the constants point^16,
// point^8, point^4, point^2 and point for bytes (in the order they come) and
// point^4, point^16, point^8, point^2 and point for 32-bit symbols (in the
// lane order their packs leave). Multiplying by a constant is two byte
// shuffles of its nibble product tables, indexed by the nibbles of the
// chunk: each chunk is split into nibbles once for all points, and the
// points' sums are independent of each other.
//
// The SSSE3 and NEON versions, in their own headers, work on 16-byte chunks,
// combined as a tree of Horner steps per point. The plain version, Horner's rule one symbol at a time, runs
// on every CPU and is the reference the SIMD versions are tested against.
#ifndef TARVANE_REED_SOLOMON_WORD_EVALUATOR_HPP
#define TARVANE_REED_SOLOMON_WORD_EVALUATOR_HPP

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "../galois/tarvane_galois_aligned_buffer.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_nibble_products.hpp"
#include "tarvane_reed_solomon_word_evaluator_constants.hpp"
#include "tarvane_reed_solomon_word_evaluator_neon.hpp"
#include "tarvane_reed_solomon_word_evaluator_ssse3.hpp"

namespace tarvane {
namespace reed_solomon {

class word_evaluator {
 public:
  static constexpr std::size_t word_length = 255;

  // The points are non-zero values of a field of power 8.
  word_evaluator(const galois::field& gfield, const std::vector<int>& points)
      : point_count_(points.size()),
        multiply_by_point_(points.size() * 256, 0),
        narrow_constants_(gfield, points),
        storage_((points.size() * constants_per_point + ((points.size() + 1) / 2) * constants_per_pair) *
                 constant_bytes) {
    constants_ = storage_.data();
    pair_constants_ = constants_ + points.size() * constants_per_point * constant_bytes;

    // Per point: the weights of chunks 0 .. 6, the fold constants, and the
    // inverse that turns a * W(a) into W(a).
    const int exponents[constants_per_point] = {224, 192, 160, 128, 96, 64, 32, 16, 8, 4, 2, 1, -1};

    for (std::size_t i = 0; i < point_count_; ++i) {
      const int a = points[i];

      for (int v = 0; v < 256; ++v) {
        multiply_by_point_[i * 256 + static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(gfield.mul(v, a));
      }

      for (std::size_t c = 0; c < constants_per_point; ++c) {
        const int constant = gfield.exp(a, exponents[c]);
        std::uint8_t* table = constants_ + (i * constants_per_point + c) * constant_bytes;

        for (int n = 0; n < 16; ++n) {
          table[n] = table[16 + n] = static_cast<std::uint8_t>(gfield.mul(constant, n));
          table[32 + n] = table[48 + n] = static_cast<std::uint8_t>(gfield.mul(constant, n << 4));
        }
      }
    }

    // Per pair of points: the fold constants with the first point's tables
    // in the low half of a register and the second point's in the high.
    for (std::size_t i = 0; i < point_count_; ++i) {
      const std::size_t half = i % 2;

      for (std::size_t c = 0; c < constants_per_pair; ++c) {
        const int constant = gfield.exp(points[i], exponents[first_fold_constant + c]);
        std::uint8_t* table = pair_constants_ + ((i / 2) * constants_per_pair + c) * constant_bytes;

        for (int n = 0; n < 16; ++n) {
          table[16 * half + static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(gfield.mul(constant, n));
          table[32 + 16 * half + static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(gfield.mul(constant, n << 4));
        }
      }
    }
  }

  word_evaluator(const word_evaluator&) = delete;
  word_evaluator& operator=(const word_evaluator&) = delete;

  inline std::size_t point_count() const { return point_count_; }

  // The plain version. Returns the OR of the values. Symbols from length on
  // count as zero and are not read.
  template <std::size_t length = word_length, typename Symbol>
  int evaluate_scalar(const Symbol* word, std::uint8_t* values) const {
    static_assert(length <= word_length, "a word has word_length symbols");
    int any = 0;

    for (std::size_t i = 0; i < point_count_; ++i) {
      const std::uint8_t* multiply = &multiply_by_point_[i * 256];
      std::uint8_t acc = 0;

      for (std::size_t j = 0; j < length; ++j) {
        acc = static_cast<std::uint8_t>(multiply[acc] ^ static_cast<std::uint8_t>(word[j] & 0xFF));
      }

      for (std::size_t j = length; j < word_length; ++j) {
        acc = multiply[acc];
      }

      values[i] = acc;
      any |= acc;
    }

    return any;
  }

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)

  // points must equal point_count(); as a constant it lets the points be
  // interleaved, two at a time. With exact false the values come out
  // multiplied by their points, which keeps them zero or non-zero alike and
  // saves the last multiplication when only that is asked.
  template <std::size_t points, bool exact = true, std::size_t length = word_length, typename Symbol>
  __attribute__((target("avx2"))) int evaluate_avx2(const Symbol* word, std::uint8_t* values) const {
    // The weighted chunks, lane by lane, for every point.
    __m256i sum[points];
    sum_chunks<0, points, length>(word, sum);

    int any = 0;

#pragma GCC unroll 16
    for (std::size_t i = 0; i + 1 < points; i += 2) {
      const __m256i first = sum[i];
      const __m256i second = sum[i + 1];

      const std::uint8_t* table = pair_constant(i / 2, 0);
      __m256i v = fold_pair<Symbol>(first, second, table);
      if (exact) v = multiply(v, table + inverse_table);

      const std::uint8_t value_first = static_cast<std::uint8_t>(_mm256_extract_epi8(v, 0));
      const std::uint8_t value_second = static_cast<std::uint8_t>(_mm256_extract_epi8(v, 16));

      values[i] = value_first;
      values[i + 1] = value_second;
      any |= value_first | value_second;
    }

    if ((points % 2) != 0) {
      const std::size_t i = points - 1;
      const std::uint8_t* constants = constant(i, first_fold_constant);
      const __m256i acc = sum[i];

      __m128i v = _mm_xor_si128(multiply(_mm256_castsi256_si128(acc), constants + fold_table<Symbol>(0)),
                                _mm256_extracti128_si256(acc, 1));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(1)), _mm_srli_si128(v, 8));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(2)), _mm_srli_si128(v, 4));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(3)), _mm_srli_si128(v, 2));
      v = _mm_xor_si128(multiply(v, constants + fold_table<Symbol>(4)), _mm_srli_si128(v, 1));
      if (exact) v = multiply(v, constants + inverse_table);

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
  template <std::size_t points, std::size_t length = word_length, typename Symbol>
  __attribute__((target("avx2"), always_inline)) inline void evaluate_pairs_avx2(const Symbol* word,
                                                                                 __m256i* pairs) const {
    __m256i sum[points];
    sum_chunks<0, points, length>(word, sum);

#pragma GCC unroll 16
    for (std::size_t i = 0; i < points; i += 2) {
      const __m256i second = (i + 1 < points) ? sum[i + 1] : _mm256_setzero_si256();
      pairs[i / 2] = fold_pair<Symbol>(sum[i], second, pair_constant(i / 2, 0));
    }
  }

#endif

  // The one entry point: fills values[0 .. point_count - 1] and returns
  // their OR, 0 exactly when the word vanishes at every point. path is a
  // resolved path (resolve_kernel_path); the SIMD versions run when points
  // equals point_count(). With exact false the values may come out
  // multiplied by their points, which keeps them zero or non-zero alike.
  // The word's symbols are 32-bit (the low byte read) or bytes; symbols
  // from length on count as zero and are not read.
  template <std::size_t points, bool exact = true, std::size_t length = word_length, typename Symbol>
  int evaluate(const galois::kernel_path path, const Symbol* word, std::uint8_t* values) const {
    if (points == point_count_) {
      switch (path) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
        case galois::kernel_path::avx2:
          return evaluate_avx2<points, exact, length>(word, values);
#endif
#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)
        case galois::kernel_path::ssse3:
          return evaluate_word_ssse3<points, exact, length>(word, narrow_constants_.data(), values);
#endif
#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)
        case galois::kernel_path::neon:
          return evaluate_word_neon<points, exact, length>(word, narrow_constants_.data(), values);
#endif
        default:
          break;
      }
    }
    return evaluate_scalar<length>(word, values);
  }

  // True when the word vanishes at every point.
  template <std::size_t points, typename Symbol>
  bool vanishes(const galois::kernel_path path, const Symbol* word) const {
    std::uint8_t values[points > 0 ? points : 1];
    return evaluate<points, false>(path, word, values) == 0;
  }

 private:
  static constexpr std::size_t constants_per_point = 13;
  static constexpr std::size_t first_fold_constant = 7;
  // Points whose sums are formed in one pass over the chunks; more take
  // another pass (their sums and the two nibble registers stay in the 16
  // vector registers).
  static constexpr std::size_t points_per_pass = 12;
  // Up to this many points the chunks are summed in pairs.
  static constexpr std::size_t chunk_pair_limit = 4;
  // Indices of a^64 and a^32 among a point's constants.
  static constexpr std::size_t a64 = 5;
  static constexpr std::size_t a32 = 6;
  static constexpr std::size_t constants_per_pair = 6;
  // 64 bytes a constant: low-nibble products for both register halves,
  // then high-nibble products for both halves.
  static constexpr std::size_t constant_bytes = 64;

  // Offset of the inverse among a point's or a pair's fold constants.
  static constexpr std::size_t inverse_table = 5 * constant_bytes;

  // Offset of the constant of fold step s among the fold constants
  // (a^16, a^8, a^4, a^2, a): the symbol in lane k's partner is 16, 8, 4, 2
  // then 1 symbols on for bytes, 4, 16, 8, 2 then 1 in the lane order of
  // the packs of 32-bit symbols.
  template <typename Symbol>
  static constexpr std::size_t fold_table(const std::size_t s) {
    constexpr bool packed = !std::is_same<Symbol, std::uint8_t>::value;
    return ((packed && (s < 3)) ? (s + 2) % 3 : s) * constant_bytes;
  }

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  __attribute__((target("avx2"))) static inline __m256i multiply(const __m256i v, const std::uint8_t* table) {
    return galois::multiply_by_tables(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(table)),
                                      _mm256_load_si256(reinterpret_cast<const __m256i*>(table + 32)));
  }

  __attribute__((target("avx2"))) static inline __m128i multiply(const __m128i v, const std::uint8_t* table) {
    return galois::multiply_by_tables(v, _mm_load_si128(reinterpret_cast<const __m128i*>(table)),
                                      _mm_load_si128(reinterpret_cast<const __m128i*>(table + 32)));
  }

  // Two points' sums folded at once, the first in the low half of the
  // register, the second in the high half: lane 0 of each half ends up with
  // its point's a W(a).
  template <typename Symbol>
  __attribute__((target("avx2"), always_inline)) static inline __m256i fold_pair(const __m256i first,
                                                                                 const __m256i second,
                                                                                 const std::uint8_t* table) {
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
  __attribute__((target("avx2"), always_inline)) static inline __m256i load_chunk(const std::uint32_t* word) {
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
  __attribute__((target("avx2"), always_inline)) static inline __m256i load_symbols(const std::uint32_t* word) {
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
  __attribute__((target("avx2"), always_inline)) static inline __m256i load_chunk(const std::uint8_t* word) {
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
  __attribute__((target("avx2"), always_inline)) inline void sum_chunks(const Symbol* word, __m256i* sum) const {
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
  __attribute__((target("avx2"), always_inline)) inline void sum_chunk_pairs(const Symbol* word, __m256i* sum) const {
    chunk_pair<first, last, 0, length>(word, sum + first);
    add_chunk_pair<first, last, 2, length>(word, sum);
    add_chunk_pair<first, last, 4, length>(word, sum);
    add_chunk_pair<first, last, 6, length>(word, sum);
  }

  template <std::size_t first, std::size_t last, std::size_t c, std::size_t length, typename Symbol>
  __attribute__((target("avx2"), always_inline)) inline void add_chunk_pair(const Symbol* word, __m256i* sum) const {
    __m256i pair[last - first];
    chunk_pair<first, last, c, length>(word, pair);

#pragma GCC unroll 16
    for (std::size_t i = first; i < last; ++i) {
      sum[i] = _mm256_xor_si256(multiply(sum[i], constant(i, a64)), pair[i - first]);
      asm("" : "+x"(sum[i]));
    }
  }

  // pair[i - first] = chunk c a^32 + chunk c + 1 for point i.
  template <std::size_t first, std::size_t last, std::size_t c, std::size_t length, typename Symbol>
  __attribute__((target("avx2"), always_inline)) inline void chunk_pair(const Symbol* word, __m256i* pair) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i chunk = load_chunk<c, length>(word);
    const __m256i lo = _mm256_and_si256(chunk, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);
    const __m256i next = load_chunk<c + 1, length>(word);

#pragma GCC unroll 16
    for (std::size_t i = first; i < last; ++i) {
      pair[i - first] = _mm256_xor_si256(galois::multiply_split(lo, hi, constant(i, a32)), next);
      asm("" : "+x"(pair[i - first]));
    }
  }

  // For more points: each chunk times its weight, added to the sums, in
  // passes of points_per_pass.
  template <std::size_t first, std::size_t last, std::size_t length, typename Symbol>
  __attribute__((target("avx2"), always_inline)) inline void sum_weighted_chunks(const Symbol* word,
                                                                                 __m256i* sum) const {
    constexpr std::size_t end = (last - first > points_per_pass) ? first + points_per_pass : last;

#pragma GCC unroll 16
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

#pragma GCC unroll 16
    for (std::size_t i = first; i < end; ++i) {
      sum[i] = _mm256_xor_si256(sum[i], last_chunk);
    }

    if constexpr (end < last) sum_weighted_chunks<end, last, length>(word, sum);
  }

  template <std::size_t first, std::size_t end, std::size_t c, std::size_t length, typename Symbol>
  __attribute__((target("avx2"), always_inline)) inline void add_weighted_chunk(const Symbol* word,
                                                                                __m256i* sum) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    const __m256i chunk = load_chunk<c, length>(word);
    const __m256i lo = _mm256_and_si256(chunk, nibble);
    const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(chunk, 4), nibble);

#pragma GCC unroll 16
    for (std::size_t i = first; i < end; ++i) {
      sum[i] = _mm256_xor_si256(sum[i], galois::multiply_split(lo, hi, constant(i, c)));
      // Each sum is complete after each chunk: left to itself the compiler
      // reorders the XORs to the end and keeps every product until then,
      // which runs out of registers.
      asm("" : "+x"(sum[i]));
    }
  }

  // Constant k of point i.
  inline const std::uint8_t* constant(const std::size_t i, const std::size_t k) const {
    return constants_ + (i * constants_per_point + k) * constant_bytes;
  }

  // Fold constant k of pair j (points 2j and 2j + 1).
  inline const std::uint8_t* pair_constant(const std::size_t j, const std::size_t k) const {
    return pair_constants_ + (j * constants_per_pair + k) * constant_bytes;
  }
#endif

  std::size_t point_count_;
  std::vector<std::uint8_t> multiply_by_point_;
  narrow_constants narrow_constants_;
  galois::aligned_buffer storage_;
  std::uint8_t* constants_;
  std::uint8_t* pair_constants_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
