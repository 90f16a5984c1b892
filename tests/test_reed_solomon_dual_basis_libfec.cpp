// SPDX-License-Identifier: MIT
// CCSDS's dual basis against libfec's CCSDS functions: the two basis tables
// equal its Taltab and Tal1tab; encode and decode of dual-basis words (the
// byte functions and the codec with set_basis(symbol_basis::dual)) equal
// encode_rs_ccsds and decode_rs_ccsds on RS(255,223) and on shortened forms
// (virtual fill, libfec's pad); and frames of interleaving depth 1 to 5
// encode and decode as their code words do one by one through libfec.
#include <gtest/gtest.h>

extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>
#include "tarvane_test_support.hpp"

namespace {

namespace rs = tarvane::reed_solomon;
using tarvane::test_support::distinct_positions;

TEST(DualBasisTables, EqualLibfecsTaltabAndTal1tab) {
  // All 256 entries are compared, and EXPECT rather than ASSERT lets the loop go on, so one run
  // reports each entry that differs.
  for (std::size_t z = 0; z < 256; ++z) {
    EXPECT_EQ(rs::conventional_to_dual_basis[z], Taltab[z]) << "conventional " << z;
    EXPECT_EQ(rs::dual_to_conventional_basis[z], Tal1tab[z]) << "dual " << z;
  }
}

TEST(DualBasisTables, ConvertOnlyTheLowByteOfWiderSymbols) {
  // Each symbol tests one case: a zero low byte under a set upper bit, a low byte of 1 under
  // several upper bits, and a plain byte value. A table lookup on the whole symbol would run past
  // 256 entries for the first two, so the low byte has to be split off and the upper bits put
  // back.
  std::array<std::uint32_t, 3> symbols = {0x100u, 0xABC01u, 0x7Fu};
  rs::to_dual_basis(symbols.data(), symbols.size());
  EXPECT_EQ(symbols[0], 0x100u);  // 0 maps to 0
  EXPECT_EQ(symbols[1], 0xABC00u | Taltab[1]);
  EXPECT_EQ(symbols[2], std::uint32_t{Taltab[0x7F]});
  // The inverse conversion must restore the starting values, upper bits included.
  rs::to_conventional_basis(symbols.data(), symbols.size());
  EXPECT_EQ(symbols, (std::array<std::uint32_t, 3>{0x100u, 0xABC01u, 0x7Fu}));
}

// CCSDS's code of code_length symbols: pad = 255 - code_length is libfec's
// virtual fill.
template <std::size_t n>
struct ccsds_code {
  static constexpr std::size_t code_length = n;
  static constexpr std::size_t fec_length = rs::ccsds::fec_length;
  static constexpr std::size_t data_length = n - fec_length;
  // Gives 0 for 255, 33 for 222 and 170 for 85. libfec takes it as an int and treats that many
  // leading data symbols as zeros that are not stored.
  static constexpr int pad = static_cast<int>(255 - n);
  typedef rs::codec<n, fec_length> codec_type;
  typedef std::array<std::uint8_t, n> word_type;

  // Built on the first call and then shared by the tests of this code length. No basis is set, so
  // this also shows what a codec defaults to.
  static const codec_type& conventional() {
    static const codec_type c(rs::ccsds::polynomial, rs::ccsds::first_root, rs::ccsds::spacing);
    return c;
  }

  static const codec_type& dual() {
    // The lambda lets set_basis run on a mutable codec before the result becomes the shared const
    // object.
    static const codec_type c = [] {
      codec_type d(rs::ccsds::polynomial, rs::ccsds::first_root, rs::ccsds::spacing);
      d.set_basis(rs::symbol_basis::dual);
      return d;
    }();
    return c;
  }

  // A random dual-basis message with libfec's parity after it.
  template <typename random_engine>
  static word_type libfec_code_word(random_engine& rng) {
    // The distribution draws int because the standard does not allow std::uint8_t as its result
    // type; each value is narrowed when stored.
    std::uniform_int_distribution<int> byte(0, 255);
    word_type word{};
    for (std::size_t j = 0; j < data_length; ++j) word[j] = static_cast<std::uint8_t>(byte(rng));
    // libfec reads data_length bytes from the first pointer and writes the parity at the second,
    // so the two ranges meet without overlapping and word ends up as one complete code word.
    encode_rs_ccsds(word.data(), word.data() + data_length, pad);
    return word;
  }
};

template <typename code>
class DualBasisAgainstLibfec : public ::testing::Test {};

struct code_name {
  template <typename T>
  static std::string GetName(int) {
    // Builds names such as RS_255_223 in place of the bare type index. GoogleTest allows only
    // letters, digits and underscores here.
    return "RS_" + std::to_string(T::code_length) + "_" + std::to_string(T::data_length);
  }
};

// The full code, a shortened one, and one shortened to a third.
typedef ::testing::Types<ccsds_code<255>, ccsds_code<222>, ccsds_code<85>> ccsds_codes;
TYPED_TEST_SUITE(DualBasisAgainstLibfec, ccsds_codes, code_name);

TYPED_TEST(DualBasisAgainstLibfec, EncodeEqualsEncodeRsCcsds) {
  // The seed is fixed, so a failing case number can be reproduced, and adding the code length
  // gives each code its own sequence.
  std::mt19937 rng(0xCC5D5u + static_cast<std::uint32_t>(TypeParam::code_length));
  const auto& c = TypeParam::dual();
  EXPECT_EQ(TypeParam::conventional().basis(), rs::symbol_basis::conventional);
  EXPECT_EQ(c.basis(), rs::symbol_basis::dual);

  for (int k = 0; k < 200; ++k) {
    const auto expected = TypeParam::libfec_code_word(rng);

    auto bytes = expected;
    // Overwrites libfec's parity with a filler, so the comparison passes only if the encoder
    // writes the parity itself.
    std::fill(bytes.begin() + TypeParam::data_length, bytes.end(), std::uint8_t{0x5A});
    ASSERT_TRUE(rs::encode_dual_basis(c.encoder(), bytes.data()));
    ASSERT_EQ(bytes, expected) << "bytes, case " << k;

    typename TypeParam::codec_type::block_type block;
    // Only the message part is copied; the parity compared below has to come from encode.
    std::copy(expected.begin(), expected.begin() + TypeParam::data_length, block.data.begin());
    ASSERT_TRUE(c.encode(block));
    ASSERT_TRUE(std::equal(block.data.begin(), block.data.end(), expected.begin())) << "block, case " << k;

    // In the conventional basis the same word is a code word of the
    // conventional codec.
    typename TypeParam::codec_type::block_type plain = block;
    rs::to_conventional_basis(plain.data.data(), plain.data.size());
    // Holds the whole converted word, parity included. Encoding recomputes the parity from the
    // data part, so an unchanged word proves that the converted parity was already the right one.
    const auto message = plain.data;
    ASSERT_TRUE(TypeParam::conventional().encode(plain));
    ASSERT_EQ(plain.data, message) << "case " << k;
  }
}

TYPED_TEST(DualBasisAgainstLibfec, DecodeEqualsDecodeRsCcsds) {
  constexpr std::size_t n = TypeParam::code_length;
  constexpr std::size_t fec = TypeParam::fec_length;
  std::mt19937 rng(0xDEC0Du + static_cast<std::uint32_t>(n));
  const auto& c = TypeParam::dual();

  for (int k = 0; k < 300; ++k) {
    const auto original = TypeParam::libfec_code_word(rng);
    // Errors only, erasures only and mixes in turn, within capacity.
    const std::size_t f = (k % 3 == 0) ? 0 : std::uniform_int_distribution<std::size_t>(1, fec)(rng);
    // Keeps 2e + f <= fec, the limit for e errors and f erasures. With fec = 32 and f = 7, e is at
    // most 12, and 24 + 7 = 31. When k % 3 is 0, f is 0 and e runs from 0 to 16, so an undamaged
    // word can occur too.
    const std::size_t e = (k % 3 == 1) ? 0 : std::uniform_int_distribution<std::size_t>(0, (fec - f) / 2)(rng);
    // The first e positions become errors the decoders are not told about, and the last f become
    // the erasures. They must be distinct, or two changes could hit the same byte and the counts
    // would no longer describe the damage.
    const std::vector<std::size_t> positions = distinct_positions(rng, e + f, n);
    auto received = original;
    for (const std::size_t p : positions) {
      // The mask is never 0, so each chosen byte really changes, the erased ones included.
      received[p] = static_cast<std::uint8_t>(received[p] ^ std::uniform_int_distribution<int>(1, 255)(rng));
    }
    const std::vector<std::size_t> erasures(positions.begin() + static_cast<std::ptrdiff_t>(e), positions.end());

    // libfec counts positions in the shortened word, as ours does.
    auto theirs = received;
    // Sized for fec entries and not just f, because libfec also writes back through it the
    // position of each symbol it corrected.
    std::vector<int> eras_pos(fec, 0);
    for (std::size_t m = 0; m < f; ++m) eras_pos[m] = static_cast<int>(erasures[m]);
    const int count = decode_rs_ccsds(theirs.data(), eras_pos.data(), static_cast<int>(f), TypeParam::pad);
    ASSERT_EQ(theirs, original) << "libfec, case " << k;

    auto ours = received;
    const auto r = rs::decode_dual_basis(c.decoder(), ours.data(), erasures.data(), erasures.size());
    ASSERT_TRUE(r.success) << "case " << k;
    ASSERT_EQ(ours, original) << "case " << k;
    // The count covers errors and erasures together, as libfec's return value does.
    ASSERT_EQ(r.errors_corrected, static_cast<std::size_t>(count)) << "case " << k;

    std::vector<std::size_t> listed_by_libfec;
    for (std::size_t m = 0; m < static_cast<std::size_t>(count); ++m) {
      listed_by_libfec.push_back(static_cast<std::size_t>(eras_pos[m]));
    }
    // A sorted copy is compared because the order of the two lists need not agree. r.positions
    // itself stays unsorted, since entry m must still pair with r.values[m] below.
    std::vector<std::size_t> listed(r.positions.begin(), r.positions.begin() + count);
    std::sort(listed_by_libfec.begin(), listed_by_libfec.end());
    std::sort(listed.begin(), listed.end());
    ASSERT_EQ(listed, listed_by_libfec) << "case " << k;
    for (std::size_t m = 0; m < r.errors_corrected; ++m) {
      const std::size_t p = r.positions[m];
      // The reported value is the XOR between the received and the sent byte as they stand in the
      // dual-basis word, not its conventional-basis counterpart.
      ASSERT_EQ(r.values[m], static_cast<std::uint8_t>(received[p] ^ original[p])) << "dual-basis value, case " << k;
    }

    typename TypeParam::codec_type::block_type block;
    std::copy(received.begin(), received.end(), block.data.begin());
    // The codec's own decode must reach the same result from the same erasure list, with the basis
    // taken from set_basis instead of from the function called.
    ASSERT_TRUE(c.decode(block, erasures)) << "block, case " << k;
    ASSERT_TRUE(std::equal(block.data.begin(), block.data.end(), original.begin())) << "block, case " << k;
    ASSERT_EQ(block.errors_corrected, static_cast<std::size_t>(count)) << "block, case " << k;
  }
}

TYPED_TEST(DualBasisAgainstLibfec, AWordBeyondRepairComesBackAsPassedIn) {
  constexpr std::size_t n = TypeParam::code_length;
  std::mt19937 rng(0xBAD5u + static_cast<std::uint32_t>(n));
  const auto& c = TypeParam::dual();
  int refused = 0;

  for (int k = 0; k < 100; ++k) {
    auto received = TypeParam::libfec_code_word(rng);
    // Without erasures, 32 parity symbols correct at most 16 errors, so 24 wrong bytes are beyond
    // what the code guarantees to repair.
    for (const std::size_t p : distinct_positions(rng, 24, n)) {
      received[p] = static_cast<std::uint8_t>(received[p] ^ std::uniform_int_distribution<int>(1, 255)(rng));
    }

    auto ours = received;
    const auto r = rs::decode_dual_basis(c.decoder(), ours.data());
    typename TypeParam::codec_type::block_type block;
    std::copy(received.begin(), received.end(), block.data.begin());
    // Both ways of decoding must agree on the outcome, even where the damaged word happens to
    // decode to some other code word.
    ASSERT_EQ(c.decode(block), r.success) << "case " << k;
    if (r.success) continue;  // a code word within reach of the damage

    ++refused;
    // Compared in the dual basis, so a word left converted to the conventional basis after a
    // failed decode would be caught here.
    ASSERT_EQ(ours, received) << "case " << k;
    ASSERT_TRUE(std::equal(block.data.begin(), block.data.end(), received.begin())) << "case " << k;
    ASSERT_TRUE(r.unrecoverable && block.unrecoverable) << "case " << k;
  }
  // Keeps the test from passing with its checks mostly skipped: at least 91 of the 100 words must
  // have got past the continue above.
  EXPECT_GT(refused, 90);
}

// A frame of depth code words, symbol j of code word i at j * depth + i.
template <typename code>
struct interleaved_frame {
  std::vector<std::uint8_t> bytes;
  std::size_t depth;

  // The size is computed from d and not from depth, because bytes is declared first and so is
  // initialized before depth has a value.
  explicit interleaved_frame(const std::size_t d) : bytes(d * code::code_length, 0), depth(d) {}

  typename code::word_type word(const std::size_t i) const {
    typename code::word_type w;
    // With depth 3, symbol 1 of code word 1 is byte 1 * 3 + 1 = 4. The index i must be below
    // depth, or the read lands in another code word or past the end.
    for (std::size_t j = 0; j < code::code_length; ++j) w[j] = bytes[j * depth + i];
    return w;
  }

  void set_word(const std::size_t i, const typename code::word_type& w) {
    for (std::size_t j = 0; j < code::code_length; ++j) bytes[j * depth + i] = w[j];
  }
};

TYPED_TEST(DualBasisAgainstLibfec, InterleavedFramesOfDepthOneToFive) {
  constexpr std::size_t n = TypeParam::code_length;
  constexpr std::size_t fec = TypeParam::fec_length;
  std::mt19937 rng(0x1A7E5u + static_cast<std::uint32_t>(n));
  const auto& c = TypeParam::dual();

  for (std::size_t depth = 1; depth <= 5; ++depth) {
    for (int k = 0; k < 20; ++k) {
      interleaved_frame<TypeParam> expected(depth);
      for (std::size_t i = 0; i < depth; ++i) expected.set_word(i, TypeParam::libfec_code_word(rng));

      interleaved_frame<TypeParam> frame = expected;
      // In this layout the data symbols of all code words come before the first parity symbol. For
      // RS(255,223) at depth 2, parity starts at byte 446 of 510. Clearing it makes the encoder
      // supply all of it.
      for (std::size_t j = TypeParam::data_length * depth; j < frame.bytes.size(); ++j) frame.bytes[j] = 0;
      // No basis is passed here, and the frame is still expected to match dual-basis code words.
      ASSERT_TRUE(rs::encode_interleaved(c.encoder(), frame.bytes.data(), depth));
      ASSERT_EQ(frame.bytes, expected.bytes) << "depth " << depth << ", case " << k;

      // A burst of fec/4 * depth consecutive wrong bytes (fec/4 errors in
      // each code word), and fec/2 erasures of the frame elsewhere: within
      // capacity even if every erasure falls in one code word.
      const std::size_t burst = fec / 4 * depth;
      // The upper bound keeps the whole burst inside the frame. Consecutive bytes visit the code
      // words in turn, so with fec = 32 each gets exactly 8 errors; if all 16 erasures also fell
      // in one code word, 2 * 8 + 16 = 32 would just use up its capacity.
      const std::size_t start = std::uniform_int_distribution<std::size_t>(0, frame.bytes.size() - burst)(rng);
      interleaved_frame<TypeParam> received = expected;
      for (std::size_t b = start; b < start + burst; ++b) {
        received.bytes[b] =
            static_cast<std::uint8_t>(received.bytes[b] ^ std::uniform_int_distribution<int>(1, 255)(rng));
      }
      std::vector<int> frame_erasures;
      // Asks for as many positions as the frame has bytes, then takes the first fec / 2 that lie
      // outside the burst. A position inside it would turn an error into an erasure and upset the
      // intended mix.
      for (const std::size_t p : distinct_positions(rng, frame.bytes.size(), frame.bytes.size())) {
        if ((p >= start && p < start + burst) || frame_erasures.size() == fec / 2) continue;
        frame_erasures.push_back(static_cast<int>(p));
        // Inverting all bits guarantees that the erased byte is wrong.
        received.bytes[p] = static_cast<std::uint8_t>(~received.bytes[p]);
      }

      // libfec, code word by code word.
      for (std::size_t i = 0; i < depth; ++i) {
        auto word = received.word(i);
        std::vector<int> eras_pos(fec, 0);
        int count = 0;
        for (const int p : frame_erasures) {
          // Splits a frame position into code word and symbol: at depth 3, byte 7 is symbol 2 of
          // code word 1. This undoes j * depth + i.
          if (static_cast<std::size_t>(p) % depth == i) {
            eras_pos[static_cast<std::size_t>(count++)] = p / static_cast<int>(depth);
          }
        }
        // A negative return means libfec could not decode. The count may be 0 for a code word that
        // none of the erasures hit.
        ASSERT_GE(decode_rs_ccsds(word.data(), eras_pos.data(), count, TypeParam::pad), 0);
        ASSERT_EQ(word, expected.word(i)) << "libfec, depth " << depth << ", case " << k;
      }

      // One result per code word, indexed like the code words. The decoder gets only a pointer, so
      // the vector must hold depth entries.
      std::vector<rs::decode_result<fec>> results(depth);
      frame = received;
      ASSERT_EQ(rs::decode_interleaved(c.decoder(), frame.bytes.data(), depth, results.data(), rs::symbol_basis::dual,
                                       frame_erasures.data(), frame_erasures.size()),
                depth);
      ASSERT_EQ(frame.bytes, expected.bytes) << "depth " << depth << ", case " << k;
      for (std::size_t i = 0; i < depth; ++i) {
        for (std::size_t m = 0; m < results[i].errors_corrected; ++m) {
          // Positions in a result count symbols within the code word, so they are mapped back to a
          // frame index before comparing bytes.
          const std::size_t p = results[i].positions[m] * depth + i;
          ASSERT_EQ(results[i].values[m], static_cast<std::uint8_t>(received.bytes[p] ^ expected.bytes[p]));
        }
      }
    }
  }
}

TYPED_TEST(DualBasisAgainstLibfec, InterleavedFramesRefuseWhatDecodeRefuses) {
  constexpr std::size_t n = TypeParam::code_length;
  constexpr std::size_t fec = TypeParam::fec_length;
  constexpr std::size_t depth = 3;
  std::mt19937 rng(0x5EF05u + static_cast<std::uint32_t>(n));
  const auto& c = TypeParam::dual();

  interleaved_frame<TypeParam> frame(depth);
  for (std::size_t i = 0; i < depth; ++i) frame.set_word(i, TypeParam::libfec_code_word(rng));
  frame.bytes[4] = static_cast<std::uint8_t>(frame.bytes[4] ^ 0x33);  // code word 1, symbol 1
  const auto received = frame.bytes;
  std::vector<rs::decode_result<fec>> results(depth);

  // A frame position beyond the frame, or a negative one: nothing decoded.
  for (const long outside : {static_cast<long>(depth * n), -1L}) {
    // The first entry is valid, so the call must be refused for the second one. The element type
    // is signed so that -1 reaches the decoder as a negative number; depth * n is the first index
    // past the end.
    const std::vector<long> erasures = {0, outside};
    EXPECT_EQ(rs::decode_interleaved(c.decoder(), frame.bytes.data(), depth, results.data(), rs::symbol_basis::dual,
                                     erasures.data(), erasures.size()),
              0u);
    // The damaged byte 4 must still be there. Code word 1 could be corrected by itself, but a bad
    // position stops the work on the whole frame.
    EXPECT_EQ(frame.bytes, received);
    for (const auto& r : results) EXPECT_TRUE(r.unrecoverable && !r.success);
  }

  // fec + 1 erasures in code word 2 refuse that code word alone.
  std::vector<std::size_t> erasures;
  // The inclusive bound gives 33 entries for fec = 32, at frame bytes 2, 5 and so on up to 98, all
  // of them in code word 2. Its bytes are undamaged, so the refusal comes from the number of
  // erasures alone.
  for (std::size_t j = 0; j <= fec; ++j) erasures.push_back(j * depth + 2);
  EXPECT_EQ(rs::decode_interleaved(c.decoder(), frame.bytes.data(), depth, results.data(), rs::symbol_basis::dual,
                                   erasures.data(), erasures.size()),
            2u);
  EXPECT_TRUE(results[0].success && results[1].success && !results[2].success);
  EXPECT_EQ(results[1].errors_corrected, 1u);
  // Applying the same mask again gives the original byte, so code word 1 was repaired although its
  // neighbour was refused.
  EXPECT_EQ(frame.bytes[4], static_cast<std::uint8_t>(received[4] ^ 0x33));

  // Depth 0 encodes nothing.
  EXPECT_FALSE(rs::encode_interleaved(c.encoder(), frame.bytes.data(), 0));
}

TEST(DualBasisInterleaving, ConventionalBasisFramesHoldConventionalCodeWords) {
  typedef ccsds_code<255> code;
  constexpr std::size_t depth = 2;
  std::mt19937 rng(0xC0DEu);
  const auto& c = code::conventional();

  interleaved_frame<code> frame(depth);
  std::uniform_int_distribution<int> byte(0, 255);
  // Only the data part is filled. The parity bytes keep the zeros from the constructor until the
  // encoder writes them.
  for (std::size_t j = 0; j < code::data_length * depth; ++j) frame.bytes[j] = static_cast<std::uint8_t>(byte(rng));
  ASSERT_TRUE(rs::encode_interleaved(c.encoder(), frame.bytes.data(), depth, rs::symbol_basis::conventional));

  for (std::size_t i = 0; i < depth; ++i) {
    auto word = frame.word(i);
    // Copied before decode is given word, so libfec checks the encoder's own output.
    auto dual = word;
    rs::to_dual_basis(dual.data(), dual.size());
    EXPECT_TRUE(c.decoder().decode(word.data()).success);
    EXPECT_EQ(c.decoder().decode(word.data()).errors_detected, 0u);
    // The return value 0 means that no symbol needed correcting. The pad is 0 because this is the
    // full-length code, and no erasure list is needed when the count is 0.
    EXPECT_EQ(decode_rs_ccsds(dual.data(), nullptr, 0, 0), 0);  // a code word to libfec, in the dual basis
  }

  const auto sent = frame.bytes;
  // At depth 2, byte 3 is symbol 1 of code word 1, which is the position the result must report
  // below. The value must come back as 0x80 unconverted, since the frame is in the conventional
  // basis.
  frame.bytes[3] = static_cast<std::uint8_t>(frame.bytes[3] ^ 0x80);
  std::vector<rs::decode_result<code::fec_length>> results(depth);
  EXPECT_EQ(
      rs::decode_interleaved(c.decoder(), frame.bytes.data(), depth, results.data(), rs::symbol_basis::conventional),
      depth);
  EXPECT_EQ(frame.bytes, sent);
  EXPECT_EQ(results[1].errors_corrected, 1u);
  EXPECT_EQ(results[1].positions[0], 1u);
  EXPECT_EQ(results[1].values[0], 0x80u);
}

}  // namespace
