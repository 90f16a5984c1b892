// SPDX-License-Identifier: MIT
// Tests of the code block, the generator polynomial and the systematic
// encoder over GF(2^8) with x^8 + x^7 + x^2 + x + 1 and first root alpha^120:
// published check values, the limits of the root count, the block layout in
// the polynomial view, and the encoder's refusals.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::make_sequential_root_generator_polynomial;
using tarvane::galois::field;
using tarvane::galois::field_element;
using tarvane::galois::field_polynomial;
using namespace tarvane::test_support;

// The code word read as a polynomial: symbol p is the coefficient of x^(254 - p).
template <typename Block>
int evaluate_code_word(const Block& b, const int point) {
  // Sums the terms directly, without Horner's rule, so the exponent of each position stays
  // visible. Addition in GF(2^8) is XOR, which makes 0 the right start. The result is 0 exactly
  // when the point is a root of the word's polynomial.
  int value = 0;
  for (std::size_t p = 0; p < code_length; ++p) {
    const int power = static_cast<int>(code_length - 1 - p);
    // The mask keeps the low 8 bits, since a block may carry message symbols with higher bits set
    // and the encoder leaves those as they are. Position 0 is weighted with the 254th power of the
    // point, position 254 with power 0.
    value ^= test_field().mul(static_cast<int>(b.data[p] & 0xFF), test_field().exp(point, power));
  }
  return value;
}

// ---------------------------------------------------------------------------
// Generator polynomial

TEST(GeneratorPolynomial, CheckValues) {
  struct check {
    std::size_t root_count;
    // Coefficients run from the constant term up to the leading 1, so {0x66, 0xA4, 1} stands for
    // x^2 + 0xA4 x + 0x66.
    std::vector<int> expected;
  };
  const check checks[] = {
      {2, {0x66, 0xA4, 1}},
      {4, {0xD2, 0xB4, 0xE8, 0xBD, 1}},
  };
  for (const check& c : checks) {
    SCOPED_TRACE("root_count " + std::to_string(c.root_count));
    EXPECT_EQ(coefficients(generator_for(c.root_count)), c.expected);
  }
  // The constant term is the product of the roots: alpha^(120 + 121).
  EXPECT_EQ(test_field().alpha(241), 0x66);
}

TEST(GeneratorPolynomial, RootCountLimits) {
  // Each row sits on or next to an edge of the exponent range: 120 + 135 - 1 = 254 is accepted,
  // 120 + 136 - 1 = 255 is not. A count of 0 still needs a first index of at most 254, so {120, 0}
  // passes while {255, 0} and {1000, 0} do not. The wrapping row would get past a check that
  // looked at the sum alone.
  struct limit {
    std::size_t first_root_index;
    std::size_t root_count;
    bool accepted;
  };
  // Exponents first_root_index .. first_root_index + root_count - 1 must lie in 0 .. 254.
  const limit limits[] = {
      {120, 135, true}, {120, 136, false},
      {255, 0, false},  {254, 1, true},
      {254, 2, false},  {0, 255, true},
      {0, 256, false},  {120, 0, true},
      {1000, 0, false}, {120, static_cast<std::size_t>(-100), false},  // b + k wraps to 20
  };
  const std::vector<int> sentinel = {7, 8, 9};
  for (const limit& l : limits) {
    SCOPED_TRACE("b " + std::to_string(l.first_root_index) + ", k " + std::to_string(l.root_count));
    // A new polynomial for each row, so that the contents found after a refusal cannot stem from
    // an earlier row.
    field_polynomial g = polynomial_of(sentinel, test_field());
    EXPECT_EQ(make_sequential_root_generator_polynomial(test_field(), l.first_root_index, l.root_count, g), l.accepted);
    if (!l.accepted) {
      EXPECT_EQ(coefficients(g), sentinel) << "a refused generator must be left untouched";
      // After a refusal g still holds the three sentinel coefficients, so the size and leading
      // term checks below do not apply to it.
      continue;
    }
    // This has to be an ASSERT: the next line indexes g at root_count, which is in range only if
    // the size is right.
    ASSERT_EQ(g.size(), l.root_count + 1);
    EXPECT_EQ(g[l.root_count].value(), 1) << "monic";
  }
}

TEST(GeneratorPolynomial, RootCountZeroGivesConstantOne) {
  // Starts with two coefficients, so the call has to shrink the polynomial as well as overwrite
  // it. With no roots the product of the factors is empty, which leaves the constant 1.
  field_polynomial g = polynomial_of({5, 6}, test_field());
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), first_root_index, 0, g));
  EXPECT_EQ(coefficients(g), std::vector<int>({1}));
}

TEST(GeneratorPolynomial, VanishesExactlyAtItsRoots) {
  // The counts run from a single root to the largest possible one: with the first root at 120, a
  // count of 135 ends at exponent 254.
  for (const std::size_t k : {std::size_t{1}, std::size_t{2}, std::size_t{16}, std::size_t{128}, std::size_t{135}}) {
    SCOPED_TRACE("root_count " + std::to_string(k));
    const field_polynomial g = generator_for(k);
    ASSERT_EQ(g.degree(), static_cast<int>(k));
    for (std::size_t e = 0; e < code_length; ++e) {
      // Checks both directions, that g is zero at its own roots and nonzero at the other powers of
      // alpha. For k = 2 the roots are e = 120 and e = 121, and the remaining 253 exponents must
      // give a nonzero value.
      const bool root = (e >= first_root_index) && (e < first_root_index + k);
      EXPECT_EQ(g.evaluate(test_field().alpha(static_cast<unsigned int>(e))).is_zero(), root) << "alpha^" << e;
    }
  }
}

TEST(GeneratorPolynomial, PreviousContentsDoNotMatter) {
  const field_polynomial fresh = generator_for(16);
  // With 40 coefficients the old polynomial is longer than the 17 that a generator of degree 16
  // needs, so leftovers at the upper end would show in the comparison.
  std::vector<int> junk(40);
  for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<int>((i * 37 + 11) & 0xFF);
  // Bound to another field before: the result is still bound to the given one.
  field_polynomial g = polynomial_of(junk, other_field());
  ASSERT_TRUE(make_sequential_root_generator_polynomial(test_field(), first_root_index, 16, g));
  EXPECT_EQ(coefficients(g), coefficients(fresh));
  EXPECT_TRUE(g.galois_field() == test_field());
}

// ---------------------------------------------------------------------------
// Code block

TEST(Block, DefaultStatistics) {
  // Covers the counters, the flag and the array size. The initial symbol values are left
  // unchecked, and the other tests fill data before they use it.
  const tarvane::reed_solomon::block<code_length, 16> b;
  EXPECT_EQ(b.errors_detected, 0u);
  EXPECT_EQ(b.errors_corrected, 0u);
  EXPECT_EQ(b.zero_numerators, 0u);
  EXPECT_FALSE(b.unrecoverable);
  EXPECT_EQ(b.data.size(), code_length);
}

// The encoder reads positions 0 .. data_length - 1 and writes data_length .. 254.
template <std::size_t fec>
void check_message_and_parity_positions() {
  SCOPED_TRACE("fec_length " + std::to_string(fec));
  constexpr std::size_t data_length = code_length - fec;
  tarvane::reed_solomon::block<code_length, fec> b;
  // Starting at 0x1000 puts each symbol above the 8-bit range. A position the encoder writes drops
  // to at most 0xFF and one it leaves alone keeps its high bits, so the two loops below can tell
  // written from unwritten symbols.
  for (std::size_t p = 0; p < code_length; ++p) b.data[p] = 0x1000 + static_cast<std::uint32_t>(p);
  const tarvane::reed_solomon::encoder<code_length, fec> enc(test_field(), generator_for(fec));
  // Changing the symbol just past the message must not change the parity.
  tarvane::reed_solomon::block<code_length, fec> other = b;
  other.data[data_length] = 0x55;
  ASSERT_TRUE(enc.encode(b));
  ASSERT_TRUE(enc.encode(other));
  // The comparison includes the high bits, so writing back even the masked value of a message
  // symbol would fail here.
  for (std::size_t p = 0; p < data_length; ++p) {
    ASSERT_EQ(b.data[p], 0x1000 + p) << "message symbol " << p << " rewritten";
  }
  for (std::size_t p = data_length; p < code_length; ++p) {
    ASSERT_LE(b.data[p], 0xFFu) << "parity symbol " << p << " not written";
    ASSERT_EQ(b.data[p], other.data[p]) << "parity depends on symbol " << data_length;
  }
}

TEST(Block, MessageAndParityPositions) {
  // The two lengths put the border between message and parity far apart: 253 message symbols for
  // fec = 2, 127 for fec = 128. An ASSERT in the helper ends only that call, so the second length
  // still runs after a failure in the first.
  check_message_and_parity_positions<2>();
  check_message_and_parity_positions<128>();
}

TEST(Block, CopiesAreIndependentValues) {
  tarvane::reed_solomon::block<code_length, 4> b;
  for (std::size_t p = 0; p < code_length; ++p) b.data[p] = static_cast<std::uint32_t>(p);
  b.errors_detected = 3;
  b.unrecoverable = true;
  tarvane::reed_solomon::block<code_length, 4> copy = b;
  EXPECT_EQ(copy.data, b.data);
  EXPECT_EQ(copy.errors_detected, 3u);
  EXPECT_TRUE(copy.unrecoverable);
  // b.data[0] was filled with its index 0, so the write of 99 would be seen in b if the two blocks
  // shared storage.
  copy.data[0] = 99;
  EXPECT_EQ(b.data[0], 0u);
}

// ---------------------------------------------------------------------------
// Encoder

template <std::size_t fec>
std::vector<std::uint32_t> parity_of(const std::vector<std::uint32_t>& message) {
  // The message needs at least data_length entries, as the loop below indexes it without a check.
  // For fec = 2 that is 253.
  constexpr std::size_t data_length = code_length - fec;
  tarvane::reed_solomon::block<code_length, fec> b;
  b.data.fill(0);
  for (std::size_t p = 0; p < data_length; ++p) b.data[p] = message[p];
  const tarvane::reed_solomon::encoder<code_length, fec> enc(test_field(), generator_for(fec));
  // EXPECT instead of ASSERT, because ASSERT returns without a value and so does not compile in a
  // function that returns a vector. After a failed encode the zeros from fill come back as the
  // parity.
  EXPECT_TRUE(enc.encode(b));
  return std::vector<std::uint32_t>(b.data.begin() + data_length, b.data.end());
}

std::vector<std::uint32_t> ramp(const std::size_t length) {
  std::vector<std::uint32_t> message(length);
  for (std::size_t p = 0; p < length; ++p) message[p] = static_cast<std::uint32_t>(p);
  return message;
}

TEST(Encoder, RampCheckValues) {
  // Each ramp is as long as the message, 255 minus the parity length. The largest value is 252, so
  // no symbol needs more than 8 bits.
  EXPECT_EQ(parity_of<2>(ramp(253)), std::vector<std::uint32_t>({0x3E, 0x58}));
  EXPECT_EQ(parity_of<4>(ramp(251)), std::vector<std::uint32_t>({0x12, 0xB6, 0x40, 0xE7}));
  EXPECT_EQ(parity_of<8>(ramp(247)), std::vector<std::uint32_t>({0xD7, 0x6F, 0xA5, 0xD5, 0x64, 0x07, 0x8A, 0x89}));
}

TEST(Encoder, LastMessageSymbolGivesGeneratorCoefficients) {
  std::vector<std::uint32_t> message(253, 0);
  // Position 252 is the coefficient of x^(254 - 252) = x^2, so the parity is the remainder of x^2
  // itself. Subtraction is XOR in this field, which is why the lower coefficients of g appear
  // unchanged, highest power first.
  message[252] = 1;
  // x^2 mod g(x) = 0xA4 x + 0x66.
  EXPECT_EQ(parity_of<2>(message), std::vector<std::uint32_t>({0xA4, 0x66}));
}

TEST(Encoder, InvalidOnFieldOfAnotherSize) {
  field_polynomial g(small_field());
  // The generator has the right degree and belongs to the encoder's own field, which leaves the
  // size of the field as the ground for the refusal.
  ASSERT_TRUE(make_sequential_root_generator_polynomial(small_field(), 1, 2, g));
  const tarvane::reed_solomon::encoder<code_length, 2> enc(small_field(), g);
  EXPECT_FALSE(enc.is_valid());
  EXPECT_TRUE(enc.field() == small_field());

  tarvane::reed_solomon::block<code_length, 2> b;
  // Values below 16, so that the symbols give no reason of their own for a refusal. The three
  // different counts set next show whether a refused call resets or swaps the statistics.
  for (std::size_t p = 0; p < code_length; ++p) b.data[p] = static_cast<std::uint32_t>(p % 16);
  b.errors_detected = 1;
  b.errors_corrected = 2;
  b.zero_numerators = 3;
  const auto before = b;
  EXPECT_FALSE(enc.encode(b));
  EXPECT_EQ(b.data, before.data);
  EXPECT_EQ(b.errors_detected, 1u);
  EXPECT_EQ(b.errors_corrected, 2u);
  EXPECT_EQ(b.zero_numerators, 3u);
}

TEST(Encoder, RefusesUnsuitableGenerator) {
  struct unsuitable {
    const char* name;
    field_polynomial generator;
  };
  field_polynomial wrong_field(other_field());
  // Has the degree 4 that the encoder below expects, so this case differs from a suitable
  // generator in its field alone.
  ASSERT_TRUE(make_sequential_root_generator_polynomial(other_field(), first_root_index, 4, wrong_field));
  const unsuitable cases[] = {
      {"degree 2", generator_for(2)}, {"degree 3", generator_for(3)},
      {"degree 6", generator_for(6)}, {"empty", field_polynomial(test_field())},
      {"other field", wrong_field},
  };
  for (const unsuitable& c : cases) {
    SCOPED_TRACE(c.name);
    const tarvane::reed_solomon::encoder<code_length, 4> enc(test_field(), c.generator);
    EXPECT_TRUE(enc.is_valid()) << "the constructor does not check the generator";
    tarvane::reed_solomon::block<code_length, 4> b;
    // The pattern also fills the four parity positions, with 221, 228, 235 and 242, so a partial
    // parity write before the refusal would be noticed.
    for (std::size_t p = 0; p < code_length; ++p) b.data[p] = static_cast<std::uint32_t>((p * 7) & 0xFF);
    const auto before = b;
    EXPECT_FALSE(enc.encode(b));
    EXPECT_EQ(b.data, before.data);
  }
}

// ---------------------------------------------------------------------------
// Properties of every configuration of the system

using all_configurations = every_codec<::testing::Types>;

// Holds an encoder and a random source for one configuration. GoogleTest creates a new fixture
// object for each test, so the random sequence restarts from a seed that depends only on the
// parity length, whatever tests ran before.
template <typename T>
class EveryConfiguration : public ::testing::Test {
 protected:
  typedef typename T::block_type block_type;

  EveryConfiguration() : enc(test_field(), generator_for(T::fec_length)), rng(0x5EED0000u + T::fec_length) {}

  block_type random_message() {
    std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
    block_type b;
    // Fills the parity positions too. They hold arbitrary values until encode overwrites them.
    for (std::size_t p = 0; p < code_length; ++p) b.data[p] = symbol(rng);
    return b;
  }

  typename T::encoder_type enc;
  std::mt19937 rng;
};

TYPED_TEST_SUITE(EveryConfiguration, all_configurations, configuration_name);

TYPED_TEST(EveryConfiguration, ConstantMessageGivesConstantParity) {
  for (const std::uint32_t v : {0x00u, 0x01u, 0x5Au, 0xFFu}) {
    typename TypeParam::block_type b;
    // Puts a value other than v into the parity positions, for example 0x5A ^ 0x33 = 0x69, so that
    // parity left unwritten cannot pass. The expected result holds because x^254 + ... + x + 1 is
    // zero at each power of alpha from 1 to 254, and the roots of the generator lie in that range.
    b.data.fill(v ^ 0x33u);
    for (std::size_t p = 0; p < TypeParam::data_length; ++p) b.data[p] = v;
    ASSERT_TRUE(this->enc.encode(b));
    for (std::size_t p = TypeParam::data_length; p < code_length; ++p) {
      ASSERT_EQ(b.data[p], v) << "value " << v << ", position " << p;
    }
  }
}

TYPED_TEST(EveryConfiguration, CodeWordVanishesAtEveryRoot) {
  for (int trial = 0; trial < 4; ++trial) {
    auto b = this->random_message();
    ASSERT_TRUE(this->enc.encode(b));
    for (std::size_t i = 0; i < TypeParam::fec_length; ++i) {
      ASSERT_EQ(evaluate_code_word(b, test_field().alpha(static_cast<unsigned int>(first_root_index + i))), 0)
          << "root " << i;
    }
    // A single changed symbol is no longer a code word.
    b.data[static_cast<std::size_t>(trial)] ^= 1;
    // Flipping one bit adds a single power of x to a polynomial that was zero here. A power of a
    // nonzero point is never zero, so the new value cannot be zero either.
    EXPECT_NE(evaluate_code_word(b, test_field().alpha(first_root_index)), 0);
  }
}

TYPED_TEST(EveryConfiguration, EncodingAgainGivesTheSameParityAndLeavesStatistics) {
  auto b = this->random_message();
  b.errors_detected = 11;
  b.errors_corrected = 12;
  b.zero_numerators = 13;
  b.unrecoverable = true;
  ASSERT_TRUE(this->enc.encode(b));
  // Taken after the first encoding, so it holds both the message and the parity that the second
  // run must reproduce.
  const auto first = b;
  // Other previous parity contents, the same result.
  for (std::size_t p = TypeParam::data_length; p < code_length; ++p)
    b.data[p] = static_cast<std::uint32_t>(0xFFFFFFFFu - p);
  ASSERT_TRUE(this->enc.encode(b));
  EXPECT_EQ(b.data, first.data);
  EXPECT_EQ(b.errors_detected, 11u);
  EXPECT_EQ(b.errors_corrected, 12u);
  EXPECT_EQ(b.zero_numerators, 13u);
  EXPECT_TRUE(b.unrecoverable);
}

TYPED_TEST(EveryConfiguration, SymbolBitsAboveTheFieldAreIgnored) {
  auto masked = this->random_message();
  masked.data[0] = 0xFF;
  masked.data[TypeParam::data_length - 1] = 0x01;
  auto wide = masked;
  // Same low byte as in masked, 0xFF here and 0x01 at the end of the message, with different bits
  // above it. Equal parity therefore means that only the low 8 bits entered the division.
  wide.data[0] = 0x1FF;
  wide.data[TypeParam::data_length - 1] = 0xABCD0001u;
  ASSERT_TRUE(this->enc.encode(masked));
  ASSERT_TRUE(this->enc.encode(wide));
  EXPECT_EQ(wide.data[0], 0x1FFu) << "the message symbol itself is not rewritten";
  EXPECT_EQ(wide.data[TypeParam::data_length - 1], 0xABCD0001u);
  for (std::size_t p = TypeParam::data_length; p < code_length; ++p) {
    EXPECT_EQ(wide.data[p], masked.data[p]) << "position " << p;
  }
}

}  // namespace
