// SPDX-License-Identifier: MIT
// The run-time codec: where a compile-time codec serves it (full and
// shortened words) it gives the same parity and the same decodes as the
// run-time code alone, beyond capacity too; the kernel path reaches both
// directions; batches with one erasure list give each word what decode
// gives it and report only the count and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_codec.hpp>

#include "tarvane_test_support.hpp"

namespace {

using tarvane::reed_solomon::basic_runtime_codec;
using tarvane::reed_solomon::batch_report;
using tarvane::reed_solomon::code_parameters;

// Compiled forms for a short code (root values), the matrix form and the
// largest; the full list of sixteen costs minutes to build under the
// sanitizers.
typedef basic_runtime_codec<std::index_sequence<2, 12, 16, 32, 128>> runtime_codec;
// With no compiled forms to choose from, this codec has to use the run-time code for all
// parameters, which makes it the reference for runtime_codec.
typedef basic_runtime_codec<std::index_sequence<>> runtime_only;

// Each fec_length here must be in runtime_codec's list (2, 12, 16, 32, 128) and the root exponents
// must not pass 254, or the is_compiled assertion below fails. The lengths 204 and 30 are the
// shortened words.
const code_parameters compiled_codes[] = {
    {255, 16, 0x187, 120, 1}, {255, 2, 0x187, 120, 1},   {255, 32, 0x187, 112, 11}, {204, 16, 0x11D, 0, 1},
    {30, 12, 0x12B, 3, 7},    {255, 128, 0x187, 120, 1}, {255, 12, 0x11D, 0, 1},
};

std::string name_of(const code_parameters& p) {
  return "n " + std::to_string(p.code_length) + ", f " + std::to_string(p.fec_length) + ", polynomial " +
         std::to_string(p.polynomial);
}

// Encodes and decodes the same random words with a compiled form and with the run-time code alone,
// and expects equal bytes and corrections whether or not the damage is within capacity.
TEST(RuntimeCodec, CompiledFormsDecodeAsTheRuntimeCode) {
  const auto path = tarvane::test_support::requested_kernel_path();
  std::mt19937 random(3);

  for (const code_parameters& p : compiled_codes) {
    SCOPED_TRACE(name_of(p));
    const runtime_codec fast(p, path);
    const runtime_only plain(p, path);
    // Without these two checks the test could compare the run-time code with itself and still
    // pass.
    ASSERT_TRUE(fast.is_compiled());
    ASSERT_FALSE(plain.is_compiled());
    const std::size_t n = p.code_length;
    const std::size_t f = p.fec_length;

    for (int k = 0; k < 300; ++k) {
      std::vector<std::uint8_t> word(n), parity(f);
      for (auto& b : word) b = static_cast<std::uint8_t>(random());
      std::vector<std::uint8_t> theirs = word;
      fast.encode(word.data());
      plain.encode(theirs.data());
      ASSERT_EQ(word, theirs);
      // The form with two arguments writes the parity to a separate buffer. It must equal the last
      // f symbols of the word encoded in place, which start at n - f, for example at 239 for n =
      // 255 and f = 16.
      fast.encode(word.data(), parity.data());
      ASSERT_TRUE(std::equal(parity.begin(), parity.end(), word.begin() + static_cast<std::ptrdiff_t>(n - f)));

      const std::size_t errors = std::uniform_int_distribution<std::size_t>(0, f)(random);
      std::vector<int> erasures;
      // Odd cases carry 0 ... f erasures, possibly repeated or over intact symbols; even cases
      // have errors only.
      if (k % 2) {
        for (std::size_t t = random() % (f + 1); t > 0; --t) erasures.push_back(static_cast<int>(random() % n));
      }
      for (std::size_t t = 0; t < errors; ++t) word[random() % n] ^= static_cast<std::uint8_t>(1 + random() % 255);
      theirs = word;

      const auto ours = fast.decode(word.data(), erasures.data(), erasures.size());
      const auto expected = plain.decode(theirs.data(), erasures.data(), erasures.size());
      ASSERT_EQ(ours.success, expected.success) << "case " << k;
      ASSERT_EQ(word, theirs) << "case " << k;
      ASSERT_EQ(ours.errors_corrected, expected.errors_corrected) << "case " << k;
      // On failure these two statistics may differ between the decoders; success, the bytes and
      // errors_corrected must agree in either case.
      if (expected.success) {
        ASSERT_EQ(ours.errors_detected, expected.errors_detected) << "case " << k;
        ASSERT_EQ(ours.zero_numerators, expected.zero_numerators) << "case " << k;
      }
      std::set<std::pair<std::size_t, int>> a, b;
      for (std::size_t t = 0; t < ours.errors_corrected; ++t) a.insert({ours.positions[t], ours.values[t]});
      for (std::size_t t = 0; t < expected.errors_corrected; ++t) b.insert({expected.positions[t], expected.values[t]});
      ASSERT_EQ(a, b) << "case " << k;
    }
  }
}

// A full-length compiled code takes a list of size_t or int positions
// straight to its decoder, any other type through the codec's own check:
// each refuses a bad list exactly as the run-time code does, leaving the
// word, and decodes a good one (repeats counted once) as it does.
template <typename Position>
void expect_lists_as_the_runtime_code(const runtime_codec& fast, const runtime_only& plain) {
  const std::size_t n = plain.code_length();
  const std::size_t f = plain.fec_length();
  std::vector<std::uint8_t> word(n);
  // A set pattern instead of random bytes, so that each Position type is tried on the same word.
  for (std::size_t j = 0; j < n; ++j) word[j] = static_cast<std::uint8_t>(j * 7 + 1);
  plain.encode(word.data());
  word[0] ^= 0x11;
  word[n - 1] ^= 0x22;
  word[n / 2] ^= 0x33;

  // Holds f + 1 distinct positions, 0 ... f, all in range, so that only their number is wrong.
  std::vector<Position> too_many;
  for (std::size_t t = 0; t <= f; ++t) too_many.push_back(static_cast<Position>(t));
  // The casts are needed because braces do not allow narrowing from size_t. The entry n is one
  // past the last position. The final -1 stays negative in signed types and turns into the largest
  // value in unsigned ones, so it is out of range either way.
  const std::vector<std::vector<Position>> lists = {
      {0, static_cast<Position>(n - 1)},
      {static_cast<Position>(n - 1), 0, static_cast<Position>(n - 1), 0},
      {0, static_cast<Position>(n / 2), static_cast<Position>(n - 1)},
      {0, static_cast<Position>(n)},
      too_many,
      {static_cast<Position>(-1)},
  };

  // Nothing here says which lists must succeed, since that depends on f: the first list leaves one
  // error beside two erasures, a load of 2 * 1 + 2 = 4, which 16 parity symbols can bear and 2
  // cannot. What must hold is agreement, and an untouched word after a failure.
  for (std::size_t c = 0; c < lists.size(); ++c) {
    SCOPED_TRACE("list " + std::to_string(c));
    std::vector<std::uint8_t> ours = word;
    std::vector<std::uint8_t> theirs = word;
    const auto a = fast.decode(ours.data(), lists[c].data(), lists[c].size());
    const auto b = plain.decode(theirs.data(), lists[c].data(), lists[c].size());
    EXPECT_EQ(ours, theirs);
    EXPECT_EQ(a.success, b.success);
    EXPECT_EQ(a.unrecoverable, b.unrecoverable);
    EXPECT_EQ(a.errors_detected, b.errors_detected);
    EXPECT_EQ(a.errors_corrected, b.errors_corrected);
    if (!b.success) {
      EXPECT_EQ(ours, word);
    }
  }
}

TEST(RuntimeCodec, ErasureListsOfEveryTypeAsTheRuntimeCode) {
  const auto path = tarvane::test_support::requested_kernel_path();
  for (const code_parameters& p : {code_parameters{255, 16, 0x187, 120, 1}, code_parameters{255, 2, 0x11D, 0, 1}}) {
    SCOPED_TRACE(name_of(p));
    const runtime_codec fast(p, path);
    const runtime_only plain(p, path);
    expect_lists_as_the_runtime_code<std::size_t>(fast, plain);
    expect_lists_as_the_runtime_code<int>(fast, plain);
    expect_lists_as_the_runtime_code<long>(fast, plain);
    expect_lists_as_the_runtime_code<unsigned short>(fast, plain);
  }
}

// In the first code the last exponent is 230 + 31 = 261, past 254, so it is not compiled although
// 32 is in the list. In the second the exponents stay at 0 ... 32, but 33 is not in the list.
TEST(RuntimeCodec, RootsWrappingPastTheLastExponentTakeTheRuntimeCode) {
  const runtime_codec c({255, 32, 0x187, 230, 1});
  EXPECT_FALSE(c.is_compiled());
  const runtime_codec d({255, 33, 0x187, 0, 1});
  EXPECT_FALSE(d.is_compiled());
}

// The first code has a compiled form and the second, with 7 parity symbols, has none, so both ways
// of serving a code must report the requested path, as must the run-time code inside. The scalar
// check stands outside the loop and so does not depend on which paths are tested.
TEST(RuntimeCodec, KernelPathReachesBothDirections) {
  for (const auto path : tarvane::test_support::tested_simd_paths()) {
    for (const code_parameters& p : {code_parameters{255, 16, 0x187, 120, 1}, code_parameters{40, 7, 0x11D, 0, 1}}) {
      const runtime_codec c(p, path);
      EXPECT_EQ(c.kernel(), path);
      EXPECT_EQ(c.code().kernel(), path);
    }
  }
  const runtime_codec scalar({255, 32, 0x187, 112, 11}, tarvane::galois::kernel_path::scalar);
  EXPECT_EQ(scalar.kernel(), tarvane::galois::kernel_path::scalar);
}

// Words with the same erasures (or none), some with further errors (within
// capacity or beyond), one left intact: the batch equals decode word by
// word.
TEST(RuntimeCodec, BatchWithSharedErasuresGivesEachWordItsDecode) {
  const auto path = tarvane::test_support::requested_kernel_path();
  std::mt19937 random(9);

  for (const code_parameters& p : {code_parameters{255, 32, 0x187, 112, 11}, code_parameters{14, 4, 0x11D, 0, 1},
                                   code_parameters{255, 31, 0x11D, 0, 1}, code_parameters{60, 12, 0x187, 120, 1}}) {
    SCOPED_TRACE(name_of(p));
    const runtime_codec c(p, path);
    const std::size_t n = p.code_length;
    const std::size_t f = p.fec_length;
    // Leaves three bytes between words that belong to none. The final comparison covers the whole
    // buffer, so a stray batch write into a gap would show.
    const std::size_t stride = n + 3;

    for (const std::size_t erased : {std::size_t{0}, std::size_t{1}, f / 2, f}) {
      const std::size_t words = 40;
      std::vector<std::uint8_t> batch(words * stride);
      std::vector<std::size_t> erasures;
      // Draws until the positions are distinct, so the list uses up exactly erased parity symbols.
      // The loop ends because erased is at most f, which is less than n.
      while (erasures.size() < erased) {
        const std::size_t e = random() % n;
        if (std::find(erasures.begin(), erasures.end(), e) == erasures.end()) erasures.push_back(e);
      }

      for (std::size_t w = 0; w < words; ++w) {
        std::uint8_t* word = batch.data() + w * stride;
        for (std::size_t j = 0; j < n; ++j) word[j] = static_cast<std::uint8_t>(random());
        c.encode(word);
        // Word 0 keeps its right symbols but is still decoded with the shared list, so all its
        // erasures lie over intact symbols.
        if (w == 0) continue;  // intact
        for (const std::size_t e : erasures) word[e] = static_cast<std::uint8_t>(random());
        // Every fourth word also carries errors, up to twice what is left.
        const std::size_t errors = (w % 4 == 0) ? random() % (f - erased + 2) : 0;
        // With f = 32 and 16 erasures there are 0 ... 17 hits where 8 errors can be corrected.
        // With f erasures there are 0 or 1, and a single error outside the list is already too
        // many.
        for (std::size_t t = 0; t < errors; ++t) word[random() % n] ^= static_cast<std::uint8_t>(1 + random() % 255);
      }

      std::vector<std::uint8_t> expected = batch;
      std::size_t expected_decoded = 0;
      std::size_t expected_corrected = 0;
      std::vector<std::size_t> expected_failed;

      // Decoding a copy word by word gives the reference. Failures are gathered in ascending
      // order, and the batch report must match that order too. The corrected count is of words,
      // not symbols: an intact word succeeds without adding to it.
      for (std::size_t w = 0; w < words; ++w) {
        const auto r = c.decode(expected.data() + w * stride, erasures.data(), erasures.size());
        expected_decoded += r.success ? 1 : 0;
        if (!r.success) expected_failed.push_back(w);
        if (r.success && r.errors_corrected) ++expected_corrected;
      }

      batch_report report;
      EXPECT_EQ(c.decode_batch(batch.data(), words, stride, erasures.data(), erasures.size(), &report),
                expected_decoded);
      EXPECT_EQ(batch, expected);
      EXPECT_EQ(report.failed, expected_failed);
      EXPECT_EQ(report.corrected, expected_corrected);
    }
  }
}

// A batch is refused as a whole: the return value is 0 and no byte changes, even though the words
// are not examined one by one here.
TEST(RuntimeCodec, BatchRefusesOverlappingWordsAndBadListsChangingNothing) {
  const runtime_codec c({100, 10, 0x11D, 0, 1});
  std::vector<std::uint8_t> batch(300, 5);
  const std::vector<std::uint8_t> before = batch;
  const int bad[] = {100};
  batch_report report;
  // Words of 100 symbols at a stride of 99 would share a byte, as word 0 ends at 99 where word 1
  // begins. All three are reported as failed. The cast gives the null list an element type, which
  // a bare nullptr does not carry.
  EXPECT_EQ(c.decode_batch(batch.data(), 3, 99, static_cast<const int*>(nullptr), 0, &report), 0U);
  EXPECT_EQ(report.failed, (std::vector<std::size_t>{0, 1, 2}));
  // Here the stride is right and the list is wrong: positions end at 99.
  EXPECT_EQ(c.decode_batch(batch.data(), 3, 100, bad, 1, &report), 0U);
  EXPECT_EQ(batch, before);
  EXPECT_FALSE(c.encode_batch(batch.data(), 3, 99));
  EXPECT_EQ(batch, before);
}

}  // namespace
