// SPDX-License-Identifier: MIT
// Erasure positions of a type wider than std::uintmax_t: in the GNU dialects
// unsigned __int128 and __int128 are integer types, and an entry is checked
// at its full width, so 2^64 + 3 or -2^64 + 3 is refused, not taken as
// position 3. Built with the GNU dialect (in ISO C++ the types are no
// integers and such a list does not compile).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 wide_unsigned;
__extension__ typedef __int128 wide_signed;

template <typename Wide>
void expect_full_width_check() {
  static_assert(std::is_integral<Wide>::value, "the GNU dialect makes it an integer type");
  const codec<16>& c = codec<16>::instance();
  std::mt19937 rng(128);
  const codec<16>::block_type original = c.random_code_word(rng);
  codec<16>::block_type received = original;
  received.data[3] ^= 0x5A;
  std::vector<std::uint8_t> word(code_length);
  for (std::size_t j = 0; j < code_length; ++j) word[j] = static_cast<std::uint8_t>(received.data[j]);
  const std::vector<std::uint8_t> before = word;

  const Wide high = static_cast<Wide>(Wide{1} << 64);
  const std::vector<Wide> refused[] = {
      {static_cast<Wide>(high + 3)},
      {Wide{40}, static_cast<Wide>(high + 3)},
      {static_cast<Wide>(Wide{0} - high + 3)},
      {static_cast<Wide>(Wide{0} - 1)},
      std::vector<Wide>(9, static_cast<Wide>(high + 254)),
  };
  for (const std::vector<Wide>& list : refused) {
    const auto r = c.rs_decoder.decode(word.data(), list.data(), list.size());
    EXPECT_FALSE(r.success) << list.size() << " entries";
    EXPECT_TRUE(r.unrecoverable);
    EXPECT_EQ(word, before);
  }

  // The same position in range is taken as the erasure it names.
  const std::vector<Wide> accepted = {Wide{3}, Wide{254}};
  const auto r = c.rs_decoder.decode(word.data(), accepted.data(), accepted.size());
  EXPECT_TRUE(r.success);
  for (std::size_t j = 0; j < code_length; ++j) EXPECT_EQ(word[j], original.data[j] & 0xFF) << j;
}

TEST(WidePositions, UnsignedInt128CheckedAtFullWidth) { expect_full_width_check<wide_unsigned>(); }

TEST(WidePositions, Int128CheckedAtFullWidth) { expect_full_width_check<wide_signed>(); }
#else
TEST(WidePositions, NoInt128OnThisCompiler) { GTEST_SKIP() << "no __int128 here"; }
#endif

}  // namespace
