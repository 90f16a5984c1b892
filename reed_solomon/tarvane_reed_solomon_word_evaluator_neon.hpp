// SPDX-License-Identifier: MIT
// The NEON version of word_evaluator's evaluation (see
// tarvane_reed_solomon_word_evaluator.hpp), with 16-byte vectors: the word
// packed into sixteen 16-byte chunks, Horner's rule over the chunks as a
// tree with the constants point^16, point^32, point^64 and point^128, then a
// halving fold of the 16 lanes with point^8, point^4, point^2 and point.
#ifndef TARVANE_REED_SOLOMON_WORD_EVALUATOR_NEON_HPP
#define TARVANE_REED_SOLOMON_WORD_EVALUATOR_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_neon.hpp"
#include "tarvane_reed_solomon_word_evaluator_constants.hpp"

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

namespace tarvane {
namespace reed_solomon {

inline uint8x16_t multiply_by_constant_neon(const uint8x16_t v, const std::uint8_t* table) {
  return galois::multiply_by_tables_neon(v, vld1q_u8(table), vld1q_u8(table + 16));
}

// Chunk c holds symbols 16c .. 16c + 15 as bytes, in order: the low bytes
// of 16 little-endian 32-bit symbols are every fourth byte, which vld4q_u8
// gathers. Symbols from length on count as zero and are not read: the last
// chunk is read from length - 16 and moved down. The word has 255 symbols;
// the 256th byte is zero, which makes the folded sum a * W(a).
template <std::size_t length>
inline void load_chunks_neon(const std::uint32_t* word, uint8x16_t* chunk) {
  static_assert((length > 240) && (length <= 255), "the last chunk holds the word's end");
  const std::uint8_t* bytes = reinterpret_cast<const std::uint8_t*>(word);

  TARVANE_GALOIS_UNROLL(15)
  for (std::size_t c = 0; c < 15; ++c) {
    chunk[c] = vld4q_u8(bytes + 64 * c).val[0];
  }
  chunk[15] = vextq_u8(vld4q_u8(bytes + 4 * (length - 16)).val[0], vdupq_n_u8(0), static_cast<int>(256 - length));
}

// The same from bytes, read as they are.
template <std::size_t length>
inline void load_chunks_neon(const std::uint8_t* word, uint8x16_t* chunk) {
  static_assert((length > 240) && (length <= 255), "the last chunk holds the word's end");

  TARVANE_GALOIS_UNROLL(15)
  for (std::size_t c = 0; c < 15; ++c) {
    chunk[c] = vld1q_u8(word + 16 * c);
  }
  chunk[15] = vextq_u8(vld1q_u8(word + length - 16), vdupq_n_u8(0), static_cast<int>(256 - length));
}

// Fills values[0 .. points - 1] with W(point_i), or point_i * W(point_i)
// when not exact, and returns their OR. The word's symbols are 32-bit (the
// low byte read) or bytes, those from length on counted as zero. constants
// holds narrow_constants for each point.
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
inline int evaluate_word_neon(const Symbol* word, const std::uint8_t* constants, std::uint8_t* values) {
  uint8x16_t chunk[16];
  load_chunks_neon<length>(word, chunk);

  int any = 0;

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < points; ++i) {
    const std::uint8_t* k = constants + i * narrow_constants::per_point * narrow_constants::bytes;
    const std::uint8_t* a16 = k + narrow_constants::power_16 * narrow_constants::bytes;
    const std::uint8_t* a32 = k + narrow_constants::power_32 * narrow_constants::bytes;
    const std::uint8_t* a64 = k + narrow_constants::power_64 * narrow_constants::bytes;
    const std::uint8_t* a128 = k + narrow_constants::power_128 * narrow_constants::bytes;

    // The chunks weighted a^(16 (15 - c)), as a tree four multiplications deep.
    uint8x16_t t[8];
    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t c = 0; c < 8; ++c) {
      t[c] = veorq_u8(multiply_by_constant_neon(chunk[2 * c], a16), chunk[2 * c + 1]);
    }
    const uint8x16_t u0 = veorq_u8(multiply_by_constant_neon(t[0], a32), t[1]);
    const uint8x16_t u1 = veorq_u8(multiply_by_constant_neon(t[2], a32), t[3]);
    const uint8x16_t u2 = veorq_u8(multiply_by_constant_neon(t[4], a32), t[5]);
    const uint8x16_t u3 = veorq_u8(multiply_by_constant_neon(t[6], a32), t[7]);
    const uint8x16_t w0 = veorq_u8(multiply_by_constant_neon(u0, a64), u1);
    const uint8x16_t w1 = veorq_u8(multiply_by_constant_neon(u2, a64), u3);
    uint8x16_t v = veorq_u8(multiply_by_constant_neon(w0, a128), w1);

    // Fold: lane k carries the weight a^(15 - k).
    const uint8x16_t zero = vdupq_n_u8(0);
    v = veorq_u8(multiply_by_constant_neon(v, k + narrow_constants::power_8 * narrow_constants::bytes),
                 vextq_u8(v, zero, 8));
    v = veorq_u8(multiply_by_constant_neon(v, k + narrow_constants::power_4 * narrow_constants::bytes),
                 vextq_u8(v, zero, 4));
    v = veorq_u8(multiply_by_constant_neon(v, k + narrow_constants::power_2 * narrow_constants::bytes),
                 vextq_u8(v, zero, 2));
    v = veorq_u8(multiply_by_constant_neon(v, k + narrow_constants::power_1 * narrow_constants::bytes),
                 vextq_u8(v, zero, 1));
    if (exact) v = multiply_by_constant_neon(v, k + narrow_constants::inverse * narrow_constants::bytes);

    const std::uint8_t value = vgetq_lane_u8(v, 0);
    values[i] = value;
    any |= value;
  }

  return any;
}

}  // namespace reed_solomon
}  // namespace tarvane

#endif

#endif
