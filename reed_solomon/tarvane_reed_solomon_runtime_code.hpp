// SPDX-License-Identifier: MIT
// Encoder and errors-and-erasures decoder of bytes for any code of
// code_parameters, with every length a run-time value: one object serves
// every code_length, fec_length, polynomial, first root and spacing.
//
// Symbol j of a word is the coefficient of x^(n - 1 - j); its locator is
// X_j = beta^(n - 1 - j). Encoding is systematic: the parity is the message
// times the parity matrix (the remainder of x^(n - 1 - i) modulo the
// generator for message symbol i). Decoding takes the syndromes as the
// syndrome matrix times the word (the vector kernels' matrix product), and on
// a damaged word the same steps and outcome rules as the compile-time
// decoder: the erasure locator, the Berlekamp-Massey iteration started
// after the erasures, the roots among the word's positions and Forney's
// error values. A corrected word is checked once more before it is
// reported, so a success is always a code word.
#ifndef TARVANE_REED_SOLOMON_RUNTIME_CODE_HPP
#define TARVANE_REED_SOLOMON_RUNTIME_CODE_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_matrix_product.hpp"
#include "tarvane_reed_solomon_code_parameters.hpp"
#include "tarvane_reed_solomon_position_check.hpp"
#include "tarvane_reed_solomon_runtime_result.hpp"

namespace tarvane {
namespace reed_solomon {

class runtime_code {
 public:
  // Throws std::invalid_argument for parameters it cannot serve
  // (code_parameters::check).
  explicit runtime_code(const code_parameters& parameters,
                        const galois::kernel_path path = galois::kernel_path::automatic)
      : parameters_(checked(parameters)),
        field_(field_of_polynomial(parameters.polynomial)),
        tables_(*field_),
        path_(galois::resolve_kernel_path(path)),
        products_(galois::share_scalar_constants(*field_, path_)) {
    const std::size_t n = parameters_.code_length;
    const std::size_t f = parameters_.fec_length;
    const std::size_t spacing = parameters_.spacing % 255;

    for (std::size_t i = 0; i < f; ++i) {
      root_exponents_[i] = static_cast<std::uint8_t>((spacing * ((parameters_.first_root + i) % 255)) % 255);
    }

    const std::size_t forney_power = (256 - (parameters_.first_root % 255)) % 255;  // 1 - b modulo 255

    for (std::size_t j = 0; j < n; ++j) {
      const std::size_t e = (spacing * (n - 1 - j)) % 255;
      locator_exponents_[j] = static_cast<std::uint8_t>(e);
      forney_factors_[j] = tables_.exp((e * forney_power) % 255);
    }

    syndromes_ = galois::matrix_product(path_, products_, f, n, [&](const std::size_t i, const std::size_t j) {
      return tables_.exp((root_exponents_[i] * static_cast<std::size_t>(n - 1 - j)) % 255);
    });

    // Row j: the powers X_j^-m, m <= fec_length, so that the product with a
    // polynomial's coefficients is its value at X_j^-1.
    evaluations_ = galois::matrix_product(path_, products_, n, f + 1, [&](const std::size_t j, const std::size_t m) {
      return tables_.exp(((255 - locator_exponents_[j]) % 255 * m) % 255);
    });

    parity_entries_ = make_parity_entries();
    parity_ = galois::matrix_product(path_, products_, f, data_length(),
                                     [&](const std::size_t r, const std::size_t i) { return parity_entry(r, i); });
  }

  inline const code_parameters& parameters() const { return parameters_; }
  inline std::size_t code_length() const { return parameters_.code_length; }
  inline std::size_t fec_length() const { return parameters_.fec_length; }
  inline std::size_t data_length() const { return parameters_.code_length - parameters_.fec_length; }
  inline galois::kernel_path kernel() const { return path_; }
  inline const galois::field& field() const { return *field_; }
  inline const galois::byte_tables& tables() const { return tables_; }
  inline const std::shared_ptr<const galois::scalar_constants>& products() const { return products_; }

  // Entry (r, i) of the parity matrix: parity symbol r is the sum over the
  // message symbols i of parity_entry(r, i) * message[i].
  inline std::uint8_t parity_entry(const std::size_t r, const std::size_t i) const {
    return parity_entries_[r * data_length() + i];
  }

  // Entry (i, j) of the syndrome matrix, beta^((b + i) (n - 1 - j)): the
  // value of symbol j's power at root i.
  inline std::uint8_t syndrome_entry(const std::size_t i, const std::size_t j) const {
    return tables_.exp((root_exponents_[i] * static_cast<std::size_t>(code_length() - 1 - j)) % 255);
  }

  // The fec_length parity bytes of the data_length message bytes.
  void encode(const std::uint8_t* message, std::uint8_t* parity) const { parity_.apply(message, parity); }

  // A word of code_length bytes in place: message first, parity after it.
  void encode(std::uint8_t* word) const { parity_.apply(word, word + data_length()); }

  // The fec_length syndromes of a word; all zero exactly for a code word.
  void syndromes(const std::uint8_t* word, std::uint8_t* out) const { syndromes_.apply(word, out); }

  bool is_code_word(const std::uint8_t* word) const { return syndromes_.annihilates(word); }

  // Corrects a word of code_length bytes in place, with count positions
  // erased, of any integer type (a negative one is out of range). A list
  // longer than fec_length or naming a position at or beyond code_length is
  // refused; a position listed twice counts once. On failure the word is
  // exactly as it was passed in.
  template <typename Position>
  runtime_result decode(std::uint8_t* word, const Position* erasures, const std::size_t count) const {
    runtime_result result;
    std::uint8_t syndrome[256];
    syndromes_.apply(word, syndrome);

    if (!accept_erasure_list(erasures, count)) return give_up(result, 0);

    std::uint8_t any = 0;

    for (std::size_t i = 0; i < fec_length(); ++i) {
      any = static_cast<std::uint8_t>(any | syndrome[i]);
    }

    if (any == 0) {
      result.success = true;
      return result;
    }

    std::size_t distinct[256];
    const std::size_t erased = distinct_positions(erasures, count, distinct);
    return correct(word, distinct, erased, syndrome, result);
  }

  runtime_result decode(std::uint8_t* word) const { return decode(word, static_cast<const std::size_t*>(nullptr), 0); }

  // Whether the list names at most fec_length positions, all within the word.
  template <typename Position>
  bool accept_erasure_list(const Position* erasures, const std::size_t count) const {
    if (count > fec_length()) return false;
    return position_check::all_name_symbols(path_, erasures, count, code_length());
  }

  // The distinct positions of an accepted list, in list order, into out;
  // returns how many.
  template <typename Position>
  static std::size_t distinct_positions(const Position* erasures, const std::size_t count, std::size_t* out) {
    std::array<bool, 256> seen{};
    std::size_t distinct = 0;

    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t p = static_cast<std::size_t>(erasures[i]);

      if (!seen[p]) {
        seen[p] = true;
        out[distinct++] = p;
      }
    }

    return distinct;
  }

  // The matrix that gives the values of count distinct erased positions
  // from the other symbols of a word: solution row t is erased[t]'s value,
  // the sum over j of entry(t, j) * word[j], with zero entries at the
  // erased columns. The values make the first count syndromes zero; with no
  // error among the other symbols the word is then a code word. count is at
  // most fec_length. Row-major, count x code_length.
  std::vector<std::uint8_t> erasure_solution(const std::size_t* erased, const std::size_t count) const {
    const std::size_t n = code_length();
    // [A | B]: A = the erased columns of syndrome rows 0 .. count - 1, B the
    // others; reduced to [I | A^-1 B].
    std::vector<std::uint8_t> a(count * count);
    std::vector<std::uint8_t> b(count * n, 0);
    std::array<bool, 256> is_erased{};

    for (std::size_t t = 0; t < count; ++t) {
      is_erased[erased[t]] = true;
    }

    for (std::size_t i = 0; i < count; ++i) {
      for (std::size_t t = 0; t < count; ++t) {
        a[i * count + t] = syndrome_entry(i, erased[t]);
      }

      for (std::size_t j = 0; j < n; ++j) {
        if (!is_erased[j]) b[i * n + j] = syndrome_entry(i, j);
      }
    }

    for (std::size_t c = 0; c < count; ++c) {
      std::size_t pivot = c;

      while (a[pivot * count + c] == 0) ++pivot;  // the matrix is invertible: distinct locators

      if (pivot != c) {
        std::swap_ranges(a.begin() + static_cast<std::ptrdiff_t>(pivot * count),
                         a.begin() + static_cast<std::ptrdiff_t>((pivot + 1) * count),
                         a.begin() + static_cast<std::ptrdiff_t>(c * count));
        std::swap_ranges(b.begin() + static_cast<std::ptrdiff_t>(pivot * n),
                         b.begin() + static_cast<std::ptrdiff_t>((pivot + 1) * n),
                         b.begin() + static_cast<std::ptrdiff_t>(c * n));
      }

      const std::uint8_t inverse = tables_.div(1, a[c * count + c]);
      scale_row(&a[c * count], count, inverse);
      scale_row(&b[c * n], n, inverse);

      for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t factor = a[i * count + c];
        if ((i == c) || (factor == 0)) continue;
        add_row(&a[i * count], &a[c * count], count, factor);
        add_row(&b[i * n], &b[c * n], n, factor);
      }
    }

    return b;
  }

 private:
  static const code_parameters& checked(const code_parameters& parameters) {
    parameters.check();
    return parameters;
  }

  inline std::uint8_t mul(const std::uint8_t a, const std::uint8_t b) const { return tables_.mul(a, b); }

  void scale_row(std::uint8_t* row, const std::size_t count, const std::uint8_t c) const {
    for (std::size_t m = 0; m < count; ++m) {
      row[m] = mul(row[m], c);
    }
  }

  // dst[m] ^= c src[m] and dst[m] = c src[m] for m < count, separate
  // arrays: the kernels from 16 bytes on, a byte loop below.
  void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const std::uint8_t c) const {
    if (count >= 16) {
      galois::scaled_add(path_, dst, src, count, *products_, c);
    } else {
      add_row(dst, src, count, c);
    }
  }

  void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const std::uint8_t c) const {
    if (count >= 16) {
      galois::scale(path_, dst, src, count, *products_, c);
    } else {
      for (std::size_t m = 0; m < count; ++m) dst[m] = mul(src[m], c);
    }
  }

  void add_row(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const std::uint8_t c) const {
    for (std::size_t m = 0; m < count; ++m) {
      dst[m] = static_cast<std::uint8_t>(dst[m] ^ mul(src[m], c));
    }
  }

  // The generator, g(x) = (x + r_0) ... (x + r_(f-1)), coefficient k of x^k,
  // then for each message symbol i the remainder of x^(n - 1 - i) modulo
  // g: from x^f mod g = g - x^f upwards one power at a time.
  std::vector<std::uint8_t> make_parity_entries() const {
    const std::size_t f = fec_length();
    const std::size_t k = data_length();
    std::vector<std::uint8_t> g(f + 1, 0);
    g[0] = 1;

    for (std::size_t i = 0; i < f; ++i) {
      const std::uint8_t root = tables_.exp(root_exponents_[i]);

      for (std::size_t m = i + 1; m > 0; --m) {
        g[m] = static_cast<std::uint8_t>(g[m - 1] ^ mul(g[m], root));
      }

      g[0] = mul(g[0], root);
    }

    std::vector<std::uint8_t> entries(f * k);
    std::vector<std::uint8_t> remainder(g.begin(), g.begin() + static_cast<std::ptrdiff_t>(f));  // x^f mod g

    for (std::size_t power = f; power < f + k; ++power) {
      // Message symbol i = n - 1 - power; parity symbol r is x^(f - 1 - r).
      const std::size_t i = f + k - 1 - power;

      for (std::size_t r = 0; r < f; ++r) {
        entries[r * k + i] = remainder[f - 1 - r];
      }

      const std::uint8_t top = remainder[f - 1];

      for (std::size_t m = f - 1; m > 0; --m) {
        remainder[m] = static_cast<std::uint8_t>(remainder[m - 1] ^ mul(top, g[m]));
      }

      remainder[0] = mul(top, g[0]);
    }

    return entries;
  }

  // p(X_j^-1) for every position j, for the coefficients c[0 .. size - 1];
  // size may exceed fec_length + 1 only on a locator that cannot be
  // accepted, evaluated term by term.
  void evaluate_everywhere(const std::uint8_t* c, const std::size_t size, std::uint8_t* values) const {
    if (size > fec_length() + 1) {
      for (std::size_t j = 0; j < code_length(); ++j) values[j] = evaluate_at_inverse(c, size, locator_exponents_[j]);
      return;
    }

    std::uint8_t coefficients[257] = {};
    std::memcpy(coefficients, c, size);
    evaluations_.apply(coefficients, values);
  }

  // p(alpha^-e) for the coefficients c[0 .. size - 1].
  std::uint8_t evaluate_at_inverse(const std::uint8_t* c, const std::size_t size, const std::size_t e) const {
    const std::size_t step = (255 - e) % 255;
    std::uint8_t value = 0;
    std::size_t power = 0;

    for (std::size_t m = 0; m < size; ++m) {
      if (c[m] != 0) value = static_cast<std::uint8_t>(value ^ tables_.mul_power(c[m], power));
      power = (power + step) % 255;
    }

    return value;
  }

  // The steps after the syndromes, for a damaged word with an accepted list
  // of erased distinct positions.
  runtime_result& correct(std::uint8_t* word, const std::size_t* erasures, const std::size_t erased,
                          const std::uint8_t* syndrome, runtime_result& result) const {
    const std::size_t f = fec_length();
    const std::size_t n = code_length();

    // lambda: the erasure locator, prod (1 + X x); omega = lambda S mod x^f.
    std::uint8_t lambda[512] = {1};
    std::size_t lambda_size = 1;
    std::uint8_t omega[256] = {};
    std::memcpy(omega, syndrome, f);

    for (std::size_t t = 0; t < erased; ++t) {
      const std::size_t e = locator_exponents_[erasures[t]];
      lambda_size = multiply_by_factor(lambda, lambda_size, e, lambda_size + 1);
      multiply_by_factor(omega, f, e, f);
    }

    const bool erasures_only = (erased == f) || !berlekamp_massey(lambda, lambda_size, omega, erased);

    std::size_t roots[256];
    std::size_t root_count = 0;

    if (erasures_only && (erased > 0)) {
      std::copy(erasures, erasures + erased, roots);
      root_count = erased;
    } else {
      const std::size_t degree = lambda_size - 1;
      std::uint8_t values[256];
      evaluate_everywhere(lambda, lambda_size, values);

      for (std::size_t j = 0; (j < n) && (root_count < degree); ++j) {
        if (values[j] == 0) roots[root_count++] = j;
      }
    }

    int omega_degree = static_cast<int>(f) - 1;
    while ((omega_degree >= 0) && (omega[omega_degree] == 0)) --omega_degree;
    const int lambda_degree = static_cast<int>(lambda_size) - 1;

    if (root_count == 0) return give_up(result, 0);
    if (((2 * root_count) - erased) > f || (root_count != static_cast<std::size_t>(lambda_degree)))
      return give_up(result, root_count);
    if (omega_degree >= lambda_degree) return give_up(result, root_count);

    // Forney: Y = X^(1 - b) omega(X^-1) / lambda'(X^-1); lambda' keeps the
    // odd powers.
    std::uint8_t derivative[256] = {};

    for (std::size_t m = 1; m < lambda_size; m += 2) {
      derivative[m - 1] = lambda[m];
    }

    std::uint8_t errors[256];
    std::size_t corrected = 0;
    std::size_t zero_numerators = 0;

    for (std::size_t t = 0; t < root_count; ++t) {
      const std::size_t e = locator_exponents_[roots[t]];
      const std::uint8_t numerator =
          mul(evaluate_at_inverse(omega, static_cast<std::size_t>(omega_degree + 1), e), forney_factors_[roots[t]]);
      const std::uint8_t denominator = evaluate_at_inverse(derivative, lambda_size - 1, e);

      if (numerator == 0) {
        errors[t] = 0;
        ++zero_numerators;
        continue;
      }

      if (denominator == 0) return give_up(result, root_count);

      errors[t] = tables_.div(numerator, denominator);
      ++corrected;
    }

    for (std::size_t t = 0; t < root_count; ++t) {
      word[roots[t]] = static_cast<std::uint8_t>(word[roots[t]] ^ errors[t]);
    }

    if (!syndromes_.annihilates(word)) {
      for (std::size_t t = 0; t < root_count; ++t) {
        word[roots[t]] = static_cast<std::uint8_t>(word[roots[t]] ^ errors[t]);
      }

      return give_up(result, root_count);
    }

    std::size_t changed = 0;

    for (std::size_t t = 0; t < root_count; ++t) {
      if (errors[t] == 0) continue;
      result.positions[changed] = roots[t];
      result.values[changed] = errors[t];
      ++changed;
    }

    result.success = true;
    result.errors_detected = root_count;
    result.errors_corrected = corrected;
    result.zero_numerators = zero_numerators;
    return result;
  }

  // p <- p (1 + alpha^e x), keeping at most room coefficients; returns the
  // new size.
  std::size_t multiply_by_factor(std::uint8_t* p, const std::size_t size, const std::size_t e,
                                 const std::size_t room) const {
    const std::size_t new_size = std::min(size + 1, room);

    for (std::size_t m = new_size - 1; m > 0; --m) {
      const std::uint8_t below = p[m - 1];
      if (below != 0) p[m] = static_cast<std::uint8_t>(p[m] ^ tables_.mul_power(below, e));
    }

    return new_size;
  }

  // The Berlekamp-Massey iteration from step erasure_count, with delta =
  // lambda S and theta = B S mod x^f kept alongside, so that the
  // discrepancy of step i is delta's coefficient i and delta ends as the
  // error evaluator. Returns whether lambda changed.
  bool berlekamp_massey(std::uint8_t* lambda, std::size_t& lambda_size, std::uint8_t* delta,
                        const std::size_t erasure_count) const {
    const std::size_t f = fec_length();
    std::uint8_t b[512] = {};
    std::uint8_t theta[256] = {};
    std::memcpy(b, lambda, lambda_size);
    std::memcpy(theta, delta, f);
    std::size_t b_size = lambda_size;
    std::size_t shift = 1;
    int k = -1;
    int L = static_cast<int>(erasure_count);
    bool changed = false;

    for (int i = static_cast<int>(erasure_count); i < static_cast<int>(f); ++i) {
      const std::uint8_t discrepancy = delta[i];

      if (discrepancy != 0) {
        changed = true;
        const bool length_change = (L < (i - k));
        std::uint8_t next_b[512];
        std::uint8_t next_theta[256];
        std::size_t next_b_size = 0;

        if (length_change) {
          const std::uint8_t inverse = tables_.div(1, discrepancy);

          scale(next_b, lambda, lambda_size, inverse);
          scale(next_theta, delta, f, inverse);
          next_b_size = lambda_size;
        }

        for (std::size_t m = lambda_size; m < shift + b_size; ++m) lambda[m] = 0;
        scaled_add(lambda + shift, b, b_size, discrepancy);

        lambda_size = std::max(lambda_size, shift + b_size);
        while ((lambda_size > 1) && (lambda[lambda_size - 1] == 0)) --lambda_size;

        if (shift < f) scaled_add(delta + shift, theta, f - shift, discrepancy);

        if (length_change) {
          std::memcpy(b, next_b, next_b_size);
          std::memcpy(theta, next_theta, f);
          b_size = next_b_size;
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

  static runtime_result& give_up(runtime_result& result, const std::size_t roots_found) {
    result.success = false;
    result.errors_detected = roots_found;
    result.errors_corrected = 0;
    result.zero_numerators = 0;
    result.unrecoverable = true;
    return result;
  }

  code_parameters parameters_;
  std::unique_ptr<const galois::field> field_;
  galois::byte_tables tables_;
  galois::kernel_path path_;
  std::shared_ptr<const galois::scalar_constants> products_;
  std::array<std::uint8_t, 256> root_exponents_{};
  std::array<std::uint8_t, 256> locator_exponents_{};
  std::array<std::uint8_t, 256> forney_factors_{};
  std::vector<std::uint8_t> parity_entries_;
  galois::matrix_product syndromes_;
  galois::matrix_product evaluations_;
  galois::matrix_product parity_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
