// SPDX-License-Identifier: MIT
// The encoder's vector paths against its polynomial division and against
// libfec's encode_rs_char on the same code (GF(2^8) over 0x187, first root
// alpha^120): for each of the sixteen configurations, random messages with
// bits above the field and leftover parity give the same parity on the
// automatic and the plain kernel path, by encode_straightforward and by
// libfec. Generators the speed evaluation does not use (scaled, spaced
// roots, a repeated root, a root at zero) take the matrix or the root-value
// form and still give the division's parity, as shortened codes do; the
// check values of the ramp messages hold on every path.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;
using tarvane::galois::field_element;
using tarvane::galois::field_polynomial;
using tarvane::galois::kernel_path;

// The field's polynomial as libfec takes it: bit k is the coefficient of x^k.
constexpr int libfec_polynomial = 0x187;
constexpr int random_cases = 300;

template <typename T>
class EncoderPaths : public ::testing::Test {};

TYPED_TEST_SUITE(EncoderPaths, every_codec<::testing::Types>, configuration_name);

TYPED_TEST(EncoderPaths, SameParityAsTheDivisionAndLibfec) {
  using T = TypeParam;
  using block_type = typename T::block_type;

  const typename T::encoder_type automatic(test_field(), T::instance().generator);
  const typename T::encoder_type plain(test_field(), T::instance().generator, kernel_path::scalar);
  ASSERT_TRUE(automatic.is_fast());
  ASSERT_TRUE(plain.is_fast());
  EXPECT_EQ(plain.kernel(), kernel_path::scalar);
  EXPECT_EQ(automatic.kernel(), tarvane::galois::resolve_kernel_path(kernel_path::automatic));

  void* rs =
      init_rs_char(8, libfec_polynomial, static_cast<int>(first_root_index), 1, static_cast<int>(T::fec_length), 0);
  ASSERT_NE(rs, nullptr);

  std::mt19937 rng(0xE7C0DE00u + static_cast<std::uint32_t>(T::fec_length));
  std::uniform_int_distribution<std::uint32_t> any_bits;

  for (int trial = 0; trial < random_cases; ++trial) {
    block_type word;
    for (auto& s : word.data) s = any_bits(rng);

    block_type by_automatic = word;
    block_type by_plain = word;
    block_type by_division = word;
    ASSERT_TRUE(automatic.encode(by_automatic));
    ASSERT_TRUE(plain.encode(by_plain));
    ASSERT_TRUE(automatic.encode_straightforward(by_division));

    std::vector<unsigned char> bytes(code_length);
    for (std::size_t p = 0; p < code_length; ++p) bytes[p] = static_cast<unsigned char>(word.data[p]);
    encode_rs_char(rs, bytes.data(), bytes.data() + T::data_length);

    ASSERT_EQ(by_automatic.data, by_division.data) << "case " << trial;
    ASSERT_EQ(by_plain.data, by_division.data) << "case " << trial;
    for (std::size_t p = T::data_length; p < code_length; ++p) {
      ASSERT_EQ(by_division.data[p], bytes[p]) << "case " << trial << ", position " << p;
    }
  }
  free_rs_char(rs);
}

// ------------------------------------------------- generators of other kinds

// A code of length symbols with this generator: the same parity on the
// automatic and the plain path as by the division, on random words.
template <std::size_t length, std::size_t fec>
void expect_parity_as_division(const field_polynomial& generator, const std::uint32_t seed) {
  using block_type = tarvane::reed_solomon::block<length, fec>;
  const tarvane::reed_solomon::encoder<length, fec> automatic(test_field(), generator);
  const tarvane::reed_solomon::encoder<length, fec> plain(test_field(), generator, kernel_path::scalar);
  EXPECT_TRUE(automatic.is_fast());

  std::mt19937 rng(seed);
  std::uniform_int_distribution<std::uint32_t> any_bits;
  for (int trial = 0; trial < 50; ++trial) {
    block_type word;
    for (auto& s : word.data) s = any_bits(rng);
    block_type by_automatic = word;
    block_type by_plain = word;
    block_type by_division = word;
    ASSERT_TRUE(automatic.encode_straightforward(by_division));
    ASSERT_TRUE(automatic.encode(by_automatic));
    ASSERT_TRUE(plain.encode(by_plain));
    ASSERT_EQ(by_automatic.data, by_division.data) << "case " << trial;
    ASSERT_EQ(by_plain.data, by_division.data) << "case " << trial;

    // The byte form, one word and a batch of three (two at a time, then
    // one), over whatever the parity bytes held.
    std::vector<std::uint8_t> expected(length);
    for (std::size_t j = 0; j < length; ++j) expected[j] = static_cast<std::uint8_t>(by_division.data[j] & 0xFF);
    std::vector<std::uint8_t> bytes = expected;
    for (std::size_t j = length - fec; j < length; ++j) bytes[j] = static_cast<std::uint8_t>(any_bits(rng));
    std::vector<std::uint8_t> batch;
    for (int k = 0; k < 3; ++k) batch.insert(batch.end(), bytes.begin(), bytes.end());
    ASSERT_TRUE(automatic.encode(bytes.data()));
    ASSERT_EQ(bytes, expected) << "case " << trial;
    ASSERT_TRUE(automatic.encode_batch(batch.data(), 3, length));
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), batch.begin() + k * static_cast<std::ptrdiff_t>(length)))
          << "case " << trial << ", batch word " << k;
    }
  }
}

template <std::size_t fec>
void expect_same_parity_as_division(const field_polynomial& generator, const char* name) {
  SCOPED_TRACE(std::string(name) + ", fec_length " + std::to_string(fec));
  expect_parity_as_division<code_length, fec>(generator, static_cast<std::uint32_t>(fec));
}

field_polynomial spaced_generator(const std::size_t fec, const std::size_t spacing) {
  field_polynomial g(test_field());
  EXPECT_TRUE(tarvane::make_sequential_root_generator_polynomial(test_field(), 3, fec, g, spacing));
  return g;
}

// (x + a)^2 times the generator of fec - 2 roots: a root twice.
field_polynomial repeated_root_generator(const std::size_t fec) {
  const field_element x_terms[] = {field_element(test_field(), 0x35), field_element(test_field(), 1)};
  const field_polynomial factor(test_field(), 1, x_terms);
  return generator_for(fec - 2) * factor * factor;
}

// x times the generator of fec - 1 roots: a root at zero.
field_polynomial zero_root_generator(const std::size_t fec) {
  const field_element x_terms[] = {field_element(test_field(), 0), field_element(test_field(), 1)};
  return generator_for(fec - 1) * field_polynomial(test_field(), 1, x_terms);
}

// The generators with distinct non-zero roots, which fec_length 1 allows.
template <std::size_t fec>
void expect_distinct_root_kinds() {
  expect_same_parity_as_division<fec>(generator_for(fec) * field_element(test_field(), 0x8E), "scaled by 0x8E");
  expect_same_parity_as_division<fec>(spaced_generator(fec, 7), "roots spaced by 7 from alpha^21");
}

template <std::size_t fec>
void expect_every_kind() {
  expect_distinct_root_kinds<fec>();
  expect_same_parity_as_division<fec>(repeated_root_generator(fec), "a repeated root");
  expect_same_parity_as_division<fec>(zero_root_generator(fec), "a root at zero");
}

TEST(EncoderGenerators, OtherGeneratorsGiveTheDivisionsParity) {
  // Both sides of the root-value form's limit, one and two row groups; odd
  // counts leave the root values' last register half empty.
  expect_distinct_root_kinds<1>();
  expect_every_kind<2>();
  expect_every_kind<3>();
  expect_every_kind<4>();
  expect_every_kind<5>();
  expect_every_kind<10>();
  expect_every_kind<11>();
  expect_every_kind<16>();
  expect_every_kind<20>();
}

// Shortened codes take the parity matrix, also below the root-value form's
// limit, which needs 255 symbols.
template <std::size_t length, std::size_t fec>
void expect_shortened_code_as_division() {
  SCOPED_TRACE("RS(" + std::to_string(length) + "," + std::to_string(length - fec) + ")");
  expect_parity_as_division<length, fec>(generator_for(fec), static_cast<std::uint32_t>(length + fec));
}

TEST(EncoderGenerators, ShortenedCodesGiveTheDivisionsParity) {
  expect_shortened_code_as_division<204, 16>();
  expect_shortened_code_as_division<100, 10>();
  expect_shortened_code_as_division<20, 2>();
}

TEST(EncoderGenerators, NoFastPathWhereTheDivisionRefuses) {
  const tarvane::reed_solomon::encoder<code_length, 4> wrong_degree(test_field(), generator_for(5));
  EXPECT_FALSE(wrong_degree.is_fast());
  const tarvane::reed_solomon::encoder<code_length, 4> small(small_field(), generator_for(4));
  EXPECT_FALSE(small.is_fast());

  // A top coefficient of zero: degree 4 by its coefficient count only.
  field_polynomial zero_top = generator_for(4);
  zero_top[4] = 0;
  const tarvane::reed_solomon::encoder<code_length, 4> no_top(test_field(), zero_top);
  EXPECT_FALSE(no_top.is_fast());
}

// The ramp messages' check values on the division, the root-value form and
// the matrix, each on both kernel paths.
template <std::size_t fec>
std::vector<std::uint32_t> ramp_parity(const kernel_path path, const bool division) {
  tarvane::reed_solomon::block<code_length, fec> b;
  b.data.fill(0xAB);
  for (std::size_t p = 0; p < code_length - fec; ++p) b.data[p] = static_cast<std::uint32_t>(p);
  const tarvane::reed_solomon::encoder<code_length, fec> enc(test_field(), generator_for(fec), path);
  EXPECT_TRUE(division ? enc.encode_straightforward(b) : enc.encode(b));
  return std::vector<std::uint32_t>(b.data.begin() + (code_length - fec), b.data.end());
}

TEST(EncoderGenerators, RampCheckValuesOnEveryPath) {
  const std::vector<std::uint32_t> fec2 = {0x3E, 0x58};
  const std::vector<std::uint32_t> fec4 = {0x12, 0xB6, 0x40, 0xE7};
  const std::vector<std::uint32_t> fec8 = {0xD7, 0x6F, 0xA5, 0xD5, 0x64, 0x07, 0x8A, 0x89};
  std::vector<kernel_path> paths = {kernel_path::automatic, kernel_path::scalar};
  for (const kernel_path path : tarvane::test_support::tested_simd_paths()) paths.push_back(path);
  for (const kernel_path path : paths) {
    for (const bool division : {false, true}) {
      SCOPED_TRACE(std::string(division ? "division" : "encode") + ", " + tarvane::galois::kernel_path_name(path));
      EXPECT_EQ(ramp_parity<2>(path, division), fec2);
      EXPECT_EQ(ramp_parity<4>(path, division), fec4);
      EXPECT_EQ(ramp_parity<8>(path, division), fec8);
    }
  }
}

}  // namespace
