// SPDX-License-Identifier: MIT
// The run-time code against the compile-time codec of the same parameters:
// the same parity, and for damage from none to well beyond capacity, with
// and without erasures (some listed twice, some over intact symbols), the
// same outcome, statistics, corrected positions and bytes. Bad parameters
// are refused, each naming itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_codec.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_code.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::reed_solomon::code_parameters;
using tarvane::reed_solomon::runtime_code;

// The two lengths are template arguments because codec takes them as such; the other three
// parameters go to its constructor, so they can stay ordinary members.
template <std::size_t fec, std::size_t n>
struct configuration {
  static constexpr std::size_t fec_length = fec;
  static constexpr std::size_t code_length = n;
  unsigned int polynomial;
  unsigned int first_root;
  unsigned int spacing;
};

// Builds both codes from one configuration and puts the same 300 random cases through each. The
// generator comes by reference, so successive calls continue one sequence instead of repeating the
// same draws. A failed ASSERT leaves only this function; the calling test still goes on to its
// next configuration.
template <typename Configuration>
void compare(const Configuration& c, std::mt19937& random) {
  constexpr std::size_t f = Configuration::fec_length;
  constexpr std::size_t n = Configuration::code_length;
  SCOPED_TRACE("n " + std::to_string(n) + ", f " + std::to_string(f) + ", polynomial " + std::to_string(c.polynomial));
  const auto path = tarvane::test_support::requested_kernel_path();
  const tarvane::reed_solomon::codec<n, f> compiled(c.polynomial, c.first_root, c.spacing, path);
  const runtime_code code({n, f, c.polynomial, c.first_root, c.spacing}, path);

  for (int k = 0; k < 300; ++k) {
    std::vector<std::uint8_t> word(n);
    for (auto& b : word) b = static_cast<std::uint8_t>(random());
    std::vector<std::uint8_t> theirs = word;
    code.encode(word.data());
    compiled.encoder().encode(theirs.data());
    ASSERT_EQ(word, theirs);

    // Up to twice the capacity in errors, erasures up to f.
    const std::size_t errors = std::uniform_int_distribution<std::size_t>(0, f)(random);
    std::vector<std::size_t> erasures;
    // Every third case has no erasures. The list never holds more than f entries, so its length
    // alone is no ground for refusal, but together with the errors the load can go far past
    // capacity: with f = 16, 16 errors and 16 erasures need 2 * 16 + 16 = 48 against 16.
    const std::size_t erased = (k % 3 == 0) ? 0 : std::uniform_int_distribution<std::size_t>(0, f)(random);
    // Positions may repeat, so fewer than errors symbols can end up wrong. The value 1 + random()
    // % 255 lies in 1 ... 255, so no single hit leaves its symbol as it was.
    for (std::size_t t = 0; t < errors; ++t) word[random() % n] ^= static_cast<std::uint8_t>(1 + random() % 255);
    for (std::size_t t = 0; t < erased; ++t) erasures.push_back(random() % n);
    // Decoding works in place, so each decoder needs its own copy of the same damaged word.
    theirs = word;

    const auto ours = code.decode(word.data(), erasures.data(), erasures.size());
    const auto expected = compiled.decoder().decode(theirs.data(), erasures.data(), erasures.size());
    ASSERT_EQ(ours.success, expected.success) << "case " << k;
    ASSERT_EQ(word, theirs) << "case " << k;
    ASSERT_EQ(ours.errors_detected, expected.errors_detected) << "case " << k;
    ASSERT_EQ(ours.errors_corrected, expected.errors_corrected) << "case " << k;
    ASSERT_EQ(ours.zero_numerators, expected.zero_numerators) << "case " << k;
    ASSERT_EQ(ours.unrecoverable, expected.unrecoverable) << "case " << k;
    // Sets, because the two decoders may list their corrections in different orders. Only the
    // first errors_corrected entries of positions and values are compared.
    std::set<std::pair<std::size_t, int>> a, b;
    for (std::size_t t = 0; t < ours.errors_corrected; ++t) a.insert({ours.positions[t], ours.values[t]});
    for (std::size_t t = 0; t < expected.errors_corrected; ++t) b.insert({expected.positions[t], expected.values[t]});
    ASSERT_EQ(a, b) << "case " << k;
  }
}

TEST(RuntimeCode, SameResultsAsTheCompileTimeCodec) {
  std::mt19937 random(11);
  compare(configuration<2, 255>{0x187, 120, 1}, random);
  compare(configuration<16, 255>{0x187, 120, 1}, random);
  compare(configuration<32, 255>{0x187, 112, 11}, random);
  compare(configuration<16, 204>{0x11D, 0, 1}, random);
  compare(configuration<7, 40>{0x12B, 200, 13}, random);
  compare(configuration<128, 255>{0x187, 120, 1}, random);
}

TEST(RuntimeCode, RefusesBadParametersNamingThem) {
  // Rows with a less plain reason: 0x87 lacks the x^8 term, so its degree is not 8; spacing 17
  // divides 255, so its multiples give only 255 / 17 = 15 different exponents, too few for 32
  // distinct roots. In the row {1, 1} fec_length is out of range too, yet the message has to
  // contain code_length.
  const struct {
    code_parameters parameters;
    const char* name;
  } cases[] = {
      {{256, 32, 0x187, 0, 1}, "code_length"},  {{1, 1, 0x187, 0, 1}, "code_length"},
      {{255, 0, 0x187, 0, 1}, "fec_length"},    {{20, 20, 0x187, 0, 1}, "fec_length"},
      {{255, 32, 0x87, 0, 1}, "polynomial"},    {{255, 32, 0x189, 0, 1}, "polynomial"},  // reducible
      {{255, 32, 0x187, 255, 1}, "first_root"}, {{255, 32, 0x187, 0, 0}, "spacing"},
      {{255, 32, 0x187, 0, 17}, "spacing"},
  };

  for (const auto& c : cases) {
    try {
      const runtime_code code(c.parameters);
      FAIL() << "accepted, expected a complaint about " << c.name;
    } catch (const std::invalid_argument& e) {
      // Only the parameter's name is looked for, so the rest of the message may change freely.
      EXPECT_NE(std::string(e.what()).find(c.name), std::string::npos) << e.what();
    }
  }
}

// The word has a single wrong symbol, well within the four that 8 parity symbols can correct, so
// each refusal must come from the list and not from the damage. The signed type lets -1 reach the
// check as a negative number.
TEST(RuntimeCode, RefusesBadErasureListsAndLeavesTheWord) {
  const runtime_code code({100, 8, 0x11D, 0, 1});
  std::vector<std::uint8_t> word(100, 7);
  code.encode(word.data());
  word[3] ^= 1;
  const std::vector<std::uint8_t> before = word;
  const long out_of_range[] = {3, 100};
  const long negative[] = {3, -1};
  const long too_many[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

  EXPECT_FALSE(code.decode(word.data(), out_of_range, 2).success);
  EXPECT_FALSE(code.decode(word.data(), negative, 2).success);
  EXPECT_FALSE(code.decode(word.data(), too_many, 9).success);
  EXPECT_EQ(word, before);
  // The same array cut to its first entry names just position 3, the damaged symbol, and now the
  // word decodes.
  EXPECT_TRUE(code.decode(word.data(), out_of_range, 1).success);
}

}  // namespace
