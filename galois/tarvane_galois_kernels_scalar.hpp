// SPDX-License-Identifier: MIT
// The plain kernel set, which every CPU runs, and plain_kernels, the plain
// versions a kernel set inherits for the operations it has no version of
// its own for. Every kernel set offers the same operations (static members
// of its struct):
//
//   multiply_accumulate<groups>   out[i] ^= sum over j of column_j[i] s_j
//   scaled_add, scale             dst ^= c src, dst = c src
//   dot_product                   out[r] = sum over i of c(r, i) in[i]
//   dot_product_streaming         the same, out stored past the caches
//   dot_product_check             the same ^ expected[r], and their OR
//   dot_product_correct           the check with one shard corrected in
//                                 place (up to correct_rows rows)
//   dot_product_check_ones, dot_product_correct_ones
//                                 the same with row 0 the sum of every
//                                 symbol, no products (up to ones_rows)
//   multiply_linear_factors<room> poly (1 + f_0 x) ... mod x^room
//   shift_register_remainder<groups>
//                                 m(x) x^r mod g(x), 16 symbols a step
//   evaluate_word<points, exact, length>
//                                 a 255-symbol word's values at points
//   parity_from_values<f, length> those values times a matrix, as parity
//   parity_from_values_two        the same for two words
//   parity_holds<rows, columns>   whether a word's parity is its message's
//   parity<rows, columns>         a message's parity on the same constants
//   parity_words<rows, columns>   the same for many byte words, in place
//   matrix_words<rows, columns>   a matrix times many byte words, in place
//   berlekamp_massey<fec_length>  the decoder's locator iteration
//   word_sums<rows, length>       a whole word's sums, its syndromes
//   all_below                     every entry of a list in [0, bound)
//
// and its name, its path, whether this CPU runs it and whether its shift
// register is the faster way to a long remainder (fast_shift_register) and
// whether its parity_holds beats the syndromes (fast_parity_check) and
// whether its berlekamp_massey reads the field's map into the field of
// 0x11B (berlekamp_massey_in_field_image) and from how many words its
// matrix_words beats the product word by word (matrix_words_from). The plain versions
// are the reference the other sets are tested against; plain_kernels<Set>
// builds its compound operations from Set's own building blocks.
#ifndef TARVANE_GALOIS_KERNELS_SCALAR_HPP
#define TARVANE_GALOIS_KERNELS_SCALAR_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_berlekamp_massey.hpp"
#include "tarvane_galois_dot_product.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_linear_factors.hpp"
#include "tarvane_galois_matrix_words.hpp"
#include "tarvane_galois_multiply_accumulate.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_parity_check.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_range_check.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_scaled_add.hpp"
#include "tarvane_galois_shift_register.hpp"
#include "tarvane_galois_value_product.hpp"
#include "tarvane_galois_word_evaluation.hpp"
#include "tarvane_galois_word_sums.hpp"

namespace tarvane {
namespace galois {

template <typename Set>
struct plain_kernels {
  static constexpr bool compiled = true;
  // The constant format its kernels read.
  typedef nibble_layout layout;
  // Whether the set's shift register beats its multiply-accumulate over
  // all message positions when the columns crowd the L1 data cache.
  static constexpr bool fast_shift_register = false;
  // Whether the set checks code words faster than through their syndromes
  // (parity_holds); its constants then include the gf2p8mulb form.
  static constexpr bool fast_parity_check = false;
  // Whether the set's Berlekamp-Massey iteration works in the field of
  // 0x11B (its constants then need the field's map there).
  static constexpr bool berlekamp_massey_in_field_image = false;
  // From how many byte words of rows parity bytes the set's matrix_words
  // beats their parity one word at a time; 0: never.
  static constexpr std::size_t matrix_words_from(std::size_t) { return 0; }

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    multiply_accumulate_scalar<groups>(scalars, count, columns, stride, products, out);
  }

  static void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
    scaled_add_scalar(dst, src, count, products, c);
  }

  static void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                    const scalar_constants& products, const std::uint8_t c) {
    scale_scalar(dst, src, count, products, c);
  }

  static void dot_product(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                          const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
    dot_product_scalar(tables, rows, inputs, in, out, count);
  }

  // The same, the outputs to be read long after (stored past the caches
  // where the set can): the set's own dot product unless it has this one.
  static void dot_product_streaming(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                                    const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
    Set::dot_product(tables, rows, inputs, in, out, count);
  }

  static bool dot_product_check(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                                const std::uint8_t* const* in, const std::uint8_t* const* expected,
                                std::uint8_t* const* differences, std::uint8_t* mask, const std::size_t count) {
    return dot_product_check_scalar(tables, rows, inputs, in, expected, differences, mask, count);
  }

  // The most rows dot_product_correct takes in one pass; 0 where the set
  // has no pass of its own (the shards then correct through
  // dot_product_check and separate steps).
  static constexpr std::size_t correct_rows = 0;

  static correction_counts dot_product_correct(const std::uint8_t* const* tables, const std::size_t rows,
                                               const std::size_t inputs, const std::uint8_t* const* in,
                                               const std::uint8_t* const* expected, const std::uint8_t* const* effects,
                                               const std::size_t chosen, const std::uint8_t* inverse,
                                               std::uint8_t* target, std::uint8_t* change, std::uint8_t* residue,
                                               const std::size_t count) {
    return dot_product_correct_scalar(tables, rows, inputs, in, expected, effects, chosen, inverse, target, change,
                                      residue, count);
  }

  // The check and the correction where the code's checks include the sum
  // of every symbol (row 0 implied, see dot_product_check_ones_scalar):
  // the most rows the set's own pass takes, 0 where it has none (the plain
  // versions then run, for any rows).
  static constexpr std::size_t ones_rows = 0;

  static bool dot_product_check_ones(const std::uint8_t* const* tables, const std::size_t rows,
                                     const std::size_t inputs, const std::uint8_t* const* in,
                                     const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                     std::uint8_t* mask, const std::size_t count) {
    return dot_product_check_ones_scalar(tables, rows, inputs, in, expected, differences, mask, count);
  }

  static correction_counts dot_product_correct_ones(const std::uint8_t* const* tables, const std::size_t rows,
                                                    const std::size_t inputs, const std::uint8_t* const* in,
                                                    const std::uint8_t* const* expected,
                                                    const std::uint8_t* const* effects, std::uint8_t* target,
                                                    const bool apart, std::uint8_t* change, std::uint8_t* residue,
                                                    const std::size_t count) {
    return dot_product_correct_ones_scalar(tables, rows, inputs, in, expected, effects, target, apart, change, residue,
                                           count);
  }

  template <std::size_t room>
  static void multiply_linear_factors(std::uint8_t* poly, const std::size_t size, const std::uint8_t* factors,
                                      const std::size_t count, const scalar_constants& products) {
    multiply_linear_factors_by_updates<room, Set>(poly, size, factors, count, products);
  }

  template <std::size_t groups, typename Symbol>
  static void shift_register_remainder(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                       const scalar_constants& products, std::uint8_t* out) {
    shift_register_remainder_scalar<groups>(symbols, count, columns, products, out);
  }

  // points is constants.count(); the plain version evaluates exactly.
  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return evaluate_word_plain<length>(word, constants, values);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values(Symbol* word, const point_constants& points, const value_product& product,
                                 const scalar_constants& products) {
    galois::parity_from_values<f, length, Set>(word, points, product, products);
  }

  template <std::size_t f, std::size_t length, typename Symbol>
  static void parity_from_values_two(Symbol* first, Symbol* second, const point_constants& points,
                                     const value_product& product, const scalar_constants& products) {
    Set::template parity_from_values<f, length>(first, points, product, products);
    Set::template parity_from_values<f, length>(second, points, product, products);
  }

  template <std::size_t rows, std::size_t columns, typename Symbol>
  static bool parity_holds(const Symbol* word, const parity_check_constants& constants) {
    return parity_holds_plain<rows, columns>(word, constants);
  }

  template <std::size_t rows, std::size_t columns, typename Symbol>
  static void parity(const Symbol* message, const parity_check_constants& constants, std::uint8_t* out) {
    parity_plain<rows, columns>(message, constants, out);
  }

  template <std::size_t rows, std::size_t columns>
  static void parity_words(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           const parity_check_constants& constants) {
    for (std::size_t k = 0; k < count; ++k) {
      Set::template parity<rows, columns>(words + k * stride, constants, words + k * stride + columns);
    }
  }

  template <std::size_t rows, std::size_t columns>
  static void matrix_words(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           const std::uint8_t* coefficients, const scalar_constants& products) {
    matrix_words_by_dot_products<rows, columns, Set>(words, count, stride, coefficients, products);
  }

  template <typename Entry>
  static bool all_below(const Entry* entries, const std::size_t count, const std::size_t bound) {
    return all_below_plain(entries, count, bound);
  }

  template <std::size_t fec_length>
  static bool berlekamp_massey(std::uint8_t* lambda, std::size_t& size, std::uint8_t* delta,
                               const std::size_t erasure_count, const berlekamp_massey_constants& constants) {
    return berlekamp_massey_by_updates<fec_length, Set>(lambda, size, delta, erasure_count, constants);
  }

  template <std::size_t rows, std::size_t length, typename Symbol>
  static void word_sums(const Symbol* word, const word_sums_constants& constants, std::uint8_t* out) {
    word_sums_plain<rows, length>(word, constants, out);
  }
};

// A kernel set this build has no code for: listed, never run.
template <kernel_path set_path>
struct absent_kernels {
  static constexpr bool compiled = false;
  static constexpr kernel_path path = set_path;
  static bool cpu_runs() { return false; }
};

struct scalar_kernels : plain_kernels<scalar_kernels> {
  static constexpr kernel_path path = kernel_path::scalar;
  static constexpr std::size_t correct_rows = 255;
  static constexpr std::size_t ones_rows = 255;
  static constexpr const char* name = "scalar";
  static bool cpu_runs() { return true; }
};

}  // namespace galois
}  // namespace tarvane

#endif
