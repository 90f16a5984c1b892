// Errors-and-erasures decoder for a Reed-Solomon code whose generator has the
// fec_length consecutive roots alpha^b, ..., alpha^(b + fec_length - 1).
//
// Index conventions: symbol j of a block is the coefficient of
// x^(code_length - 1 - j) of the received polynomial; its locator is
// X = alpha^(code_length - 1 - j), and the decoder names the position by its
// root exponent r = j + 1, alpha^r being the inverse of X.
//
// decode runs the pipeline top to bottom: syndromes, erasure locator,
// Berlekamp-Massey, root search, capacity check, Forney. It works on plain
// byte arrays with table lookups and small SIMD kernels (galois/); the operations
// compute_syndrome, modified_berlekamp_massey_algorithm, find_roots and
// forney_algorithm are the same steps in the polynomial algebra, and
// decode_straightforward chains them. Both give identical results.
#ifndef TARVANE_REED_SOLOMON_DECODER_HPP
#define TARVANE_REED_SOLOMON_DECODER_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_field_element.hpp"
#include "../galois/tarvane_galois_field_polynomial.hpp"
#include "../galois/tarvane_galois_multiply_accumulate.hpp"
#include "../galois/tarvane_galois_scaled_add.hpp"
#include "../galois/tarvane_galois_word_evaluator.hpp"
#include "tarvane_reed_solomon_block.hpp"
#include "tarvane_reed_solomon_generator_polynomial.hpp"

#if defined(__GNUC__) || defined(__clang__)
#define TARVANE_REED_SOLOMON_NOINLINE __attribute__((noinline))
#else
#define TARVANE_REED_SOLOMON_NOINLINE
#endif

namespace tarvane {
namespace reed_solomon {

template <std::size_t code_length, std::size_t fec_length, std::size_t data_length = code_length - fec_length>
class decoder {
 public:
  static_assert(fec_length >= 1, "a decoder needs at least one parity symbol");
  static_assert(fec_length <= 128, "the decoder supports at most 128 parity symbols");

  typedef block<code_length, fec_length, data_length> block_type;
  typedef std::vector<std::size_t> erasure_list;

  // Invalid (every decode fails) when the field does not have code_length
  // non-zero elements, or when the root exponents b ... b + fec_length - 1 do
  // not all lie in [0, field_size - 1], the rule of the generator builder.
  decoder(const galois::field& gfield, const unsigned int& gen_poly_index,
          const galois::kernel_path path = galois::kernel_path::automatic)
      : valid(false),
        field_ref(gfield),
        x_polynomial(gfield),
        gen_poly_index(0),
        fast_(false),
        avx2_(galois::use_avx2(path)) {
    const galois::field_element x_terms[] = {galois::field_element(gfield, 0), galois::field_element(gfield, 1)};
    x_polynomial = galois::field_polynomial(gfield, 1, x_terms);

    if ((field_ref.size() == code_length) && root_range_fits(field_ref.size(), gen_poly_index, fec_length)) {
      this->gen_poly_index = gen_poly_index;
      create_lookup_tables();
      valid = true;

      if (field_ref.pwr() == 8) {
        create_fast_tables();
        fast_ = true;
      }
    }
  }

  // The decoder keeps a reference to its field, which a temporary would
  // leave dangling.
  decoder(const galois::field&&, const unsigned int&, galois::kernel_path = galois::kernel_path::automatic) = delete;

  decoder(const decoder&) = delete;
  decoder& operator=(const decoder&) = delete;

  // Corrects code_block in place. Returns true when the block is a code word
  // afterwards; on false its data is exactly as it was passed in. Erasure
  // lists longer than fec_length or naming a position at or beyond
  // code_length are refused; a position listed twice counts once.
  bool decode(block_type& code_block, const erasure_list& erasure_locations) const {
    if (!fast_) return decode_straightforward(code_block, erasure_locations);

    if (!accept_erasure_list(erasure_locations)) return refuse(code_block);

    prefetch_following(code_block);

    byte_buffer syndrome;

    if (!syndromes_fast(code_block, syndrome)) return accept_code_word(code_block);

    return correct(code_block, erasure_locations, syndrome);
  }

  // The same decoding built from the polynomial steps below; the reference
  // the fast path is tested against, and the path for fields above GF(2^8).
  bool decode_straightforward(block_type& code_block, const erasure_list& erasure_locations) const {
    if (!accept_erasure_list(erasure_locations)) return refuse(code_block);

    const int mask = static_cast<int>(field_ref.size());

    galois::field_polynomial received(field_ref, static_cast<std::uint32_t>(code_length - 1));

    for (std::size_t j = 0; j < code_length; ++j) {
      received[code_length - 1 - j] = static_cast<int>(code_block.data[j] & static_cast<std::uint32_t>(mask));
    }

    galois::field_polynomial syndrome(field_ref);

    if (compute_syndrome(received, syndrome) == 0) return accept_code_word(code_block);

    galois::field_polynomial lambda(field_ref);
    lambda = galois::field_element(field_ref, 1);

    const std::size_t erasure_count = for_each_distinct(
        erasure_locations, [&](const std::size_t p) { lambda *= locator_factor_table[code_length - 1 - p]; });

    if (erasure_count < fec_length) modified_berlekamp_massey_algorithm(lambda, syndrome, erasure_count);

    std::vector<int> root_list;
    find_roots(lambda, root_list);

    if (root_list.empty()) return refuse(code_block);

    if (!within_capacity(root_list.size(), erasure_count) ||
        (root_list.size() != static_cast<std::size_t>(lambda.degree())))
      return give_up(code_block, root_list.size());

    const galois::field_polynomial omega = (lambda * syndrome) % static_cast<unsigned int>(fec_length);

    if (omega.degree() >= lambda.degree()) return give_up(code_block, root_list.size());

    block_type corrected = code_block;

    if (!forney_algorithm(root_list, lambda, syndrome, corrected)) return give_up(code_block, root_list.size());

    code_block.data = corrected.data;
    code_block.errors_detected = root_list.size();
    code_block.errors_corrected = corrected.errors_corrected;
    code_block.zero_numerators = corrected.zero_numerators;
    code_block.unrecoverable = false;

    return true;
  }

  // Replaces syndrome by the fec_length syndromes of received and returns
  // the OR of their values: 0 exactly when all are zero.
  int compute_syndrome(const galois::field_polynomial& received, galois::field_polynomial& syndrome) const {
    syndrome = galois::field_polynomial(field_ref, static_cast<std::uint32_t>(fec_length - 1));

    int flag = 0;

    for (std::size_t i = 0; i < fec_length; ++i) {
      const int s = received.evaluate(syndrome_point_table[i]).value();
      syndrome[i] = s;
      flag |= s;
    }

    return flag;
  }

  // Extends the erasure locator in lambda into the error-and-erasure
  // locator, starting the Berlekamp-Massey iteration at step erasure_count.
  void modified_berlekamp_massey_algorithm(galois::field_polynomial& lambda, const galois::field_polynomial& syndrome,
                                           const std::size_t erasure_count) const {
    // previous holds x * B(x), the correction polynomial already shifted.
    galois::field_polynomial previous = lambda << 1;

    if (erasure_count >= fec_length) return;

    int k = -1;
    int L = static_cast<int>(erasure_count);

    for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
      const int upper = std::min(static_cast<int>(lambda.size()) - 1, L);

      galois::field_element discrepancy(field_ref, 0);

      for (int j = 0; j <= upper; ++j) {
        discrepancy += lambda[j] * syndrome[i - j];
      }

      if (!discrepancy.is_zero()) {
        galois::field_polynomial tau = lambda;
        tau += previous * discrepancy;

        if (L < (i - k)) {
          previous = lambda / discrepancy;
          const int old_L = L;
          L = i - k;
          k = i - old_L;
        }

        lambda = tau;
      }

      previous <<= 1;
    }
  }

  // Lists, in increasing order, every root exponent r in 1 .. code_length
  // with poly(alpha^r) = 0; stops once as many roots as the degree are found.
  void find_roots(const galois::field_polynomial& poly, std::vector<int>& root_list) const {
    root_list.reserve(2 * fec_length);
    root_list.clear();

    const int degree = static_cast<int>(poly.size()) - 1;
    int found = 0;

    for (int r = 1; r <= static_cast<int>(code_length); ++r) {
      if (poly.evaluate(field_ref.alpha(static_cast<unsigned int>(r))).is_zero()) {
        root_list.push_back(r);

        if (++found == degree) break;
      }
    }
  }

  // Computes the error value at every root with Forney's formula
  // X^(1-b) * omega(X^-1) / lambda'(X^-1) and XORs it into the symbol.
  // Fails when a non-zero numerator meets a zero denominator.
  bool forney_algorithm(const std::vector<int>& root_list, const galois::field_polynomial& lambda,
                        const galois::field_polynomial& syndrome, block_type& code_block) const {
    const galois::field_polynomial omega = (lambda * syndrome) % static_cast<unsigned int>(fec_length);
    const galois::field_polynomial lambda_derivative = lambda.derivative();

    code_block.errors_corrected = 0;
    code_block.zero_numerators = 0;

    for (const int r : root_list) {
      const int x = field_ref.alpha(static_cast<unsigned int>(r));

      const int numerator = field_ref.mul(omega.evaluate(x).value(), forney_factor_table[r]);
      const int denominator = lambda_derivative.evaluate(x).value();

      if (numerator != 0) {
        if (denominator == 0) {
          code_block.unrecoverable = true;
          return false;
        }

        code_block.data[r - 1] ^= static_cast<typename block_type::symbol_type>(field_ref.div(numerator, denominator));
        ++code_block.errors_corrected;
      } else
        ++code_block.zero_numerators;
    }

    return true;
  }

  inline bool is_valid() const { return valid; }
  inline unsigned int first_root_index() const { return gen_poly_index; }
  inline const galois::field& field() const { return field_ref; }
  inline bool uses_avx2() const { return fast_ && avx2_; }

  inline const std::vector<int>& forney_factors() const { return forney_factor_table; }
  inline const std::vector<int>& syndrome_points() const { return syndrome_point_table; }
  inline const std::vector<galois::field_polynomial>& locator_factors() const { return locator_factor_table; }

 private:
  void create_lookup_tables() {
    const std::size_t n = code_length;
    const int b = static_cast<int>(gen_poly_index);
    const std::size_t size = field_ref.size();

    forney_factor_table.reserve(size + 1);

    for (std::size_t i = 0; i <= size; ++i) {
      forney_factor_table.push_back(field_ref.exp(field_ref.alpha(static_cast<unsigned int>(n - i)), 1 - b));
    }

    syndrome_point_table.reserve(fec_length);

    for (std::size_t i = 0; i < fec_length; ++i) {
      syndrome_point_table.push_back(field_ref.alpha(static_cast<unsigned int>(gen_poly_index + i)));
    }

    locator_factor_table.reserve(size + 1);

    for (std::size_t i = 0; i <= size; ++i) {
      galois::field_polynomial factor =
          x_polynomial * galois::field_element(field_ref, field_ref.alpha(static_cast<unsigned int>(i)));
      factor += galois::field_element(field_ref, 1);
      locator_factor_table.push_back(factor);
    }
  }

  // Blocks are mostly decoded in runs out of arrays, and a short code word
  // is checked faster than memory delivers the next one: hint to the cache
  // the block-sized stretch of memory three blocks further on, far enough
  // ahead to arrive in time (the nearer ones were hinted by the calls
  // before). A hint never faults and changes no result.
  static constexpr std::size_t prefetch_distance = 3;

  static void prefetch_following(const block_type& code_block) {
#if defined(__GNUC__) || defined(__clang__)
    const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(&code_block) + prefetch_distance * sizeof(block_type);

#pragma GCC unroll 32
    for (std::size_t offset = 0; offset < sizeof(block_type); offset += 64) {
      __builtin_prefetch(reinterpret_cast<const void*>(next + offset));
    }
#else
    (void)code_block;
#endif
  }

  // ---- shared outcome rules -------------------------------------------

  bool accept_erasure_list(const erasure_list& erasure_locations) const {
    if (!valid || (erasure_locations.size() > fec_length)) return false;

    bool in_range = true;

    for (const std::size_t p : erasure_locations) {
      in_range &= (p < code_length);
    }

    return in_range;
  }

  // Calls visit once for each distinct position of an accepted list, in
  // list order, and returns how many there were: a position listed twice
  // counts once.
  template <typename Visit>
  static std::size_t for_each_distinct(const erasure_list& erasure_locations, Visit visit) {
    std::array<bool, code_length> seen{};
    std::size_t count = 0;

    for (const std::size_t p : erasure_locations) {
      if (!seen[p]) {
        seen[p] = true;
        ++count;
        visit(p);
      }
    }

    return count;
  }

  static bool within_capacity(const std::size_t root_count, const std::size_t erasure_count) {
    // Twice the errors found beyond the erasures, plus the erasures; the
    // difference wraps when fewer roots than half the erasures were found.
    return ((2 * root_count) - erasure_count) <= fec_length;
  }

  static bool accept_code_word(block_type& code_block) {
    code_block.errors_detected = 0;
    code_block.errors_corrected = 0;
    code_block.zero_numerators = 0;
    code_block.unrecoverable = false;
    return true;
  }

  static bool refuse(block_type& code_block) { return give_up(code_block, 0); }

  static bool give_up(block_type& code_block, const std::size_t roots_found) {
    code_block.errors_detected = roots_found;
    code_block.errors_corrected = 0;
    code_block.zero_numerators = 0;
    code_block.unrecoverable = true;
    return false;
  }

  // ---- the fast path, GF(2^8) ------------------------------------------

  static constexpr std::size_t fec_groups = (fec_length + 15) / 16;
  // Up to this many parity symbols, evaluating the word at each syndrome
  // point beats re-encoding its message part.
  static constexpr std::size_t word_evaluation_limit = 12;
  static constexpr std::size_t poly_room = fec_length + 4;
  // Room for the vector updates, which work on 32 bytes at a time and may
  // write up to fec_length + 2 + 31 bytes past a shift of up to fec_length.
  static constexpr std::size_t buffer_bytes = ((2 * fec_length + 40 + 31) / 32) * 32 + 32;
  // Root search evaluates at all 256 field values, in two halves.
  static constexpr std::size_t value_groups = 8;
  static constexpr std::size_t half_rows = 16 * value_groups;

  struct alignas(32) byte_buffer {
    // Left uninitialized: the code-word check must not pay for clearing.
    std::array<std::uint8_t, buffer_bytes> c;

    inline void zero(const std::size_t first = 0) {
      std::fill(c.begin() + static_cast<std::ptrdiff_t>(first), c.end(), 0);
    }

    inline std::uint8_t& operator[](const std::size_t i) { return c[i]; }
    inline const std::uint8_t& operator[](const std::size_t i) const { return c[i]; }
    inline std::uint8_t* data() { return c.data(); }
    inline const std::uint8_t* data() const { return c.data(); }
  };
  typedef std::array<std::uint8_t, 256> byte_values;

  // A polynomial with byte coefficients; size counts the coefficients, and
  // every byte above them is zero.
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

  // log8_[0] is a sentinel so large that any sum with it lands in the zero
  // tail of exp8_: products need no test for zero.
  static constexpr std::uint16_t log_of_zero = 511;

  inline std::uint8_t mul8(const std::uint8_t a, const std::uint8_t b) const { return exp8_[log8_[a] + log8_[b]]; }

  // a / b for b != 0.
  inline std::uint8_t div8(const std::uint8_t a, const std::uint8_t b) const {
    return exp8_[log8_[a] + 255 - log8_[b]];
  }

  void create_fast_tables() {
    for (std::size_t i = 0; i < 2 * 255; ++i) {
      exp8_[i] = static_cast<std::uint8_t>(field_ref.alpha(static_cast<unsigned int>(i % 255)));
    }

    log8_[0] = log_of_zero;

    for (std::size_t v = 1; v < 256; ++v) {
      log8_[v] = static_cast<std::uint16_t>(field_ref.index(static_cast<unsigned int>(v)));
    }

    products_.reset(new galois::nibble_products(field_ref));

    if (fec_length <= word_evaluation_limit) {
      word_evaluator_.reset(new galois::word_evaluator(field_ref, syndrome_point_table));
    }

    // The code words are the words that vanish at every syndrome point, so
    // the parity of a message is the sum of the parities of its symbols:
    // x^d mod g(x) for the degree d of each message position.
    std::vector<std::uint8_t> generator(fec_length + 1, 0);
    generator[0] = 1;

    for (std::size_t i = 0; i < fec_length; ++i) {
      const std::uint8_t root = static_cast<std::uint8_t>(syndrome_point_table[i]);

      for (std::size_t k = i + 1; k > 0; --k) {
        generator[k] = static_cast<std::uint8_t>(generator[k - 1] ^ mul8(root, generator[k]));
      }

      generator[0] = mul8(root, generator[0]);
    }

    // remainder[d] = x^d mod g(x), from d = fec_length upwards.
    std::vector<std::vector<std::uint8_t>> remainder(code_length, std::vector<std::uint8_t>(fec_length, 0));
    std::vector<std::uint8_t> current(fec_length, 0);

    for (std::size_t k = 0; k < fec_length; ++k) {
      current[k] = generator[k];
    }

    for (std::size_t d = fec_length; d < code_length; ++d) {
      remainder[d] = current;

      const std::uint8_t top = current[fec_length - 1];

      for (std::size_t k = fec_length - 1; k > 0; --k) {
        current[k] = static_cast<std::uint8_t>(current[k - 1] ^ mul8(top, generator[k]));
      }

      current[0] = mul8(top, generator[0]);
    }

    // Message position j has degree code_length - 1 - j; parity row k is
    // block position data_length + k, the coefficient of x^(fec_length - 1 - k).
    parity_columns_ = galois::split_columns(data_length, fec_length, [&](const std::size_t j, const std::size_t k) {
      return remainder[code_length - 1 - j][fec_length - 1 - k];
    });

    // Syndrome i of a polynomial of degree below fec_length: column d is
    // point_i^d.
    syndrome_columns_ = galois::split_columns(fec_length, fec_length, [&](const std::size_t d, const std::size_t i) {
      return field_ref.exp(syndrome_point_table[i], static_cast<int>(d));
    });

    // Values at every field element: column d, row t is alpha^(t * d).
    value_columns_ = galois::split_columns(
        poly_room, 256, [&](const std::size_t d, const std::size_t t) { return exp8_[(t * d) % 255]; });
  }

  // Syndromes of the received word, through its parity difference: the
  // message part re-encoded gives a code word, so the received word and its
  // parity difference have the same syndromes, and the difference is zero
  // exactly when the word is a code word. Returns false for a code word.
  bool syndromes_fast(const block_type& code_block, byte_buffer& syndrome) const {
    if constexpr (fec_length <= word_evaluation_limit) {
      if (word_evaluator_->vanishes<fec_length>(avx2_, code_block.data.data())) return false;

      word_evaluator_->evaluate<fec_length>(avx2_, code_block.data.data(), syndrome.data());
      return true;
    }

    byte_buffer parity;

    for (std::size_t i = 0; i < 16 * fec_groups; ++i) {
      parity[i] = 0;
    }

    galois::multiply_accumulate<fec_groups>(avx2_, code_block.data.data(), data_length, parity_columns_.data(),
                                            parity_columns_.stride(), *products_, parity.data());

    // difference[d] is the coefficient of x^d, d < fec_length.
    std::array<std::uint8_t, fec_length> difference;
    std::uint8_t any = 0;

    for (std::size_t k = 0; k < fec_length; ++k) {
      const std::uint8_t delta = static_cast<std::uint8_t>((code_block.data[data_length + k] & 0xFF) ^ parity[k]);
      difference[fec_length - 1 - k] = delta;
      any |= delta;
    }

    if (any == 0) return false;

    for (std::size_t i = 0; i < 16 * fec_groups; ++i) {
      syndrome[i] = 0;
    }

    galois::multiply_accumulate<fec_groups>(avx2_, difference.data(), fec_length, syndrome_columns_.data(),
                                            syndrome_columns_.stride(), *products_, syndrome.data());
    return true;
  }

  // Product of (1 + X x) over the distinct erased positions.
  // Returns the number of distinct erasures.
  std::size_t erasure_locator_fast(const erasure_list& erasure_locations, byte_poly& lambda) const {
    lambda.c.zero();
    lambda.size = 1;
    lambda.c[0] = 1;

    return for_each_distinct(erasure_locations, [&](const std::size_t p) {
      // lambda += X x lambda, in place.
      const std::uint8_t locator = exp8_[code_length - 1 - p];
      galois::scaled_add(avx2_, lambda.c.data() + 1, lambda.c.data(), lambda.size, *products_, locator);
      ++lambda.size;
    });
  }

  // omega = lambda * S mod x^fec_length.
  void error_evaluator_fast(const byte_poly& lambda, const byte_buffer& syndrome, byte_buffer& omega) const {
    for (std::size_t j = 0; (j < lambda.size) && (j < fec_length); ++j) {
      galois::scaled_add(avx2_, omega.data() + j, syndrome.data(), fec_length - j, *products_, lambda.c[j]);
    }
  }

  // The same iteration as modified_berlekamp_massey_algorithm. Besides
  // lambda and previous = x^shift B(x) it keeps delta = lambda S and
  // theta = B S, both mod x^fec_length, updated alongside with the same
  // scalars: the discrepancy of step i is then delta's coefficient i, and
  // delta ends as the error evaluator. (The locator's degree never exceeds
  // its length L, so delta_i is exactly the discrepancy's sum.)
  void berlekamp_massey_fast(byte_poly& lambda, byte_buffer& delta, const std::size_t erasure_count) const {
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

    for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
      const std::uint8_t discrepancy = delta[static_cast<std::size_t>(i)];

      if (discrepancy != 0) {
        const bool length_change = (L < (i - k));

        if (length_change) {
          // previous = lambda / discrepancy, before lambda changes.
          const std::uint8_t inverse = div8(1, discrepancy);
          galois::scale(avx2_, next_b->c.data(), lambda.c.data(), lambda.size, *products_, inverse);
          galois::scale(avx2_, next_theta->data(), delta.data(), fec_length, *products_, inverse);
          next_b->size = lambda.size;
        }

        galois::scaled_add(avx2_, lambda.c.data() + shift, b->c.data(), b->size, *products_, discrepancy);
        lambda.size = std::max(lambda.size, shift + b->size);
        lambda.trim();

        if (shift < fec_length)
          galois::scaled_add(avx2_, delta.data() + shift, theta->data(), fec_length - shift, *products_, discrepancy);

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
  }

  // The values of poly at every field element: values[t] = poly(alpha^t).
  void evaluate_everywhere(const std::uint8_t* coefficients, const std::size_t count, byte_values& values) const {
    values.fill(0);

    const std::size_t stride = value_columns_.stride();
    galois::multiply_accumulate<value_groups>(avx2_, coefficients, count, value_columns_.data(), stride, *products_,
                                              values.data());
    galois::multiply_accumulate<value_groups>(avx2_, coefficients, count,
                                              value_columns_.data() + value_groups * galois::nibble_group_bytes, stride,
                                              *products_, values.data() + half_rows);
  }

  // poly(alpha^r) for one r, term by term.
  std::uint8_t evaluate_at(const std::uint8_t* coefficients, const std::size_t count, const std::size_t r) const {
    std::uint8_t value = 0;
    std::size_t exponent = 0;

    for (std::size_t i = 0; i < count; ++i) {
      value ^= exp8_[log8_[coefficients[i]] + exponent];
      exponent += r;
      exponent -= (exponent >= 255) ? 255 : 0;
    }

    return value;
  }

  // Root exponents r in 1 .. code_length with lambda(alpha^r) = 0, in order.
  std::size_t find_roots_fast(const byte_poly& lambda, std::array<int, code_length>& roots) const {
    byte_values values;
    evaluate_everywhere(lambda.c.data(), lambda.size, values);

    // Scan eight values at a time; t has the top bit of each zero byte set.
    std::size_t count = 0;

    for (std::size_t word = 0; word < 32; ++word) {
      std::uint64_t w;
      std::memcpy(&w, values.data() + 8 * word, sizeof(w));

      const std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
      std::uint64_t t = ~(((w & low7) + low7) | w | low7);

      while (t != 0) {
        const std::size_t r = 8 * word + static_cast<std::size_t>(__builtin_ctzll(t)) / 8;

        // Row 0 repeats row 255 (alpha^0 = alpha^255); roots are 1 .. 255.
        if (r != 0) roots[count++] = static_cast<int>(r);

        t &= t - 1;
      }
    }

    return count;
  }

  bool forney_fast(const std::array<int, code_length>& roots, const std::size_t root_count, const byte_poly& lambda,
                   const byte_buffer& omega, block_type& code_block) const {
    // omega must have a lower degree than lambda, or no error pattern at
    // the roots gives these syndromes.
    int omega_degree = static_cast<int>(fec_length) - 1;

    while ((omega_degree >= 0) && (omega[static_cast<std::size_t>(omega_degree)] == 0)) {
      --omega_degree;
    }

    if (omega_degree >= lambda.degree()) return give_up(code_block, root_count);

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
      evaluate_everywhere(omega.data(), omega_size, omega_values);
      evaluate_everywhere(derivative.data(), derivative_size, derivative_values);
    }

    std::array<std::uint8_t, code_length> error_values;
    std::size_t corrected = 0;
    std::size_t zero_numerators = 0;

    for (std::size_t n = 0; n < root_count; ++n) {
      const std::size_t r = static_cast<std::size_t>(roots[n]);
      const std::uint8_t numerator = mul8(omega_values[r], static_cast<std::uint8_t>(forney_factor_table[r]));
      const std::uint8_t denominator = derivative_values[r];

      if (numerator == 0) {
        error_values[n] = 0;
        ++zero_numerators;
        continue;
      }

      if (denominator == 0) return give_up(code_block, root_count);

      error_values[n] = div8(numerator, denominator);
      ++corrected;
    }

    for (std::size_t n = 0; n < root_count; ++n) {
      code_block.data[static_cast<std::size_t>(roots[n]) - 1] ^= error_values[n];
    }

    code_block.errors_detected = root_count;
    code_block.errors_corrected = corrected;
    code_block.zero_numerators = zero_numerators;
    code_block.unrecoverable = false;

    return true;
  }

  // The rest of the pipeline, for a block whose syndromes are not all zero.
  // Kept out of line so that the code-word check stays small.
  TARVANE_REED_SOLOMON_NOINLINE
  bool correct(block_type& code_block, const erasure_list& erasure_locations, byte_buffer& syndrome) const {
    syndrome.zero(fec_length);

    byte_poly lambda;
    const std::size_t erasure_count = erasure_locator_fast(erasure_locations, lambda);

    // omega = lambda * S mod x^fec_length, kept up to date through the
    // Berlekamp-Massey steps, whose discrepancies are its coefficients.
    byte_buffer omega;
    omega.zero();
    error_evaluator_fast(lambda, syndrome, omega);

    if (erasure_count < fec_length) berlekamp_massey_fast(lambda, omega, erasure_count);

    std::array<int, code_length> roots;
    const std::size_t root_count = find_roots_fast(lambda, roots);

    if (root_count == 0) return refuse(code_block);

    if (!within_capacity(root_count, erasure_count) || (root_count != static_cast<std::size_t>(lambda.degree())))
      return give_up(code_block, root_count);

    return forney_fast(roots, root_count, lambda, omega, code_block);
  }

  bool valid;
  const galois::field& field_ref;
  std::vector<int> forney_factor_table;
  std::vector<int> syndrome_point_table;
  std::vector<galois::field_polynomial> locator_factor_table;
  galois::field_polynomial x_polynomial;
  unsigned int gen_poly_index;

  bool fast_;
  bool avx2_;
  std::array<std::uint8_t, 2 * log_of_zero + 2> exp8_{};
  std::array<std::uint16_t, 256> log8_{};
  std::unique_ptr<galois::nibble_products> products_;
  std::unique_ptr<galois::word_evaluator> word_evaluator_;
  galois::split_columns parity_columns_;
  galois::split_columns syndrome_columns_;
  galois::split_columns value_columns_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
