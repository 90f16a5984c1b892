// SPDX-License-Identifier: MIT
// The parity of the short codes over GF(2^8) from the word's values at the
// generator's roots, for generators with fec_length distinct non-zero roots
// a_0 ... a_(f-1).
//
// A code word vanishes at every root, so the parity p of a message is the
// one whose part of the word, P(x) = sum over t of p_t x^(f-1-t), takes the
// values of the message part M(x) at the roots: P(a_i) = M(a_i), a
// Vandermonde system V p = (M(a_i)) with V[i][t] = a_i^(f-1-t). So
// p = V^-1 (M(a_i)): one evaluation of the message symbols (the parity
// symbols counted as zero and not read: what they held is no input) and a
// small matrix product, with no copy of the message. The evaluation is the
// word evaluator's, 32 symbols a step; a 16-row group of the
// multiply-accumulate kernel holds V^-1. On the AVX2 path the evaluator
// leaves a_i M(a_i) (one multiplication fewer per root), and a second copy
// of V^-1 with column i divided by a_i takes them; the two steps are one
// function there, so that nothing but the values passes between them. Up
// to 4 roots that product stays in registers: the evaluator leaves the
// values two to a register (one in each 128-bit half), each parity symbol
// is the sum of the pair registers times the two matching entries (one in
// each half), and a few unpacks gather the sums, so that no value goes
// through memory and the parity of one word comes out sooner. Beyond 4
// roots its products, one per parity symbol and pair of roots, cost more
// than the kernel's one per root.
#ifndef TARVANE_REED_SOLOMON_ROOT_VALUE_PARITY_HPP
#define TARVANE_REED_SOLOMON_ROOT_VALUE_PARITY_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "../galois/tarvane_galois_aligned_buffer.hpp"
#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_multiply_accumulate.hpp"
#include "../galois/tarvane_galois_nibble_products.hpp"
#include "../galois/tarvane_galois_split_columns.hpp"
#include "tarvane_reed_solomon_word_evaluator.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t fec_length>
class root_value_parity {
 public:
  static_assert((fec_length >= 1) && (fec_length <= 16), "the inverse keeps its rows in one group of 16");

  static constexpr std::size_t code_length = word_evaluator::word_length;
  static constexpr std::size_t data_length = code_length - fec_length;

  // gfield has power 8; roots are fec_length distinct non-zero values.
  root_value_parity(const galois::field& gfield, const std::vector<int>& roots,
                    std::shared_ptr<const galois::nibble_products> products,
                    const galois::kernel_path path = galois::kernel_path::automatic)
      : products_(std::move(products)), path_(galois::resolve_kernel_path(path)), evaluator_(gfield, roots) {
    const galois::byte_tables tables(gfield);
    constexpr std::size_t f = fec_length;

    // Gauss-Jordan on [V | I]; V is invertible because the roots differ.
    std::vector<std::vector<std::uint8_t>> v(f, std::vector<std::uint8_t>(2 * f, 0));

    for (std::size_t i = 0; i < f; ++i) {
      std::uint8_t power = 1;

      for (std::size_t t = f; t-- > 0;) {
        v[i][t] = power;
        power = tables.mul(power, static_cast<std::uint8_t>(roots[i]));
      }

      v[i][f + i] = 1;
    }

    for (std::size_t c = 0; c < f; ++c) {
      std::size_t pivot = c;

      while (v[pivot][c] == 0) {
        ++pivot;
      }

      std::swap(v[c], v[pivot]);

      const std::uint8_t inverse = tables.div(1, v[c][c]);

      for (std::size_t k = 0; k < 2 * f; ++k) {
        v[c][k] = tables.mul(v[c][k], inverse);
      }

      for (std::size_t r = 0; r < f; ++r) {
        const std::uint8_t factor = v[r][c];

        if ((r == c) || (factor == 0)) continue;

        for (std::size_t k = 0; k < 2 * f; ++k) {
          v[r][k] = static_cast<std::uint8_t>(v[r][k] ^ tables.mul(factor, v[c][k]));
        }
      }
    }

    // Column i of the inverse multiplies the value at root i; row t is
    // parity symbol t.
    inverse_ = galois::split_columns(f, f, [&](const std::size_t i, const std::size_t t) { return v[t][f + i]; });

    const auto scaled = [&](const std::size_t i, const std::size_t t) {
      return tables.div(v[t][f + i], static_cast<std::uint8_t>(roots[i]));
    };

    if constexpr (uses_register_product) {
      // Row t, pair j: the nibble products of entries (t, 2j) and
      // (t, 2j + 1), one in each half of a register.
      pair_inverse_ = galois::aligned_buffer(f * pair_count * pair_entry_bytes);

      for (std::size_t t = 0; t < f; ++t) {
        for (std::size_t i = 0; i < f; ++i) {
          const std::uint8_t entry = scaled(i, t);
          std::uint8_t* table = pair_inverse_.data() + (t * pair_count + i / 2) * pair_entry_bytes + 16 * (i % 2);

          for (std::size_t n = 0; n < 16; ++n) {
            table[n] = tables.mul(entry, static_cast<std::uint8_t>(n));
            table[32 + n] = tables.mul(entry, static_cast<std::uint8_t>(n << 4));
          }
        }
      }
    } else {
      scaled_inverse_ = galois::split_columns(f, f, scaled);
    }
  }

  root_value_parity(const root_value_parity&) = delete;
  root_value_parity& operator=(const root_value_parity&) = delete;

  // Writes the parity symbols of word (code_length symbols, low bytes read,
  // or bytes) from its message symbols; the parity symbols are not read.
  template <typename Symbol>
  void encode(Symbol* word) const {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    if (path_ == galois::kernel_path::avx2) {
      encode_avx2(word);
      return;
    }
#endif

    alignas(32) std::uint8_t values[16];
    alignas(32) std::uint8_t rows[16] = {};

    evaluator_.evaluate<fec_length, true, data_length>(path_, word, values);
    galois::multiply_accumulate<1>(path_, values, fec_length, inverse_.data(), inverse_.stride(), *products_, rows);
    set_rows(word, rows);
  }

  // The same for two words. On the AVX2 path the two evaluations come
  // first, then the two products: one word's sums fill the time the other's
  // fold and product wait on each other.
  template <typename Symbol>
  void encode_two(Symbol* first, Symbol* second) const {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    if (path_ == galois::kernel_path::avx2) {
      encode_two_avx2(first, second);
      return;
    }
#endif

    encode(first);
    encode(second);
  }

  // The kernel path the encoding runs on.
  inline galois::kernel_path kernel() const { return path_; }

 private:
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  template <typename Symbol>
  __attribute__((target("avx2"))) void encode_avx2(Symbol* word) const {
    if constexpr (uses_register_product) {
      __m256i pairs[pair_count];
      evaluator_.evaluate_pairs_avx2<fec_length, data_length>(word, pairs);
      set_parity(word, pair_product(pairs));
    } else {
      alignas(32) std::uint8_t rows[16] = {};
      alignas(32) std::uint8_t values[16];
      evaluator_.evaluate_avx2<fec_length, false, data_length>(word, values);
      galois::multiply_accumulate_avx2<1>(values, fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                          *products_, rows);
      set_parity(word, _mm_load_si128(reinterpret_cast<const __m128i*>(rows)));
    }
  }

  template <typename Symbol>
  __attribute__((target("avx2"))) void encode_two_avx2(Symbol* first, Symbol* second) const {
    if constexpr (uses_register_product) {
      __m256i pairs[2][pair_count];
      evaluator_.evaluate_pairs_avx2<fec_length, data_length>(first, pairs[0]);
      evaluator_.evaluate_pairs_avx2<fec_length, data_length>(second, pairs[1]);
      set_parity(first, pair_product(pairs[0]));
      set_parity(second, pair_product(pairs[1]));
    } else {
      alignas(32) std::uint8_t rows[2][16] = {};
      alignas(32) std::uint8_t values[2][16];
      evaluator_.evaluate_avx2<fec_length, false, data_length>(first, values[0]);
      evaluator_.evaluate_avx2<fec_length, false, data_length>(second, values[1]);
      galois::multiply_accumulate_avx2<1>(values[0], fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                          *products_, rows[0]);
      galois::multiply_accumulate_avx2<1>(values[1], fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                          *products_, rows[1]);
      set_parity(first, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[0])));
      set_parity(second, _mm_load_si128(reinterpret_cast<const __m128i*>(rows[1])));
    }
  }

  // set_rows for the rows in the bytes of p, without a byte-by-byte trip
  // through memory: the parity symbols are written a few at a time.
  template <typename Symbol>
  __attribute__((target("avx2"), always_inline)) static inline void set_parity(Symbol* word, const __m128i p) {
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
  __attribute__((target("avx2"), always_inline)) static inline void set_symbols(std::uint32_t* parity,
                                                                                const __m128i p) {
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
  __attribute__((target("avx2"), always_inline)) inline __m128i pair_product(const __m256i* pairs) const {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i low[pair_count];
    __m256i high[pair_count];

#pragma GCC unroll 16
    for (std::size_t j = 0; j < pair_count; ++j) {
      low[j] = _mm256_and_si256(pairs[j], nibble);
      high[j] = _mm256_and_si256(_mm256_srli_epi16(pairs[j], 4), nibble);
    }

    // Row t's two partial sums, in byte 0 of each half.
    __m256i sums[fec_length];

#pragma GCC unroll 16
    for (std::size_t t = 0; t < fec_length; ++t) {
      __m256i sum = _mm256_setzero_si256();

#pragma GCC unroll 16
      for (std::size_t j = 0; j < pair_count; ++j) {
        const std::uint8_t* table = pair_inverse_.data() + (t * pair_count + j) * pair_entry_bytes;
        sum = _mm256_xor_si256(sum, galois::multiply_split(low[j], high[j], table));
      }

      sums[t] = sum;
    }

    const __m256i gathered = first_bytes_together(sums);
    return _mm_xor_si128(_mm256_castsi256_si128(gathered), _mm256_extracti128_si256(gathered, 1));
  }

  // Byte t of each half: byte 0 of that half of r[t], for t < fec_length:
  // unpacks of bytes, then of pairs of them.
  __attribute__((target("avx2"), always_inline)) static inline __m256i first_bytes_together(const __m256i* r) {
    static_assert(fec_length <= 4, "two levels of unpacks gather four rows");

    if constexpr (fec_length <= 2) {
      return _mm256_unpacklo_epi8(r[0], r[fec_length - 1]);
    } else {
      return _mm256_unpacklo_epi16(_mm256_unpacklo_epi8(r[0], r[1]), _mm256_unpacklo_epi8(r[2], r[fec_length - 1]));
    }
  }
#endif

  template <typename Symbol>
  static inline void set_rows(Symbol* word, const std::uint8_t* rows) {
    Symbol* parity = word + data_length;

    for (std::size_t t = 0; t < fec_length; ++t) {
      parity[t] = rows[t];
    }
  }

  static constexpr bool uses_register_product = (fec_length <= 4);
  static constexpr std::size_t pair_count = (fec_length + 1) / 2;
  // Low-nibble products of both entries, then high-nibble products.
  static constexpr std::size_t pair_entry_bytes = 64;

  std::shared_ptr<const galois::nibble_products> products_;
  galois::kernel_path path_;
  word_evaluator evaluator_;
  galois::split_columns inverse_;
  galois::split_columns scaled_inverse_;
  galois::aligned_buffer pair_inverse_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
