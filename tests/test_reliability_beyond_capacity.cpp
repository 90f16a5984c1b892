// SPDX-License-Identifier: MIT
// Decoding beyond the code's capacity (2e + f > fec_length), for every codec
// configuration: the decoder may give up or may land on another code word,
// but it never reports success for a word that is not a code word, and when
// it gives up the block is exactly as it was passed in. The fast path and the
// straightforward decoding agree on every case, on both kernel paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

constexpr std::size_t code_word_pool_size = 32;
constexpr std::size_t trials = 2000;
// Words whose every symbol is random, with a random erasure list.
constexpr std::size_t random_word_trials = 200;

struct tally {
  std::size_t cases = 0;
  std::size_t gave_up = 0;
  std::size_t other_code_word = 0;
  std::size_t non_code_word = 0;
  std::size_t restored = 0;
  std::size_t violations = 0;
};

template <typename T>
class BeyondCapacity : public testing::Test {};

using configurations = every_codec<testing::Types>;

TYPED_TEST_SUITE(BeyondCapacity, configurations, configuration_name);

// Decodes one damaged word on every path and checks the guarantees.
template <std::size_t fec_length>
void check_case(const codec<fec_length>& c, const typename codec<fec_length>::block_type& original,
                const typename codec<fec_length>::block_type& received, const std::vector<std::size_t>& erasures,
                const std::string& what, tally& t) {
  using block_type = typename codec<fec_length>::block_type;
  constexpr std::size_t reported = 5;
  ++t.cases;

  block_type stale = received;
  stale.unrecoverable = false;
  stale.errors_detected = stale.errors_corrected = stale.zero_numerators = 1000;
  const decodings<fec_length> d = decode_every_path(c, stale, erasures);
  const block_type& fast = d.fast;

  std::ostringstream fault;
  fault << d.disagreement() << check_decoding(c, stale, erasures, d.fast_result, fast);
  if (!d.fast_result) {
    ++t.gave_up;
  } else if (!c.is_code_word(fast)) {
    ++t.non_code_word;
  } else if (fast.data == original.data && original.data != received.data) {
    // Restoring the original would need every error located, and then the
    // capacity check (twice the errors plus the erasures) must have refused.
    ++t.restored;
    fault << "restored a word whose damage is beyond capacity; ";
  } else {
    ++t.other_code_word;
  }

  if (!fault.str().empty()) {
    if (++t.violations <= reported) {
      ADD_FAILURE() << "fec_length " << fec_length << ", " << what << ": " << fault.str();
    }
  }
}

TYPED_TEST(BeyondCapacity, NeverReportsSuccessForANonCodeWord) {
  constexpr std::size_t fec_length = TypeParam::fec_length;
  using block_type = typename codec<fec_length>::block_type;

  const codec<fec_length>& c = codec<fec_length>::instance();
  ASSERT_TRUE(c.rs_decoder.is_valid());
  std::mt19937_64 rng(0xbe70000u + fec_length);
  std::uniform_int_distribution<std::uint32_t> symbol(0, 255);

  std::vector<block_type> words;
  for (std::size_t k = 0; k < code_word_pool_size; ++k) words.push_back(c.random_code_word(rng));
  std::uniform_int_distribution<std::size_t> pick_word(0, words.size() - 1);

  tally t;
  for (std::size_t trial = 0; trial < trials; ++trial) {
    // f erasures (d of them damaged) and e errors with 2e + f > fec_length.
    // Most cases lie just past the capacity, where another code word is
    // nearest; the others reach up to fec_length errors beyond it.
    const std::size_t f = std::uniform_int_distribution<std::size_t>(0, fec_length)(rng);
    const std::size_t e_min = (fec_length - f) / 2 + 1;
    const std::size_t e_max = std::min(code_length - f, e_min + ((trial % 3 == 0) ? fec_length : 2));
    const std::size_t e = std::uniform_int_distribution<std::size_t>(e_min, e_max)(rng);
    const std::size_t d = std::uniform_int_distribution<std::size_t>(0, f)(rng);

    const damage p = random_damage(rng, e, f, d);
    const block_type& original = words[pick_word(rng)];
    block_type received = original;
    p.apply_to(received);

    check_case(c, original, received, p.erasure_list,
               std::to_string(e) + " errors, " + std::to_string(f) + " erasures (" + std::to_string(d) +
                   " damaged), trial " + std::to_string(trial),
               t);
  }

  for (std::size_t trial = 0; trial < random_word_trials; ++trial) {
    block_type received;
    for (auto& s : received.data) {
      s = symbol(rng);
    }
    const std::size_t f = std::uniform_int_distribution<std::size_t>(0, fec_length)(rng);
    check_case(c, received, received, distinct_positions(rng, f),
               "random word with " + std::to_string(f) + " erasures, trial " + std::to_string(trial), t);
  }

  std::cout << "fec_length " << fec_length << ": " << t.cases << " cases beyond capacity: gave up " << t.gave_up
            << ", decoded to another code word " << t.other_code_word << ", returned a non-code word "
            << t.non_code_word << std::endl;
  EXPECT_EQ(t.non_code_word, 0u);
  EXPECT_EQ(t.restored, 0u);
  EXPECT_EQ(t.violations, 0u);
}

}  // namespace
