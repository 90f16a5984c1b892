// SPDX-License-Identifier: MIT
// Decoding within the code's capacity, shared by the quick and the slow test
// programs: every mix of e symbol errors at unknown positions and f erasures
// (over damaged and over intact symbols) with 2e + f <= fec_length must
// restore the code word exactly and report the counts the damage implies.
#ifndef TARVANE_TESTS_RELIABILITY_WITHIN_CAPACITY_HPP
#define TARVANE_TESTS_RELIABILITY_WITHIN_CAPACITY_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <vector>

#include "tarvane_test_support.hpp"

namespace reliability {

using namespace tarvane::test_support;

// Every trial decodes a copy of one of a pool of random code words.
constexpr std::size_t code_word_pool_size = 32;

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

template <typename T>
class WithinCapacity : public testing::Test {};

using configurations = every_codec<testing::Types>;

template <std::size_t fec_length>
void check_every_mix(const trial_plan& plan) {
  using block_type = typename codec<fec_length>::block_type;

  const codec<fec_length>& c = codec<fec_length>::instance();
  ASSERT_TRUE(c.rs_decoder.is_valid());
  std::mt19937_64 rng(plan.seed + fec_length);
  std::vector<block_type> words;
  for (std::size_t k = 0; k < code_word_pool_size; ++k) words.push_back(c.random_code_word(rng));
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

        const damage p = random_damage(rng, e, f, d);
        const block_type& original = words[pick_word(rng)];
        block_type received = original;
        p.apply_to(received);
        // Stale statistics from an earlier decoding must all be overwritten.
        received.errors_detected = 1000;
        received.errors_corrected = 1000;
        received.zero_numerators = 1000;
        received.unrecoverable = true;

        block_type decoded = received;
        const bool result = c.rs_decoder.decode(decoded, p.erasure_list);
        ++cases;

        const std::string fault = check_decoding(c, original, p.counts, received, p.erasure_list, result, decoded);
        if (!fault.empty() && ++failures <= reported_failures) {
          ADD_FAILURE() << "fec_length " << fec_length << ", " << p.describe() << ": " << fault;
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
