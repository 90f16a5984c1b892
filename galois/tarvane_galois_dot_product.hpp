// SPDX-License-Identifier: MIT
// A constant matrix applied to long byte vectors, over GF(2^8):
//
//    out[r][x] = sum over i < inputs of c(r, i) * in[i][x]    (r < rows, x < count)
//
// the product of erasure coding, where the vectors are whole shards. The
// scalars come as their product tables (scalar_constants::table), row by
// row: tables[r * inputs + i] for c(r, i); at most 255 inputs (the symbols
// of a code word of GF(2^8)). Each output is written, not added to; no
// output may overlap an input. The vector versions
// (tarvane_galois_vector_kernels.hpp) take a few rows at a time, each
// input vector loaded once for all of them and the sums kept in registers;
// the plain version here runs on every CPU and is the reference they are
// tested against. dot_product (in tarvane_galois_kernel_sets.hpp) runs the
// one of a path.
#ifndef TARVANE_GALOIS_DOT_PRODUCT_HPP
#define TARVANE_GALOIS_DOT_PRODUCT_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_nibble_layout.hpp"

namespace tarvane {
namespace galois {

// The tables are nibble product tables (nibble_layout).
inline void dot_product_scalar(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                               const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t* o = out[r];

    for (std::size_t x = 0; x < count; ++x) {
      std::uint8_t sum = 0;

      for (std::size_t i = 0; i < inputs; ++i) {
        sum = static_cast<std::uint8_t>(sum ^ table_product(tables[r * inputs + i], in[i][x]));
      }

      o[x] = sum;
    }
  }
}

// The check of a product against expected rows: d_r[x] = out_r[x] ^
// expected[r][x], written to differences[r] when differences is given,
// their OR over the rows to mask[x] when mask is given (count bytes).
// Returns whether any d_r byte is non-zero. With out_r the parity rows and
// expected the stored parity, it checks shards: the differences are zero
// exactly in the columns that are code words.
inline bool dot_product_check_scalar(const std::uint8_t* const* tables, const std::size_t rows,
                                     const std::size_t inputs, const std::uint8_t* const* in,
                                     const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                     std::uint8_t* mask, const std::size_t count) {
  unsigned any = 0;

  for (std::size_t x = 0; x < count; ++x) {
    unsigned all = 0;

    for (std::size_t r = 0; r < rows; ++r) {
      unsigned sum = expected[r][x];

      for (std::size_t i = 0; i < inputs; ++i) {
        sum ^= table_product(tables[r * inputs + i], in[i][x]);
      }

      if (differences) differences[r][x] = static_cast<std::uint8_t>(sum);
      all |= sum;
    }

    if (mask) mask[x] = static_cast<std::uint8_t>(all);
    any |= all;
  }

  return any != 0;
}

// The check where the code's checks include the sum of every symbol (a
// root 1 of the generator, so that the parity rows' entries add up to 1 in
// every column): row 0's entries are taken as 1 ^ the sum of the other
// rows' (its tables are not read), so that its product is the XOR of the
// inputs and of the other rows' products, with no product of its own.
// Otherwise as dot_product_check; with rows that hold that property, the
// same outputs.
inline bool dot_product_check_ones_scalar(const std::uint8_t* const* tables, const std::size_t rows,
                                          const std::size_t inputs, const std::uint8_t* const* in,
                                          const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                          std::uint8_t* mask, const std::size_t count) {
  unsigned any = 0;

  for (std::size_t x = 0; x < count; ++x) {
    unsigned first = 0;
    for (std::size_t i = 0; i < inputs; ++i) first ^= in[i][x];
    unsigned all = 0;

    for (std::size_t r = 1; r < rows; ++r) {
      unsigned product = 0;

      for (std::size_t i = 0; i < inputs; ++i) {
        product ^= table_product(tables[r * inputs + i], in[i][x]);
      }

      first ^= product;
      const unsigned d = product ^ expected[r][x];
      if (differences) differences[r][x] = static_cast<std::uint8_t>(d);
      all |= d;
    }

    first ^= expected[0][x];
    if (differences) differences[0][x] = static_cast<std::uint8_t>(first);
    all |= first;
    if (mask) mask[x] = static_cast<std::uint8_t>(all);
    any |= all;
  }

  return any != 0;
}

// What dot_product_correct found in its columns.
// The damaged columns (not code words as passed in) are those corrected and
// those with a residue: a column whose differences are not all zero has a
// non-zero error where its residue is zero.
struct correction_counts {
  // Bytes of the target changed.
  std::size_t corrected = 0;
  // Whether any column's residue is non-zero (not explained by the target).
  bool unexplained = false;
};

// A column's correction: the target's byte changed by e where the rows
// leave nothing (left zero), the change kept, otherwise the residue left
// kept and the column counted as unexplained.
inline void apply_correction(const std::uint8_t e, const unsigned left, std::uint8_t& target, std::uint8_t& change,
                             std::uint8_t& residue, correction_counts& counts) {
  const std::uint8_t applied = (left == 0) ? e : 0;
  target = static_cast<std::uint8_t>(target ^ applied);
  change = applied;
  if (left != 0) residue = static_cast<std::uint8_t>(left);
  counts.corrected += (applied != 0) ? 1 : 0;
  counts.unexplained = counts.unexplained || (left != 0);
}

// Repair's usual case, one shard corrected as the shards are checked. The
// differences d_r as in dot_product_check (the product of the parity rows
// and in, ^ expected); the error of the target shard e = inverse d_chosen;
// the residue d_r ^ effect_r e ORed over the rows (effect_r the target's
// coefficient in row r), written to residue[x] where not zero (residue
// is left as it is elsewhere: pass it zeroed). Where the residue is zero
// the column is the code word that differs from it at the target alone:
// target[x] ^= e, and change[x] = e; elsewhere target[x] is left as it
// was and change[x] = 0. target is one of in or expected (written in place,
// each column after its bytes are read); inverse and the effects are
// tables as the rows'.
inline correction_counts dot_product_correct_scalar(const std::uint8_t* const* tables, const std::size_t rows,
                                                    const std::size_t inputs, const std::uint8_t* const* in,
                                                    const std::uint8_t* const* expected,
                                                    const std::uint8_t* const* effects, const std::size_t chosen,
                                                    const std::uint8_t* inverse, std::uint8_t* target,
                                                    std::uint8_t* change, std::uint8_t* residue,
                                                    const std::size_t count) {
  correction_counts counts;
  std::uint8_t d[256];

  for (std::size_t x = 0; x < count; ++x) {
    for (std::size_t r = 0; r < rows; ++r) {
      unsigned sum = expected[r][x];
      for (std::size_t i = 0; i < inputs; ++i) sum ^= table_product(tables[r * inputs + i], in[i][x]);
      d[r] = static_cast<std::uint8_t>(sum);
    }

    const std::uint8_t e = table_product(inverse, d[chosen]);
    unsigned left = 0;
    for (std::size_t r = 0; r < rows; ++r) left |= static_cast<unsigned>(d[r] ^ table_product(effects[r], e));

    apply_correction(e, left, target[x], change[x], residue[x], counts);
  }

  return counts;
}

// The same where the code's checks include the sum of every symbol (see
// dot_product_check_ones_scalar; row 0's tables are not read): the
// target's error is that sum, e = the XOR of every in and expected byte of
// the column (the target's coefficient in it is 1, whichever shard it is),
// with no product and no inverse; the residue d_r ^ effect_r e ORed over
// the rows r >= 1 (effects[0] is not read). Where the column is the target's
// error alone, that sum is the error and the other rows confirm it;
// otherwise as dot_product_correct_scalar.
//
// With apart, the target is a data shard passed apart from in (in holds
// the others, the tables their columns): the sum of every in and expected
// byte is then the target's byte in the code word, v, the rows confirm v
// (d_r ^ effect_r v, d_r without the target) and the error is v ^ the
// target's byte. The same results, with a product less in each row.
inline correction_counts dot_product_correct_ones_scalar(const std::uint8_t* const* tables, const std::size_t rows,
                                                         const std::size_t inputs, const std::uint8_t* const* in,
                                                         const std::uint8_t* const* expected,
                                                         const std::uint8_t* const* effects, std::uint8_t* target,
                                                         const bool apart, std::uint8_t* change, std::uint8_t* residue,
                                                         const std::size_t count) {
  correction_counts counts;
  std::uint8_t d[256];

  for (std::size_t x = 0; x < count; ++x) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < inputs; ++i) sum ^= in[i][x];
    for (std::size_t r = 0; r < rows; ++r) sum ^= expected[r][x];
    for (std::size_t r = 1; r < rows; ++r) {
      unsigned value = expected[r][x];
      for (std::size_t i = 0; i < inputs; ++i) value ^= table_product(tables[r * inputs + i], in[i][x]);
      d[r] = static_cast<std::uint8_t>(value);
    }

    const std::uint8_t v = static_cast<std::uint8_t>(sum);
    unsigned left = 0;
    for (std::size_t r = 1; r < rows; ++r) left |= static_cast<unsigned>(d[r] ^ table_product(effects[r], v));

    const std::uint8_t e = apart ? static_cast<std::uint8_t>(v ^ target[x]) : v;
    apply_correction(e, left, target[x], change[x], residue[x], counts);
  }

  return counts;
}

}  // namespace galois
}  // namespace tarvane

#endif
