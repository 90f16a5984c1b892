// SPDX-License-Identifier: MIT
// Encoders and decoders are immutable after construction: many threads
// encoding and decoding, block and byte forms, with one shared encoder and
// one shared decoder get exactly what one thread gets. Run under ThreadSanitizer in CI, which also
// reports any data race between them.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

constexpr std::size_t thread_count = 8;
constexpr std::size_t words_per_thread = 200;

// The short codes check syndromes with the word evaluator, the long ones
// with the parity matrix; both are shared here.
template <typename codec_type>
class ThreadSafety : public ::testing::Test {};

using shared_codecs = ::testing::Types<codec<4>, codec<16>, codec<128>>;
TYPED_TEST_SUITE(ThreadSafety, shared_codecs, configuration_name);

TYPED_TEST(ThreadSafety, ManyThreadsShareOneEncoderAndOneDecoder) {
  using codec_type = TypeParam;
  using block_type = typename codec_type::block_type;
  const codec_type& c = codec_type::instance();

  // Every thread's messages, encoded here by one thread first.
  std::vector<std::vector<block_type>> expected(thread_count);
  for (std::size_t t = 0; t < thread_count; ++t) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(1000 + t));
    for (std::size_t w = 0; w < words_per_thread; ++w) expected[t].push_back(c.random_code_word(rng));
  }

  // Each thread encodes its messages again and decodes them damaged within
  // capacity, a different mix of errors and erasures each time. What it
  // finds is checked after the threads have ended.
  std::vector<std::string> faults(thread_count);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < thread_count; ++t) {
    threads.emplace_back([&c, &expected, &faults, t] {
      std::mt19937 rng(static_cast<std::mt19937::result_type>(t));
      std::string& fault = faults[t];
      for (std::size_t w = 0; w < words_per_thread && fault.empty(); ++w) {
        const block_type& original = expected[t][w];

        block_type encoded = original;
        for (std::size_t j = codec_type::data_length; j < code_length; ++j) encoded.data[j] = 0;
        if (!c.rs_encoder.encode(encoded) || encoded.data != original.data) {
          fault = "word " + std::to_string(w) + ": encoding differs from one thread's";
          break;
        }

        const std::size_t erasures = std::uniform_int_distribution<std::size_t>(0, codec_type::fec_length)(rng);
        const std::size_t errors = (codec_type::fec_length - erasures) / 2;
        const std::size_t damaged = std::uniform_int_distribution<std::size_t>(0, erasures)(rng);
        const damage d = random_damage(rng, errors, erasures, damaged);

        block_type received = original;
        d.apply_to(received);
        block_type decoded = received;
        const bool result = c.rs_decoder.decode(decoded, d.erasure_list);
        const std::string found = check_decoding(c, original, d.counts, received, d.erasure_list, result, decoded);
        if (!found.empty()) fault = "word " + std::to_string(w) + ", " + d.describe() + ": " + found;

        // The byte forms on the same shared objects.
        std::array<std::uint8_t, code_length> bytes;
        for (std::size_t j = 0; j < code_length; ++j) bytes[j] = static_cast<std::uint8_t>(received.data[j]);
        const auto byte_result = c.rs_decoder.decode(bytes.data(), d.erasure_list.data(), d.erasure_list.size());
        bool same = byte_result.success == result && byte_result.errors_corrected == decoded.errors_corrected;
        for (std::size_t j = 0; j < code_length; ++j) same &= bytes[j] == (decoded.data[j] & 0xFF);
        for (std::size_t j = codec_type::data_length; j < code_length; ++j) bytes[j] = 0;
        same &= c.rs_encoder.encode(bytes.data());
        for (std::size_t j = 0; j < code_length; ++j) same &= bytes[j] == original.data[j];
        if (!same && fault.empty()) fault = "word " + std::to_string(w) + ": the byte forms differ";
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (std::size_t t = 0; t < thread_count; ++t) EXPECT_EQ(faults[t], "") << "thread " << t;
}

}  // namespace
