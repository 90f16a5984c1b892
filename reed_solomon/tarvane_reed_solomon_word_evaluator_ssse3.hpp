// SPDX-License-Identifier: MIT
// The SSSE3 version of word_evaluator's evaluation (see
// tarvane_reed_solomon_word_evaluator.hpp), with 16-byte vectors: the word
// packed into sixteen 16-byte chunks, Horner's rule over the chunks as a
// tree with the constants point^16, point^32, point^64 and point^128, then a
// halving fold of the 16 lanes with point^8, point^4, point^2 and point.
#ifndef TARVANE_REED_SOLOMON_WORD_EVALUATOR_SSSE3_HPP
#define TARVANE_REED_SOLOMON_WORD_EVALUATOR_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_ssse3.hpp"
#include "tarvane_reed_solomon_word_evaluator_constants.hpp"

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

namespace tarvane {
namespace reed_solomon {

TARVANE_GALOIS_TARGET("ssse3")
inline __m128i multiply_by_constant_ssse3(const __m128i v, const std::uint8_t* table) {
  return galois::multiply_by_tables_ssse3(v, galois::low_table_ssse3(table), galois::high_table_ssse3(table));
}

// The low bytes of symbols first .. first + 3 as 32-bit lanes, those from
// length on zero, without reading them: a group that holds length is read
// from length - 4 and moved down.
template <std::size_t first, std::size_t length>
TARVANE_GALOIS_TARGET("ssse3")
inline __m128i load_symbols_ssse3(const std::uint32_t* word) {
  const __m128i low_bytes = _mm_set1_epi32(0xFF);

  if constexpr (first + 4 <= length) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(word + first)), low_bytes);
  } else if constexpr (first >= length) {
    return _mm_setzero_si128();
  } else {
    constexpr int shift = static_cast<int>(4 * (first + 4 - length));
    return _mm_and_si128(_mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(word + length - 4)), shift),
                         low_bytes);
  }
}

// Chunk c holds symbols 16c .. 16c + 15 as bytes, in order. Symbols from
// length on count as zero and are not read; the word has 255 symbols, and
// the 256th byte is zero, which makes the folded sum a * W(a).
template <std::size_t length>
TARVANE_GALOIS_TARGET("ssse3")
inline void load_chunks_ssse3(const std::uint32_t* word, __m128i* chunk) {
  static_assert((length > 240) && (length <= 255), "the last chunk holds the word's end");
  const __m128i low_bytes = _mm_set1_epi32(0xFF);

  TARVANE_GALOIS_UNROLL(15)
  for (std::size_t c = 0; c < 15; ++c) {
    const std::uint32_t* base = word + 16 * c;
    const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base)), low_bytes);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 4)), low_bytes);
    const __m128i d = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 8)), low_bytes);
    const __m128i e = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 12)), low_bytes);
    chunk[c] = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e));
  }

  chunk[15] =
      _mm_packus_epi16(_mm_packs_epi32(load_symbols_ssse3<240, length>(word), load_symbols_ssse3<244, length>(word)),
                       _mm_packs_epi32(load_symbols_ssse3<248, length>(word), load_symbols_ssse3<252, length>(word)));
}

// The same from bytes, read as they are; the last chunk is read from
// length - 16 and moved down.
template <std::size_t length>
TARVANE_GALOIS_TARGET("ssse3")
inline void load_chunks_ssse3(const std::uint8_t* word, __m128i* chunk) {
  static_assert((length > 240) && (length <= 255), "the last chunk holds the word's end");

  TARVANE_GALOIS_UNROLL(15)
  for (std::size_t c = 0; c < 15; ++c) {
    chunk[c] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(word + 16 * c));
  }
  chunk[15] = _mm_srli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(word + length - 16)),
                             static_cast<int>(256 - length));
}

// Fills values[0 .. points - 1] with W(point_i), or point_i * W(point_i)
// when not exact, and returns their OR. The word's symbols are 32-bit (the
// low byte read) or bytes, those from length on counted as zero.
// constants holds narrow_constants for each point.
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
TARVANE_GALOIS_TARGET("ssse3")
inline int evaluate_word_ssse3(const Symbol* word, const std::uint8_t* constants, std::uint8_t* values) {
  __m128i chunk[16];
  load_chunks_ssse3<length>(word, chunk);

  int any = 0;

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < points; ++i) {
    const std::uint8_t* k = constants + i * narrow_constants::per_point * narrow_constants::bytes;
    const std::uint8_t* a16 = k + narrow_constants::power_16 * narrow_constants::bytes;
    const std::uint8_t* a32 = k + narrow_constants::power_32 * narrow_constants::bytes;
    const std::uint8_t* a64 = k + narrow_constants::power_64 * narrow_constants::bytes;
    const std::uint8_t* a128 = k + narrow_constants::power_128 * narrow_constants::bytes;

    // The chunks weighted a^(16 (15 - c)), as a tree four multiplications deep.
    __m128i t[8];
    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t c = 0; c < 8; ++c) {
      t[c] = _mm_xor_si128(multiply_by_constant_ssse3(chunk[2 * c], a16), chunk[2 * c + 1]);
    }
    const __m128i u0 = _mm_xor_si128(multiply_by_constant_ssse3(t[0], a32), t[1]);
    const __m128i u1 = _mm_xor_si128(multiply_by_constant_ssse3(t[2], a32), t[3]);
    const __m128i u2 = _mm_xor_si128(multiply_by_constant_ssse3(t[4], a32), t[5]);
    const __m128i u3 = _mm_xor_si128(multiply_by_constant_ssse3(t[6], a32), t[7]);
    const __m128i w0 = _mm_xor_si128(multiply_by_constant_ssse3(u0, a64), u1);
    const __m128i w1 = _mm_xor_si128(multiply_by_constant_ssse3(u2, a64), u3);
    __m128i v = _mm_xor_si128(multiply_by_constant_ssse3(w0, a128), w1);

    // Fold: lane k carries the weight a^(15 - k).
    v = _mm_xor_si128(multiply_by_constant_ssse3(v, k + narrow_constants::power_8 * narrow_constants::bytes),
                      _mm_srli_si128(v, 8));
    v = _mm_xor_si128(multiply_by_constant_ssse3(v, k + narrow_constants::power_4 * narrow_constants::bytes),
                      _mm_srli_si128(v, 4));
    v = _mm_xor_si128(multiply_by_constant_ssse3(v, k + narrow_constants::power_2 * narrow_constants::bytes),
                      _mm_srli_si128(v, 2));
    v = _mm_xor_si128(multiply_by_constant_ssse3(v, k + narrow_constants::power_1 * narrow_constants::bytes),
                      _mm_srli_si128(v, 1));
    if (exact) v = multiply_by_constant_ssse3(v, k + narrow_constants::inverse * narrow_constants::bytes);

    const std::uint8_t value = static_cast<std::uint8_t>(_mm_cvtsi128_si32(v) & 0xFF);
    values[i] = value;
    any |= value;
  }

  return any;
}

}  // namespace reed_solomon
}  // namespace tarvane

#endif

#endif
