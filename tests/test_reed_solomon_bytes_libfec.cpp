// SPDX-License-Identifier: MIT
// The byte decode against libfec's decode_rs_char on the same code
// (init_rs_char(8, 0x187, 120, 1, fec_length, 0)), for the sixteen
// configurations: random damage within capacity (errors, erasures, mixes,
// erasures over intact bytes) comes back the same from both, with libfec's
// count as errors_corrected and libfec's eras_pos, the positions it
// changed, as the result's positions, and the values XORed in as the
// result's values.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

constexpr int cases = 400;

template <typename codec_type>
class BytesAgainstLibfec : public ::testing::Test {};

TYPED_TEST_SUITE(BytesAgainstLibfec, every_codec<::testing::Types>, configuration_name);

TYPED_TEST(BytesAgainstLibfec, SameCorrectionsCountsAndPositions) {
  constexpr std::size_t fec = TypeParam::fec_length;
  const TypeParam& c = TypeParam::instance();
  void* rs = init_rs_char(8, 0x187, static_cast<int>(first_root_index), 1, static_cast<int>(fec), 0);
  ASSERT_NE(rs, nullptr);
  std::mt19937 rng(0xB17E5u + static_cast<std::uint32_t>(fec));
  int intact_erasures = 0;

  for (int k = 0; k < cases; ++k) {
    const auto original = c.random_code_word(rng);
    // Errors only, erasures only and mixes in turn.
    const std::size_t f = (k % 3 == 0) ? 0 : std::uniform_int_distribution<std::size_t>(1, fec)(rng);
    const std::size_t e = (k % 3 == 1) ? 0 : std::uniform_int_distribution<std::size_t>(0, (fec - f) / 2)(rng);
    const std::size_t d = std::uniform_int_distribution<std::size_t>(0, f)(rng);
    const damage dmg = random_damage(rng, e, f, d);
    auto received = original;
    dmg.apply_to(received);

    std::array<std::uint8_t, code_length> theirs, ours, expected;
    for (std::size_t j = 0; j < code_length; ++j) {
      theirs[j] = ours[j] = static_cast<std::uint8_t>(received.data[j]);
      expected[j] = static_cast<std::uint8_t>(original.data[j]);
    }
    std::vector<int> eras_pos(fec, 0);
    std::copy(dmg.erasure_list.begin(), dmg.erasure_list.end(), eras_pos.begin());
    const int count = decode_rs_char(rs, theirs.data(), eras_pos.data(), static_cast<int>(f));
    const auto r = c.rs_decoder.decode(ours.data(), dmg.erasure_list.data(), dmg.erasure_list.size());

    ASSERT_EQ(theirs, expected) << "libfec, case " << k << ": " << dmg.describe();
    ASSERT_TRUE(r.success) << "case " << k << ": " << dmg.describe();
    ASSERT_EQ(ours, expected) << "case " << k << ": " << dmg.describe();
    ASSERT_EQ(r.errors_corrected, static_cast<std::size_t>(count)) << "case " << k;

    std::vector<std::size_t> listed_by_libfec(eras_pos.begin(), eras_pos.begin() + count);
    std::vector<std::size_t> listed(r.positions.begin(), r.positions.begin() + count);
    std::sort(listed_by_libfec.begin(), listed_by_libfec.end());
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, listed_by_libfec) << "case " << k << ": " << dmg.describe();
    for (std::size_t m = 0; m < r.errors_corrected; ++m) {
      const std::size_t p = r.positions[m];
      ASSERT_EQ(r.values[m], static_cast<std::uint8_t>(received.data[p] ^ original.data[p])) << "case " << k;
    }
    if (r.zero_numerators > 0) ++intact_erasures;
  }
  free_rs_char(rs);
  EXPECT_GT(intact_erasures, 0) << "no erasure over an intact byte told the counts apart";
}

}  // namespace
