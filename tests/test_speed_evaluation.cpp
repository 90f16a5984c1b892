// SPDX-License-Identifier: MIT
// Tests of the decoder speed evaluation: test messages, corrupted blocks and
// erasure lists, the interval timer, the report line, and whole speed tests
// (with the real decoder and with decoders that fail on purpose).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "../speed_evaluation/tarvane_reed_solomon_speed_test.hpp"
#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane;
using namespace tarvane::reed_solomon;

using test_support::code_length;
using test_support::codec;

// The speed evaluation's field is the tests' field.
TEST(SpeedEvaluationField, IsTheTestField) {
  // The whole speed tests below are built with 8, 9 and primitive_polynomial06, while the messages
  // checked here come from the test codecs. What is learned from one applies to the other as long
  // as the two fields compare equal.
  EXPECT_TRUE(galois::field(8, 9, galois::primitive_polynomial06) == test_support::test_field());
}

// The test messages of one configuration, made by its encoder.
template <std::size_t fec_length>
std::vector<typename codec<fec_length>::block_type> messages(const codec<fec_length>& c,
                                                             const bool full_test_set = false) {
  std::vector<typename codec<fec_length>::block_type> message_list;
  // create_messages appends to the list it is given, so starting from an empty one makes index k
  // the k-th message of the set.
  create_messages(c.rs_encoder, message_list, full_test_set);
  return message_list;
}

// Whole-string match with the POSIX extended regular expressions of GoogleTest.
bool full_match(const std::string& text, const std::string& pattern) {
  // MatchesRegex has to match from the first character to the last, so a stray line before or
  // after the expected report makes this false.
  return testing::Matcher<const std::string&>(testing::MatchesRegex(pattern)).Matches(text);
}

// Copies the half-open range [from, to), so symbols(b, 253, 255) gives the two parity symbols of
// an RS(255,253) block. The caller keeps from <= to <= code_length; nothing is checked here.
template <typename block_type>
std::vector<std::uint32_t> symbols(const block_type& rs_block, std::size_t from, std::size_t to) {
  return std::vector<std::uint32_t>(rs_block.data.begin() + from, rs_block.data.begin() + to);
}

// ---------------------------------------------------------------- messages

TEST(CreateMessages, AppendsTwentyFiveTextsInOrder) {
  const codec<2>& c = codec<2>::instance();
  // Checked first, because the parity expected below depends on a generator of full degree.
  ASSERT_EQ(c.generator.degree(), static_cast<int>(c.fec_length));
  const auto message_list = messages(c);
  ASSERT_EQ(message_list.size(), 25u);

  // The order matters: entry k is the byte that fills message k, for messages 0 to 16.
  const std::uint32_t repeated[] = {0x00, 0xAA, 0xA5, 0xAC, 0xCA, 0x5A, 0xCC, 0xF0, 0x0F,
                                    0xFF, 0x92, 0x6D, 0x77, 0x7A, 0xA7, 0xE5, 0xEB};
  for (std::size_t k = 0; k < 17; ++k) {
    SCOPED_TRACE(k);
    // The word with all 255 symbols equal to c is c(x^255 - 1)/(x - 1). In GF(2^8) it is zero at
    // each nonzero element except 1, which is why the parity repeats the data byte.
    EXPECT_EQ(symbols(message_list[k], 0, 253), std::vector<std::uint32_t>(253, repeated[k]));
    // A constant message has constant parity (no generator root is 1).
    EXPECT_EQ(symbols(message_list[k], 253, 255), std::vector<std::uint32_t>(2, repeated[k]));
  }

  std::vector<std::uint32_t> ramp(253), odd_ramp(253, 0), even_ramp(253, 0);
  // The odd ramp starts 0, 1, 0, 3 and the even ramp 0, 0, 2, 0, 4: a symbol of the other parity
  // stays zero instead of being left out, so positions do not shift.
  for (std::uint32_t i = 0; i < 253; ++i) {
    ramp[i] = i;
    (i % 2 ? odd_ramp : even_ramp)[i] = i;
  }
  EXPECT_EQ(symbols(message_list[17], 0, 253), ramp);
  // Reference parity of the ramp message for RS(255,253).
  EXPECT_EQ(symbols(message_list[17], 253, 255), (std::vector<std::uint32_t>{0x3E, 0x58}));
  // Messages 17 to 22 are three patterns, two copies of each, but not in one regular order: the
  // ramp is at 17 and 18, while the odd and even ramps alternate, odd at 19 and 21, even at 20 and
  // 22.
  EXPECT_EQ(symbols(message_list[19], 0, 253), odd_ramp);
  EXPECT_EQ(symbols(message_list[20], 0, 253), even_ramp);
  // The repeated patterns are whole copies, parity included.
  EXPECT_EQ(message_list[18].data, message_list[17].data);
  EXPECT_EQ(message_list[21].data, message_list[19].data);
  EXPECT_EQ(message_list[22].data, message_list[20].data);

  // A new message must carry no decoding results, otherwise counts read after a later decode could
  // not be told from leftovers.
  for (const auto& message : message_list) {
    EXPECT_EQ(message.errors_detected, 0u);
    EXPECT_EQ(message.errors_corrected, 0u);
    EXPECT_EQ(message.zero_numerators, 0u);
    EXPECT_FALSE(message.unrecoverable);
  }
}

TEST(CreateMessages, FullTestSetHasEveryByteValue) {
  const codec<4>& c = codec<4>::instance();
  const auto message_list = messages(c, true);
  // The 256 constant messages take the place of the 17 selected ones, and 25 - 17 = 8 others
  // remain, so 256 + 8 = 264.
  ASSERT_EQ(message_list.size(), 264u);
  for (std::uint32_t k = 0; k < 256; ++k) {
    ASSERT_EQ(symbols(message_list[k], 0, 251), std::vector<std::uint32_t>(251, k)) << k;
  }
  // The ramp, at index 17 in the short set, moves to 256, right after the last constant message.
  EXPECT_EQ(symbols(message_list[256], 0, 4), (std::vector<std::uint32_t>{0, 1, 2, 3}));
}

// The two half/half patterns split at H = data_length / 2, and every message
// is a code word that decodes unchanged with nothing to report.
template <std::size_t fec_length>
void check_halves_and_code_words(const std::size_t expected_half) {
  SCOPED_TRACE(fec_length);
  const codec<fec_length>& c = codec<fec_length>::instance();
  ASSERT_EQ(c.generator.degree(), static_cast<int>(c.fec_length));
  auto message_list = messages(c);
  ASSERT_EQ(message_list.size(), 25u);
  constexpr std::size_t data_length = code_length - fec_length;

  // An odd data length gives the extra symbol to the second half: with 253 symbols, the first 126
  // are 0xFF and the other 127 are 0x00. The split arrives as a literal from the caller, so the
  // test does not repeat the division it checks.
  std::vector<std::uint32_t> high_then_low(data_length, 0x00);
  std::fill(high_then_low.begin(), high_then_low.begin() + static_cast<std::ptrdiff_t>(expected_half), 0xFF);
  std::vector<std::uint32_t> low_then_high(data_length, 0xFF);
  std::fill(low_then_high.begin(), low_then_high.begin() + static_cast<std::ptrdiff_t>(expected_half), 0x00);
  EXPECT_EQ(symbols(message_list[23], 0, data_length), high_then_low);
  EXPECT_EQ(symbols(message_list[24], 0, data_length), low_then_high);

  const std::vector<std::size_t> no_erasures;
  for (std::size_t k = 0; k < message_list.size(); ++k) {
    // decode works in place, so it gets a copy and the list keeps the original to compare with.
    auto decoded = message_list[k];
    EXPECT_TRUE(c.rs_decoder.decode(decoded, no_erasures)) << "message " << k;
    EXPECT_EQ(decoded.data, message_list[k].data) << "message " << k;
    EXPECT_EQ(decoded.errors_detected, 0u);
    EXPECT_EQ(decoded.errors_corrected, 0u);
    EXPECT_EQ(decoded.zero_numerators, 0u);
    EXPECT_FALSE(decoded.unrecoverable);
  }
}

TEST(CreateMessages, HalvesSplitAtHalfTheDataLengthAndAllAreCodeWords) {
  check_halves_and_code_words<2>(126);   // data_length 253
  check_halves_and_code_words<80>(87);   // data_length 175
  check_halves_and_code_words<128>(63);  // data_length 127
}

TEST(CreateMessages, KeepsBlocksAlreadyInTheList) {
  const codec<2>& c = codec<2>::instance();
  codec<2>::block_type marker;
  // 0x42 is not among the repeated bytes of the short set, and a count of 7 is not found in a new
  // message, so a marker that was overwritten cannot pass for an untouched one.
  marker.data.fill(0x42);
  marker.errors_detected = 7;
  std::vector<codec<2>::block_type> message_list(2, marker);

  create_messages(c.rs_encoder, message_list, false);
  // The 2 markers plus the 25 messages of the short set.
  ASSERT_EQ(message_list.size(), 27u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(message_list[k].data, marker.data);
    EXPECT_EQ(message_list[k].errors_detected, 7u);
  }
  // The first and last new messages sit at 2 and 2 + 24 = 26, which shows that the set was
  // appended whole and in its usual order.
  EXPECT_EQ(message_list[2].data, messages(c)[0].data);
  EXPECT_EQ(message_list[26].data, messages(c)[24].data);
}

// ------------------------------------------------------- corrupted blocks

using block4 = block<code_length, 4, 251>;

// Each symbol equals its own position, so a wrong value in a failed check also tells where it came
// from. Positions end at 254, so the values fit in eight bits.
block4 numbered_block() {
  block4 rs_block;
  for (std::size_t p = 0; p < code_length; ++p) {
    rs_block.data[p] = static_cast<std::uint32_t>(p);
  }
  return rs_block;
}

TEST(ComplementSymbolRun, RunWrapsFromLastPositionToFirst) {
  const block4 original = numbered_block();
  block4 damaged = original;
  // The second position of the run is (254 + 1) mod 255 = 0.
  complement_symbol_run(damaged, 254, 2);
  for (std::size_t p = 0; p < code_length; ++p) {
    if (p == 254 || p == 0) {
      EXPECT_EQ(damaged.data[p], (~original.data[p]) & 0xFFu) << p;
    } else {
      EXPECT_EQ(damaged.data[p], original.data[p]) << p;
    }
  }
  // Worked values: position 0 held 0x00 and becomes 0xFF, position 254 held 0xFE and becomes 0x01.
  EXPECT_EQ(damaged.data[0], 0xFFu);
  EXPECT_EQ(damaged.data[254], 0x01u);
}

TEST(ComplementSymbolRun, ComplementsWithinEightBits) {
  block4 rs_block = numbered_block();
  // Bit 8 is set here on purpose. The low byte 0xA5 complements to 0x5A, and the bits above it
  // must come out as zero, neither kept (0x15A) nor inverted.
  rs_block.data[10] = 0x1A5;
  rs_block.data[11] = 0xFF;
  complement_symbol_run(rs_block, 10, 2);
  EXPECT_EQ(rs_block.data[10], 0x5Au);
  EXPECT_EQ(rs_block.data[11], 0x00u);
}

TEST(ErasureLocations, SortedByPositionWithExactCapacity) {
  struct run_case {
    std::size_t start;
    std::size_t length;
    std::vector<std::size_t> expected;
  };
  // A run of 128 from 200 covers 200 to 254, which is 55 positions, then wraps to 0 to 72, the
  // other 73. Sorted by position, the wrapped part comes first.
  std::vector<std::size_t> long_wrap;
  for (std::size_t p = 0; p <= 72; ++p) long_wrap.push_back(p);
  for (std::size_t p = 200; p <= 254; ++p) long_wrap.push_back(p);
  const run_case cases[] = {
      {254, 2, {0, 254}},
      {17, 3, {17, 18, 19}},
      {0, 1, {0}},
      {200, 128, long_wrap},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.start);
    block4 rs_block = numbered_block();
    std::array<std::uint64_t, code_length> markers{};
    // This overload also records the run in the markers, from which the list is then collected.
    // They start at zero so that positions outside the run are not listed.
    complement_symbol_run(rs_block, run.start, run.length, markers);
    const std::vector<std::size_t> locations = collect_erasure_locations<code_length>(markers);
    EXPECT_EQ(locations, run.expected);
    // A vector grown by doubling would hold room for 4 after 3 entries, so equal capacity and size
    // show that the list was sized beforehand.
    EXPECT_EQ(locations.capacity(), locations.size());
    for (const std::size_t p : run.expected) {
      EXPECT_EQ(rs_block.data[p], (~static_cast<std::uint32_t>(p)) & 0xFFu);
    }
  }
}

// The list made from a run's start and length is the one collected from the
// run's markers, for every start position and every length up to the whole
// word (short runs, runs wrapping past the last position, all positions).
TEST(ErasureLocations, RunListIsTheMarkedListForEveryStartAndLength) {
  // The 255 x 255 pairs include length 255, where every start marks the whole word and the list
  // must be 0 to 254 whatever the start was.
  for (std::size_t start = 0; start < code_length; ++start) {
    for (std::size_t length = 1; length <= code_length; ++length) {
      std::array<std::uint64_t, code_length> markers{};
      // The expected markers are set by hand with the wrap written out, so the run form is not
      // checked against its own arithmetic.
      for (std::size_t t = 0; t < length; ++t) markers[(start + t) % code_length] = 1;
      const std::vector<std::size_t> locations = run_erasure_locations<code_length>(start, length);
      ASSERT_EQ(locations, collect_erasure_locations<code_length>(markers)) << start << " " << length;
      ASSERT_EQ(locations.capacity(), length);
    }
  }
}

// The damage of corrupted block k: its message, count and start position
// follow from k, grouped by message, then count, then start position.
template <typename block_type>
void expect_run_damage(const block_type& damaged, const block_type& message, std::size_t start, std::size_t length) {
  for (std::size_t p = 0; p < code_length; ++p) {
    // The distance from start going forward around the word, compared with the run length. Adding
    // code_length first keeps the unsigned difference from going below zero. With start 254 and
    // length 2, position 0 has distance 1 and is damaged, position 253 has distance 254 and is
    // not.
    const bool in_run = (p + code_length - start) % code_length < length;
    const std::uint32_t expected = in_run ? (~message.data[p]) & 0xFFu : message.data[p];
    // A failed ASSERT returns from this helper but not from the test that called it, so the
    // caller's loops go on to the next block.
    ASSERT_EQ(damaged.data[p], expected) << "position " << p;
  }
}

TEST(MakeErrorBlocks, EveryMessageCountAndStartInOrder) {
  const codec<4>& c = codec<4>::instance();
  const auto message_list = messages(c);
  std::vector<block4> corrupted;
  std::vector<std::size_t> origins;
  make_error_blocks(message_list, corrupted, origins);

  // Half of the 4 parity symbols: without erasures, correcting one error takes two of them. That
  // makes 25 x 2 x 255 = 12750 blocks.
  constexpr std::size_t max_errors = 2;
  ASSERT_EQ(corrupted.size(), 25u * max_errors * code_length);
  ASSERT_EQ(origins.size(), corrupted.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < 25; ++i) {
    for (std::size_t e = 1; e <= max_errors; ++e) {
      // k runs along with the three loops, so block k = (2i + e - 1) x 255 + j. An order with the
      // loops exchanged would fail on the origin or on the damage.
      for (std::size_t j = 0; j < code_length; ++j, ++k) {
        SCOPED_TRACE(testing::Message() << "i=" << i << " e=" << e << " j=" << j);
        ASSERT_EQ(origins[k], i);
        expect_run_damage(corrupted[k], message_list[i], j, e);
      }
    }
  }
  // Message 0 is all zero: e = 2, j = 254 damages exactly positions 254 and 0.
  const block4& wrapped = corrupted[code_length + 254];
  EXPECT_EQ(wrapped.data[0], 0xFFu);
  EXPECT_EQ(wrapped.data[254], 0xFFu);
  // The count over the whole word shows that nothing else changed, parity included, since message
  // 0 is zero throughout.
  EXPECT_EQ(std::count(wrapped.data.begin(), wrapped.data.end(), 0xFFu), 2);
}

TEST(MakeErasureBlocks, ListsMatchTheDamageOfEveryBlock) {
  const codec<4>& c = codec<4>::instance();
  const auto message_list = messages(c);
  std::vector<block4> corrupted;
  std::vector<std::vector<std::size_t>> erasure_lists;
  std::vector<std::size_t> origins;
  // The capture covers just this call, so that the empty string expected after it proves that
  // building the blocks prints nothing.
  testing::internal::CaptureStdout();
  make_erasure_blocks(message_list, corrupted, erasure_lists, origins);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Erasures may use up all 4 parity symbols, not half of them as errors do, so there are 25 x 4 x
  // 255 = 25500 blocks.
  const std::size_t expected_count = 25u * 4 * code_length;
  ASSERT_EQ(corrupted.size(), expected_count);
  ASSERT_EQ(erasure_lists.size(), expected_count);
  ASSERT_EQ(origins.size(), expected_count);
  std::size_t k = 0;
  for (std::size_t i = 0; i < 25; ++i) {
    for (std::size_t e = 1; e <= 4; ++e) {
      for (std::size_t j = 0; j < code_length; ++j, ++k) {
        SCOPED_TRACE(testing::Message() << "i=" << i << " e=" << e << " j=" << j);
        ASSERT_EQ(origins[k], i);
        expect_run_damage(corrupted[k], message_list[i], j, e);
        const auto& list = erasure_lists[k];
        ASSERT_EQ(list.size(), e);
        ASSERT_EQ(list.capacity(), e);
        ASSERT_TRUE(std::is_sorted(list.begin(), list.end()));
        for (const std::size_t p : list) {
          // A complemented byte never equals the original, so a listed position outside the
          // damaged run would be caught here.
          ASSERT_NE(corrupted[k].data[p], message_list[i].data[p]);
        }
      }
    }
  }
  // Index 255 + 254 is message 0, e = 2, j = 254. The run starts at 254, yet the list begins with
  // 0 because it is in ascending order.
  EXPECT_EQ(erasure_lists[code_length + 254], (std::vector<std::size_t>{0, 254}));
}

// ------------------------------------------------------------------ timer

TEST(IntervalTimer, StartsAtZeroAndReadsTheClock) {
  interval_timer timer;
  EXPECT_EQ(timer.start_time.tv_sec, 0);
  EXPECT_EQ(timer.start_time.tv_usec, 0);
  EXPECT_EQ(timer.stop_time.tv_sec, 0);
  EXPECT_EQ(timer.stop_time.tv_usec, 0);
  // Two zero times give an interval of zero, so a timer that was never started can still be read.
  EXPECT_EQ(timer.elapsed_microseconds(), 0u);

  timer.start();
  timer.stop();
  EXPECT_GT(timer.start_time.tv_sec, 0);
  // Seconds alone are compared, and equality is allowed because both readings usually fall within
  // the same second.
  EXPECT_GE(timer.stop_time.tv_sec, timer.start_time.tv_sec);
}

TEST(IntervalTimer, ElapsedArithmeticAndSentinel) {
  constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  struct timer_case {
    long start_sec, start_usec, stop_sec, stop_usec;
    std::uint64_t expected;
  };
  // Third case: 2 whole seconds are 2000000 microseconds, and the difference of the microsecond
  // parts is 1 - 999999, which leaves 1000002. Last case: 100 - 900 = -800 wraps to 2^64 - 800,
  // which is largest - 799.
  const timer_case cases[] = {
      {100, 0, 100, 0, 0},
      {100, 500, 100, 750, 250},
      {100, 999999, 102, 1, 1000002},
      {100, 0, 99, 999999, largest},        // clock went back one second: sentinel
      {100, 900, 100, 100, largest - 799},  // same second, earlier microseconds: wraps
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(testing::Message() << t.start_sec << "." << t.start_usec << " -> " << t.stop_sec << "."
                                    << t.stop_usec);
    interval_timer timer;
    timer.start_time.tv_sec = t.start_sec;
    timer.start_time.tv_usec = t.start_usec;
    timer.stop_time.tv_sec = t.stop_sec;
    timer.stop_time.tv_usec = t.stop_usec;
    EXPECT_EQ(timer.elapsed_microseconds(), t.expected);
    // The expected value goes through the same conversion to double, which cannot hold the largest
    // 64-bit counts exactly.
    EXPECT_DOUBLE_EQ(timer.elapsed_seconds(), static_cast<double>(t.expected) * 1.0e-6);
  }

  interval_timer quarter_millisecond;
  quarter_millisecond.start_time = {7, 10};
  quarter_millisecond.stop_time = {7, 260};
  // 260 - 10 = 250 microseconds.
  EXPECT_DOUBLE_EQ(quarter_millisecond.elapsed_seconds(), 0.00025);
}

// ----------------------------------------------------------------- report

const char* const errors_title = "[All Errors Test] Codec: RS(%03d,%03d,%03d) ";

// The rate is passed in and printed as given, not worked out from the seconds, so a test may pair
// 1.5 seconds with a rate computed for 2.0.
std::string captured_report(std::size_t blocks_decoded, std::size_t decode_failures, double seconds, double rate) {
  testing::internal::CaptureStdout();
  print_speed_report(errors_title, 255, 253, 2, blocks_decoded, decode_failures, seconds, rate);
  return testing::internal::GetCapturedStdout();
}

TEST(DecodingRate, CountsDataSymbolsOfEveryPass) {
  // The 6375 blocks are those of one pass: 6375 x 253 symbols x 8 bits x 100 passes / 2.0 s =
  // 645150000 bits per second. Divided by 2^20, not 10^6, that is 615.263.
  EXPECT_DOUBLE_EQ(decoding_rate_mbps(6375, 253, 2.0), 615.2629852294922);
  // An interval too short for the clock measures as zero, and the rate must then be positive
  // infinity.
  const double infinite = decoding_rate_mbps(6375, 253, 0.0);
  EXPECT_TRUE(std::isinf(infinite));
  EXPECT_GT(infinite, 0.0);
}

TEST(PrintSpeedReport, ShortFormWithoutFailures) {
  // The numbers are padded to a fixed width with three decimals, and inf is padded like a number,
  // so reports line up under each other.
  EXPECT_EQ(captured_report(637500, 0, 1.5, decoding_rate_mbps(6375, 253, 2.0)),
            "[All Errors Test] Codec: RS(255,253,002) "
            "Blocks decoded:   637500  Time:   1.500sec  Rate: 615.263Mbps\n");
  EXPECT_EQ(captured_report(637500, 0, 0.0, decoding_rate_mbps(6375, 253, 0.0)),
            "[All Errors Test] Codec: RS(255,253,002) "
            "Blocks decoded:   637500  Time:   0.000sec  Rate:     infMbps\n");

  // One full second backwards gives the sentinel 2^64 - 1 microseconds, printed as
  // 18446744073709.551. Plain wraparound would end in 708.551. The value is wider than its column
  // and must be printed whole.
  interval_timer backwards;
  backwards.start_time = {10, 0};
  backwards.stop_time = {9, 0};
  EXPECT_EQ(captured_report(1, 0, backwards.elapsed_seconds(), 0.0),
            "[All Errors Test] Codec: RS(255,253,002) "
            "Blocks decoded:        1  Time:18446744073709.551sec  Rate:   0.000Mbps\n");
}

TEST(PrintSpeedReport, StreamFormWithFailures) {
  // As soon as there is a failure, tabs replace the padding and numbers take the default stream
  // format: six significant digits, no trailing zeros, and an exponent for large values such as
  // 1.84467e+13.
  EXPECT_EQ(captured_report(637497, 3, 1.5, decoding_rate_mbps(6375, 253, 2.0)),
            "[All Errors Test] Codec: RS(255,253,002) "
            "Blocks decoded: 637497\tDecode Failures: 3\tTime: 1.5sec\tRate: 615.263Mbps\n");
  EXPECT_EQ(captured_report(0, 12, 18446744073709.551616, 0.25),
            "[All Errors Test] Codec: RS(255,253,002) "
            "Blocks decoded: 0\tDecode Failures: 12\tTime: 1.84467e+13sec\tRate: 0.25Mbps\n");
}

// ------------------------------------------------------ whole speed tests

template <template <std::size_t, std::size_t, std::size_t, std::size_t, typename, typename, std::size_t>
          class speed_test,
          std::size_t fec_length, typename decoder_type = decoder<255, fec_length, 255 - fec_length>,
          std::size_t gen_poly_index = 120>
std::string captured_speed_test() {
  testing::internal::CaptureStdout();
  // The constructor runs the complete test and prints its report, so the object has to be created
  // after the capture starts and before it is read. The data length is derived from fec_length
  // throughout, which keeps encoder, decoder and speed test on the same code.
  const speed_test<8, gen_poly_index, 255, fec_length, encoder<255, fec_length, 255 - fec_length>, decoder_type,
                   255 - fec_length>
      test(9, galois::primitive_polynomial06);
  static_cast<void>(test);
  return testing::internal::GetCapturedStdout();
}

std::string short_report_pattern(const std::string& suite, std::size_t blocks_decoded) {
  // Time and rate differ from run to run, so just their form is matched, and inf is accepted for a
  // time of zero. The line break before the closing delimiter is part of the pattern and stands
  // for the newline ending the report.
  return R"(\[All )" + suite + R"( Test\] Codec: RS\(255,253,002\) Blocks decoded: +)" +
         std::to_string(blocks_decoded) +
         R"(  Time: *[0-9]+\.[0-9]{3}sec  Rate: *([0-9]+\.[0-9]{3}|inf)Mbps
)";
}

TEST(SpeedTest, AllErrorsDecodesEveryBlockOfEveryPass) {
  // 25 messages x 1 error count x 255 start positions, 100 passes.
  const std::string output = captured_speed_test<all_errors_decoder_speed_test, 2>();
  EXPECT_TRUE(full_match(output, short_report_pattern("Errors", 637500))) << output;
}

TEST(SpeedTest, AllErasuresDecodesEveryBlockOfEveryPass) {
  // 25 messages x 2 erasure counts x 255 start positions, 100 passes.
  const std::string output = captured_speed_test<all_erasures_decoder_speed_test, 2>();
  // Twice the count of the error test, since a code with 2 parity symbols corrects 2 erasures but
  // just 1 error.
  EXPECT_TRUE(full_match(output, short_report_pattern("Erasures", 1275000))) << output;
}

TEST(SpeedTest, NoOutputWhenTheGeneratorCannotBeBuilt) {
  // Roots 250 .. 259 do not fit in GF(2^8).
  EXPECT_EQ((captured_speed_test<all_errors_decoder_speed_test, 10, decoder<255, 10, 245>, 250>()), "");
  EXPECT_EQ((captured_speed_test<all_erasures_decoder_speed_test, 10, decoder<255, 10, 245>, 250>()), "");
}

// Behaves like the real decoder except on every period-th call (the first
// block of each pass), where it returns `result` without touching the block.
template <std::size_t fec_length, std::size_t period, bool result>
class failing_decoder {
 public:
  using block_type = block<255, fec_length, 255 - fec_length>;

  // Takes the same arguments as the real decoder, so a speed test can construct either one from
  // its template parameter.
  failing_decoder(const galois::field& field, const unsigned int& gen_poly_index, const galois::kernel_path path)
      : real_(field, gen_poly_index, path) {}

  bool decode(block_type& rs_block, const std::vector<std::size_t>& erasure_locations) const {
    // The count is compared before it is raised, so calls 0, 6375, 12750 and so on fail. A period
    // equal to the blocks of one pass gives one failure per pass, 100 in all; another period would
    // change the number of failure lines.
    if (calls_++ % period == 0) {
      return result;
    }
    return real_.decode(rs_block, erasure_locations);
  }

 private:
  decoder<255, fec_length, 255 - fec_length> real_;
  // Mutable because decode is const. The counter has no synchronization, so one object must not be
  // used by several threads at once.
  mutable std::size_t calls_ = 0;
};

std::string repeated_lines(const std::string& line, std::size_t count) {
  std::string lines;
  for (std::size_t n = 0; n < count; ++n) lines += line + "\n";
  return lines;
}

// 100 failure lines, then the stream form of the report with 100 failures.
void expect_failures_then_long_report(const std::string& output, const std::string& failure_line,
                                      const std::string& suite, std::size_t blocks_decoded) {
  const std::string failures = repeated_lines(failure_line, 100);
  // Must stop the check here when the output is too short, because substr throws if its start lies
  // beyond the end of the string.
  ASSERT_GE(output.size(), failures.size()) << output;
  // The failure lines must come first and without anything between them; what follows them is then
  // matched as the report.
  EXPECT_EQ(output.substr(0, failures.size()), failures);
  const std::string report = output.substr(failures.size());
  // The raw part needs its backslashes for the regular expression, while the ordinary literals
  // after it turn \t and \n into real tabs and a newline. The number class includes e, + and -
  // because the stream form may print an exponent.
  const std::string long_form(R"(\[All )" + suite + R"( Test\] Codec: RS\(255,253,002\) Blocks decoded: )" +
                              std::to_string(blocks_decoded) +
                              "\tDecode Failures: 100\tTime: [0-9.e+-]+sec\tRate: ([0-9.e+-]+|inf)Mbps\n");
  EXPECT_TRUE(full_match(report, long_form)) << report;
}

TEST(SpeedTest, DecodeReturningFalseGivesDecodingFailureLines) {
  // Failed blocks are left out of the decoded count, so the report shows 637400 decoded and 100
  // failed.
  expect_failures_then_long_report(
      captured_speed_test<all_errors_decoder_speed_test, 2, failing_decoder<2, 6375, false>>(), "Decoding Failure!",
      "Errors", 637500 - 100);
}

// Here decode claims success, so the failure can be found just by comparing the block with its
// message. The block in question is message 0 with position 0 complemented to 0xFF.
TEST(SpeedTest, WrongCorrectionGivesErrorCorrectingFailureLines) {
  // The first block is never corrected, so it differs from its message in
  // every pass.
  expect_failures_then_long_report(
      captured_speed_test<all_errors_decoder_speed_test, 2, failing_decoder<2, 6375, true>>(),
      "Error Correcting Failure!", "Errors", 637500 - 100);
}

}  // namespace
