// SPDX-License-Identifier: MIT
// Hostile input to the decoder: symbols with bits above the field, blocks of
// all zeros or all ones, erasure lists that are too long, out of range,
// repeated or unsorted, and decoders built with parameters they cannot
// serve. Every case gets a clean, documented result; the fast path, the
// plain-kernel fast path and the straightforward decoding agree on each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane;
using namespace tarvane::reed_solomon;
using namespace tarvane::test_support;
// The test support's codec fixture, not the library's one-call codec.
using tarvane::test_support::codec;

// The largest index value, from which the table below derives erasure positions far out of range.
constexpr std::size_t no_position = std::numeric_limits<std::size_t>::max();

// The generator with roots alpha^first ... alpha^(first + count - 1), built
// here factor by factor so that it may also reach alpha^255 = 1.
galois::field_polynomial generator_with_roots(const std::size_t first, const std::size_t count) {
  const galois::field& gf = test_field();
  const galois::field_element x_terms[] = {galois::field_element(gf, 0), galois::field_element(gf, 1)};
  const galois::field_polynomial x(gf, 1, x_terms);
  galois::field_polynomial generator(gf);
  // The product starts as the constant polynomial 1, so a count of 0 would return 1.
  generator = galois::field_element(gf, 1);
  for (std::size_t i = first; i < first + count; ++i) {
    galois::field_polynomial factor = x;
    // Adding the element to x gives x + a, which is zero at a because addition and subtraction are
    // the same in this field. The remainder wraps the exponent: 255 becomes 0.
    factor += galois::field_element(gf, gf.alpha(static_cast<unsigned int>(i % 255)));
    generator *= factor;
  }
  return generator;
}

// ------------------------------------------------------------ the table

enum class base_word { random_code_word, constant, random_symbols };

enum class outcome {
  accepted,   // true, data unchanged, counts 0
  corrected,  // true, low bits restored, high bits as received, given counts
  refused,    // false, data unchanged, counts 0
  sound       // any result, but with the decoder's guarantees
};

// In this table detected is always corrected + zero_numerators: an erasure over an intact symbol
// of a damaged word is detected but not corrected.
struct counts {
  std::size_t detected;
  std::size_t corrected;
  std::size_t zero_numerators;
};

using damage_list = std::vector<std::pair<std::size_t, std::uint32_t>>;

// One row of the table. The damage, the erasures and the counts are functions of fec_length, so
// that the same row serves codes with 2, 16 and 128 parity symbols.
struct hostile_case {
  std::string name;
  base_word base;
  std::uint32_t constant;  // the symbol of a constant word
  bool random_high_bits;   // random bits above the low 8 in every symbol
  // Symbols XORed in (position, value), and the erasure list, per fec_length.
  std::function<damage_list(std::size_t)> damage;
  std::function<std::vector<std::size_t>(std::size_t)> erasures;
  outcome expected;
  // Read only for outcome::corrected; the other rows pass zero_counts to fill the place.
  std::function<counts(std::size_t)> expected_counts;
  // Each repeat draws a new random word, so rows with a constant word need only one.
  std::size_t repeats;
};

// These three ignore fec_length and fill the function fields of rows that need no damage, no
// erasures or no counts.
damage_list no_damage(std::size_t) { return {}; }
std::vector<std::size_t> no_erasures(std::size_t) { return {}; }
counts zero_counts(std::size_t) { return {0, 0, 0}; }

// Positions 3, 11, 19, ... for the damage and erasures of a case.
std::size_t spread(const std::size_t k) { return (3 + 8 * k) % code_length; }

// 8 and 255 share no factor, so up to 255 positions are distinct, enough for the fec_length + 1 =
// 129 asked for below. They are not sorted: k = 31 gives 251 and k = 32 wraps to 4.
std::vector<std::size_t> spread_positions(const std::size_t count) {
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < count; ++k) positions.push_back(spread(k));
  return positions;
}

// Rows run in this order on one random generator, so a new row in the middle that draws another
// amount of random numbers changes the words of the rows after it.
std::vector<hostile_case> hostile_cases() {
  std::vector<hostile_case> cases;
  const auto add = [&cases](hostile_case c) { cases.push_back(std::move(c)); };
  constexpr base_word code_word = base_word::random_code_word;
  constexpr base_word constant = base_word::constant;

  // --- symbols with bits above the field
  add({"code word with random high bits", code_word, 0, true, no_damage, no_erasures, outcome::accepted, zero_counts,
       4});
  add({"code word whose damage is only in the high bits", code_word, 0, false,
       [](std::size_t) {
         // Each value has a zero low byte, so the field symbols still form a code word. Accepted
         // also means that the flipped high bits stay as received.
         return damage_list{{0, 0x80000000u}, {5, 0xFFFFFF00u}, {254, 0x100u}};
       },
       no_erasures, outcome::accepted, zero_counts, 1});
  add({"high bits and fec_length/2 errors", code_word, 0, true,
       [](std::size_t fec) {
         damage_list d;
         // As many errors as the code can locate without erasures. The largest value, for
         // fec_length 128, is 0x5A + 63 = 0x99, so each one is a non-zero change within the low 8
         // bits.
         for (std::size_t k = 0; k < fec / 2; ++k) d.push_back({spread(k), 0x5Au + k});
         return d;
       },
       no_erasures, outcome::corrected,
       [](std::size_t fec) {
         return counts{fec / 2, fec / 2, 0};
       },
       4});
  add({"high bits and fec_length erased errors", code_word, 0, true,
       [](std::size_t fec) {
         damage_list d;
         // With no error outside the list, fec_length erasures use up the capacity 2e + f <=
         // fec_length exactly.
         for (std::size_t k = 0; k < fec; ++k) d.push_back({spread(k), 0xFFu});
         return d;
       },
       [](std::size_t fec) { return spread_positions(fec); }, outcome::corrected,
       [](std::size_t fec) {
         return counts{fec, fec, 0};
       },
       4});
  add({"all 0xFFFFFFFF with one error that clears the low bits", constant, 0xFFFFFFFFu, false,
       [](std::size_t) {
         // Symbol 7 arrives as 0xFFFFFF00 among symbols of 0xFFFFFFFF, a field value of 0 among
         // values of 0xFF, and must come back as 0xFFFFFFFF.
         return damage_list{{7, 0xFFu}};
       },
       no_erasures, outcome::corrected,
       [](std::size_t) {
         return counts{1, 1, 0};
       },
       1});
  // Nothing is known beforehand about how such a word decodes, so only the general guarantees are
  // checked and the zero counts are not read.
  add({"random 32-bit symbols", base_word::random_symbols, 0, false, no_damage, no_erasures, outcome::sound,
       zero_counts, 20});
  add({"random 32-bit symbols with fec_length erasures", base_word::random_symbols, 0, false, no_damage,
       [](std::size_t fec) { return spread_positions(fec); }, outcome::sound, zero_counts, 20});

  // --- constant blocks: every constant word is a code word of these codes,
  // since no generator root is alpha^0
  for (const std::uint32_t value : {0x0u, 0xFFu, 0xFFFFFFFFu, 0x100u, 0xFFFFFF00u}) {
    // At a root r other than 1 the sum r^0 + ... + r^254 is (r^255 + 1) / (r + 1) = 0, since r^255
    // = 1. By their low bytes 0x100 and 0xFFFFFF00 are the zero word, and 0xFFFFFFFF is the word
    // of 0xFF symbols.
    add({"all symbols " + std::to_string(value), constant, value, false, no_damage, no_erasures, outcome::accepted,
         zero_counts, 1});
    // On a code word the erasures leave no trace: all counts must be 0, although fec_length intact
    // symbols were listed.
    add({"all symbols " + std::to_string(value) + " with fec_length erasures", constant, value, false, no_damage,
         [](std::size_t fec) { return spread_positions(fec); }, outcome::accepted, zero_counts, 1});
  }

  // --- erasure lists refused before any other work, even on a code word
  add({"fec_length + 1 distinct erasures on a code word", code_word, 0, false, no_damage,
       [](std::size_t fec) { return spread_positions(fec + 1); }, outcome::refused, zero_counts, 1});
  // The limit is on the length of the list, not on the distinct positions in it: this single
  // position is refused with fec_length + 1 copies and accepted further down with fec_length
  // copies.
  add({"fec_length + 1 copies of one erasure", code_word, 0, false, no_damage,
       [](std::size_t fec) { return std::vector<std::size_t>(fec + 1, 9); }, outcome::refused, zero_counts, 1});
  // Position 0 is in range, so the length alone is the reason for the refusal.
  add({"1000 erasures", code_word, 0, false, no_damage, [](std::size_t) { return std::vector<std::size_t>(1000, 0); },
       outcome::refused, zero_counts, 1});
  // 255 is the first index out of range. 256 would look like position 0 if cut to a byte, and
  // no_position - 254 would wrap to 0 if code_length were added to it.
  for (const std::size_t position :
       {code_length, code_length + 1, std::size_t{256}, no_position / 2, no_position - 254, no_position}) {
    // The position is captured by value because the lambda runs only after this loop has ended.
    add({"erasure at " + std::to_string(position) + " on a code word", code_word, 0, false, no_damage,
         [position](std::size_t) { return std::vector<std::size_t>{position}; }, outcome::refused, zero_counts, 1});
    // Without the bad entry, the error at 0 would be an erasure within capacity, so skipping that
    // entry instead of refusing the list would show as a success. For fec_length 2 the three
    // entries are already one too many; for 16 and 128 the position decides.
    add({"erasure at " + std::to_string(position) + " after valid ones, one error", code_word, 0, false,
         [](std::size_t) {
           return damage_list{{0, 0x11u}};
         },
         [position](std::size_t) {
           return std::vector<std::size_t>{0, 254, position};
         },
         outcome::refused, zero_counts, 1});
  }
  add({"fec_length + 1 erasures on a damaged block", code_word, 0, false,
       [](std::size_t) {
         // The damaged symbol, position 3, is also on the list; after the refusal it must still
         // hold its damage.
         return damage_list{{spread(0), 0x33u}};
       },
       [](std::size_t fec) { return spread_positions(fec + 1); }, outcome::refused, zero_counts, 1});

  // --- erasure lists that are accepted
  add({"fec_length erasures on a code word", code_word, 0, false, no_damage,
       [](std::size_t fec) { return spread_positions(fec); }, outcome::accepted, zero_counts, 1});
  add({"fec_length copies of one erasure on a code word", code_word, 0, false, no_damage,
       [](std::size_t fec) { return std::vector<std::size_t>(fec, 254); }, outcome::accepted, zero_counts, 1});
  add({"one error listed twice", code_word, 0, false,
       [](std::size_t) {
         // Both entries name the one damaged symbol, which must be counted once. Two entries are
         // also the longest list that fec_length 2 takes.
         return damage_list{{40, 0x9Cu}};
       },
       [](std::size_t) {
         return std::vector<std::size_t>{40, 40};
       },
       outcome::corrected,
       [](std::size_t) {
         return counts{1, 1, 0};
       },
       1});
  // fec_length/2 damaged positions each listed twice, plus fec_length/4
  // errors: within capacity only when repeats count once.
  add({"repeated erasures count once", code_word, 0, false,
       [](std::size_t fec) {
         damage_list d;
         // For fec_length 16 this damages 12 symbols, 8 of them erased: 2 * 4 + 8 = 16 just fits,
         // while counting the repeats would give 2 * 4 + 16 = 24. The list itself has 16 entries,
         // which the length check lets through.
         for (std::size_t k = 0; k < fec / 2 + fec / 4; ++k) d.push_back({spread(k), 0xC3u});
         return d;
       },
       [](std::size_t fec) {
         std::vector<std::size_t> list;
         for (std::size_t k = 0; k < fec / 2; ++k) {
           list.push_back(spread(k));
           list.push_back(spread(k));
         }
         return list;
       },
       outcome::corrected,
       [](std::size_t fec) {
         return counts{fec / 2 + fec / 4, fec / 2 + fec / 4, 0};
       },
       1});
  add({"fec_length erasures in descending order, all damaged", code_word, 0, false,
       [](std::size_t fec) {
         damage_list d;
         // Every second position downwards from 254. For fec_length 128 the last one is 254 - 2 *
         // 127 = 0, so a longer parity would make the unsigned index wrap.
         for (std::size_t k = 0; k < fec; ++k) d.push_back({code_length - 1 - 2 * k, 0x01u});
         return d;
       },
       [](std::size_t fec) {
         std::vector<std::size_t> list;
         for (std::size_t k = 0; k < fec; ++k) list.push_back(code_length - 1 - 2 * k);
         return list;
       },
       outcome::corrected,
       [](std::size_t fec) {
         return counts{fec, fec, 0};
       },
       1});
  add({"erasures of the first and last symbol, one of them damaged", code_word, 0, false,
       [](std::size_t) {
         return damage_list{{254, 0x80u}};
       },
       [](std::size_t) {
         return std::vector<std::size_t>{254, 0};
       },
       outcome::corrected,
       [](std::size_t) {
         // Symbol 254 is restored. Symbol 0 was intact, so its correction is zero: it adds to
         // detected and zero_numerators but not to corrected.
         return counts{2, 1, 1};
       },
       1});
  return cases;
}

// ------------------------------------------------------------ the codecs

template <typename T>
class HostileInput : public testing::Test {};

using configurations = testing::Types<codec<2>, codec<16>, codec<128>>;

TYPED_TEST_SUITE(HostileInput, configurations, configuration_name);

// For each row and repeat: build the reference word, damage a copy, decode it on every path, then
// compare the fast path's block with the row's outcome. The other paths are held to the fast one
// by disagreement().
TYPED_TEST(HostileInput, EveryCaseGetsItsCleanResult) {
  constexpr std::size_t fec_length = TypeParam::fec_length;
  using block_type = typename codec<fec_length>::block_type;
  using symbol = typename block_type::symbol_type;

  const codec<fec_length>& c = codec<fec_length>::instance();
  ASSERT_TRUE(c.rs_decoder.is_valid());
  // The codec's generator equals the one built here factor by factor.
  ASSERT_EQ(coefficients(c.generator), coefficients(generator_with_roots(first_root_index, fec_length)));
  // A fixed seed for each fec_length makes a failing repeat come back on the next run.
  std::mt19937_64 rng(0x4057113u + fec_length);
  std::uniform_int_distribution<symbol> any_symbol;

  for (const hostile_case& hc : hostile_cases()) {
    for (std::size_t repeat = 0; repeat < hc.repeats; ++repeat) {
      SCOPED_TRACE("fec_length " + std::to_string(fec_length) + ": " + hc.name + ", repeat " + std::to_string(repeat));

      // reference: the code word the damage was applied to.
      block_type reference;
      for (auto& s : reference.data) s = (hc.base == base_word::constant) ? hc.constant : 0;
      if (hc.base != base_word::constant) {
        // Kept within the field, so that the reference starts with no high bits; the encoder then
        // replaces the parity part of these random symbols.
        for (auto& s : reference.data) s = any_symbol(rng) & 0xFF;
        if (hc.base == base_word::random_code_word) {
          ASSERT_TRUE(c.rs_encoder.encode(reference));
        }
        if (hc.base == base_word::random_symbols) {
          for (auto& s : reference.data) s = any_symbol(rng);
        }
      }
      if (hc.random_high_bits) {
        // The mask spares the low byte, so a code word stays one. This must come after encoding
        // and before the copy below, since reference and received have to share these bits.
        for (auto& s : reference.data) s |= any_symbol(rng) & ~symbol{0xFF};
      }

      block_type received = reference;
      for (const auto& [position, value] : hc.damage(fec_length)) {
        // XOR with a non-zero value is sure to change the symbol, but two entries for the same
        // position could cancel out, so a row must list distinct positions.
        received.data[position] ^= value;
      }
      const std::vector<std::size_t> erasures = hc.erasures(fec_length);

      // Stale statistics that the decoding must overwrite.
      received.errors_detected = received.errors_corrected = received.zero_numerators = 777;
      // The flag starts as the opposite of what a refused, accepted or corrected block must end
      // with, so a decoder that forgets to write it fails.
      received.unrecoverable = (hc.expected != outcome::refused);

      const decodings<fec_length> d = decode_every_path(c, received, erasures);
      const block_type& fast = d.fast;
      const bool fast_result = d.fast_result;
      EXPECT_EQ(d.disagreement(), "");
      EXPECT_EQ(check_decoding(c, received, erasures, fast_result, fast), "");

      switch (hc.expected) {
        case outcome::accepted:
          EXPECT_TRUE(fast_result);
          EXPECT_TRUE(fast.data == received.data) << "data changed";
          // A new block has the statistics that an accepted word must end with, so the 777s set
          // above have to be gone.
          EXPECT_EQ(statistics(fast), statistics(block_type{}));
          break;
        case outcome::refused:
          EXPECT_FALSE(fast_result);
          EXPECT_TRUE(fast.data == received.data) << "data changed";
          EXPECT_EQ(fast.errors_detected, 0u);
          EXPECT_EQ(fast.errors_corrected, 0u);
          EXPECT_EQ(fast.zero_numerators, 0u);
          EXPECT_TRUE(fast.unrecoverable);
          break;
        case outcome::corrected: {
          EXPECT_TRUE(fast_result);
          block_type expected = received;
          for (std::size_t j = 0; j < code_length; ++j) {
            // High bits come from received and not from reference, because damage to them is not
            // repaired. For a reference of 0x3C, a received 0x10066 must become 0x1003C.
            expected.data[j] = (received.data[j] & ~symbol{0xFF}) | (reference.data[j] & 0xFF);
          }
          EXPECT_TRUE(fast.data == expected.data) << "low bits not restored or high bits not kept";
          const counts n = hc.expected_counts(fec_length);
          EXPECT_EQ(fast.errors_detected, n.detected);
          EXPECT_EQ(fast.errors_corrected, n.corrected);
          EXPECT_EQ(fast.zero_numerators, n.zero_numerators);
          EXPECT_FALSE(fast.unrecoverable);
          break;
        }
        case outcome::sound:
          // check_decoding above holds the guarantees.
          break;
      }
    }
  }
}

// ------------------------------------------------------------ invalid decoders

TEST(HostileDecoder, SyndromePointsBeyondTheFieldMakeItInvalid) {
  constexpr std::size_t fec_length = 16;
  using block_type = block<code_length, fec_length>;
  const codec<fec_length>& c = codec<fec_length>::instance();
  block_type word;
  // A fixed message, 0, 7, 14 and so on, reduced to 8 bits; the encoder adds the parity.
  for (std::size_t j = 0; j < code_length - fec_length; ++j) word.data[j] = (j * 7) & 0xFF;
  ASSERT_TRUE(c.rs_encoder.encode(word));

  // First root index b with b + fec_length - 1 = 256: one point too far.
  for (const unsigned int b : {static_cast<unsigned int>(257 - fec_length), 300u, 4000000000u}) {
    // The constructor takes an unusable index without failing; the state shows only in is_valid()
    // and in the refusals below.
    const decoder<code_length, fec_length> invalid(test_field(), b);
    EXPECT_FALSE(invalid.is_valid()) << b;
    // The rejected index is not kept: an invalid decoder reports 0 whatever b was.
    EXPECT_EQ(invalid.first_root_index(), 0u) << b;
    // The second list is short, in range and names the damaged symbol, so the refusal cannot be
    // blamed on the erasures.
    for (const auto& erasures : {std::vector<std::size_t>{}, std::vector<std::size_t>{3}}) {
      block_type received = word;
      received.data[3] ^= 1;
      block_type straightforward = received;
      EXPECT_FALSE(invalid.decode(received, erasures)) << b;
      EXPECT_FALSE(invalid.decode_straightforward(straightforward, erasures)) << b;
      for (const block_type* r : {&received, &straightforward}) {
        // The flipped bit must still be there: a refused block is handed back as it was received.
        EXPECT_EQ(r->data[3], word.data[3] ^ 1u) << b;
        EXPECT_TRUE(r->unrecoverable) << b;
        // The counts are unsigned, so a sum of 0 stands for three zeros.
        EXPECT_EQ(r->errors_detected + r->errors_corrected + r->zero_numerators, 0u) << b;
      }
    }
  }
}

TEST(HostileDecoder, LastSyndromePointAtTheTopOfTheRangeStillDecodes) {
  // b + fec_length - 1 = 254, the last point is alpha^254; one further
  // (alpha^255 = alpha^0) is refused.
  constexpr std::size_t fec_length = 16;
  // 255 - 16 = 239, so the roots run from alpha^239 to alpha^254.
  constexpr unsigned int b = 255 - fec_length;
  using block_type = block<code_length, fec_length>;
  // The shared codec's code starts at another root, so this test needs an encoder whose generator
  // has the same roots as the decoder's syndrome points.
  const encoder<code_length, fec_length> rs_encoder(test_field(), generator_with_roots(b, fec_length));
  const decoder<code_length, fec_length> rs_decoder(test_field(), b);
  ASSERT_TRUE(rs_decoder.is_valid());
  EXPECT_EQ(rs_decoder.first_root_index(), b);
  EXPECT_EQ(rs_decoder.syndrome_points().back(), test_field().alpha(254));
  // The additional parentheses keep the comma between the template arguments from splitting the
  // macro's argument.
  EXPECT_FALSE((decoder<code_length, fec_length>(test_field(), b + 1).is_valid()));

  block_type word;
  for (std::size_t j = 0; j < code_length - fec_length; ++j) word.data[j] = (j * 31 + 5) & 0xFF;
  ASSERT_TRUE(rs_encoder.encode(word));

  for (const bool straightforward : {false, true}) {
    block_type received = word;
    // Four errors that are not listed and, in the next loop, eight that are: 2 * 4 + 8 = 16 uses
    // the whole capacity, so a single unusable syndrome would make the decoding fail.
    for (std::size_t k = 0; k < 4; ++k) received.data[spread(k)] ^= 0x42u;
    for (std::size_t k = 4; k < 12; ++k) received.data[spread(k)] ^= 0x24u;
    const std::vector<std::size_t> erasures = {spread(4), spread(5), spread(6),  spread(7),
                                               spread(8), spread(9), spread(10), spread(11)};
    const bool ok =
        straightforward ? rs_decoder.decode_straightforward(received, erasures) : rs_decoder.decode(received, erasures);
    EXPECT_TRUE(ok) << straightforward;
    EXPECT_TRUE(received.data == word.data) << straightforward;
    // 4 errors + 8 erasures. Every erased symbol was really damaged, so detected and corrected are
    // equal.
    EXPECT_EQ(received.errors_detected, 12u) << straightforward;
    EXPECT_EQ(received.errors_corrected, 12u) << straightforward;
  }
}

TEST(HostileDecoder, FieldOfTheWrongSizeMakesItInvalid) {
  // GF(2^4), x^4 + x + 1: 15 non-zero elements, not 255.
  const decoder<code_length, 2> rs_decoder(small_field(), 1);
  EXPECT_FALSE(rs_decoder.is_valid());

  block<code_length, 2> received;
  // The zero word is a code word of every linear code, so a refusal here can come only from the
  // state of the decoder, not from the data.
  received.data.fill(0);
  EXPECT_FALSE(rs_decoder.decode(received, {}));
  EXPECT_TRUE(received.unrecoverable);
  EXPECT_EQ(received.errors_detected, 0u);
  for (const auto s : received.data) EXPECT_EQ(s, 0u);
}

}  // namespace
