// Decoding within the code's capacity, shared by the quick and the slow test
// programs: every mix of e symbol errors at unknown positions and f erasures
// (over damaged and over intact symbols) with 2e + f <= fec_length must
// restore the code word exactly and report the counts the damage implies.
#ifndef TARVANE_TESTS_RELIABILITY_WITHIN_CAPACITY_HPP
#define TARVANE_TESTS_RELIABILITY_WITHIN_CAPACITY_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "reed_solomon/tarvane_reed_solomon.hpp"

namespace reliability {

using namespace tarvane;
using namespace tarvane::reed_solomon;

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = 120;

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
const unsigned int field_coefficients[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};

inline const galois::field& test_field() {
  static const galois::field gf(8, 9, field_coefficients);
  return gf;
}

inline galois::field_polynomial generator_for(const std::size_t fec_length) {
  galois::field_polynomial generator(test_field());
  if (!make_sequential_root_generator_polynomial(test_field(), first_root_index, fec_length, generator)) {
    ADD_FAILURE() << "no generator polynomial for fec_length " << fec_length;
  }
  return generator;
}

// Every trial decodes a copy of one of a pool of random code words.
constexpr std::size_t code_word_pool_size = 32;

template <std::size_t fec_length>
struct codec {
  using block_type = block<code_length, fec_length>;
  static constexpr std::size_t data_length = code_length - fec_length;

  encoder<code_length, fec_length> rs_encoder{test_field(), generator_for(fec_length)};
  decoder<code_length, fec_length> rs_decoder{test_field(), first_root_index};

  std::vector<block_type> random_code_words(std::mt19937_64& rng) const {
    std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
    std::vector<block_type> words(code_word_pool_size);
    for (block_type& word : words) {
      for (std::size_t j = 0; j < data_length; ++j) {
        word.data[j] = symbol(rng);
      }
      EXPECT_TRUE(rs_encoder.encode(word));
    }
    return words;
  }
};

constexpr std::size_t pair_count(const std::size_t fec_length) { return (fec_length / 2 + 1) * (fec_length / 2 + 1); }

// How many trials each (e, f) pair gets: about budget / pairs, so many for
// the small configurations, and at least minimum for the large ones, whose
// pair count grows with the square of fec_length.
struct trial_plan {
  std::size_t budget;
  std::size_t minimum;
  std::uint64_t seed;

  std::size_t per_pair(const std::size_t fec_length) const {
    return std::max(minimum, budget / pair_count(fec_length));
  }
};

// The damage of one trial: positions[0, e) get errors, positions[e, e + d)
// are erased and damaged, positions[e + d, e + f) are erased and intact.
struct pattern {
  std::size_t errors;
  std::size_t erasures;
  std::size_t damaged_erasures;
  std::vector<std::size_t> positions;
  std::vector<std::uint32_t> error_values;
  std::vector<std::size_t> erasure_list;
};

inline pattern make_pattern(std::mt19937_64& rng, const std::size_t e, const std::size_t f, const std::size_t d) {
  pattern p{e, f, d, {}, {}, {}};
  std::array<std::size_t, code_length> all;
  std::iota(all.begin(), all.end(), std::size_t{0});
  // Partial Fisher-Yates: the first e + f entries are distinct random positions.
  for (std::size_t k = 0; k < e + f; ++k) {
    std::uniform_int_distribution<std::size_t> pick(k, code_length - 1);
    std::swap(all[k], all[pick(rng)]);
  }
  p.positions.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(e + f));
  std::uniform_int_distribution<std::uint32_t> nonzero(1, 255);
  for (std::size_t k = 0; k < e + d; ++k) {
    p.error_values.push_back(nonzero(rng));
  }
  p.erasure_list.assign(p.positions.begin() + static_cast<std::ptrdiff_t>(e), p.positions.end());
  std::shuffle(p.erasure_list.begin(), p.erasure_list.end(), rng);
  return p;
}

inline std::string describe(const pattern& p) {
  std::ostringstream text;
  text << p.errors << " errors, " << p.erasures << " erasures (" << p.damaged_erasures << " damaged); errors at {";
  for (std::size_t k = 0; k < p.errors; ++k) {
    text << (k ? ", " : "") << p.positions[k] << "^" << p.error_values[k];
  }
  text << "}, erasure list {";
  for (std::size_t k = 0; k < p.erasure_list.size(); ++k) {
    text << (k ? ", " : "") << p.erasure_list[k];
  }
  text << "}, damaged erasures {";
  for (std::size_t k = p.errors; k < p.errors + p.damaged_erasures; ++k) {
    text << (k > p.errors ? ", " : "") << p.positions[k] << "^" << p.error_values[k];
  }
  text << "}";
  return text.str();
}

template <typename T>
class WithinCapacity : public testing::Test {};

// The sixteen configurations, as typed-test parameters.
using configurations =
    testing::Types<std::integral_constant<std::size_t, 2>, std::integral_constant<std::size_t, 4>,
                   std::integral_constant<std::size_t, 6>, std::integral_constant<std::size_t, 8>,
                   std::integral_constant<std::size_t, 10>, std::integral_constant<std::size_t, 12>,
                   std::integral_constant<std::size_t, 14>, std::integral_constant<std::size_t, 16>,
                   std::integral_constant<std::size_t, 18>, std::integral_constant<std::size_t, 20>,
                   std::integral_constant<std::size_t, 32>, std::integral_constant<std::size_t, 48>,
                   std::integral_constant<std::size_t, 64>, std::integral_constant<std::size_t, 80>,
                   std::integral_constant<std::size_t, 96>, std::integral_constant<std::size_t, 128>>;

struct configuration_name {
  template <typename T>
  static std::string GetName(int) {
    return "fec_" + std::to_string(T::value);
  }
};

// Runs every (e, f) pair of one configuration with the trials of the plan.
template <std::size_t fec_length>
void check_every_mix(const trial_plan& plan) {
  using block_type = typename codec<fec_length>::block_type;

  const codec<fec_length> c;
  ASSERT_TRUE(c.rs_decoder.is_valid());
  std::mt19937_64 rng(plan.seed + fec_length);
  const std::vector<block_type> words = c.random_code_words(rng);
  std::uniform_int_distribution<std::size_t> pick_word(0, words.size() - 1);

  std::size_t cases = 0;
  std::size_t failures = 0;
  constexpr std::size_t reported_failures = 5;

  for (std::size_t e = 0; 2 * e <= fec_length; ++e) {
    for (std::size_t f = 0; 2 * e + f <= fec_length; ++f) {
      for (std::size_t t = 0; t < plan.per_pair(fec_length); ++t) {
        // The first trials of a pair take the extremes: all erasures damaged,
        // then all intact; the rest a random split.
        std::size_t d = std::uniform_int_distribution<std::size_t>(0, f)(rng);
        if (t == 0) d = f;
        if (t == 1) d = 0;

        const pattern p = make_pattern(rng, e, f, d);
        const block_type& original = words[pick_word(rng)];
        block_type received = original;
        for (std::size_t k = 0; k < e + d; ++k) {
          received.data[p.positions[k]] ^= p.error_values[k];
        }
        // Stale statistics from an earlier decoding must all be overwritten.
        received.errors_detected = 1000;
        received.errors_corrected = 1000;
        received.zero_numerators = 1000;
        received.unrecoverable = true;

        const bool decoded = c.rs_decoder.decode(received, p.erasure_list);
        ++cases;

        // A word with no damage has zero syndromes: its erasures play no part.
        const bool damaged = (e + d) > 0;
        const std::size_t detected = damaged ? e + f : 0;
        const std::size_t corrected = e + d;
        const std::size_t zero_numerators = damaged ? f - d : 0;

        const bool right = decoded && (received.data == original.data) && (received.errors_detected == detected) &&
                           (received.errors_corrected == corrected) && (received.zero_numerators == zero_numerators) &&
                           !received.unrecoverable;
        if (!right) {
          if (++failures <= reported_failures) {
            ADD_FAILURE() << "fec_length " << fec_length << ", " << describe(p) << ": decode returned " << decoded
                          << ", restored " << (received.data == original.data) << ", errors_detected "
                          << received.errors_detected << " (expected " << detected << "), errors_corrected "
                          << received.errors_corrected << " (expected " << corrected << "), zero_numerators "
                          << received.zero_numerators << " (expected " << zero_numerators << "), unrecoverable "
                          << received.unrecoverable;
          }
        }
      }
    }
  }

  std::cout << "fec_length " << fec_length << ": " << cases << " cases over " << pair_count(fec_length)
            << " (errors, erasures) pairs, " << failures << " wrong decodes or counts" << std::endl;
  EXPECT_EQ(failures, 0u);
}

}  // namespace reliability

#endif
