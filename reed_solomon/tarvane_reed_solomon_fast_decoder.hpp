// SPDX-License-Identifier: MIT
// The decoder's steps over GF(2^8) on plain byte arrays, with table lookups
// and the vector kernels of galois/: syndromes, erasure locator, error
// evaluator, Berlekamp-Massey, the locator's roots (solved directly up to
// degree 4, searched above) and Forney's error values. They compute what
// the polynomial steps of the decoder compute; the decoder chains them and
// applies its outcome rules.
//
// Index conventions are the decoder's (symbol_positions): symbol j of a
// block is the coefficient of x^(code_length - 1 - j) and is named by its
// root exponent r, j + 1 for the full code with spacing 1. Shortened codes
// and spaced roots live in tables built once: the erasure locators, the
// root exponents that name symbols, and each one's position.
#ifndef TARVANE_REED_SOLOMON_FAST_DECODER_HPP
#define TARVANE_REED_SOLOMON_FAST_DECODER_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_linear_factors.hpp"
#include "../galois/tarvane_galois_low_degree_roots.hpp"
#include "../galois/tarvane_galois_multiply_accumulate.hpp"
#include "../galois/tarvane_galois_nibble_products.hpp"
#include "../galois/tarvane_galois_scaled_add.hpp"
#include "../galois/tarvane_galois_split_columns.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_parity_matrix.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"
#include "tarvane_reed_solomon_word_evaluator.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length>
class fast_decoder {
  static constexpr std::size_t fec_groups = (fec_length + 15) / 16;
  // Room for a locator and its corrections: a correction of up to
  // fec_length + 1 coefficients added at a shift of up to fec_length. The
  // syndromes take 16 * fec_groups bytes.
  static constexpr std::size_t locator_room = 2 * fec_length + 2;
  static constexpr std::size_t buffer_bytes = ((std::max(locator_room, 16 * fec_groups) + 31) / 32) * 32;

 public:
  typedef block<code_length, fec_length> block_type;

  struct alignas(32) byte_buffer {
    // Left uninitialized: the code-word check must not pay for clearing.
    std::array<std::uint8_t, buffer_bytes> c;

    inline void zero() { c.fill(0); }

    inline std::uint8_t& operator[](const std::size_t i) { return c[i]; }
    inline const std::uint8_t& operator[](const std::size_t i) const { return c[i]; }
    inline std::uint8_t* data() { return c.data(); }
    inline const std::uint8_t* data() const { return c.data(); }
  };

  // A polynomial with byte coefficients; size counts the coefficients. In
  // the locator every byte above them is zero, which its in-place updates
  // need; in the spare correction buffers they are left as they are and
  // never read.
  struct byte_poly {
    std::size_t size = 0;
    byte_buffer c;

    int degree() const { return static_cast<int>(size) - 1; }

    void trim() {
      while ((size > 0) && (c[size - 1] == 0)) {
        --size;
      }
    }
  };

  typedef std::array<int, code_length> root_array;
  typedef std::array<std::uint8_t, code_length> error_array;

  // gfield has power 8 and at least code_length non-zero elements;
  // syndrome_points are the fec_length roots of the generator,
  // forney_factors[r] the factor X^(1 - b) of Forney's formula at root
  // exponent r, positions the symbols' locators and root exponents.
  fast_decoder(const galois::field& gfield, const std::vector<int>& syndrome_points,
               const std::vector<int>& forney_factors, const symbol_positions<code_length>& positions,
               const galois::kernel_path path)
      : path_(galois::resolve_kernel_path(path)),
        tables_(gfield),
        low_degree_(tables_),
        products_(std::make_shared<const galois::nibble_products>(gfield)) {
    if constexpr (!uses_word_evaluator) parity_.emplace(gfield, syndrome_points, products_, path);

    for (std::size_t r = 0; r < forney_factors_.size(); ++r) {
      forney_factors_[r] = static_cast<std::uint8_t>(forney_factors[r]);
      positions_[r] = static_cast<std::uint8_t>(positions.position(r));
    }

    for (std::size_t j = 0; j < code_length; ++j) {
      erasure_locators_[j] = tables_.exp(positions.locator_exponent(j));
      // alpha^r = X_j^-1, r in 1 .. 255.
      erasure_roots_[j] = static_cast<std::uint8_t>(255 - positions.locator_exponent(j));
    }

    // The top bit of byte r of word r / 8 is set when root exponent r names
    // a symbol of the shortened word.
    if constexpr (shortened) {
      for (const int r : positions.root_exponents()) {
        const std::size_t bit = 8 * (static_cast<std::size_t>(r) % 8) + 7;
        root_mask_[static_cast<std::size_t>(r) / 8] |= std::uint64_t{1} << bit;
      }
    }

    if (uses_word_evaluator) {
      word_evaluator_.reset(new word_evaluator(gfield, syndrome_points));
    }

    // Syndrome i of a polynomial of degree below fec_length: column d is
    // point_i^d.
    syndrome_columns_ = galois::split_columns(fec_length, fec_length, [&](const std::size_t d, const std::size_t i) {
      return gfield.exp(syndrome_points[i], static_cast<int>(d));
    });

    // Values at every field element: column d, row t is alpha^(t * d).
    value_columns_ = galois::split_columns(
        poly_room, 256, [&](const std::size_t d, const std::size_t t) { return tables_.exp((t * d) % 255); });
  }

  fast_decoder(const fast_decoder&) = delete;
  fast_decoder& operator=(const fast_decoder&) = delete;

  inline galois::kernel_path kernel() const { return path_; }

  // Syndromes of the received word into syndrome[0 .. fec_length - 1].
  // Returns false, leaving syndrome unspecified, for a code word.
  //
  // Few points: the word is evaluated at each. Many: through its parity
  // difference; the message part re-encoded gives a code word, so the
  // received word and its parity difference have the same syndromes, and
  // the difference is zero exactly when the word is a code word.
  //
  // The word's symbols are a block's (32 bits, the low byte read) or bytes.
  template <typename Symbol>
  bool syndromes(const Symbol* word, byte_buffer& syndrome) const {
    if constexpr (uses_word_evaluator) {
      if (word_evaluator_->vanishes<fec_length>(path_, word)) return false;

      word_evaluator_->evaluate<fec_length>(path_, word, syndrome.data());
      return true;
    }

    std::uint8_t parity[fec_length];
    parity_->parity(word, parity);

    // The test first, in block order, which vectorizes; the difference
    // only for a word that is not a code word.
    std::uint32_t any = 0;

    for (std::size_t k = 0; k < fec_length; ++k) {
      any |= (word[data_length + k] & 0xFF) ^ parity[k];
    }

    if (any == 0) return false;

    // difference[d] is the coefficient of x^d, d < fec_length.
    std::array<std::uint8_t, fec_length> difference;

    for (std::size_t k = 0; k < fec_length; ++k) {
      difference[fec_length - 1 - k] = static_cast<std::uint8_t>((word[data_length + k] & 0xFF) ^ parity[k]);
    }

    for (std::size_t i = 0; i < 16 * fec_groups; ++i) {
      syndrome[i] = 0;
    }

    galois::multiply_accumulate<fec_groups>(path_, difference.data(), fec_length, syndrome_columns_.data(),
                                            syndrome_columns_.stride(), *products_, syndrome.data());
    return true;
  }

  // The locator X of the symbol at position p.
  inline std::uint8_t locator(const std::size_t p) const { return erasure_locators_[p]; }

  // The erasure locator of the count distinct locators X_n of the erased
  // positions, lambda = (1 + X_0 x) ... (1 + X_(count-1) x), and the error
  // evaluator that goes with it, omega = lambda S mod x^fec_length: the
  // syndromes times the same factors.
  void erasure_locator(const std::uint8_t* locators, const std::size_t count, const byte_buffer& syndrome,
                       byte_poly& lambda, byte_buffer& omega) const {
    lambda.c.zero();
    lambda.c[0] = 1;
    galois::multiply_linear_factors<fec_length + 1>(path_, lambda.c.data(), 1, locators, count, *products_);
    lambda.size = count + 1;

    omega.zero();
    std::memcpy(omega.data(), syndrome.data(), fec_length);
    galois::multiply_linear_factors<fec_length>(path_, omega.data(), fec_length, locators, count, *products_);
  }

  // The same iteration as the decoder's modified_berlekamp_massey_algorithm.
  // Besides lambda and previous = x^shift B(x) it keeps delta = lambda S and
  // theta = B S, both mod x^fec_length, updated alongside with the same
  // scalars: the discrepancy of step i is then delta's coefficient i, and
  // delta ends as the error evaluator. (The locator's degree never exceeds
  // its length L, so delta_i is exactly the discrepancy's sum.)
  //
  // Returns whether it changed lambda: it does not when every discrepancy
  // is zero.
  bool berlekamp_massey(byte_poly& lambda, byte_buffer& delta, const std::size_t erasure_count) const {
    // Two buffers each for B and theta; a length change writes the new
    // ones into the spare pair and flips the pointers.
    std::array<byte_poly, 2> b_buffers;
    std::array<byte_buffer, 2> theta_buffers;
    b_buffers[0] = lambda;
    theta_buffers[0] = delta;

    byte_poly* b = &b_buffers[0];
    byte_poly* next_b = &b_buffers[1];
    byte_buffer* theta = &theta_buffers[0];
    byte_buffer* next_theta = &theta_buffers[1];
    std::size_t shift = 1;

    int k = -1;
    int L = static_cast<int>(erasure_count);
    bool changed = false;

    for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
      const std::uint8_t discrepancy = delta[static_cast<std::size_t>(i)];

      if (discrepancy != 0) {
        changed = true;
        const bool length_change = (L < (i - k));

        if (length_change) {
          // previous = lambda / discrepancy, before lambda changes.
          const std::uint8_t inverse = tables_.div(1, discrepancy);
          scale(next_b->c.data(), lambda.c.data(), lambda.size, inverse);
          scale(next_theta->data(), delta.data(), fec_length, inverse);
          next_b->size = lambda.size;
        }

        scaled_add(lambda.c.data() + shift, b->c.data(), b->size, discrepancy);
        lambda.size = std::max(lambda.size, shift + b->size);
        lambda.trim();

        if (shift < fec_length) scaled_add(delta.data() + shift, theta->data(), fec_length - shift, discrepancy);

        if (length_change) {
          std::swap(b, next_b);
          std::swap(theta, next_theta);
          shift = 0;

          const int old_L = L;
          L = i - k;
          k = i - old_L;
        }
      }

      ++shift;
    }

    return changed;
  }

  // Root exponents r that name a symbol with lambda(alpha^r) = 0, in
  // increasing order; returns how many. Locators of degree 1 to 4 are
  // solved directly (but for a quartic with a single root), larger ones
  // searched at every field element.
  std::size_t find_roots(const byte_poly& lambda, root_array& roots) const {
    const std::size_t degree = lambda.size - 1;

    if ((lambda.size >= 2) && (degree <= galois::low_degree_roots::max_degree) && (lambda.c[0] != 0)) {
      std::size_t exponents[galois::low_degree_roots::max_degree];
      const std::size_t count = low_degree_.find(lambda.c.data(), degree, exponents);

      if (count != galois::low_degree_roots::unsolved) return named_roots(exponents, count, roots);
    }

    return search_roots(lambda, roots);
  }

  // The roots of the erasure locator of an accepted list: the root exponents
  // of the listed positions, each once and in increasing order, as the
  // search finds them.
  template <typename Position>
  std::size_t erasure_roots(const Position* erasures, const std::size_t listed, root_array& roots) const {
    // The four words of the bit set stay in registers: an OR into an array
    // would wait on the store before it for every entry.
    std::uint64_t named0 = 0;
    std::uint64_t named1 = 0;
    std::uint64_t named2 = 0;
    std::uint64_t named3 = 0;

    for (std::size_t i = 0; i < listed; ++i) {
      const std::size_t r = erasure_roots_[static_cast<std::size_t>(erasures[i])];
      const std::uint64_t bit = std::uint64_t{1} << (r % 64);
      const std::size_t word = r / 64;
      named0 |= (word == 0) ? bit : 0;
      named1 |= (word == 1) ? bit : 0;
      named2 |= (word == 2) ? bit : 0;
      named3 |= (word == 3) ? bit : 0;
    }

    const std::uint64_t named[4] = {named0, named1, named2, named3};

    std::size_t count = 0;

    for (std::size_t word = 0; word < 4; ++word) {
      for (std::uint64_t t = named[word]; t != 0; t &= t - 1) {
        roots[count++] = static_cast<int>(64 * word + static_cast<std::size_t>(galois::count_trailing_zeros(t)));
      }
    }

    return count;
  }

  // The same roots, found by evaluating lambda at every field element.
  std::size_t search_roots(const byte_poly& lambda, root_array& roots) const {
    byte_values values;
    evaluate_everywhere(lambda.c.data(), lambda.size, values);

    // Scan eight values at a time; t has the top bit of each zero byte set.
    std::size_t count = 0;

    for (std::size_t word = 0; word < 32; ++word) {
      std::uint64_t w;
      std::memcpy(&w, values.data() + 8 * word, sizeof(w));

      const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
      std::uint64_t t = ~(((w & low7) + low7) | w | low7);

      if constexpr (shortened) t &= root_mask_[word];

      while (t != 0) {
        const std::size_t r = 8 * word + static_cast<std::size_t>(galois::count_trailing_zeros(t)) / 8;

        // Row 0 repeats row 255 (alpha^0 = alpha^255); roots are 1 .. 255,
        // and in the full-length code every one names a symbol.
        if (shortened || (r != 0)) roots[count++] = static_cast<int>(r);

        t &= t - 1;
      }
    }

    return count;
  }

  // The symbol that root exponent r names.
  inline std::size_t position(const int r) const { return positions_[static_cast<std::size_t>(r)]; }

  // The degree of omega, a polynomial of fec_length coefficients; -1 when
  // it is zero.
  static int degree(const byte_buffer& omega) {
    int omega_degree = static_cast<int>(fec_length) - 1;

    while ((omega_degree >= 0) && (omega[static_cast<std::size_t>(omega_degree)] == 0)) {
      --omega_degree;
    }

    return omega_degree;
  }

  // Forney's error values at the roots: errors[n] for roots[n], zero where
  // the numerator is zero. Counts the non-zero values and the zero
  // numerators; fails when a non-zero numerator meets a zero denominator.
  bool forney(const root_array& roots, const std::size_t root_count, const byte_poly& lambda, const byte_buffer& omega,
              const int omega_degree, error_array& errors, std::size_t& corrected, std::size_t& zero_numerators) const {
    // Formal derivative: only the odd powers of lambda survive.
    std::array<std::uint8_t, poly_room> derivative{};

    for (std::size_t m = 1; m < lambda.size; m += 2) {
      derivative[m - 1] = lambda.c[m];
    }

    // Few roots: evaluate at each root; many: at every field element.
    const std::size_t omega_size = static_cast<std::size_t>(omega_degree + 1);
    const std::size_t derivative_size = (lambda.size > 1) ? lambda.size - 1 : 0;
    const bool per_root = (root_count * lambda.size) <= 64;

    byte_values omega_values;
    byte_values derivative_values;

    if (per_root) {
      for (std::size_t n = 0; n < root_count; ++n) {
        const std::size_t r = static_cast<std::size_t>(roots[n]);
        omega_values[r] = evaluate_at(omega.data(), omega_size, r);
        derivative_values[r] = evaluate_at(derivative.data(), derivative_size, r);
      }
    } else {
      // Only the rows of 16 values that hold a root.
      std::uint32_t root_groups = 0;

      for (std::size_t n = 0; n < root_count; ++n) {
        root_groups |= std::uint32_t{1} << (static_cast<std::size_t>(roots[n]) / 16);
      }

      evaluate_in_groups(omega.data(), omega_size, root_groups, omega_values);
      evaluate_in_groups(derivative.data(), derivative_size, root_groups, derivative_values);
    }

    corrected = 0;
    zero_numerators = 0;

    for (std::size_t n = 0; n < root_count; ++n) {
      const std::size_t r = static_cast<std::size_t>(roots[n]);
      const std::uint8_t numerator = tables_.mul(omega_values[r], forney_factors_[r]);
      const std::uint8_t denominator = derivative_values[r];

      if (numerator == 0) {
        errors[n] = 0;
        ++zero_numerators;
        continue;
      }

      if (denominator == 0) return false;

      errors[n] = tables_.div(numerator, denominator);
      ++corrected;
    }

    return true;
  }

 private:
  static constexpr std::size_t data_length = code_length - fec_length;
  // Up to this many parity symbols, evaluating the word at each syndrome
  // point beats re-encoding its message part. The evaluator takes words of
  // the full length; shortened codes re-encode.
  static constexpr std::size_t word_evaluation_limit = 12;
  static constexpr bool shortened = code_length < 255;
  static constexpr bool uses_word_evaluator =
      (fec_length <= word_evaluation_limit) && (code_length == word_evaluator::word_length);
  // Coefficients of the polynomials evaluated at every field element.
  static constexpr std::size_t poly_room = fec_length + 4;
  // The values at all 256 field elements lie in 16 groups of 16 rows; one
  // kernel pass takes up to 8 of them.
  static constexpr std::size_t value_groups = 8;
  static constexpr std::uint32_t all_value_groups = 0xFFFF;

  typedef std::array<std::uint8_t, 256> byte_values;

  // The values of poly at every field element: values[t] = poly(alpha^t).
  void evaluate_everywhere(const std::uint8_t* coefficients, const std::size_t count, byte_values& values) const {
    evaluate_in_groups(coefficients, count, all_value_groups, values);
  }

  // values[t] = poly(alpha^t) for the t of every group of 16 whose bit is
  // set in groups (bit g: t = 16 g ... 16 g + 15); the other values are
  // left as they are. A run of at most 8 groups from the lowest one left
  // is one pass of the kernel, so any set takes at most two.
  void evaluate_in_groups(const std::uint8_t* coefficients, const std::size_t count, std::uint32_t groups,
                          byte_values& values) const {
    while (groups != 0) {
      const std::size_t first = static_cast<std::size_t>(galois::count_trailing_zeros(groups));
      const std::uint32_t window = (groups >> first) & 0xFFu;
      std::size_t run = value_groups;

      while (((window >> (run - 1)) & 1) == 0) {
        --run;
      }

      std::uint8_t* rows = values.data() + 16 * first;
      const std::uint8_t* columns = value_columns_.data() + first * galois::nibble_group_bytes;

      std::memset(rows, 0, 16 * run);
      evaluate_rows(run, coefficients, count, columns, rows);
      groups &= ~((std::uint32_t{1} << (first + run)) - 1);
    }
  }

  // One pass of the kernel over groups row groups (1 to 8), each count its
  // own instance.
  template <std::size_t run = 1>
  void evaluate_rows(const std::size_t groups, const std::uint8_t* coefficients, const std::size_t count,
                     const std::uint8_t* columns, std::uint8_t* rows) const {
    if constexpr (run < value_groups) {
      if (groups > run) {
        evaluate_rows<run + 1>(groups, coefficients, count, columns, rows);
        return;
      }
    }
    galois::multiply_accumulate<run>(path_, coefficients, count, columns, value_columns_.stride(), *products_, rows);
  }

  // poly(alpha^r) for one r, term by term.
  std::uint8_t evaluate_at(const std::uint8_t* coefficients, const std::size_t count, const std::size_t r) const {
    std::uint8_t value = 0;
    std::size_t exponent = 0;

    for (std::size_t i = 0; i < count; ++i) {
      value ^= tables_.mul_power(coefficients[i], exponent);
      exponent += r;
      exponent -= (exponent >= 255) ? 255 : 0;
    }

    return value;
  }

  // The polynomial updates by one scalar, dst[m] ^= c * src[m] and
  // dst[m] = c * src[m] for m < count, with the kernels' rules for
  // overlapping arrays. Below 8 bytes, the kernels' shortest vector, a byte
  // loop inline with log and antilog tables saves the call, its branches
  // and the nibble split; below fec_length 8 every update is that short.
  static constexpr bool bytewise_updates = fec_length < 8;

  inline void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const std::uint8_t c) const {
    if (bytewise_updates || (count < 8)) {
      // From the top down, as the kernels: dst may lie above src.
      for (std::size_t k = 0; k < count; ++k) {
        const std::size_t m = count - 1 - k;
        dst[m] = static_cast<std::uint8_t>(dst[m] ^ tables_.mul(src[m], c));
      }
    } else {
      galois::scaled_add(path_, dst, src, count, *products_, c);
    }
  }

  inline void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const std::uint8_t c) const {
    if (bytewise_updates || (count < 8)) {
      for (std::size_t m = 0; m < count; ++m) {
        dst[m] = tables_.mul(src[m], c);
      }
    } else {
      galois::scale(path_, dst, src, count, *products_, c);
    }
  }

  // The root exponent of alpha^e, e in 0 ... 254: 1 ... 255.
  static std::size_t root_exponent(const std::size_t e) { return (e == 0) ? 255 : e; }

  // Whether root exponent r, 1 .. 255, names a symbol of the word.
  inline bool names_symbol(const std::size_t r) const {
    if constexpr (shortened) return ((root_mask_[r / 8] >> (8 * (r % 8) + 7)) & 1) != 0;
    return true;
  }

  // The root exponents of the roots alpha^e found directly that name a
  // symbol, in increasing order.
  std::size_t named_roots(const std::size_t* exponents, const std::size_t count, root_array& roots) const {
    std::size_t named = 0;

    for (std::size_t n = 0; n < count; ++n) {
      const std::size_t r = root_exponent(exponents[n]);

      if (!names_symbol(r)) continue;

      // Insertion into the sorted ones; at most four.
      std::size_t m = named++;

      for (; (m > 0) && (static_cast<std::size_t>(roots[m - 1]) > r); --m) {
        roots[m] = roots[m - 1];
      }

      roots[m] = static_cast<int>(r);
    }

    return named;
  }

  galois::kernel_path path_;
  galois::byte_tables tables_;
  galois::low_degree_roots low_degree_;
  std::array<std::uint8_t, 256> forney_factors_{};
  std::array<std::uint8_t, 256> positions_{};
  std::array<std::uint8_t, code_length> erasure_locators_{};
  std::array<std::uint8_t, code_length> erasure_roots_{};
  std::array<std::uint64_t, shortened ? 32 : 0> root_mask_{};
  std::shared_ptr<const galois::nibble_products> products_;
  std::unique_ptr<word_evaluator> word_evaluator_;
  // The code-word check's re-encoding, for the codes the word evaluator
  // does not check.
  std::optional<parity_matrix<code_length, fec_length>> parity_;
  galois::split_columns syndrome_columns_;
  galois::split_columns value_columns_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
