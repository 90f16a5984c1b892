// SPDX-License-Identifier: MIT
// The one-call codec object: built from the polynomial as an integer, the
// first root and the spacing; refuses what it cannot serve with
// std::invalid_argument; codes exactly like the classes it is made of; and
// keeps working after it is moved.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::reed_solomon::codec;
namespace support = tarvane::test_support;

static_assert(std::is_nothrow_move_constructible<codec<255, 16>>::value, "movable");
static_assert(std::is_nothrow_move_assignable<codec<204, 16>>::value, "move-assignable");
static_assert(!std::is_copy_constructible<codec<255, 16>>::value, "not copyable");
static_assert(!std::is_copy_assignable<codec<255, 16>>::value, "not copy-assignable");
static_assert(codec<204, 16>::data_length == 188, "data_length");

TEST(Codec, RefusesPolynomialsThatAreNotPrimitiveOfDegreeEight) {
  const unsigned int refused[] = {
      0x0,    0x1,   0x87,   // degree below 8
      0xFF,   0x200, 0x30B,  // degree 7, degree 9 (0x200 = x^9), degree 9 again
      0x1187,                // 0x187 with a stray high bit
      0x101,  0x11B, 0x100,  // x^8 + 1; irreducible but not primitive; x^8
      0x186,                 // no constant term
  };
  for (const unsigned int polynomial : refused) {
    EXPECT_THROW((codec<255, 16>(polynomial, 0)), std::invalid_argument) << std::hex << polynomial;
  }
  for (const unsigned int polynomial : {0x11Du, 0x12Bu, 0x187u, 0x1F5u}) {
    EXPECT_NO_THROW((codec<255, 16>(polynomial, 0))) << std::hex << polynomial;
  }
}

TEST(Codec, RefusesRootsOutOfRangeAndSpacingsNotCoprimeTo255) {
  EXPECT_NO_THROW((codec<255, 16>(0x187, 239)));
  EXPECT_THROW((codec<255, 16>(0x187, 240)), std::invalid_argument);
  EXPECT_THROW((codec<255, 1>(0x187, 255)), std::invalid_argument);
  EXPECT_THROW((codec<255, 16>(0x187, 4000000000u)), std::invalid_argument);
  for (const unsigned int spacing : {0u, 3u, 5u, 15u, 17u, 51u, 85u, 255u}) {
    EXPECT_THROW((codec<255, 16>(0x187, 112, spacing)), std::invalid_argument) << spacing;
  }
  for (const unsigned int spacing : {1u, 2u, 11u, 254u, 256u}) {
    EXPECT_NO_THROW((codec<255, 16>(0x187, 112, spacing))) << spacing;
  }
}

TEST(Codec, CodesLikeTheSeparatelyBuiltClasses) {
  const codec<255, 16> c(0x187, support::first_root_index);
  const support::codec<16>& parts = support::codec<16>::instance();
  EXPECT_EQ(support::coefficients(c.generator()), support::coefficients(parts.generator));
  EXPECT_TRUE(c.encoder().is_valid());
  EXPECT_TRUE(c.decoder().is_valid());
  EXPECT_EQ(c.decoder().first_root_index(), support::first_root_index);
  EXPECT_TRUE(c.field() == support::test_field());

  std::mt19937 rng(16);
  for (int k = 0; k < 20; ++k) {
    auto word = parts.random_code_word(rng);
    auto again = word;
    ASSERT_TRUE(c.encode(again));
    ASSERT_EQ(again.data, word.data);

    const support::damage d = support::random_damage(rng, 3, 6, 4);
    auto received = word;
    d.apply_to(received);
    auto ours = received;
    auto theirs = received;
    ASSERT_TRUE(c.decode(ours, d.erasure_list)) << d.describe();
    ASSERT_TRUE(parts.rs_decoder.decode(theirs, d.erasure_list));
    ASSERT_EQ(support::difference(ours, true, theirs, true), "");
    ASSERT_EQ(ours.data, word.data);
  }

  // No erasure list: errors only.
  auto word = parts.random_code_word(rng);
  auto received = word;
  received.data[7] ^= 0x33;
  ASSERT_TRUE(c.decode(received));
  EXPECT_EQ(received.data, word.data);
  EXPECT_EQ(received.errors_corrected, 1u);
}

// Encodes and decodes a damaged word with c; true when it came back.
template <typename codec_type>
bool round_trip(const codec_type& c, const std::uint32_t seed) {
  typename codec_type::block_type word;
  for (std::size_t j = 0; j < codec_type::data_length; ++j) word.data[j] = (seed * 31 + j * 7) & 0xFF;
  if (!c.encode(word)) return false;
  auto received = word;
  received.data[0] ^= 1;
  received.data[codec_type::data_length] ^= 2;
  return c.decode(received, {codec_type::data_length}) && (received.data == word.data);
}

TEST(Codec, KeepsWorkingAfterItIsMoved) {
  std::vector<codec<204, 16>> codecs;
  for (unsigned int b = 0; b < 8; ++b) codecs.emplace_back(0x11D, b);  // grows, moving the earlier ones
  for (unsigned int b = 0; b < 8; ++b) {
    EXPECT_EQ(codecs[b].decoder().first_root_index(), b);
    EXPECT_TRUE(round_trip(codecs[b], b)) << b;
  }

  codec<204, 16> moved(std::move(codecs[3]));
  EXPECT_TRUE(round_trip(moved, 3));
  codec<204, 16> assigned(0x187, 120);
  assigned = std::move(moved);
  EXPECT_EQ(assigned.decoder().first_root_index(), 3u);
  EXPECT_TRUE(round_trip(assigned, 3));
}

// The path reaches both directions, for the matrix encoder and the short
// codes' one: every path this CPU runs, and the plain one forced.
template <std::size_t fec>
void expect_path_reaches_encoder_and_decoder(const tarvane::galois::kernel_path path) {
  const codec<255, fec> c(0x187, 112, 11, path);
  const tarvane::galois::kernel_path resolved = tarvane::galois::resolve_kernel_path(path);
  EXPECT_EQ(c.encoder().kernel(), resolved) << fec;
  EXPECT_EQ(c.decoder().kernel(), resolved) << fec;
  EXPECT_TRUE(round_trip(c, 5)) << fec;
}

TEST(Codec, KernelPathReachesEncoderAndDecoder) {
  for (const tarvane::galois::kernel_path path : support::every_kernel_path) {
    if (!tarvane::galois::kernel_path_available(path)) continue;
    expect_path_reaches_encoder_and_decoder<4>(path);
    expect_path_reaches_encoder_and_decoder<32>(path);
  }
}

}  // namespace
