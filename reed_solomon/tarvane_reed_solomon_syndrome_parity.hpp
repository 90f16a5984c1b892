// The parity of the short codes over GF(2^8) from the word's values at the
// generator's roots, for generators with fec_length distinct non-zero roots
// a_0 ... a_(f-1).
//
// A code word vanishes at every root, so the parity p of a message is the
// one whose part of the word, P(x) = sum over t of p_t x^(f-1-t), takes the
// values of the message part M(x) at the roots: P(a_i) = M(a_i), a
// Vandermonde system V p = (M(a_i)) with V[i][t] = a_i^(f-1-t). The word
// with whatever parity q it holds has values S_i = M(a_i) + Q(a_i), so
// p = V^-1 S + q: one evaluation of the whole word, a small matrix product
// and an XOR, with no copy of the message. The evaluation is the word
// evaluator's, 32 symbols a step; a 16-row group of the multiply-accumulate
// kernel holds V^-1. On the AVX2 path the evaluator leaves a_i S_i (one
// multiplication fewer per root), and a second copy of V^-1 with column i
// divided by a_i takes them; the two steps are one function there, so that
// nothing but the values passes between them.
#ifndef TARVANE_REED_SOLOMON_SYNDROME_PARITY_HPP
#define TARVANE_REED_SOLOMON_SYNDROME_PARITY_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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
class syndrome_parity {
 public:
  static_assert((fec_length >= 1) && (fec_length <= 16), "the inverse keeps its rows in one group of 16");

  static constexpr std::size_t code_length = word_evaluator::word_length;
  static constexpr std::size_t data_length = code_length - fec_length;

  // gfield has power 8; roots are fec_length distinct non-zero values.
  syndrome_parity(const galois::field& gfield, const std::vector<int>& roots,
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
    scaled_inverse_ = galois::split_columns(f, f, [&](const std::size_t i, const std::size_t t) {
      return tables.div(v[t][f + i], static_cast<std::uint8_t>(roots[i]));
    });
  }

  syndrome_parity(const syndrome_parity&) = delete;
  syndrome_parity& operator=(const syndrome_parity&) = delete;

  // Replaces the parity symbols of word (code_length symbols, low bytes
  // read, or bytes) by those of its message symbols.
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

    evaluator_.evaluate<fec_length>(path_, word, values);
    galois::multiply_accumulate<1>(path_, values, fec_length, inverse_.data(), inverse_.stride(), *products_, rows);
    add_rows(word, rows);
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

  inline bool uses_avx2() const { return path_ == galois::kernel_path::avx2; }
  // The kernel path the encoding runs on.
  inline galois::kernel_path kernel() const { return path_; }

 private:
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  template <typename Symbol>
  __attribute__((target("avx2"))) void encode_avx2(Symbol* word) const {
    alignas(32) std::uint8_t values[16];
    alignas(32) std::uint8_t rows[16] = {};

    evaluator_.evaluate_avx2<fec_length, false>(word, values);
    galois::multiply_accumulate_avx2<1>(values, fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                        *products_, rows);

    add_rows(word, rows);
  }

  template <typename Symbol>
  __attribute__((target("avx2"))) void encode_two_avx2(Symbol* first, Symbol* second) const {
    alignas(32) std::uint8_t values[2][16];
    alignas(32) std::uint8_t rows[2][16] = {};

    evaluator_.evaluate_avx2<fec_length, false>(first, values[0]);
    evaluator_.evaluate_avx2<fec_length, false>(second, values[1]);
    galois::multiply_accumulate_avx2<1>(values[0], fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                        *products_, rows[0]);
    galois::multiply_accumulate_avx2<1>(values[1], fec_length, scaled_inverse_.data(), scaled_inverse_.stride(),
                                        *products_, rows[1]);
    add_rows(first, rows[0]);
    add_rows(second, rows[1]);
  }
#endif

  template <typename Symbol>
  static inline void add_rows(Symbol* word, const std::uint8_t* rows) {
    Symbol* parity = word + data_length;

    for (std::size_t t = 0; t < fec_length; ++t) {
      parity[t] = static_cast<Symbol>((parity[t] & 0xFF) ^ rows[t]);
    }
  }

  std::shared_ptr<const galois::nibble_products> products_;
  galois::kernel_path path_;
  word_evaluator evaluator_;
  galois::split_columns inverse_;
  galois::split_columns scaled_inverse_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
