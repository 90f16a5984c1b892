// SPDX-License-Identifier: MIT
// The codec against libfec, an independent Reed-Solomon implementation, on
// the same code: GF(2^8) over x^8 + x^7 + x^2 + x + 1 (0x187), first root
// alpha^120, primitive element alpha, no shortening. For each of the sixteen
// configurations, with a fixed seed: random messages get the same parity,
// random damage within capacity is restored, with the same count and the
// same positions of changed symbols, and damage beyond capacity is either
// refused with the data left alone or turned into a code word.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

// The field's polynomial as libfec takes it: bit k is the coefficient of x^k.
constexpr int libfec_polynomial = 0x187;

// Random cases per configuration, printed so that the totals can be quoted.
constexpr int parity_cases = 200;
constexpr int within_capacity_cases = 1000;
constexpr int beyond_capacity_cases = 500;

using all_configurations = every_codec<::testing::Types>;

typedef std::array<unsigned char, code_length> byte_word;

template <typename Block>
byte_word bytes_of(const Block& b) {
  byte_word w;
  for (std::size_t p = 0; p < code_length; ++p) w[p] = static_cast<unsigned char>(b.data[p]);
  return w;
}

template <typename T>
class AgainstLibfec : public ::testing::Test {
 protected:
  typedef typename T::block_type block_type;

  AgainstLibfec()
      : rs(init_rs_char(8, libfec_polynomial, static_cast<int>(first_root_index), 1, static_cast<int>(T::fec_length),
                        0)),
        rng(0x11BFEC00u + static_cast<std::uint32_t>(T::fec_length)) {}

  ~AgainstLibfec() override {
    if (rs != nullptr) free_rs_char(rs);
  }

  block_type random_message() {
    std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
    block_type b;
    for (std::size_t p = 0; p < code_length; ++p) b.data[p] = symbol(rng);
    return b;
  }

  // A code word made by libfec, so that our decoder meets foreign input.
  block_type libfec_code_word() {
    block_type b = random_message();
    byte_word w = bytes_of(b);
    encode_rs_char(rs, w.data(), w.data() + T::data_length);
    for (std::size_t p = T::data_length; p < code_length; ++p) b.data[p] = w[p];
    return b;
  }

  // Whether libfec gives the message part of data the parity it carries.
  bool libfec_accepts_as_code_word(const block_type& b) {
    byte_word w = bytes_of(b);
    std::array<unsigned char, T::fec_length> parity;
    encode_rs_char(rs, w.data(), parity.data());
    return std::equal(parity.begin(), parity.end(), w.begin() + T::data_length);
  }

  std::size_t random_index(const std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(rng);
  }

  // Damages e + f distinct random positions with non-zero values, except
  // that the first intact of them are left as they are; returns the first
  // f of them as the erasure list.
  std::vector<std::size_t> damage(block_type& b, const std::size_t e, const std::size_t f, const std::size_t intact) {
    const std::vector<std::size_t> positions = distinct_positions(rng, e + f);
    for (std::size_t k = intact; k < e + f; ++k) b.data[positions[k]] ^= nonzero_value(rng);
    return std::vector<std::size_t>(positions.begin(), positions.begin() + static_cast<std::ptrdiff_t>(f));
  }

  void record(const std::string& name, const int cases) {
    std::cout << "fec_length " << T::fec_length << ": " << cases << " random " << name << " cases\n";
    ::testing::Test::RecordProperty(name + "_cases", cases);
  }

  void* rs;
  const typename T::encoder_type& enc = T::instance().rs_encoder;
  const typename T::decoder_type& dec = T::instance().rs_decoder;
  std::mt19937 rng;
};

TYPED_TEST_SUITE(AgainstLibfec, all_configurations, configuration_name);

TYPED_TEST(AgainstLibfec, SameParity) {
  ASSERT_NE(this->rs, nullptr);
  constexpr std::size_t data_length = TypeParam::data_length;
  for (int n = 0; n < parity_cases; ++n) {
    auto b = this->random_message();
    byte_word w = bytes_of(b);
    encode_rs_char(this->rs, w.data(), w.data() + data_length);
    ASSERT_TRUE(this->enc.encode(b));
    ASSERT_EQ(bytes_of(b), w) << "message " << n;
  }
  this->record("parity", parity_cases);
}

TYPED_TEST(AgainstLibfec, WithinCapacityRestoredWithTheSameCount) {
  ASSERT_NE(this->rs, nullptr);
  constexpr std::size_t fec = TypeParam::fec_length;
  int cases_with_intact_erasures = 0;
  for (int n = 0; n < within_capacity_cases; ++n) {
    const auto word = this->libfec_code_word();
    // e errors the decoders must find and f erasures, 2e + f <= fec; some
    // erasures lie over intact symbols.
    const std::size_t f = this->random_index(fec + 1);
    const std::size_t e = this->random_index((fec - f) / 2 + 1);
    const std::size_t intact = (f == 0) ? 0 : this->random_index(f + 1);
    auto damaged = word;
    const std::vector<std::size_t> erasures = this->damage(damaged, e, f, intact);

    byte_word theirs = bytes_of(damaged);
    std::vector<int> eras_pos(fec, 0);
    for (std::size_t k = 0; k < f; ++k) eras_pos[k] = static_cast<int>(erasures[k]);
    const int libfec_count = decode_rs_char(this->rs, theirs.data(), eras_pos.data(), static_cast<int>(f));

    auto ours = damaged;
    ASSERT_TRUE(this->dec.decode(ours, erasures)) << "case " << n << ": " << e << " errors, " << f << " erasures";
    ASSERT_EQ(ours.data, word.data) << "case " << n;
    ASSERT_EQ(bytes_of(word), theirs) << "case " << n << ": libfec did not restore the word";
    // libfec returns the number of symbols it changed and lists their
    // positions at the front of eras_pos: an erasure over an intact symbol
    // is located but not counted. So its count is errors_corrected, not
    // errors_detected (= errors_corrected + zero_numerators).
    ASSERT_EQ(static_cast<std::size_t>(libfec_count), ours.errors_corrected) << "case " << n;
    ASSERT_EQ(ours.errors_detected, ours.errors_corrected + ours.zero_numerators) << "case " << n;
    std::vector<std::size_t> changed;
    for (std::size_t p = 0; p < code_length; ++p) {
      if (damaged.data[p] != word.data[p]) changed.push_back(p);
    }
    std::vector<std::size_t> listed(eras_pos.begin(), eras_pos.begin() + libfec_count);
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, changed) << "case " << n;
    if (ours.zero_numerators > 0) ++cases_with_intact_erasures;
  }
  EXPECT_GT(cases_with_intact_erasures, 0) << "no case told the two ways of counting apart";
  this->record("within_capacity", within_capacity_cases);
}

TYPED_TEST(AgainstLibfec, BeyondCapacityNeverGivesAWrongWord) {
  ASSERT_NE(this->rs, nullptr);
  constexpr std::size_t fec = TypeParam::fec_length;
  int decoded = 0;
  for (int n = 0; n < beyond_capacity_cases; ++n) {
    const auto word = this->libfec_code_word();
    const std::size_t f = this->random_index(fec + 1);
    const std::size_t e = (fec - f) / 2 + 1 + this->random_index(fec / 2 + 1);
    auto damaged = word;
    const std::vector<std::size_t> erasures = this->damage(damaged, e, f, 0);

    auto ours = damaged;
    const bool result = this->dec.decode(ours, erasures);
    ASSERT_EQ(check_decoding(TypeParam::instance(), damaged, erasures, result, ours), "") << "case " << n;
    if (result) {
      ASSERT_TRUE(this->libfec_accepts_as_code_word(ours))
          << "case " << n << ": success with a word that is no code word";
      ++decoded;
    }
  }
  std::cout << "fec_length " << fec << ": " << decoded << " of " << beyond_capacity_cases
            << " beyond-capacity cases decoded to another code word\n";
  this->record("beyond_capacity", beyond_capacity_cases);
}

}  // namespace
