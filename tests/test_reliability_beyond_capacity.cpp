// Decoding beyond the code's capacity (2e + f > fec_length), for every codec
// configuration: the decoder may give up or may land on another code word,
// but it never reports success for a word that is not a code word, and when
// it gives up the block is exactly as it was passed in. The fast path and the
// straightforward decoding agree on every case.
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

namespace {

using namespace tarvane;
using namespace tarvane::reed_solomon;

constexpr std::size_t code_length = 255;
constexpr unsigned int first_root_index = 120;

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k.
const unsigned int field_coefficients[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};

const galois::field& test_field() {
  static const galois::field gf(8, 9, field_coefficients);
  return gf;
}

galois::field_polynomial generator_for(const std::size_t fec_length) {
  galois::field_polynomial generator(test_field());
  if (!make_sequential_root_generator_polynomial(test_field(), first_root_index, fec_length, generator)) {
    ADD_FAILURE() << "no generator polynomial for fec_length " << fec_length;
  }
  return generator;
}

constexpr std::size_t code_word_pool_size = 32;
constexpr std::size_t trials = 2000;
// Words whose every symbol is random, with a random erasure list.
constexpr std::size_t random_word_trials = 200;

template <std::size_t fec_length>
struct codec {
  using block_type = block<code_length, fec_length>;
  static constexpr std::size_t data_length = code_length - fec_length;

  encoder<code_length, fec_length> rs_encoder{test_field(), generator_for(fec_length)};
  decoder<code_length, fec_length> rs_decoder{test_field(), first_root_index};

  // Code word test independent of the decoder: re-encoding the message part
  // gives back the same parity.
  bool is_code_word(const block_type& word) const {
    block_type reencoded = word;
    for (auto& symbol : reencoded.data) {
      symbol &= 0xFF;
    }
    if (!rs_encoder.encode(reencoded)) {
      return false;
    }
    for (std::size_t j = data_length; j < code_length; ++j) {
      if (reencoded.data[j] != (word.data[j] & 0xFF)) {
        return false;
      }
    }
    return true;
  }
};

// Distinct random positions: the first `count` of a partial shuffle.
std::vector<std::size_t> random_positions(std::mt19937_64& rng, const std::size_t count) {
  std::array<std::size_t, code_length> all;
  std::iota(all.begin(), all.end(), std::size_t{0});
  for (std::size_t k = 0; k < count; ++k) {
    std::uniform_int_distribution<std::size_t> pick(k, code_length - 1);
    std::swap(all[k], all[pick(rng)]);
  }
  return std::vector<std::size_t>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
}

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

TYPED_TEST_SUITE(BeyondCapacity, configurations, configuration_name);

// Decodes one damaged word with both paths and checks the guarantees.
template <std::size_t fec_length>
void check_case(const codec<fec_length>& c, const typename codec<fec_length>::block_type& original,
                const typename codec<fec_length>::block_type& received, const std::vector<std::size_t>& erasures,
                const std::string& what, tally& t) {
  using block_type = typename codec<fec_length>::block_type;
  constexpr std::size_t reported = 5;
  ++t.cases;

  block_type fast = received;
  fast.unrecoverable = false;
  fast.errors_detected = fast.errors_corrected = fast.zero_numerators = 1000;
  block_type reference = fast;

  const bool fast_result = c.rs_decoder.decode(fast, erasures);
  const bool reference_result = c.rs_decoder.decode_straightforward(reference, erasures);

  std::ostringstream fault;
  if (fast_result != reference_result || fast.data != reference.data ||
      fast.errors_detected != reference.errors_detected || fast.errors_corrected != reference.errors_corrected ||
      fast.zero_numerators != reference.zero_numerators || fast.unrecoverable != reference.unrecoverable) {
    fault << "decode and decode_straightforward differ: results " << fast_result << "/" << reference_result
          << ", errors_detected " << fast.errors_detected << "/" << reference.errors_detected << ", errors_corrected "
          << fast.errors_corrected << "/" << reference.errors_corrected << ", zero_numerators " << fast.zero_numerators
          << "/" << reference.zero_numerators << "; ";
  }

  if (!fast_result) {
    ++t.gave_up;
    if (fast.data != received.data) fault << "gave up but changed the data; ";
    if (!fast.unrecoverable) fault << "gave up without setting unrecoverable; ";
    if (fast.errors_corrected != 0 || fast.zero_numerators != 0) {
      fault << "gave up with counts " << fast.errors_corrected << "/" << fast.zero_numerators << "; ";
    }
  } else {
    std::size_t changed = 0;
    for (std::size_t j = 0; j < code_length; ++j) {
      changed += (fast.data[j] != received.data[j]) ? 1 : 0;
    }
    if (!c.is_code_word(fast)) {
      ++t.non_code_word;
      fault << "returned true for a word that is not a code word; ";
    } else if (fast.data == original.data && original.data != received.data) {
      // Restoring the original would need every error located, and then the
      // capacity check (twice the errors plus the erasures) must have refused.
      ++t.restored;
      fault << "restored a word whose damage is beyond capacity; ";
    } else {
      ++t.other_code_word;
    }
    if (fast.unrecoverable) fault << "returned true with unrecoverable set; ";
    if (fast.errors_corrected != changed) {
      fault << "errors_corrected " << fast.errors_corrected << " but " << changed << " symbols changed; ";
    }
    if (fast.errors_corrected + fast.zero_numerators != fast.errors_detected) {
      fault << "errors_corrected + zero_numerators != errors_detected; ";
    }
  }

  if (!fault.str().empty()) {
    if (++t.violations <= reported) {
      ADD_FAILURE() << "fec_length " << fec_length << ", " << what << ": " << fault.str();
    }
  }
}

TYPED_TEST(BeyondCapacity, NeverReportsSuccessForANonCodeWord) {
  constexpr std::size_t fec_length = TypeParam::value;
  using block_type = typename codec<fec_length>::block_type;

  const codec<fec_length> c;
  ASSERT_TRUE(c.rs_decoder.is_valid());
  std::mt19937_64 rng(0xbe70000u + fec_length);
  std::uniform_int_distribution<std::uint32_t> symbol(0, 255);
  std::uniform_int_distribution<std::uint32_t> nonzero(1, 255);

  std::vector<block_type> words(code_word_pool_size);
  for (block_type& word : words) {
    for (std::size_t j = 0; j < codec<fec_length>::data_length; ++j) {
      word.data[j] = symbol(rng);
    }
    ASSERT_TRUE(c.rs_encoder.encode(word));
  }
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

    const std::vector<std::size_t> positions = random_positions(rng, e + f);
    const block_type& original = words[pick_word(rng)];
    block_type received = original;
    for (std::size_t k = 0; k < e + d; ++k) {
      received.data[positions[k]] ^= nonzero(rng);
    }
    std::vector<std::size_t> erasures(positions.begin() + static_cast<std::ptrdiff_t>(e), positions.end());
    std::shuffle(erasures.begin(), erasures.end(), rng);

    check_case(c, original, received, erasures,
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
    check_case(c, received, received, random_positions(rng, f),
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
