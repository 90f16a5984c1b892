// SPDX-License-Identifier: MIT
// Tests of the errors-and-erasures decoder over GF(2^8) with
// x^8 + x^7 + x^2 + x + 1 and first root alpha^120: its lookup tables, every
// outcome of decode, the four decoding steps on worked examples, the rules
// that refuse locators the syndromes cannot come from, and the fast decode
// against the polynomial-step decode on random damage.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::galois::field;
using tarvane::galois::field_element;
using tarvane::galois::field_polynomial;
using tarvane::galois::kernel_path;
using namespace tarvane::test_support;

// Symbol positions, 0 to 254 when valid. Tests also put repeats and out-of-range values in such a
// list, so nothing may assume it is sorted, unique or in range.
typedef std::vector<std::size_t> erasure_list;
// A whole word with one 32-bit entry per symbol. Only the low eight bits are the field value; the
// bits above them are carried along and compared as well.
typedef std::array<std::uint32_t, code_length> symbols;

// The locator of symbol j: alpha^(254 - j).
int locator(const std::size_t j) { return test_field().alpha(static_cast<unsigned int>(code_length - 1 - j)); }

// Product of (1 + X_j x) over the given symbol positions.
field_polynomial locator_product(const std::vector<std::size_t>& positions) {
  // The product starts at 1, so an empty list gives the locator of no positions. A position listed
  // twice gives a squared factor, which the zero-denominator test relies on. The factor of
  // position j vanishes at alpha^(j + 1), because (254 - j) + (j + 1) = 255 and alpha^255 = 1.
  field_polynomial p = polynomial_of({1});
  for (const std::size_t j : positions) p *= polynomial_of({1, locator(j)});
  return p;
}

// Syndrome i of the stored symbols, straight from the definition
// S_i = sum_j data[j] * alpha^((b + i)(254 - j)), symbols masked to 8 bits.
std::vector<int> direct_syndromes(const symbols& data, const std::size_t fec) {
  std::vector<int> s(fec, 0);
  for (std::size_t i = 0; i < fec; ++i) {
    for (std::size_t j = 0; j < code_length; ++j) {
      // Exponents can be reduced modulo 255 because alpha^255 = 1. For i = 0, symbol 253 is
      // weighted by alpha^120, and symbol 254 has exponent 0, so it enters every syndrome
      // unscaled.
      const int power = static_cast<int>(((first_root_index + i) * (code_length - 1 - j)) % 255);
      // Addition in the field is XOR, so the sum over the symbols accumulates with ^=.
      s[i] ^= test_field().mul(static_cast<int>(data[j] & 0xFF), test_field().alpha(static_cast<unsigned int>(power)));
    }
  }
  return s;
}

// A word belongs to the code exactly when its first fec syndromes are zero. This uses the
// definition rather than the encoder or the decoder, so an error in either of those cannot hide
// itself here.
bool is_code_word(const symbols& data, const std::size_t fec) {
  const std::vector<int> s = direct_syndromes(data, fec);
  return std::all_of(s.begin(), s.end(), [](const int v) { return v == 0; });
}

field_polynomial received_polynomial(const symbols& data) {
  field_polynomial r(test_field(), static_cast<std::uint32_t>(code_length - 1));
  // Symbol 0 is the coefficient of the highest power: data[0] goes to x^254, data[5] to x^249 and
  // data[254] to the constant term. The mask drops bits that are not part of the field value.
  for (std::size_t j = 0; j < code_length; ++j) r[code_length - 1 - j] = static_cast<int>(data[j] & 0xFF);
  return r;
}

// The block's statistics and the result of one decode, compared as one value.
struct outcome {
  bool result;
  // Number of positions the decoder located. It stays 0 when a word is refused before any roots
  // are counted.
  std::size_t detected;
  std::size_t corrected;
  // Located positions whose computed correction is zero, such as an erasure listed over a symbol
  // that was right.
  std::size_t zero_numerators;
  bool unrecoverable;

  // Comparing the five values together means one expectation covers the whole outcome, and a
  // failure prints both sides through the operator below.
  bool operator==(const outcome& o) const {
    return (result == o.result) && (detected == o.detected) && (corrected == o.corrected) &&
           (zero_numerators == o.zero_numerators) && (unrecoverable == o.unrecoverable);
  }
};

// GoogleTest picks this operator up to print an outcome when an expectation fails.
std::ostream& operator<<(std::ostream& os, const outcome& o) {
  return os << "{result " << o.result << ", detected " << o.detected << ", corrected " << o.corrected
            << ", zero numerators " << o.zero_numerators << ", unrecoverable " << o.unrecoverable << "}";
}

// The return value is passed separately because decode hands it back while the other four values
// are left in the block.
template <typename Block>
outcome outcome_of(const bool result, const Block& b) {
  return outcome{result, b.errors_detected, b.errors_corrected, b.zero_numerators, b.unrecoverable};
}

// Expected when decoding ends before roots are counted: bad erasure list, invalid decoder or no
// root found. The counters must be written as 0, not left at their old values.
const outcome refused{false, 0, 0, 0, true};
// Expected for zero syndromes. Erasures listed over a code word are counted neither as detected
// nor as zero numerators.
const outcome code_word_accepted{true, 0, 0, 0, false};

// Expected when roots were found but a later rule refused them: the number of roots is still
// reported as detected, while nothing is corrected.
outcome gave_up(const std::size_t roots) { return outcome{false, roots, 0, 0, true}; }
// The detected count covers changed symbols and zero corrections together, so in the tests here it
// equals changed + zero; for example corrected(3, 2, 1) is three located positions, one of which
// needed no change.
outcome corrected(const std::size_t detected, const std::size_t changed, const std::size_t zero) {
  return outcome{true, detected, changed, zero, false};
}

// Statistics left over from an earlier decoding, so that every field a
// decode should write visibly changes.
template <typename Block>
Block with_stale_statistics(Block b, const bool unrecoverable) {
  // The three numbers differ from one another, so swapped counters show, and none of them equals a
  // count that the decode tests expect.
  b.errors_detected = 91;
  b.errors_corrected = 92;
  b.zero_numerators = 93;
  // Callers that go on to expect_decode pass the opposite of the flag they expect, so a decode
  // that forgets to write it fails.
  b.unrecoverable = unrecoverable;
  return b;
}

// Uniform over 0 to bound - 1. The bound must be at least 1, since 0 would wrap to the largest
// std::size_t.
std::size_t random_index(std::mt19937& rng, const std::size_t bound) {
  return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
}

// Selects between the two decode functions, which must agree in result, statistics and data.
enum class method { fast, straightforward };

const char* method_name(const method m) { return (m == method::fast) ? "decode" : "decode_straightforward"; }

// Decodes b in place, so a caller that needs the received word again must keep a copy.
template <typename Decoder, typename Block>
bool run(const method m, const Decoder& dec, Block& b, const erasure_list& erasures) {
  return (m == method::fast) ? dec.decode(b, erasures) : dec.decode_straightforward(b, erasures);
}

// Decodes a copy of input with both decode paths and checks the outcome and
// the symbols afterwards.
template <typename Decoder, typename Block>
void expect_decode(const Decoder& dec, const Block& input, const erasure_list& erasures, const outcome& expected,
                   const symbols& expected_data) {
  for (const method m : {method::fast, method::straightforward}) {
    SCOPED_TRACE(method_name(m));
    // A fresh copy for each method; otherwise the second would receive a word the first had
    // already corrected.
    Block b = input;
    const bool result = run(m, dec, b, erasures);
    EXPECT_EQ(outcome_of(result, b), expected);
    // Compares the full 32-bit symbols, so a change to the bits above the field value fails too.
    // For refused words the callers pass the damaged input, which requires that decode leaves no
    // partial correction behind.
    EXPECT_EQ(b.data, expected_data);
  }
}

// ---------------------------------------------------------------------------
// Lookup tables

TEST(DecoderTables, SyndromePoints) {
  const auto& short_code = codec<2>::instance().rs_decoder;
  // The points are alpha^120 = 225 and alpha^121 = 69. Doubling 225 gives 0x1C2, and reducing by
  // 0x187 gives 0x45 = 69.
  EXPECT_EQ(short_code.syndrome_points(), std::vector<int>({225, 69}));

  const auto& long_code = codec<128>::instance().rs_decoder;
  const std::vector<int>& points = long_code.syndrome_points();
  ASSERT_EQ(points.size(), 128u);
  EXPECT_EQ(points[0], 225);
  EXPECT_EQ(points[1], 69);
  // Point 127 is alpha^(120 + 127) = alpha^247.
  EXPECT_EQ(points[127], 119);
  for (std::size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(points[i], test_field().alpha(static_cast<unsigned int>(first_root_index + i))) << i;
  }
}

TEST(DecoderTables, ForneyFactors) {
  // Entry r holds X^(1 - 120) for the locator X = alpha^-r, which is alpha^(119 r). That is the
  // power by which a first root of alpha^120 scales the numerator in Forney's formula.
  const std::vector<int>& factors = codec<16>::instance().rs_decoder.forney_factors();
  ASSERT_EQ(factors.size(), 256u);
  // Entry 1 is alpha^119 = 179, and entry 3 is alpha^102 = 24, since 357 - 255 = 102.
  EXPECT_EQ(std::vector<int>(factors.begin(), factors.begin() + 6), std::vector<int>({1, 179, 109, 24, 25, 170}));
  EXPECT_EQ(factors[254], 117);
  // 119 * 255 is a multiple of 255, so the last entry is 1 just like entry 0. The table has 256
  // entries so that root index 255, which means alpha^0, can be looked up directly.
  EXPECT_EQ(factors[255], 1);
  for (std::size_t r = 0; r < factors.size(); ++r) {
    EXPECT_EQ(factors[r], test_field().alpha(static_cast<unsigned int>((119 * r) % 255))) << r;
  }
}

TEST(DecoderTables, LocatorFactors) {
  const std::vector<field_polynomial>& factors = codec<16>::instance().rs_decoder.locator_factors();
  ASSERT_EQ(factors.size(), 256u);
  // Entry i is the factor 1 + alpha^i x, lowest coefficient first; alpha^3 is 8.
  EXPECT_EQ(coefficients(factors[3]), std::vector<int>({1, 8}));
  EXPECT_EQ(coefficients(factors[0]), std::vector<int>({1, 1}));
  // Indices 0 and 255 both stand for alpha^0 and must therefore give the same factor.
  EXPECT_EQ(coefficients(factors[255]), std::vector<int>({1, 1}));
  for (std::size_t i = 0; i < factors.size(); ++i) {
    EXPECT_EQ(coefficients(factors[i]), std::vector<int>({1, test_field().alpha(static_cast<unsigned int>(i))})) << i;
  }
}

TEST(DecoderTables, DecodersOfDifferentConfigurationsAgree) {
  const auto& a = codec<2>::instance().rs_decoder;
  const auto& b = codec<128>::instance().rs_decoder;
  // The Forney and locator factors depend on the field and the first root but not on the number of
  // parity symbols, so the shortest and the longest code here must hold equal tables.
  EXPECT_EQ(a.forney_factors(), b.forney_factors());
  ASSERT_EQ(a.locator_factors().size(), b.locator_factors().size());
  for (std::size_t i = 0; i < a.locator_factors().size(); ++i) {
    EXPECT_EQ(coefficients(a.locator_factors()[i]), coefficients(b.locator_factors()[i])) << i;
  }
  // Only the number of syndrome points varies with the code: the two points of the short code are
  // the first two of the long one.
  EXPECT_EQ(a.syndrome_points(), std::vector<int>(b.syndrome_points().begin(), b.syndrome_points().begin() + 2));
  EXPECT_TRUE(a.is_valid());
  EXPECT_EQ(a.first_root_index(), first_root_index);
}

// Every decode of an invalid decoder is refused and leaves the data alone.
template <typename Decoder>
void expect_every_decode_refused(const Decoder& dec) {
  typename Decoder::block_type b;
  for (std::size_t p = 0; p < code_length; ++p) b.data[p] = static_cast<std::uint32_t>(p & 0x0F);
  // These lists are in range and short enough for the decoders under test, so a refusal can only
  // come from the decoder being invalid, not from the list.
  for (const erasure_list& erasures : {erasure_list{}, erasure_list{3}, erasure_list{0, 254}}) {
    expect_decode(dec, with_stale_statistics(b, false), erasures, refused, b.data);
  }
}

TEST(DecoderTables, InvalidOnFieldOfAnotherSize) {
  // A field that does not fit the code length makes the decoder invalid instead of throwing.
  // Callers learn of it through is_valid, and the empty tables mean decode has to check validity
  // before any lookup.
  const tarvane::reed_solomon::decoder<code_length, 4> dec(small_field(), first_root_index);
  EXPECT_FALSE(dec.is_valid());
  EXPECT_EQ(dec.first_root_index(), 0u);
  EXPECT_TRUE(dec.forney_factors().empty());
  EXPECT_TRUE(dec.syndrome_points().empty());
  EXPECT_TRUE(dec.locator_factors().empty());
  expect_every_decode_refused(dec);
}

TEST(DecoderTables, SyndromePointsMustLieInTheField) {
  // b + fec_length - 1 may reach field_size - 1 (alpha^254) but not pass it:
  // the generator builder's rule.
  const tarvane::reed_solomon::decoder<code_length, 8> last_valid(test_field(), 247);
  ASSERT_TRUE(last_valid.is_valid());
  // With b = 247 and eight parity symbols the last point is alpha^(247 + 7) = alpha^254, the
  // highest exponent accepted.
  EXPECT_EQ(last_valid.syndrome_points().back(), test_field().alpha(254));

  // 248 is the first value refused, since 248 + 7 = 255. The very large value checks that the
  // range test holds far outside the field as well.
  for (const unsigned int b : {248u, 249u, 250u, 255u, 4000000000u}) {
    SCOPED_TRACE("b " + std::to_string(b));
    const tarvane::reed_solomon::decoder<code_length, 8> dec(test_field(), b);
    EXPECT_FALSE(dec.is_valid());
    EXPECT_EQ(dec.first_root_index(), 0u);
    EXPECT_TRUE(dec.syndrome_points().empty());
    expect_every_decode_refused(dec);
  }
}

// ---------------------------------------------------------------------------
// Syndromes

TEST(Syndromes, EvaluateTheReceivedWordAtEveryRoot) {
  typedef codec<16> c;
  std::mt19937 rng(1601);
  auto b = c::instance().random_code_word(rng);
  // Starts with three unrelated coefficients, so the call has to replace the contents and set the
  // length to 16 itself.
  field_polynomial syndrome = polynomial_of({9, 9, 9});

  // A return value of 0 means that every syndrome is zero, so the word is a code word.
  EXPECT_EQ(c::instance().rs_decoder.compute_syndrome(received_polynomial(b.data), syndrome), 0);
  EXPECT_EQ(coefficients(syndrome), std::vector<int>(16, 0)) << "zero syndromes are kept, not trimmed";

  b.data[5] ^= 0x21;
  b.data[200] ^= 0x80;
  const int flag = c::instance().rs_decoder.compute_syndrome(received_polynomial(b.data), syndrome);
  const std::vector<int> expected = direct_syndromes(b.data, 16);
  EXPECT_EQ(coefficients(syndrome), expected);
  // The expected flag is the OR of the syndromes: nonzero as soon as one of them is, even where an
  // XOR of them might cancel to 0.
  int any = 0;
  for (const int s : expected) any |= s;
  EXPECT_EQ(flag, any);
}

// ---------------------------------------------------------------------------
// Outcomes of decode, one row each

TEST(DecodeOutcome, TooManyErasuresRefusedBeforeLookingAtTheData) {
  typedef codec<4> c;
  std::mt19937 rng(401);
  const auto word = c::instance().random_code_word(rng);
  // The word is intact, so its syndromes would be zero and it would be accepted if they were
  // examined first. The refusal shows that the length of the list, five entries for four parity
  // symbols, is checked before that.
  expect_decode(c::instance().rs_decoder, with_stale_statistics(word, false), {0, 1, 2, 3, 4}, refused, word.data);
}

TEST(DecodeOutcome, ZeroSyndromesAcceptTheWordWhateverTheErasures) {
  typedef codec<4> c;
  std::mt19937 rng(402);
  const auto word = c::instance().random_code_word(rng);
  // The lists run from empty up to the limit of four entries and include both ends of the word.
  for (const erasure_list& erasures : {erasure_list{}, erasure_list{7}, erasure_list{0, 100, 253, 254}}) {
    expect_decode(c::instance().rs_decoder, with_stale_statistics(word, true), erasures, code_word_accepted, word.data);
  }
}

TEST(DecodeOutcome, NoRootFound) {
  // Two errors with S_1 = 0 and S_0 != 0: Berlekamp-Massey ends with the
  // locator 1, which has no root.
  typedef codec<2> c;
  std::mt19937 rng(201);
  const auto word = c::instance().random_code_word(rng);
  auto damaged = word;
  const std::size_t j1 = 10, j2 = 20;
  // The second error is chosen as X1^121 / X2^121, so in S_1 = X1^121 + e2 * X2^121 the two terms
  // cancel. S_0 becomes X1^120 * (1 + X1 / X2), which is not zero because the positions differ.
  const int e2 = test_field().div(test_field().exp(locator(j1), 121), test_field().exp(locator(j2), 121));
  damaged.data[j1] ^= 1;
  damaged.data[j2] ^= static_cast<std::uint32_t>(e2);

  field_polynomial syndrome(test_field());
  c::instance().rs_decoder.compute_syndrome(received_polynomial(damaged.data), syndrome);
  ASSERT_NE(syndrome[0].value(), 0);
  ASSERT_EQ(syndrome[1].value(), 0);
  // The algorithm takes the erasure locator as its starting value and the erasure count as its
  // last argument. Without erasures that is the polynomial 1 and 0.
  field_polynomial lambda = polynomial_of({1});
  c::instance().rs_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, 0);
  std::vector<int> roots;
  c::instance().rs_decoder.find_roots(lambda, roots);
  ASSERT_TRUE(roots.empty()) << "the fixture must reach the no-root exit";

  expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, false), {}, refused, damaged.data);
}

TEST(DecodeOutcome, CapacityExceeded) {
  // Three erasures over correct symbols and one error elsewhere: the locator
  // is the erasure locator times one more factor, four roots, 2 * 4 - 3 > 4.
  typedef codec<4> c;
  std::mt19937 rng(403);
  const auto word = c::instance().random_code_word(rng);
  auto damaged = word;
  damaged.data[50] ^= 0x3C;
  const erasure_list erasures = {1, 2, 3};

  field_polynomial syndrome(test_field());
  c::instance().rs_decoder.compute_syndrome(received_polynomial(damaged.data), syndrome);
  // The starting locator and the count passed next must describe the same erasures, here three
  // distinct positions.
  field_polynomial lambda = locator_product(erasures);
  c::instance().rs_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, erasures.size());
  std::vector<int> roots;
  c::instance().rs_decoder.find_roots(lambda, roots);
  ASSERT_EQ(roots.size(), 4u) << "the fixture must fail the capacity check, not the root count";
  // Four roots for degree 4 means the root-count rule is satisfied, so the refusal below has to
  // come from the capacity check.
  ASSERT_EQ(lambda.degree(), 4);

  expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, false), erasures, gave_up(4), damaged.data);
}

TEST(DecodeOutcome, ForneySuccessClearsUnrecoverable) {
  typedef codec<4> c;
  std::mt19937 rng(404);
  const auto word = c::instance().random_code_word(rng);
  auto damaged = word;
  // Position 130 is both wrong and erased, 240 is wrong but not listed, and 33 is listed but
  // right. That makes three located positions, two changed symbols and one zero correction.
  damaged.data[130] ^= 0xFE;
  damaged.data[240] ^= 0x77;
  // Two errors, one of them erased, and an erasure over a correct symbol:
  // 2 * 1 + 2 = 4 is just within capacity.
  expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, true), {130, 33}, corrected(3, 2, 1),
                word.data);
}

// ---------------------------------------------------------------------------
// Decode edge cases in several configurations

template <typename T>
class DecodeEdgeCases : public ::testing::Test {
 protected:
  // The seed depends on the configuration, so each one draws its own words and repeats them on
  // every run.
  DecodeEdgeCases() : rng(0xDEC0DE00u + T::fec_length) {}
  std::mt19937 rng;
};

typedef ::testing::Types<codec<2>, codec<4>, codec<16>, codec<32>, codec<128>> edge_configurations;
TYPED_TEST_SUITE(DecodeEdgeCases, edge_configurations, configuration_name);

TYPED_TEST(DecodeEdgeCases, ErrorFreeWordWithAndWithoutErasures) {
  constexpr std::size_t fec = TypeParam::fec_length;
  const auto word = TypeParam::instance().random_code_word(this->rng);
  // As many erasures as parity symbols, the longest list that is still accepted.
  const std::vector<std::size_t> all = distinct_positions(this->rng, fec);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(word, true), {}, code_word_accepted, word.data);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(word, true), all, code_word_accepted,
                word.data);
  // One more erasure than parity symbols is refused although the word is fine.
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(word, false),
                distinct_positions(this->rng, fec + 1), refused, word.data);
}

TYPED_TEST(DecodeEdgeCases, OneErrorAnywhere) {
  constexpr std::size_t data_length = TypeParam::data_length;
  const auto word = TypeParam::instance().random_code_word(this->rng);
  // Both ends of the word and both sides of the border between data and parity, where an
  // off-by-one in the position arithmetic would show.
  for (const std::size_t j :
       {std::size_t{0}, std::size_t{1}, data_length - 1, data_length, std::size_t{253}, std::size_t{254}}) {
    SCOPED_TRACE("position " + std::to_string(j));
    auto damaged = word;
    // The value must not be zero, or the word would stay intact and the expected single correction
    // would be wrong.
    damaged.data[j] ^= nonzero_value(this->rng);
    expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(damaged, true), {}, corrected(1, 1, 0),
                  word.data);
  }
}

TYPED_TEST(DecodeEdgeCases, HalfAsManyErrorsAsParitySymbols) {
  constexpr std::size_t fec = TypeParam::fec_length;
  for (int trial = 0; trial < 3; ++trial) {
    const auto word = TypeParam::instance().random_code_word(this->rng);
    auto damaged = word;
    // fec / 2 errors at unknown positions use up the whole capacity, because each costs two parity
    // symbols. The positions must be distinct, or two errors could merge into one.
    for (const std::size_t j : distinct_positions(this->rng, fec / 2)) damaged.data[j] ^= nonzero_value(this->rng);
    expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(damaged, true), {},
                  corrected(fec / 2, fec / 2, 0), word.data);
  }
}

TYPED_TEST(DecodeEdgeCases, AsManyErasuresAsParitySymbols) {
  constexpr std::size_t fec = TypeParam::fec_length;
  const auto word = TypeParam::instance().random_code_word(this->rng);
  // With fec erasures there is no room left for an error elsewhere, so the locator must come from
  // this list alone.
  const std::vector<std::size_t> erasures = distinct_positions(this->rng, fec);

  auto all_wrong = word;
  for (const std::size_t j : erasures) all_wrong.data[j] ^= nonzero_value(this->rng);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(all_wrong, true), erasures,
                corrected(fec, fec, 0), word.data);

  auto half_wrong = word;
  // Only the first half of the erased symbols is damaged. The other half is still located and must
  // be counted as zero corrections: with fec = 16, detected is 16, corrected 8 and zero numerators
  // 8.
  for (std::size_t k = 0; k < fec / 2; ++k) half_wrong.data[erasures[k]] ^= nonzero_value(this->rng);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(half_wrong, true), erasures,
                corrected(fec, fec / 2, fec / 2), word.data);
}

TYPED_TEST(DecodeEdgeCases, OutOfRangeErasureRefused) {
  const auto word = TypeParam::instance().random_code_word(this->rng);
  auto damaged = word;
  damaged.data[17] ^= 0x42;
  // The largest std::size_t would turn into a valid position if the decoder added to it or
  // narrowed it before the range check; adding 1, for instance, gives 0.
  const std::size_t huge = std::numeric_limits<std::size_t>::max();
  // 255 is the first position past the end. The second list puts a valid entry in front, so
  // checking only the first one is not enough.
  for (const erasure_list& erasures : {erasure_list{255}, erasure_list{0, 256}, erasure_list{huge}}) {
    SCOPED_TRACE("first out-of-range entry " + std::to_string(erasures.back()));
    // Even an intact word is refused, so the range check has to come before the shortcut for zero
    // syndromes.
    expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(word, false), erasures, refused, word.data);
    expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(damaged, false), erasures, refused,
                  damaged.data);
  }
}

TYPED_TEST(DecodeEdgeCases, RepeatedErasuresCountOnce) {
  constexpr std::size_t fec = TypeParam::fec_length;
  const auto word = TypeParam::instance().random_code_word(this->rng);
  // fec/2 erased errors, each listed twice (fec entries in all), and fec/4
  // errors that are not erased: within capacity only if repeats count once.
  const std::vector<std::size_t> positions = distinct_positions(this->rng, fec / 2 + fec / 4);
  // With fec = 16 there are 8 erased errors and 4 others: 8 + 2 * 4 = 16 is exactly the capacity,
  // while counting the 16 list entries would give 24. With fec = 2 it is one erased error listed
  // twice.
  auto damaged = word;
  erasure_list erasures;
  for (std::size_t k = 0; k < positions.size(); ++k) {
    damaged.data[positions[k]] ^= nonzero_value(this->rng);
    if (k < fec / 2) {
      erasures.push_back(positions[k]);
      erasures.push_back(positions[k]);
    }
  }
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(damaged, true), erasures,
                corrected(positions.size(), positions.size(), 0), word.data);

  // The length limit counts the list as given.
  erasures.push_back(positions[0]);
  // One more repeat adds no new position but makes the list fec + 1 entries long, and that alone
  // causes the refusal.
  ASSERT_EQ(erasures.size(), fec + 1);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(damaged, false), erasures, refused,
                damaged.data);
}

TYPED_TEST(DecodeEdgeCases, BitsAboveTheFieldAreIgnoredAndKept) {
  auto word = TypeParam::instance().random_code_word(this->rng);
  // Sets one bit between 8 and 27 in every third symbol: bit 8 at position 0, bit 11 at position
  // 3, bit 9 at position 21. The low eight bits still form a code word.
  for (std::size_t p = 0; p < code_length; p += 3) word.data[p] |= 0x100u << (p % 20);
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(word, true), {}, code_word_accepted, word.data);

  // Position 254 is not a multiple of 3, so the loop above left it alone; here it gets the highest
  // bit of the 32-bit symbol.
  word.data[254] |= 0x80000000u;
  // An erased error and an error the decoder finds, both in symbols with
  // high bits set: the correction changes only the low eight bits.
  auto erased = word;
  erased.data[0] ^= 0x5A;
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(erased, true), {0}, corrected(1, 1, 0),
                word.data);
  auto found = word;
  // Flips all eight field bits of the symbol that carries bit 31; the corrected symbol must have
  // that bit still set.
  found.data[254] ^= 0xFF;
  expect_decode(TypeParam::instance().rs_decoder, with_stale_statistics(found, true), {}, corrected(1, 1, 0),
                word.data);
}

TYPED_TEST(DecodeEdgeCases, LaterSuccessClearsUnrecoverable) {
  constexpr std::size_t fec = TypeParam::fec_length;
  // expect_decode works on copies, while this test needs one block object to go through two
  // decodes in a row, so it runs both methods itself.
  for (const method m : {method::fast, method::straightforward}) {
    SCOPED_TRACE(method_name(m));
    const auto word = TypeParam::instance().random_code_word(this->rng);
    // fec - 1 erasures over correct symbols and one error elsewhere: the
    // locator gets fec roots (or a repeated one), beyond capacity either way.
    const std::vector<std::size_t> positions = distinct_positions(this->rng, fec);
    // positions[0] is left out of the list and carries the error. That needs (fec - 1) + 2 = fec +
    // 1 parity symbols, one more than there are.
    const erasure_list erasures(positions.begin() + 1, positions.end());
    auto b = word;
    b.data[positions[0]] ^= nonzero_value(this->rng);
    const auto damaged = b;
    ASSERT_FALSE(run(m, TypeParam::instance().rs_decoder, b, erasures));
    // Makes sure the flag really is set before the second decode, which otherwise would have
    // nothing to clear.
    ASSERT_TRUE(b.unrecoverable);
    EXPECT_EQ(b.data, damaged.data);

    // The same block object, now with one error.
    b.data = word.data;
    b.data[40] ^= 0x99;
    // outcome_of takes the block by reference and reads it only after run has returned, so it sees
    // the new statistics whichever argument is evaluated first.
    EXPECT_EQ(outcome_of(run(m, TypeParam::instance().rs_decoder, b, {}), b), corrected(1, 1, 0));
    EXPECT_EQ(b.data, word.data);
  }
}

TEST(DecodeEdgeCase, OneErrorWithItsErasureOnTwoParitySymbols) {
  typedef codec<2> c;
  std::mt19937 rng(202);
  const auto word = c::instance().random_code_word(rng);
  for (const std::size_t j : {std::size_t{0}, std::size_t{126}, std::size_t{254}}) {
    SCOPED_TRACE("position " + std::to_string(j));
    auto damaged = word;
    damaged.data[j] ^= 0xC3;
    expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, true), {j}, corrected(1, 1, 0), word.data);
    // Listed twice, the position fills the limit of two entries but counts as one erasure. Listed
    // three times, below, it exceeds the limit and is refused.
    expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, true), {j, j}, corrected(1, 1, 0),
                  word.data);
    expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, false), {j, j, j}, refused, damaged.data);
  }
}

// ---------------------------------------------------------------------------
// Modified Berlekamp-Massey algorithm

template <std::size_t fec>
void check_one_error_locator() {
  SCOPED_TRACE("fec_length " + std::to_string(fec));
  typedef codec<fec> c;
  for (const std::size_t j : {std::size_t{0}, std::size_t{77}, std::size_t{254}}) {
    SCOPED_TRACE("position " + std::to_string(j));
    // An error pattern over the all-zero code word is enough: syndromes are linear, so adding any
    // other code word would not change them.
    symbols error{};
    error[j] = 0x2D;
    field_polynomial syndrome(test_field());
    c::instance().rs_decoder.compute_syndrome(received_polynomial(error), syndrome);
    field_polynomial lambda = polynomial_of({1});
    c::instance().rs_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, 0);
    // For one error e at locator X, S_0 = e * X^120 and S_1 = e * X^121, so the quotient is X
    // whatever e is. Position 77 gives alpha^177.
    const int x = test_field().div(syndrome[1].value(), syndrome[0].value());
    EXPECT_EQ(x, locator(j));
    EXPECT_EQ(coefficients(lambda), std::vector<int>({1, x}));
  }
}

TEST(BerlekampMassey, OneErrorGivesOneFactor) {
  // With two parity symbols both syndromes are needed to find the factor; with eight, the six
  // further ones must leave it as it is.
  check_one_error_locator<2>();
  check_one_error_locator<8>();
}

TEST(BerlekampMassey, HalfAsManyErrorsAsParitySymbols) {
  typedef codec<16> c;
  std::mt19937 rng(1602);
  for (int trial = 0; trial < 5; ++trial) {
    const std::vector<std::size_t> positions = distinct_positions(rng, 8);
    symbols error{};
    for (const std::size_t j : positions) error[j] = nonzero_value(rng);
    field_polynomial syndrome(test_field());
    c::instance().rs_decoder.compute_syndrome(received_polynomial(error), syndrome);
    field_polynomial lambda = polynomial_of({1});
    c::instance().rs_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, 0);
    ASSERT_EQ(lambda.degree(), 8);
    EXPECT_EQ(lambda[0].value(), 1);
    // Compares whole polynomials, so the locator must come out with constant term 1 and not merely
    // as a multiple of the right one.
    EXPECT_EQ(coefficients(lambda), coefficients(locator_product(positions)));
    for (const std::size_t j : positions) {
      // The locator must vanish at the inverse of each error's locator, alpha^(j + 1). This is the
      // link between root index and position: root r belongs to symbol r - 1.
      EXPECT_TRUE(lambda.evaluate(test_field().alpha(static_cast<unsigned int>(j + 1))).is_zero()) << j;
    }
  }
}

TEST(BerlekampMassey, ErasuresThatExplainTheSyndromesStayAsTheyAre) {
  typedef codec<8> c;
  std::mt19937 rng(801);
  // With eight syndromes these counts leave five, one and none beyond what the erasures use up.
  // The last case checks that the call does nothing when no syndrome remains.
  for (const std::size_t e : {std::size_t{3}, std::size_t{7}, std::size_t{8}}) {
    SCOPED_TRACE("erasures " + std::to_string(e));
    const std::vector<std::size_t> positions = distinct_positions(rng, e);
    symbols error{};
    for (const std::size_t j : positions) error[j] = nonzero_value(rng);
    field_polynomial syndrome(test_field());
    c::instance().rs_decoder.compute_syndrome(received_polynomial(error), syndrome);
    field_polynomial lambda = locator_product(positions);
    // Saved before the call because lambda is both input and output.
    const std::vector<int> erasure_locator = coefficients(lambda);
    c::instance().rs_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, e);
    EXPECT_EQ(coefficients(lambda), erasure_locator);
  }
}

// ---------------------------------------------------------------------------
// Root search

TEST(RootSearch, ListsEachRootOnceInIncreasingOrder) {
  const auto& dec = codec<8>::instance().rs_decoder;
  struct search {
    const char* name;
    field_polynomial poly;
    std::vector<int> roots;
  };
  const field_polynomial x_first = polynomial_of({1, locator(0)});
  const field_polynomial x_last = polynomial_of({1, 1});
  std::vector<int> every(255);
  // Root r stands for the point alpha^r with r from 1 to 255, so alpha^0 is listed as 255 and 0 is
  // not used. The zero polynomial vanishes everywhere and gives the full list.
  for (int r = 1; r <= 255; ++r) every[static_cast<std::size_t>(r - 1)] = r;
  // A repeated factor is listed once, which is why the decoder can later compare the number of
  // roots with the degree of the locator.
  const search searches[] = {
      {"single error at 37", polynomial_of({1, locator(37)}), {38}},
      {"single error at the first symbol", x_first, {1}},
      {"single error at the last symbol", x_last, {255}},
      {"constant 1", polynomial_of({1}), {}},
      {"repeated factor", polynomial_of({1, locator(99)}) * polynomial_of({1, locator(99)}), {100}},
      {"four distinct roots", locator_product({254, 3, 100, 17}), {4, 18, 101, 255}},
      {"no coefficients", field_polynomial(test_field()), every},
  };
  for (const search& s : searches) {
    SCOPED_TRACE(s.name);
    // Leftover entries check that find_roots replaces the contents instead of appending to them.
    std::vector<int> roots = {7, 7, 7};
    dec.find_roots(s.poly, roots);
    EXPECT_EQ(roots, s.roots);
  }
}

// ---------------------------------------------------------------------------
// Forney algorithm

TEST(Forney, WorkedExampleOneErrorTwoParitySymbols) {
  typedef codec<2> c;
  std::mt19937 rng(203);
  const auto word = c::instance().random_code_word(rng);
  const std::size_t j = 60;
  const int e = 0x4B;
  const int x = locator(j);
  auto damaged = word;
  damaged.data[j] ^= static_cast<std::uint32_t>(e);

  field_polynomial syndrome(test_field());
  c::instance().rs_decoder.compute_syndrome(received_polynomial(damaged.data), syndrome);
  // The single error contributes e * X^120 to S_0 and e * X^121 to S_1; the code word underneath
  // contributes nothing.
  const int s0 = test_field().mul(e, test_field().exp(x, 120));
  EXPECT_EQ(coefficients(syndrome), std::vector<int>({s0, test_field().mul(e, test_field().exp(x, 121))}));

  const field_polynomial lambda = polynomial_of({1, x});
  // The remainder operator with 2 keeps the terms below x^2. The coefficient of x is S_1 + X *
  // S_0, whose two parts are equal and cancel, leaving S_0.
  EXPECT_EQ(coefficients((lambda * syndrome) % 2u), std::vector<int>({s0})) << "omega";
  // With omega = e * X^120, the numerator is omega * X^(1 - 120) = e * X. Dividing by this
  // derivative, X, gives back e.
  EXPECT_EQ(coefficients(lambda.derivative()), std::vector<int>({x}));

  auto b = with_stale_statistics(damaged, false);
  // The root index for symbol 60 is 61. The method takes roots, locator and syndromes as given and
  // corrects the block in place.
  EXPECT_TRUE(c::instance().rs_decoder.forney_algorithm({static_cast<int>(j + 1)}, lambda, syndrome, b));
  EXPECT_EQ(b.data, word.data);
  EXPECT_EQ(outcome_of(true, b), (outcome{true, 91, 1, 0, false})) << "errors_detected is not Forney's";
}

TEST(Forney, ZeroNumeratorLeavesACorrectSymbolAlone) {
  typedef codec<4> c;
  std::mt19937 rng(405);
  const auto word = c::instance().random_code_word(rng);
  auto damaged = word;
  damaged.data[200] ^= 0x10;
  field_polynomial syndrome(test_field());
  c::instance().rs_decoder.compute_syndrome(received_polynomial(damaged.data), syndrome);
  // Position 150 is erased but correct.
  const field_polynomial lambda = locator_product({200, 150});
  auto b = with_stale_statistics(damaged, false);
  // The evaluator keeps the factor 1 + X x of position 150, because that position adds nothing to
  // the syndromes. It is therefore zero at root 151, so the symbol is counted as a zero numerator
  // and not changed.
  EXPECT_TRUE(c::instance().rs_decoder.forney_algorithm({151, 201}, lambda, syndrome, b));
  EXPECT_EQ(b.data, word.data);
  EXPECT_EQ(outcome_of(true, b), (outcome{true, 91, 1, 1, false}));
}

TEST(Forney, ZeroDenominatorStopsAtTheSecondOfThreeRoots) {
  // lambda = (1 + X1 x)(1 + X2 x)^2 (1 + X3 x): its derivative vanishes at
  // the repeated root X2^-1 and nowhere else among the three.
  typedef codec<8> c;
  const std::size_t j1 = 10, j2 = 20, j3 = 30;
  symbols received{};
  received[j1] = 0x11;
  received[j2] = 0x22;
  received[j3] = 0x33;
  // Damage outside the locator is needed here. With only the three listed positions wrong, the
  // evaluator would share the extra factor 1 + X2 x, and the numerator at the second root would be
  // zero too.
  received[j3 + 1] = 0x44;
  // Positions 100 to 250 in steps of ten get their own index as the value, plus bit 8, which the
  // syndromes must ignore and the correction must keep.
  for (std::size_t p = 100; p < code_length; p += 10) received[p] = static_cast<std::uint32_t>(0x100 | p);
  field_polynomial syndrome(test_field());
  c::instance().rs_decoder.compute_syndrome(received_polynomial(received), syndrome);
  // j2 is listed twice on purpose to square its factor, yet it appears only once among the roots,
  // as find_roots would report it.
  const field_polynomial lambda = locator_product({j1, j2, j2, j3});
  const std::vector<int> roots = {static_cast<int>(j1 + 1), static_cast<int>(j2 + 1), static_cast<int>(j3 + 1)};

  // What the formula gives at each root, worked out here.
  const field_polynomial omega = (lambda * syndrome) % 8u;
  const field_polynomial derivative = lambda.derivative();
  std::vector<int> numerator, denominator;
  for (const int r : roots) {
    const int x = test_field().alpha(static_cast<unsigned int>(r));
    // Forney's numerator is omega(X^-1) * X^(1 - 120). The point x = alpha^r is X^-1, and X itself
    // is the locator of symbol r - 1.
    numerator.push_back(test_field().mul(omega.evaluate(x).value(),
                                         test_field().exp(locator(static_cast<std::size_t>(r - 1)), 1 - 120)));
    denominator.push_back(derivative.evaluate(x).value());
  }
  // These checks pin down the situation: the first root can be corrected, the second has a zero
  // denominator only, and the third could be corrected if it were reached.
  ASSERT_NE(numerator[0], 0);
  ASSERT_NE(denominator[0], 0);
  ASSERT_NE(numerator[1], 0);
  ASSERT_EQ(denominator[1], 0);
  ASSERT_NE(numerator[2], 0) << "a visit to the third root would change its symbol";
  ASSERT_NE(denominator[2], 0);

  c::block_type b;
  b.data = received;
  b = with_stale_statistics(b, false);
  EXPECT_FALSE(c::instance().rs_decoder.forney_algorithm(roots, lambda, syndrome, b));
  symbols expected = received;
  // The correction at the first root stays in place after the failure: forney_algorithm does not
  // undo it. Whoever calls it directly must not expect unchanged data when it returns false.
  expected[j1] ^= static_cast<std::uint32_t>(test_field().div(numerator[0], denominator[0]));
  EXPECT_EQ(b.data, expected);
  // One symbol was changed before the stop, so errors_corrected is 1 although the result is false.
  EXPECT_EQ(outcome_of(false, b), (outcome{false, 91, 1, 0, true}));
}

// ---------------------------------------------------------------------------
// Locators the syndromes cannot come from. The public steps give what a
// decoder without the corresponding rule would do; a fixed-seed search finds
// damage beyond capacity where that differs from what decode does.

// The decode steps without the root-count and error-evaluator rules.
template <std::size_t fec>
struct unchecked_decode {
  // The results of the steps are kept as members, so that a rule can be judged on them after the
  // constructor has run the whole sequence.
  field_polynomial syndrome{test_field()};
  field_polynomial lambda{test_field()};
  field_polynomial omega{test_field()};
  std::vector<int> roots;
  bool within_capacity = false;
  bool forney = false;
  symbols data{};

  unchecked_decode(const typename codec<fec>::block_type& input, const std::vector<std::size_t>& erasures) {
    const auto& dec = codec<fec>::instance().rs_decoder;
    dec.compute_syndrome(received_polynomial(input.data), syndrome);
    lambda = locator_product(erasures);
    // With fec erasures the syndromes are used up, and the erasure locator is taken as it stands.
    if (erasures.size() < fec) dec.modified_berlekamp_massey_algorithm(lambda, syndrome, erasures.size());
    dec.find_roots(lambda, roots);
    // The roots are the erasures plus the errors found, so 2 * roots - erasures equals erasures +
    // 2 * errors, the number of parity symbols needed.
    within_capacity = !roots.empty() && (2 * roots.size() - erasures.size() <= fec);
    omega = (lambda * syndrome) % static_cast<unsigned int>(fec);
    auto b = input;
    // The && keeps forney_algorithm from running when there are no roots or too many; data then
    // equals the input.
    forney = within_capacity && dec.forney_algorithm(roots, lambda, syndrome, b);
    data = b.data;
  }

  // Fewer roots than the degree means that the locator has a repeated root or a factor with no
  // root in the field, so it does not describe distinct positions.
  bool root_count_matches() const { return roots.size() == static_cast<std::size_t>(lambda.degree()); }
  // For a real error pattern the evaluator has a lower degree than the locator; anything else
  // cannot come from errors at the located positions.
  bool omega_below_lambda() const { return omega.degree() < lambda.degree(); }
};

// Searches damage of fec/2 + 1 .. fec errors and up to fec/2 erasures for a
// case the given rule alone refuses; checks decode refuses it cleanly.
template <std::size_t fec, typename Rule>
void search_and_check(const std::uint32_t seed, const Rule& only_this_rule_refuses) {
  typedef codec<fec> c;
  std::mt19937 rng(seed);
  const int attempts = 20000;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const auto word = c::instance().random_code_word(rng);
    const std::size_t erasure_count = random_index(rng, fec / 2 + 1);
    // Starts one above the number of errors the erasures leave room for, so the damage is beyond
    // capacity in every attempt. With fec = 8 it is 5 to 8 errors without erasures and 3 to 6
    // errors with four.
    const std::size_t error_count = (fec - erasure_count) / 2 + 1 + random_index(rng, fec / 2);
    const std::vector<std::size_t> positions = distinct_positions(rng, erasure_count + error_count);
    auto damaged = word;
    for (const std::size_t j : positions) damaged.data[j] ^= nonzero_value(rng);
    // The first erasure_count positions are erased, and the rest are errors the decoder is not
    // told about.
    const erasure_list erasures(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(erasure_count));

    const unchecked_decode<fec> steps(damaged, erasures);
    // Only cases that pass capacity and Forney's steps are of interest, because in those the rule
    // under test is the one thing that makes decode refuse.
    if (!steps.forney || !only_this_rule_refuses(steps)) continue;

    std::cout << "fec_length " << fec << ": found after " << (attempt + 1) << " attempts (" << error_count
              << " errors, " << erasure_count << " erasures, " << steps.roots.size() << " roots, locator degree "
              << steps.lambda.degree() << ", evaluator degree " << steps.omega.degree() << ")\n";
    // Without the rule the decoder would report a word that is no code word.
    EXPECT_FALSE(is_code_word(steps.data, fec));
    expect_decode(c::instance().rs_decoder, with_stale_statistics(damaged, false), erasures,
                  gave_up(steps.roots.size()), damaged.data);
    return;
  }
  // Reaching the end without a case must fail, or the test would pass without having checked the
  // rule at all.
  FAIL() << "no case found in " << attempts << " attempts";
}

TEST(DecodeRule, RootCountMustEqualLocatorDegree) {
  // The lambda is generic because unchecked_decode is a different type for each fec. It demands
  // that the other rule is satisfied, so the refusal can be put down to this one.
  const auto rule = [](const auto& steps) { return !steps.root_count_matches() && steps.omega_below_lambda(); };
  search_and_check<6>(6001, rule);
  search_and_check<16>(16001, rule);
}

TEST(DecodeRule, ErrorEvaluatorDegreeMustBeBelowLocatorDegree) {
  // The reverse of the case above: the root count is right and only the degree of the evaluator
  // gives the locator away.
  const auto rule = [](const auto& steps) { return steps.root_count_matches() && !steps.omega_below_lambda(); };
  search_and_check<4>(4001, rule);
  search_and_check<8>(8001, rule);
}

// ---------------------------------------------------------------------------
// The fast decode against the polynomial-step decode

template <typename T>
class FastEqualsStraightforward : public ::testing::Test {};

typedef ::testing::Types<codec<2>, codec<8>, codec<10>, codec<16>, codec<32>, codec<128>> compared_configurations;
TYPED_TEST_SUITE(FastEqualsStraightforward, compared_configurations, configuration_name);

// Each path its own random cases: the plain one 0, AVX2 1, SSSE3 2, NEON 3,
// AVX-512 + GFNI 4, AVX2 + GFNI 5, AVX-512BW 6.
std::uint32_t path_seed(const kernel_path path) {
  // The numbers go into the seed of the random cases, so changing one changes the cases of that
  // path. Two paths with the same number would run the same cases.
  switch (path) {
    case kernel_path::avx512_gfni:
      return 4;
    case kernel_path::avx2_gfni:
      return 5;
    case kernel_path::avx512bw:
      return 6;
    case kernel_path::avx2:
      return 1;
    case kernel_path::ssse3:
      return 2;
    case kernel_path::neon:
      return 3;
    default:
      return 0;
  }
}

template <std::size_t fec>
void compare_decode_paths(const kernel_path path, const int cases) {
  typedef codec<fec> c;
  // Builds its own decoder instead of using the shared one, because the shared one runs the path
  // chosen for the whole test run.
  const typename c::decoder_type dec(test_field(), first_root_index, path);
  ASSERT_TRUE(dec.is_valid());
  // Stops if the decoder runs a path other than the one asked for; the comparison would then be
  // reported under the wrong name.
  ASSERT_EQ(dec.kernel(), path);

  // The factor 1000 is larger than any fec used here, so no two pairs of code and path share a
  // seed.
  std::mt19937 rng(0xFA570000u + static_cast<std::uint32_t>(fec) + 1000u * path_seed(path));
  int within = 0, beyond_true = 0, beyond_false = 0, refused_lists = 0;

  for (int n = 0; n < cases; ++n) {
    auto word = c::instance().random_code_word(rng);
    if (random_index(rng, 8) == 0) {
      // About one word in eight gets up to eight stray bits between bit 8 and bit 31, so the fast
      // decode is also compared on symbols with bits above the field.
      for (int k = 0; k < 8; ++k) word.data[random_index(rng, code_length)] |= 0x100u << random_index(rng, 24);
    }

    // Half the cases within capacity, half beyond.
    const std::size_t erasure_count = random_index(rng, fec + 1);
    // The number of errors that still fit next to the erasures. With fec = 16 and 5 erasures it is
    // 5, so a case within capacity draws 0 to 5 errors and one beyond it 6 to 14.
    const std::size_t room = (fec - erasure_count) / 2;
    const bool beyond = random_index(rng, 2) == 0;
    const std::size_t error_count = beyond ? room + 1 + random_index(rng, fec / 2 + 1) : random_index(rng, room + 1);
    const std::vector<std::size_t> positions = distinct_positions(rng, erasure_count + error_count);

    auto damaged = word;
    erasure_list erasures;
    for (std::size_t k = 0; k < positions.size(); ++k) {
      const bool erased = k < erasure_count;
      // Some erasures fall on correct symbols.
      if (!erased || (random_index(rng, 3) != 0)) damaged.data[positions[k]] ^= nonzero_value(rng);
      if (erased) erasures.push_back(positions[k]);
    }
    // Sometimes an entry is repeated. The list can then reach fec + 1 entries and be refused for
    // its length, even though the damage is within capacity.
    if (!erasures.empty() && (random_index(rng, 8) == 0))
      erasures.push_back(erasures[random_index(rng, erasures.size())]);
    // More rarely an entry is replaced by a value from 255 to 1254, which must make decode refuse
    // the list.
    if (!erasures.empty() && (random_index(rng, 32) == 0))
      erasures[random_index(rng, erasures.size())] = 255 + random_index(rng, 1000);
    // Shuffling moves repeated and invalid entries away from the end, so the outcome cannot depend
    // on their place in the list.
    std::shuffle(erasures.begin(), erasures.end(), rng);

    // Both copies start with the same random leftovers, so a statistic that only one of the two
    // decodes writes shows up as a difference.
    damaged.errors_detected = random_index(rng, 300);
    damaged.errors_corrected = random_index(rng, 300);
    damaged.zero_numerators = random_index(rng, 300);
    damaged.unrecoverable = random_index(rng, 2) == 0;

    auto fast = damaged;
    auto reference = damaged;
    const bool fast_result = dec.decode(fast, erasures);
    const bool reference_result = dec.decode_straightforward(reference, erasures);

    ASSERT_EQ(outcome_of(fast_result, fast), outcome_of(reference_result, reference)) << "case " << n;
    ASSERT_EQ(fast.data, reference.data) << "case " << n;

    // Restates the two conditions on the list apart from the decoder: the length counts repeats,
    // and each entry must be a valid position.
    const bool list_accepted =
        (erasures.size() <= fec) &&
        std::all_of(erasures.begin(), erasures.end(), [](const std::size_t p) { return p < code_length; });
    // An empty string means that check_decoding found nothing wrong; otherwise its text appears in
    // the failure message.
    ASSERT_EQ(check_decoding(c::instance(), damaged, erasures, fast_result, fast), "") << "case " << n;
    // A success is also checked apart from the encoder, syndrome by syndrome.
    if (fast_result) {
      ASSERT_TRUE(is_code_word(fast.data, fec)) << "case " << n;
    }
    // This has to be tested first, because a refused list overrides the question of whether the
    // damage was within capacity.
    if (!list_accepted) {
      ASSERT_EQ(outcome_of(fast_result, fast), refused) << "case " << n;
      ++refused_lists;
    } else if (!beyond) {
      // Within capacity the decode must succeed and restore the exact word, stray high bits
      // included.
      ASSERT_TRUE(fast_result) << "case " << n;
      ASSERT_EQ(fast.data, word.data) << "case " << n;
      ++within;
    } else if (fast_result) {
      // Beyond capacity a success is allowed, since the damage may lie close to another code word.
      // Such results are only required to be code words and the same from both methods.
      ++beyond_true;
    } else {
      ++beyond_false;
    }
  }
  std::cout << "fec_length " << fec << ": " << cases << " cases, " << within << " within capacity, " << beyond_true
            << " beyond capacity decoded to another code word, " << beyond_false << " beyond capacity refused, "
            << refused_lists << " erasure lists refused\n";
}

constexpr int compared_cases = 1000;

TYPED_TEST(FastEqualsStraightforward, ScalarKernel) {
  compare_decode_paths<TypeParam::fec_length>(kernel_path::scalar, compared_cases);
}

// Every SIMD path this CPU runs (AVX2, SSSE3, NEON), or the one the tests
// are forced to.
TYPED_TEST(FastEqualsStraightforward, SimdKernels) {
  const std::vector<kernel_path> paths = tarvane::test_support::tested_simd_paths();
  // Skipping reports that nothing was compared, where an empty loop would count as a pass.
  if (paths.empty()) {
    GTEST_SKIP() << "this CPU runs no SIMD path";
  }
  for (const kernel_path path : paths) {
    SCOPED_TRACE(tarvane::galois::kernel_path_name(path));
    compare_decode_paths<TypeParam::fec_length>(path, compared_cases);
  }
}

// The codecs' decoders, which most tests use, run the requested path: the
// fastest one, or the one TARVANE_TEST_KERNEL_PATH forces.
TEST(KernelPath, TestDecodersRunTheRequestedPath) {
  const kernel_path requested = tarvane::test_support::requested_kernel_path();
  const kernel_path resolved = tarvane::galois::resolve_kernel_path(requested);
  std::cout << "kernel path of the tests' decoders: " << tarvane::galois::kernel_path_name(resolved) << "\n";
  EXPECT_EQ(codec<2>::instance().rs_decoder.kernel(), resolved);
  EXPECT_EQ(codec<128>::instance().rs_decoder.kernel(), resolved);
  // The plain decoder must stay on the scalar path even when a SIMD path is requested for the
  // others.
  EXPECT_EQ(codec<128>::instance().plain_decoder.kernel(), kernel_path::scalar);
  // A forced path must resolve to itself. If it fell back to another, the tests would pass without
  // having run the path that was asked for.
  if (requested != kernel_path::automatic) {
    EXPECT_EQ(resolved, requested);
  }
}

}  // namespace
