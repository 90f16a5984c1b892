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

#include "reed_solomon/tarvane_reed_solomon.hpp"

namespace {

using namespace tarvane;
using namespace tarvane::reed_solomon;

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = 120;
constexpr std::size_t no_position = std::numeric_limits<std::size_t>::max();

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
const unsigned int field_coefficients[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};

const galois::field& test_field() {
  static const galois::field gf(8, 9, field_coefficients);
  return gf;
}

// The generator with roots alpha^first ... alpha^(first + count - 1), built
// here factor by factor so that it may also reach alpha^255 = 1.
galois::field_polynomial generator_with_roots(const std::size_t first, const std::size_t count) {
  const galois::field& gf = test_field();
  const galois::field_element x_terms[] = {galois::field_element(gf, 0), galois::field_element(gf, 1)};
  const galois::field_polynomial x(gf, 1, x_terms);
  galois::field_polynomial generator(gf);
  generator = galois::field_element(gf, 1);
  for (std::size_t i = first; i < first + count; ++i) {
    galois::field_polynomial factor = x;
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

struct counts {
  std::size_t detected;
  std::size_t corrected;
  std::size_t zero_numerators;
};

using damage_list = std::vector<std::pair<std::size_t, std::uint32_t>>;

struct hostile_case {
  std::string name;
  base_word base;
  std::uint32_t constant;  // the symbol of a constant word
  bool random_high_bits;   // random bits above the low 8 in every symbol
  // Symbols XORed in (position, value), and the erasure list, per fec_length.
  std::function<damage_list(std::size_t)> damage;
  std::function<std::vector<std::size_t>(std::size_t)> erasures;
  outcome expected;
  std::function<counts(std::size_t)> expected_counts;
  std::size_t repeats;
};

damage_list no_damage(std::size_t) { return {}; }
std::vector<std::size_t> no_erasures(std::size_t) { return {}; }
counts zero_counts(std::size_t) { return {0, 0, 0}; }

// Positions 3, 11, 19, ... for the damage and erasures of a case.
std::size_t spread(const std::size_t k) { return (3 + 8 * k) % code_length; }

std::vector<std::size_t> spread_positions(const std::size_t count) {
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < count; ++k) positions.push_back(spread(k));
  return positions;
}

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
         return damage_list{{0, 0x80000000u}, {5, 0xFFFFFF00u}, {254, 0x100u}};
       },
       no_erasures, outcome::accepted, zero_counts, 1});
  add({"high bits and fec_length/2 errors", code_word, 0, true,
       [](std::size_t fec) {
         damage_list d;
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
         return damage_list{{7, 0xFFu}};
       },
       no_erasures, outcome::corrected,
       [](std::size_t) {
         return counts{1, 1, 0};
       },
       1});
  add({"random 32-bit symbols", base_word::random_symbols, 0, false, no_damage, no_erasures, outcome::sound,
       zero_counts, 20});
  add({"random 32-bit symbols with fec_length erasures", base_word::random_symbols, 0, false, no_damage,
       [](std::size_t fec) { return spread_positions(fec); }, outcome::sound, zero_counts, 20});

  // --- constant blocks: every constant word is a code word of these codes,
  // since no generator root is alpha^0
  for (const std::uint32_t value : {0x0u, 0xFFu, 0xFFFFFFFFu, 0x100u, 0xFFFFFF00u}) {
    add({"all symbols " + std::to_string(value), constant, value, false, no_damage, no_erasures, outcome::accepted,
         zero_counts, 1});
    add({"all symbols " + std::to_string(value) + " with fec_length erasures", constant, value, false, no_damage,
         [](std::size_t fec) { return spread_positions(fec); }, outcome::accepted, zero_counts, 1});
  }

  // --- erasure lists refused before any other work, even on a code word
  add({"fec_length + 1 distinct erasures on a code word", code_word, 0, false, no_damage,
       [](std::size_t fec) { return spread_positions(fec + 1); }, outcome::refused, zero_counts, 1});
  add({"fec_length + 1 copies of one erasure", code_word, 0, false, no_damage,
       [](std::size_t fec) { return std::vector<std::size_t>(fec + 1, 9); }, outcome::refused, zero_counts, 1});
  add({"1000 erasures", code_word, 0, false, no_damage, [](std::size_t) { return std::vector<std::size_t>(1000, 0); },
       outcome::refused, zero_counts, 1});
  for (const std::size_t position :
       {code_length, code_length + 1, std::size_t{256}, no_position / 2, no_position - 254, no_position}) {
    add({"erasure at " + std::to_string(position) + " on a code word", code_word, 0, false, no_damage,
         [position](std::size_t) { return std::vector<std::size_t>{position}; }, outcome::refused, zero_counts, 1});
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
         return counts{2, 1, 1};
       },
       1});
  return cases;
}

// ------------------------------------------------------------ the codecs

template <std::size_t fec_length>
struct codec {
  using block_type = block<code_length, fec_length>;
  static constexpr std::size_t data_length = code_length - fec_length;

  galois::field_polynomial generator = generator_with_roots(first_root_index, fec_length);
  encoder<code_length, fec_length> rs_encoder{test_field(), generator};
  decoder<code_length, fec_length> fast{test_field(), first_root_index};
  decoder<code_length, fec_length> plain{test_field(), first_root_index, galois::kernel_path::scalar};

  bool is_code_word(const block_type& word) const {
    block_type reencoded = word;
    for (auto& symbol : reencoded.data) symbol &= 0xFF;
    if (!rs_encoder.encode(reencoded)) return false;
    for (std::size_t j = data_length; j < code_length; ++j) {
      if (reencoded.data[j] != (word.data[j] & 0xFF)) return false;
    }
    return true;
  }
};

template <typename block_type>
std::string statistics(const block_type& b) {
  return "errors_detected " + std::to_string(b.errors_detected) + ", errors_corrected " +
         std::to_string(b.errors_corrected) + ", zero_numerators " + std::to_string(b.zero_numerators) +
         ", unrecoverable " + std::to_string(b.unrecoverable);
}

template <typename block_type>
void expect_same_decoding(const block_type& a, const bool a_result, const block_type& b, const bool b_result,
                          const char* what) {
  EXPECT_EQ(a_result, b_result) << what;
  EXPECT_TRUE(a.data == b.data) << what << ": data differ";
  EXPECT_EQ(statistics(a), statistics(b)) << what;
}

template <typename T>
class HostileInput : public testing::Test {};

using configurations = testing::Types<std::integral_constant<std::size_t, 2>, std::integral_constant<std::size_t, 16>,
                                      std::integral_constant<std::size_t, 128>>;

struct configuration_name {
  template <typename T>
  static std::string GetName(int) {
    return "fec_" + std::to_string(T::value);
  }
};

TYPED_TEST_SUITE(HostileInput, configurations, configuration_name);

TYPED_TEST(HostileInput, EveryCaseGetsItsCleanResult) {
  constexpr std::size_t fec_length = TypeParam::value;
  using block_type = typename codec<fec_length>::block_type;
  using symbol = typename block_type::symbol_type;

  const codec<fec_length> c;
  ASSERT_TRUE(c.fast.is_valid());
  std::mt19937_64 rng(0x4057113u + fec_length);
  std::uniform_int_distribution<symbol> any_symbol;

  for (const hostile_case& hc : hostile_cases()) {
    for (std::size_t repeat = 0; repeat < hc.repeats; ++repeat) {
      SCOPED_TRACE("fec_length " + std::to_string(fec_length) + ": " + hc.name + ", repeat " + std::to_string(repeat));

      // reference: the code word the damage was applied to.
      block_type reference;
      for (auto& s : reference.data) s = (hc.base == base_word::constant) ? hc.constant : 0;
      if (hc.base != base_word::constant) {
        for (auto& s : reference.data) s = any_symbol(rng) & 0xFF;
        if (hc.base == base_word::random_code_word) {
          ASSERT_TRUE(c.rs_encoder.encode(reference));
        }
        if (hc.base == base_word::random_symbols) {
          for (auto& s : reference.data) s = any_symbol(rng);
        }
      }
      if (hc.random_high_bits) {
        for (auto& s : reference.data) s |= any_symbol(rng) & ~symbol{0xFF};
      }

      block_type received = reference;
      for (const auto& [position, value] : hc.damage(fec_length)) {
        received.data[position] ^= value;
      }
      const std::vector<std::size_t> erasures = hc.erasures(fec_length);

      // Stale statistics that the decoding must overwrite.
      received.errors_detected = received.errors_corrected = received.zero_numerators = 777;
      received.unrecoverable = (hc.expected != outcome::refused);

      block_type fast = received;
      block_type plain = received;
      block_type straightforward = received;
      const bool fast_result = c.fast.decode(fast, erasures);
      const bool plain_result = c.plain.decode(plain, erasures);
      const bool straightforward_result = c.fast.decode_straightforward(straightforward, erasures);
      expect_same_decoding(fast, fast_result, straightforward, straightforward_result,
                           "decode and decode_straightforward");
      expect_same_decoding(fast, fast_result, plain, plain_result, "AVX2 and plain kernel paths");

      switch (hc.expected) {
        case outcome::accepted:
          EXPECT_TRUE(fast_result);
          EXPECT_TRUE(fast.data == received.data) << "data changed";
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
          if (fast_result) {
            EXPECT_TRUE(c.is_code_word(fast)) << "true for a word that is not a code word";
            EXPECT_FALSE(fast.unrecoverable);
            EXPECT_EQ(fast.errors_corrected + fast.zero_numerators, fast.errors_detected);
            for (std::size_t j = 0; j < code_length; ++j) {
              EXPECT_EQ(fast.data[j] & ~symbol{0xFF}, received.data[j] & ~symbol{0xFF});
            }
          } else {
            EXPECT_TRUE(fast.data == received.data) << "false but data changed";
            EXPECT_TRUE(fast.unrecoverable);
            EXPECT_EQ(fast.errors_corrected, 0u);
            EXPECT_EQ(fast.zero_numerators, 0u);
          }
          break;
      }
    }
  }
}

// ------------------------------------------------------------ invalid decoders

TEST(HostileDecoder, SyndromePointsBeyondTheFieldMakeItInvalid) {
  constexpr std::size_t fec_length = 16;
  using block_type = block<code_length, fec_length>;
  const codec<fec_length> c;
  block_type word;
  for (std::size_t j = 0; j < code_length - fec_length; ++j) word.data[j] = (j * 7) & 0xFF;
  ASSERT_TRUE(c.rs_encoder.encode(word));

  // First root index b with b + fec_length - 1 = 256: one point too far.
  for (const unsigned int b : {static_cast<unsigned int>(257 - fec_length), 300u, 4000000000u}) {
    const decoder<code_length, fec_length> invalid(test_field(), b);
    EXPECT_FALSE(invalid.is_valid()) << b;
    EXPECT_EQ(invalid.first_root_index(), 0u) << b;
    for (const auto& erasures : {std::vector<std::size_t>{}, std::vector<std::size_t>{3}}) {
      block_type received = word;
      received.data[3] ^= 1;
      block_type straightforward = received;
      EXPECT_FALSE(invalid.decode(received, erasures)) << b;
      EXPECT_FALSE(invalid.decode_straightforward(straightforward, erasures)) << b;
      for (const block_type* r : {&received, &straightforward}) {
        EXPECT_EQ(r->data[3], word.data[3] ^ 1u) << b;
        EXPECT_TRUE(r->unrecoverable) << b;
        EXPECT_EQ(r->errors_detected + r->errors_corrected + r->zero_numerators, 0u) << b;
      }
    }
  }
}

TEST(HostileDecoder, LastSyndromePointAtTheTopOfTheRangeStillDecodes) {
  // b + fec_length - 1 = 254, the last point is alpha^254; one further
  // (alpha^255 = alpha^0) is refused.
  constexpr std::size_t fec_length = 16;
  constexpr unsigned int b = 255 - fec_length;
  using block_type = block<code_length, fec_length>;
  const encoder<code_length, fec_length> rs_encoder(test_field(), generator_with_roots(b, fec_length));
  const decoder<code_length, fec_length> rs_decoder(test_field(), b);
  ASSERT_TRUE(rs_decoder.is_valid());
  EXPECT_EQ(rs_decoder.first_root_index(), b);
  EXPECT_EQ(rs_decoder.syndrome_points().back(), test_field().alpha(254));
  EXPECT_FALSE((decoder<code_length, fec_length>(test_field(), b + 1).is_valid()));

  block_type word;
  for (std::size_t j = 0; j < code_length - fec_length; ++j) word.data[j] = (j * 31 + 5) & 0xFF;
  ASSERT_TRUE(rs_encoder.encode(word));

  for (const bool straightforward : {false, true}) {
    block_type received = word;
    for (std::size_t k = 0; k < 4; ++k) received.data[spread(k)] ^= 0x42u;
    for (std::size_t k = 4; k < 12; ++k) received.data[spread(k)] ^= 0x24u;
    const std::vector<std::size_t> erasures = {spread(4), spread(5), spread(6),  spread(7),
                                               spread(8), spread(9), spread(10), spread(11)};
    const bool ok =
        straightforward ? rs_decoder.decode_straightforward(received, erasures) : rs_decoder.decode(received, erasures);
    EXPECT_TRUE(ok) << straightforward;
    EXPECT_TRUE(received.data == word.data) << straightforward;
    EXPECT_EQ(received.errors_detected, 12u) << straightforward;
    EXPECT_EQ(received.errors_corrected, 12u) << straightforward;
  }
}

TEST(HostileDecoder, FieldOfTheWrongSizeMakesItInvalid) {
  // GF(2^4), x^4 + x + 1: 15 non-zero elements, not 255.
  const unsigned int small_coefficients[] = {1, 1, 0, 0, 1};
  const galois::field small(4, 5, small_coefficients);
  const decoder<code_length, 2> rs_decoder(small, 1);
  EXPECT_FALSE(rs_decoder.is_valid());

  block<code_length, 2> received;
  received.data.fill(0);
  EXPECT_FALSE(rs_decoder.decode(received, {}));
  EXPECT_TRUE(received.unrecoverable);
  EXPECT_EQ(received.errors_detected, 0u);
  for (const auto s : received.data) EXPECT_EQ(s, 0u);
}

}  // namespace
