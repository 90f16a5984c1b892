// SPDX-License-Identifier: MIT
// Errors-and-erasures decoder for a Reed-Solomon code whose generator has the
// fec_length roots beta^b, ..., beta^(b + fec_length - 1), beta = alpha^s for
// a root spacing s (1 by default), and whose words have code_length symbols:
// the field's size for the full code, fewer for a code shortened by leading
// zeros.
//
// Index conventions (symbol_positions): symbol j of a block is the
// coefficient of x^(code_length - 1 - j) of the received polynomial; its
// locator is X = beta^(code_length - 1 - j), and the decoder names the
// position by its root exponent r, alpha^r being the inverse of X; for the
// full code with spacing 1, r = j + 1. A root that names no symbol of a
// shortened word is damage beyond repair.
//
// decode runs the pipeline top to bottom: syndromes, erasure locator,
// Berlekamp-Massey, root search, acceptance, Forney. Each stage has a header
// of its own that holds its two forms side by side: the reference form in
// the polynomial algebra, for any field (tarvane_reed_solomon_syndromes.hpp,
// _error_locator.hpp, _root_search.hpp, _forney.hpp), and the byte form over
// GF(2^8) on plain arrays, table lookups and the vector kernels of galois/,
// with what the byte forms share in _byte_arithmetic.hpp. Over GF(2^8)
// decode chains the byte forms; the operations compute_syndrome,
// modified_berlekamp_massey_algorithm, find_roots and forney_algorithm are
// the reference forms, and decode_straightforward chains them. This class
// holds the orchestration and the outcome rules: both paths apply the same
// rules and give identical results. The code's roots, their exponents and
// the symbol positions come from its code_properties.
#ifndef TARVANE_REED_SOLOMON_DECODER_HPP
#define TARVANE_REED_SOLOMON_DECODER_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_byte_arithmetic.hpp"
#include "tarvane_reed_solomon_code_properties.hpp"
#include "tarvane_reed_solomon_decode_result.hpp"
#include "tarvane_reed_solomon_error_locator.hpp"
#include "tarvane_reed_solomon_forney.hpp"
#include "tarvane_reed_solomon_position_check.hpp"
#include "tarvane_reed_solomon_root_search.hpp"
#include "tarvane_reed_solomon_symbol_positions.hpp"
#include "tarvane_reed_solomon_syndromes.hpp"

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length = code_length - fec_length>
class decoder {
 public:
  static_assert(fec_length >= 1, "a decoder needs at least one parity symbol");
  static_assert(fec_length <= 128, "the decoder supports at most 128 parity symbols");

  typedef block<code_length, fec_length, data_length> block_type;
  typedef std::vector<std::size_t> erasure_list;
  typedef decode_result<fec_length> result_type;

  // Invalid (every decode fails) when the field has fewer than code_length
  // non-zero elements, when the root exponents b ... b + fec_length - 1 do
  // not all lie in [0, field_size - 1], or when the spacing is not coprime
  // to field_size: the rules of code_properties, the generator builder's.
  decoder(const galois::field& gfield, const unsigned int& gen_poly_index,
          const galois::kernel_path path = galois::kernel_path::automatic)
      : decoder(gfield, gen_poly_index, 1, path) {}

  decoder(const galois::field& gfield, const unsigned int& gen_poly_index, const unsigned int root_spacing,
          const galois::kernel_path path = galois::kernel_path::automatic)
      : valid_(false),
        field_(gfield),
        parameters_(gfield.size(), code_length, fec_length, gen_poly_index, root_spacing),
        first_root_index_(0) {
    if (parameters_.is_valid()) {
      first_root_index_ = gen_poly_index;
      positions_ = symbol_positions<code_length>(parameters_);
      create_lookup_tables();
      valid_ = true;

      if (field_.pwr() == 8) bytes_.emplace(field_, parameters_, syndrome_points_, forney_factors_, positions_, path);
    }
  }

  // The decoder keeps a reference to its field, which a temporary would
  // leave dangling.
  decoder(const galois::field&&, const unsigned int&, galois::kernel_path = galois::kernel_path::automatic) = delete;
  decoder(const galois::field&&, const unsigned int&, unsigned int,
          galois::kernel_path = galois::kernel_path::automatic) = delete;

  decoder(const decoder&) = delete;
  decoder& operator=(const decoder&) = delete;

  // Corrects code_block in place. Returns true when the block is a code word
  // afterwards; on false its data is exactly as it was passed in. Erasure
  // lists longer than fec_length or naming a position at or beyond
  // code_length are refused; a position listed twice counts once.
  bool decode(block_type& code_block, const erasure_list& erasure_locations) const {
    if (!bytes_) return decode_straightforward(code_block, erasure_locations);

    // The address is never read, so it may lie past the last block.
    galois::prefetch_range(reinterpret_cast<std::uintptr_t>(&code_block) + prefetch_distance * sizeof(block_type),
                           sizeof(block_type));

    return decode_word(code_block.data.data(), erasure_locations.data(), erasure_locations.size(), code_block);
  }

  // The same decoding of a word of code_length bytes, corrected in place,
  // with erasure_count positions at erasures, of any integer type (a
  // negative one is out of range). The result carries the outcome, the
  // statistics and the located positions with their error values. Needs a
  // field of power 8; on another field every word is refused.
  template <typename Position>
  result_type decode(std::uint8_t* word, const Position* erasures, const std::size_t erasure_count) const {
    result_type result;
    result.success = bytes_ ? decode_word(word, erasures, erasure_count, result) : refuse(result);
    return result;
  }

  // The same into a result of another type with the same members and room
  // for fec_length positions (the run-time codec's), without a copy;
  // returns its success.
  template <typename Position, typename Result>
  bool decode_into(std::uint8_t* word, const Position* erasures, const std::size_t erasure_count,
                   Result& result) const {
    result.success = bytes_ ? decode_word(word, erasures, erasure_count, result) : refuse(result);
    return result.success;
  }

  result_type decode(std::uint8_t* word) const { return decode(word, static_cast<const std::size_t*>(nullptr), 0); }

  // The code-word check the byte pipeline starts with, as one call of its
  // kernel, for callers that run it first themselves; empty where the
  // pipeline has no such check. True exactly for a code word.
  galois::check_call<std::uint8_t> byte_check() const {
    if (!bytes_ || !valid_) return galois::check_call<std::uint8_t>();
    return bytes_->syndromes.byte_check(bytes_->arithmetic);
  }

  // decode_into for a word of bytes without erasures on which byte_check()
  // has failed: the pipeline from there on, the same outcome (a code word
  // passed here still gets it, from its syndromes).
  template <typename Result>
  bool decode_past_check_into(std::uint8_t* word, Result& result) const {
    result.success =
        bytes_ ? decode_word<true>(word, static_cast<const std::size_t*>(nullptr), 0, result) : refuse(result);
    return result.success;
  }

  // Decodes count words without erasures, word k at words + k * stride and
  // corrected in place, into results[k]; returns how many are code words
  // afterwards. A stride below code_length, which would overlap the words,
  // is refused: every word is left as it is and its result unrecoverable.
  std::size_t decode_batch(std::uint8_t* words, const std::size_t count, const std::size_t stride,
                           result_type* results) const {
    std::size_t decoded = 0;
    const std::size_t ahead = galois::records_ahead(stride);

    for (std::size_t k = 0; k < count; ++k) {
      std::uint8_t* word = words + k * stride;
      result_type& result = results[k];

      if (!bytes_ || (stride < code_length)) {
        result = result_type();
        result.success = refuse(result);
        continue;
      }

      if (k + ahead < count) {
        galois::prefetch_range(reinterpret_cast<std::uintptr_t>(word + ahead * stride), code_length);
      }

      result.success = decode_word(word, static_cast<const std::size_t*>(nullptr), 0, result);
      decoded += result.success ? 1 : 0;
    }

    return decoded;
  }

  // The same decoding built from the polynomial steps below; the reference
  // the byte forms are tested against, and the path for fields above GF(2^8).
  bool decode_straightforward(block_type& code_block, const erasure_list& erasure_locations) const {
    if (!accept_erasure_list(erasure_locations.data(), erasure_locations.size())) return refuse(code_block);

    const int mask = static_cast<int>(field_.size());

    galois::field_polynomial received(field_, static_cast<std::uint32_t>(code_length - 1));

    for (std::size_t j = 0; j < code_length; ++j) {
      received[code_length - 1 - j] = static_cast<int>(code_block.data[j] & static_cast<std::uint32_t>(mask));
    }

    galois::field_polynomial syndrome(field_);

    if (compute_syndrome(received, syndrome) == 0) return accept_code_word(code_block);

    galois::field_polynomial lambda(field_);
    lambda = galois::field_element(field_, 1);

    const std::size_t erasure_count =
        for_each_distinct(erasure_locations.data(), erasure_locations.size(),
                          [&](const std::size_t p) { lambda *= locator_factors_[positions_.locator_exponent(p)]; });

    if (erasure_count < fec_length) modified_berlekamp_massey_algorithm(lambda, syndrome, erasure_count);

    std::vector<int> root_list;
    find_roots(lambda, root_list);

    const galois::field_polynomial omega = polynomial_error_evaluator(fec_length, lambda, syndrome);

    if (!accept_error_locator(code_block, root_list.size(), erasure_count, lambda.degree(), omega.degree()))
      return false;

    block_type corrected = code_block;

    if (!polynomial_forney(field_, forney_factors_, positions_, root_list, lambda, omega, corrected))
      return give_up(code_block, root_list.size());

    code_block.data = corrected.data;
    return report_correction(code_block, root_list.size(), corrected.errors_corrected, corrected.zero_numerators);
  }

  // The reference forms of the stages, for the blocks of this decoder.

  // Replaces syndrome by the fec_length syndromes of received and returns
  // the OR of their values: 0 exactly when all are zero.
  int compute_syndrome(const galois::field_polynomial& received, galois::field_polynomial& syndrome) const {
    return polynomial_syndromes(field_, syndrome_points_, received, syndrome);
  }

  // Extends the erasure locator in lambda into the error-and-erasure
  // locator, starting the Berlekamp-Massey iteration at step erasure_count.
  void modified_berlekamp_massey_algorithm(galois::field_polynomial& lambda, const galois::field_polynomial& syndrome,
                                           const std::size_t erasure_count) const {
    polynomial_berlekamp_massey(field_, fec_length, lambda, syndrome, erasure_count);
  }

  // Lists, in increasing order, every root exponent r of the word's
  // symbols (1 .. code_length for the full code with spacing 1) with
  // poly(alpha^r) = 0; stops once as many roots as the degree are found.
  void find_roots(const galois::field_polynomial& poly, std::vector<int>& root_list) const {
    polynomial_root_search(field_, positions_, poly, 2 * fec_length, root_list);
  }

  // Computes the error value at every root with Forney's formula
  // X^(1-b) * omega(X^-1) / lambda'(X^-1) and XORs it into the symbol.
  // Fails when a non-zero numerator meets a zero denominator.
  bool forney_algorithm(const std::vector<int>& root_list, const galois::field_polynomial& lambda,
                        const galois::field_polynomial& syndrome, block_type& code_block) const {
    return polynomial_forney(field_, forney_factors_, positions_, root_list, lambda,
                             polynomial_error_evaluator(fec_length, lambda, syndrome), code_block);
  }

  inline bool is_valid() const { return valid_; }
  inline unsigned int first_root_index() const { return first_root_index_; }
  inline const galois::field& field() const { return field_; }
  // The kernel path the byte pipeline runs on (scalar for a field without
  // one).
  inline galois::kernel_path kernel() const { return bytes_ ? bytes_->arithmetic.path() : galois::kernel_path::scalar; }

  inline const std::vector<int>& forney_factors() const { return forney_factors_; }
  inline const std::vector<int>& syndrome_points() const { return syndrome_points_; }
  inline const std::vector<galois::field_polynomial>& locator_factors() const { return locator_factors_; }

 private:
  // The byte forms of the stages over GF(2^8) and what they share, built
  // together for a field of power 8.
  struct byte_stages {
    byte_stages(const galois::field& gfield, const code_properties& parameters, const std::vector<int>& points,
                const std::vector<int>& factors, const symbol_positions<code_length>& positions,
                const galois::kernel_path path)
        : arithmetic(gfield, path),
          syndromes(arithmetic, gfield, parameters, points),
          locator(arithmetic, gfield, positions),
          roots(arithmetic, positions),
          forney(factors, positions) {}

    byte_arithmetic<fec_length> arithmetic;
    byte_syndromes<code_length, fec_length> syndromes;
    byte_error_locator<code_length, fec_length> locator;
    byte_root_search<code_length, fec_length> roots;
    byte_forney<code_length, fec_length> forney;
  };

  typedef byte_buffer<fec_length> buffer_type;
  typedef byte_poly<fec_length> poly_type;

  // The byte pipeline, for the symbols of a block (32 bits, the low byte
  // read) or a word of bytes, in place. Its outcome goes to a block or to a
  // result, through the outcome rules below.
  // past_check: the word has failed byte_check() already.
  template <bool past_check = false, typename Symbol, typename Position, typename Outcome>
  bool decode_word(Symbol* word, const Position* erasures, const std::size_t erasure_count, Outcome& outcome) const {
    prefetch_list(erasures, erasure_count);

    // The list is checked after the syndromes, which take long enough for
    // its hinted memory to arrive; the outcome is the same in either order.
    buffer_type syndrome;
    const bool damaged = bytes_->syndromes.template compute<past_check>(bytes_->arithmetic, word, syndrome);

    if (!accept_erasure_list(erasures, erasure_count)) return refuse(outcome);

    if (!damaged) return accept_code_word(outcome);

    return correct(word, erasures, erasure_count, syndrome, outcome);
  }

  // The rest of the byte pipeline, for a word whose syndromes are not all
  // zero. Kept out of line so that the code-word check stays small.
  template <typename Symbol, typename Position, typename Outcome>
  TARVANE_GALOIS_NOINLINE bool correct(Symbol* word, const Position* erasures, const std::size_t listed,
                                       const buffer_type& syndrome, Outcome& outcome) const {
    const byte_stages& stages = *bytes_;

    // The erased positions' locators, each once; an accepted list names at
    // most fec_length positions.
    std::size_t count = 0;
    std::uint8_t locators[fec_length] = {};
    const std::size_t erasure_count = for_each_distinct(
        erasures, listed, [&](const std::size_t p) { locators[count++] = stages.locator.locator(p); });

    // omega = lambda * S mod x^fec_length, kept up to date through the
    // Berlekamp-Massey steps, whose discrepancies are its coefficients.
    poly_type lambda;
    buffer_type omega;
    stages.locator.erasure_locator(stages.arithmetic, locators, erasure_count, syndrome, lambda, omega);

    // With every discrepancy zero there are no errors beside the erasures:
    // lambda is still the erasure locator, whose roots are the erased
    // positions themselves.
    const bool erasures_only = (erasure_count == fec_length) ||
                               !stages.locator.berlekamp_massey(stages.arithmetic, lambda, omega, erasure_count);

    typename byte_root_search<code_length, fec_length>::root_array roots;
    const std::size_t root_count = (erasures_only && (erasure_count > 0))
                                       ? stages.roots.erasure_roots(erasures, listed, roots)
                                       : stages.roots.find_roots(stages.arithmetic, lambda, roots);
    const int omega_degree = byte_error_locator<code_length, fec_length>::evaluator_degree(omega);

    if (!accept_error_locator(outcome, root_count, erasure_count, lambda.degree(), omega_degree)) return false;

    typename byte_forney<code_length, fec_length>::error_array errors;
    std::size_t corrected = 0;
    std::size_t zero_numerators = 0;

    if (!stages.forney.forney(stages.arithmetic, roots, root_count, lambda, omega, omega_degree, errors, corrected,
                              zero_numerators))
      return give_up(outcome, root_count);

    // An accepted locator has at most fec_length roots; a result lists the
    // symbols changed.
    std::size_t changed = 0;

    for (std::size_t n = 0; n < root_count; ++n) {
      const std::size_t p = stages.forney.position(roots[n]);
      word[p] = static_cast<Symbol>(word[p] ^ errors[n]);
      if (errors[n] != 0) record_correction(outcome, changed++, p, errors[n]);
    }

    return report_correction(outcome, root_count, corrected, zero_numerators);
  }

  // Forney factors, syndrome points (the generator's roots) and the
  // erasure locator's factors, for the reference forms; the byte forms take
  // theirs from them.
  void create_lookup_tables() {
    forney_factors_ = make_forney_factors(field_, first_root_index_);
    syndrome_points_ = parameters_.roots(field_);
    locator_factors_ = polynomial_locator_factors(field_);
  }

  // Blocks are mostly decoded in runs out of arrays, and a short code word
  // is checked faster than memory delivers the next one: hint to the cache
  // the block-sized stretch of memory three blocks further on, far enough
  // ahead to arrive in time (the nearer ones were hinted by the calls
  // before). A hint never faults and changes no result.
  static constexpr std::size_t prefetch_distance = 3;

  // The erasure list is read on every decode, code words included, and
  // lives elsewhere in memory: hint its lines to the cache.
  template <typename Position>
  static void prefetch_list(const Position* erasures, const std::size_t count) {
    galois::prefetch_range(reinterpret_cast<std::uintptr_t>(erasures),
                           std::min(count, fec_length + 1) * sizeof(Position));
  }

  // ---- outcome rules, shared by both paths ------------------------------

  // The erasure list: at most fec_length entries, each naming a symbol.
  // The list is checked on every decode, code words included.
  template <typename Position>
  bool accept_erasure_list(const Position* erasures, const std::size_t count) const {
    if (!valid_ || (count > fec_length)) return false;

    return position_check::all_name_symbols(kernel(), erasures, count, code_length);
  }

  // Calls visit once for each distinct position of an accepted list, in
  // list order, and returns how many there were: a position listed twice
  // counts once.
  template <typename Position, typename Visit>
  static std::size_t for_each_distinct(const Position* erasures, const std::size_t listed, Visit visit) {
    // A strictly increasing list, the usual kind, repeats nothing.
    std::size_t i = 0;

    for (; i < listed; ++i) {
      const std::size_t p = static_cast<std::size_t>(erasures[i]);
      if ((i > 0) && (p <= static_cast<std::size_t>(erasures[i - 1]))) break;
      visit(p);
    }

    if (i == listed) return listed;

    // From the first entry out of order on, each is checked against all
    // before it.
    std::array<bool, code_length> seen{};
    std::size_t count = i;

    for (std::size_t k = 0; k < i; ++k) {
      seen[static_cast<std::size_t>(erasures[k])] = true;
    }

    for (; i < listed; ++i) {
      const std::size_t p = static_cast<std::size_t>(erasures[i]);

      if (!seen[p]) {
        seen[p] = true;
        ++count;
        visit(p);
      }
    }

    return count;
  }

  // Whether the located error pattern may be corrected, for a locator of the
  // given degree with root_count roots among the positions, erasure_count
  // distinct erasures and an error evaluator of omega_degree. On false the
  // block's outcome is set:
  // - no root: refused, as if no decoding had been tried;
  // - more than the code corrects, or fewer roots than the locator's degree
  //   (the rest lie outside the positions or repeat), or omega's degree not
  //   below lambda's (no error pattern at the roots gives these syndromes):
  //   given up, with the roots found.
  template <typename Outcome>
  static bool accept_error_locator(Outcome& outcome, const std::size_t root_count, const std::size_t erasure_count,
                                   const int lambda_degree, const int omega_degree) {
    if (root_count == 0) return refuse(outcome);

    if (!within_capacity(root_count, erasure_count) || (root_count != static_cast<std::size_t>(lambda_degree)))
      return give_up(outcome, root_count);

    if (omega_degree >= lambda_degree) return give_up(outcome, root_count);

    return true;
  }

  static bool within_capacity(const std::size_t root_count, const std::size_t erasure_count) {
    // Twice the errors found beyond the erasures, plus the erasures; the
    // difference wraps when fewer roots than half the erasures were found.
    return ((2 * root_count) - erasure_count) <= fec_length;
  }

  // The outcome goes to a block's statistics or to a result; only a result
  // keeps the corrected positions.
  template <typename Outcome>
  static bool accept_code_word(Outcome& outcome) {
    // A block checked again mostly holds these already: written only when
    // one differs, so that checking an intact block leaves its memory clean
    // (nothing to write back for it).
    if ((outcome.errors_detected != 0) || (outcome.errors_corrected != 0) || (outcome.zero_numerators != 0) ||
        outcome.unrecoverable) {
      outcome.errors_detected = 0;
      outcome.errors_corrected = 0;
      outcome.zero_numerators = 0;
      outcome.unrecoverable = false;
    }
    return true;
  }

  template <typename Outcome>
  static bool report_correction(Outcome& outcome, const std::size_t root_count, const std::size_t corrected,
                                const std::size_t zero_numerators) {
    outcome.errors_detected = root_count;
    outcome.errors_corrected = corrected;
    outcome.zero_numerators = zero_numerators;
    outcome.unrecoverable = false;
    return true;
  }

  template <typename Outcome>
  static bool refuse(Outcome& outcome) {
    return give_up(outcome, 0);
  }

  template <typename Outcome>
  static bool give_up(Outcome& outcome, const std::size_t roots_found) {
    outcome.errors_detected = roots_found;
    outcome.errors_corrected = 0;
    outcome.zero_numerators = 0;
    outcome.unrecoverable = true;
    return false;
  }

  static void record_correction(block_type&, std::size_t, std::size_t, std::uint8_t) {}

  template <typename Result>
  static void record_correction(Result& result, const std::size_t n, const std::size_t position,
                                const std::uint8_t value) {
    result.positions[n] = position;
    result.values[n] = value;
  }

  bool valid_;
  const galois::field& field_;
  code_properties parameters_;
  std::vector<int> forney_factors_;
  std::vector<int> syndrome_points_;
  std::vector<galois::field_polynomial> locator_factors_;
  unsigned int first_root_index_;
  symbol_positions<code_length> positions_;
  std::optional<byte_stages> bytes_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
