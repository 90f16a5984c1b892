// SPDX-License-Identifier: MIT
// Decoder speed tests: test-message generation, corrupted-block generation,
// the wall-clock interval timer, the report line and the two speed-test
// class templates (all errors, all erasures).
#ifndef TARVANE_REED_SOLOMON_SPEED_TEST_HPP
#define TARVANE_REED_SOLOMON_SPEED_TEST_HPP

#include <sys/time.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

#include "tarvane_reed_solomon_prefault.hpp"

namespace tarvane {

namespace galois {

// x^8 + x^7 + x^2 + x + 1, coefficient of x^k at index k. A namespace-scope
// const array, so every translation unit has its own read-only copy.
const unsigned int primitive_polynomial06[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};

}  // namespace galois

namespace reed_solomon {

// The kernel path of the decoders: the automatic choice. Benchmark builds of
// the same program define TARVANE_SPEED_EVALUATION_KERNEL_PATH to measure
// another path.
#ifndef TARVANE_SPEED_EVALUATION_KERNEL_PATH
#define TARVANE_SPEED_EVALUATION_KERNEL_PATH automatic
#endif
constexpr galois::kernel_path speed_test_kernel_path = galois::kernel_path::TARVANE_SPEED_EVALUATION_KERNEL_PATH;

// Every corrupted block is decoded this many times while the clock runs.
constexpr std::size_t speed_test_pass_count = 100;

// Appends the encoded test messages to message_list: texts of one repeated
// byte (256 of them for the full set, 17 otherwise), then eight ramp and
// half/half patterns. Blocks already in the list stay in front.
template <std::size_t code_length, std::size_t fec_length>
inline void create_messages(const encoder<code_length, fec_length, code_length - fec_length>& encoder,
                            std::vector<block<code_length, fec_length, code_length - fec_length>>& message_list,
                            const bool full_test_set = false) {
  constexpr std::size_t data_length = code_length - fec_length;
  using block_type = block<code_length, fec_length, data_length>;

  static const unsigned char repeated_bytes[] = {0x00, 0xAA, 0xA5, 0xAC, 0xCA, 0x5A, 0xCC, 0xF0, 0x0F,
                                                 0xFF, 0x92, 0x6D, 0x77, 0x7A, 0xA7, 0xE5, 0xEB};

  std::vector<std::string> text_list;
  if (full_test_set) {
    for (std::size_t k = 0; k < 256; ++k) {
      text_list.push_back(std::string(data_length, static_cast<char>(k)));
    }
  } else {
    for (const unsigned char byte : repeated_bytes) {
      text_list.push_back(std::string(data_length, static_cast<char>(byte)));
    }
  }

  std::string ramp(data_length, '\0');
  std::string odd_ramp(data_length, '\0');
  std::string even_ramp(data_length, '\0');
  for (std::size_t i = 0; i < data_length; ++i) {
    ramp[i] = static_cast<char>(i);
    ((i & 1) ? odd_ramp : even_ramp)[i] = static_cast<char>(i);
  }
  const std::size_t half = data_length / 2;
  std::string high_then_low(data_length, '\0');
  std::string low_then_high(data_length, '\0');
  std::fill(high_then_low.begin(), high_then_low.begin() + half, static_cast<char>(0xFF));
  std::fill(low_then_high.begin() + half, low_then_high.end(), static_cast<char>(0xFF));

  text_list.push_back(ramp);
  text_list.push_back(ramp);
  text_list.push_back(odd_ramp);
  text_list.push_back(even_ramp);
  text_list.push_back(odd_ramp);
  text_list.push_back(even_ramp);
  text_list.push_back(high_then_low);
  text_list.push_back(low_then_high);

  const auto symbol_mask = static_cast<std::uint32_t>(encoder.field().size());
  message_list.reserve(message_list.size() + text_list.size());
  for (const std::string& text : text_list) {
    block_type message;
    message.data.fill(0);  // parity positions hold a defined value until encoded
    for (std::size_t j = 0; j < data_length; ++j) {
      // Bytes are read as signed 8-bit values; the mask keeps the field bits.
      message.data[j] = static_cast<std::uint32_t>(static_cast<std::int8_t>(text[j])) & symbol_mask;
    }
    encoder.encode(message);
    message_list.push_back(message);
  }
}

// Complements (within 8 bits) run_length consecutive symbols starting at
// start_position; a run past the last position continues at position 0.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline void complement_symbol_run(block<code_length, fec_length, data_length>& rs_block,
                                  const std::size_t start_position, const std::size_t run_length) {
  for (std::size_t t = 0; t < run_length; ++t) {
    auto& symbol = rs_block.data[(start_position + t) % code_length];
    symbol = (~symbol) & 0xFF;
  }
}

// The same, also marking every damaged position in erasure_markers.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline void complement_symbol_run(block<code_length, fec_length, data_length>& rs_block,
                                  const std::size_t start_position, const std::size_t run_length,
                                  std::array<std::uint64_t, code_length>& erasure_markers) {
  for (std::size_t t = 0; t < run_length; ++t) {
    const std::size_t position = (start_position + t) % code_length;
    rs_block.data[position] = (~rs_block.data[position]) & 0xFF;
    erasure_markers[position] = 1;
  }
}

// The marked positions in ascending order, in a list whose capacity is
// exactly its size (hundreds of thousands of these are kept at once).
template <std::size_t code_length>
inline std::vector<std::size_t> collect_erasure_locations(
    const std::array<std::uint64_t, code_length>& erasure_markers) {
  const auto marked =
      static_cast<std::size_t>(std::count(erasure_markers.begin(), erasure_markers.end(), std::uint64_t{1}));
  std::vector<std::size_t> erasure_locations;
  erasure_locations.reserve(marked);
  for (std::size_t position = 0; position < code_length; ++position) {
    if (erasure_markers[position] == 1) {
      erasure_locations.push_back(position);
    }
  }
  return erasure_locations;
}

// The positions of the run of run_length symbols from start_position (at
// most code_length of them, continuing at position 0 past the last one) in
// ascending order, in a list whose capacity is exactly its size: the list
// collect_erasure_locations gives for the run's markers, without a pass
// over every position.
template <std::size_t code_length>
inline std::vector<std::size_t> run_erasure_locations(const std::size_t start_position, const std::size_t run_length) {
  const std::size_t end = start_position + run_length;
  const std::size_t wrapped = (end > code_length) ? end - code_length : 0;
  std::vector<std::size_t> erasure_locations;
  erasure_locations.reserve(run_length);
  for (std::size_t position = 0; position < wrapped; ++position) {
    erasure_locations.push_back(position);
  }
  for (std::size_t position = start_position; position < end - wrapped; ++position) {
    erasure_locations.push_back(position);
  }
  return erasure_locations;
}

// Appends, for every message, every error count 1..fec_length/2 and every
// start position, a copy of the message with that run of symbols complemented,
// and the index of its message to origin_index_list.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline void make_error_blocks(const std::vector<block<code_length, fec_length, data_length>>& message_list,
                              std::vector<block<code_length, fec_length, data_length>>& corrupted_block_list,
                              std::vector<std::size_t>& origin_index_list) {
  constexpr std::size_t max_errors = fec_length / 2;
  const std::size_t count = message_list.size() * max_errors * code_length;
  corrupted_block_list.reserve(corrupted_block_list.size() + count);
  origin_index_list.reserve(origin_index_list.size() + count);
  prefault(corrupted_block_list.data() + corrupted_block_list.size(), count);

  for (std::size_t i = 0; i < message_list.size(); ++i) {
    for (std::size_t e = 1; e <= max_errors; ++e) {
      for (std::size_t j = 0; j < code_length; ++j) {
        corrupted_block_list.push_back(message_list[i]);
        complement_symbol_run(corrupted_block_list.back(), j, e);
        origin_index_list.push_back(i);
      }
    }
  }
}

// Appends, for every message, every erasure count 1..fec_length and every
// start position, a damaged copy of the message together with the ascending
// list of its damaged positions and the index of its message.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length>
inline void make_erasure_blocks(const std::vector<block<code_length, fec_length, data_length>>& message_list,
                                std::vector<block<code_length, fec_length, data_length>>& corrupted_block_list,
                                std::vector<std::vector<std::size_t>>& erasure_locations_list,
                                std::vector<std::size_t>& origin_index_list) {
  const std::size_t count = message_list.size() * fec_length * code_length;
  corrupted_block_list.reserve(corrupted_block_list.size() + count);
  erasure_locations_list.reserve(erasure_locations_list.size() + count);
  origin_index_list.reserve(origin_index_list.size() + count);
  prefault(corrupted_block_list.data() + corrupted_block_list.size(), count);

  for (std::size_t i = 0; i < message_list.size(); ++i) {
    for (std::size_t e = 1; e <= fec_length; ++e) {
      for (std::size_t j = 0; j < code_length; ++j) {
        corrupted_block_list.push_back(message_list[i]);
        complement_symbol_run(corrupted_block_list.back(), j, e);

        std::vector<std::size_t> erasure_locations = run_erasure_locations<code_length>(j, e);
        if (erasure_locations.size() != e) {
          std::cout << "all_erasures_decoder_speed_test() - Failed to properly generate "
                       "erasures list.  Details:"
                    << "(" << i << "," << e << "," << j << ")" << std::endl;
        }
        // Moved, not copied: the stored list keeps its exact capacity.
        erasure_locations_list.push_back(std::move(erasure_locations));
        origin_index_list.push_back(i);
      }
    }
  }
}

// Wall-clock timer read through gettimeofday. The two times are public so
// that the elapsed-time arithmetic can be driven with chosen values.
class interval_timer {
 public:
  interval_timer() : start_time{}, stop_time{} {}

  void start() { gettimeofday(&start_time, nullptr); }

  void stop() { gettimeofday(&stop_time, nullptr); }

  // A stop time in an earlier second than the start gives the largest value.
  std::uint64_t elapsed_microseconds() const {
    if (stop_time.tv_sec < start_time.tv_sec) {
      return std::numeric_limits<std::uint64_t>::max();
    }
    const std::int64_t seconds =
        static_cast<std::int64_t>(stop_time.tv_sec) - static_cast<std::int64_t>(start_time.tv_sec);
    const std::int64_t microseconds =
        static_cast<std::int64_t>(stop_time.tv_usec) - static_cast<std::int64_t>(start_time.tv_usec);
    return static_cast<std::uint64_t>(seconds * 1000000 + microseconds);
  }

  double elapsed_seconds() const { return static_cast<double>(elapsed_microseconds()) * 1.0e-6; }

  struct timeval start_time;
  struct timeval stop_time;
};

// Mbps (2^20 bits per megabit) for block_count blocks decoded in every pass,
// counting only their data symbols of 8 bits each.
inline double decoding_rate_mbps(const std::size_t block_count, const std::size_t data_length, const double seconds) {
  const std::uint64_t symbols = static_cast<std::uint64_t>(block_count) *
                                static_cast<std::uint64_t>(speed_test_pass_count) *
                                static_cast<std::uint64_t>(data_length);
  return static_cast<double>(symbols) * 8.0 / (seconds * 1048576.0);
}

// One report line: the title (a printf format taking the three code numbers),
// then the short printf form, or the stream form with the failure count.
inline void print_speed_report(const char* title, const std::size_t code_length, const std::size_t data_length,
                               const std::size_t fec_length, const std::size_t blocks_decoded,
                               const std::size_t decode_failures, const double seconds, const double rate) {
  std::printf(title, static_cast<int>(code_length), static_cast<int>(data_length), static_cast<int>(fec_length));
  if (decode_failures == 0) {
    std::printf("Blocks decoded: %8d  Time:%8.3fsec  Rate:%8.3fMbps\n", static_cast<int>(blocks_decoded), seconds,
                rate);
  } else {
    std::cout << "Blocks decoded: " << blocks_decoded << "\tDecode Failures: " << decode_failures
              << "\tTime: " << seconds << "sec\tRate: " << rate << "Mbps" << std::endl;
  }
}

// The timed part of both speed tests: speed_test_pass_count passes of decode
// over every block in place, each result checked against its message.
// erasures_of(k) gives the erasure list of block k by reference.
template <typename decoder_type, typename block_type, typename erasure_source>
inline void run_decode_passes(const decoder_type& decoder, std::vector<block_type>& corrupted_block_list,
                              const std::vector<std::size_t>& origin_index_list,
                              const std::vector<block_type>& message_list, const erasure_source& erasures_of,
                              std::size_t& blocks_decoded, std::size_t& decode_failures) {
  const std::size_t count = corrupted_block_list.size();
  for (std::size_t pass = 0; pass < speed_test_pass_count; ++pass) {
    for (std::size_t k = 0; k < count; ++k) {
      block_type& rs_block = corrupted_block_list[k];
      if (decoder.decode(rs_block, erasures_of(k))) {
        const block_type& message = message_list[origin_index_list[k]];
        if (std::equal(rs_block.data.begin(), rs_block.data.end(), message.data.begin())) {
          ++blocks_decoded;
        } else {
          std::cout << "Error Correcting Failure!" << std::endl;
          ++decode_failures;
        }
      } else {
        std::cout << "Decoding Failure!" << std::endl;
        ++decode_failures;
      }
    }
  }
}

// The measured part of both speed tests and their report line: the timer
// runs around the decode passes only; the rate counts every decode attempt.
template <std::size_t code_length, std::size_t fec_length, std::size_t data_length, typename decoder_type,
          typename block_type, typename erasure_source>
inline void time_decode_passes_and_report(const char* title, const decoder_type& decoder,
                                          std::vector<block_type>& corrupted_block_list,
                                          const std::vector<std::size_t>& origin_index_list,
                                          const std::vector<block_type>& message_list,
                                          const erasure_source& erasures_of) {
  std::size_t blocks_decoded = 0;
  std::size_t decode_failures = 0;
  interval_timer timer;
  timer.start();
  run_decode_passes(decoder, corrupted_block_list, origin_index_list, message_list, erasures_of, blocks_decoded,
                    decode_failures);
  timer.stop();

  const double seconds = timer.elapsed_seconds();
  const double rate = decoding_rate_mbps(corrupted_block_list.size(), data_length, seconds);
  print_speed_report(title, code_length, data_length, fec_length, blocks_decoded, decode_failures, seconds, rate);
}

// Speed of decoding blocks with 1 to fec_length/2 symbol errors at unknown
// positions. The constructor runs the whole test and prints its report.
template <std::size_t field_descriptor, std::size_t gen_poly_index, std::size_t code_length, std::size_t fec_length,
          typename encoder_type, typename decoder_type, std::size_t data_length>
class all_errors_decoder_speed_test {
 public:
  all_errors_decoder_speed_test(const std::size_t prim_poly_size, const unsigned int* prim_poly) {
    using block_type = block<code_length, fec_length, data_length>;

    const galois::field field(static_cast<int>(field_descriptor), prim_poly_size, prim_poly);
    galois::field_polynomial generator(field);
    if (!make_sequential_root_generator_polynomial(field, gen_poly_index, fec_length, generator)) {
      return;
    }
    const encoder_type encoder(field, generator);
    const decoder_type decoder(field, static_cast<unsigned int>(gen_poly_index), speed_test_kernel_path);

    std::vector<block_type> message_list;
    create_messages(encoder, message_list, false);

    std::vector<block_type> corrupted_block_list;
    std::vector<std::size_t> origin_index_list;
    make_error_blocks(message_list, corrupted_block_list, origin_index_list);

    const std::vector<std::size_t> no_erasures;
    time_decode_passes_and_report<code_length, fec_length, data_length>(
        "[All Errors Test] Codec: RS(%03d,%03d,%03d) ", decoder, corrupted_block_list, origin_index_list, message_list,
        [&no_erasures](std::size_t) -> const std::vector<std::size_t>& { return no_erasures; });
  }
};

// Speed of decoding blocks with 1 to fec_length damaged symbols whose
// positions are handed to the decoder as erasures. The constructor runs the
// whole test and prints its report.
template <std::size_t field_descriptor, std::size_t gen_poly_index, std::size_t code_length, std::size_t fec_length,
          typename encoder_type, typename decoder_type, std::size_t data_length>
class all_erasures_decoder_speed_test {
 public:
  all_erasures_decoder_speed_test(const std::size_t prim_poly_size, const unsigned int* prim_poly) {
    using block_type = block<code_length, fec_length, data_length>;

    const galois::field field(static_cast<int>(field_descriptor), prim_poly_size, prim_poly);
    galois::field_polynomial generator(field);
    if (!make_sequential_root_generator_polynomial(field, gen_poly_index, fec_length, generator)) {
      return;
    }
    const encoder_type encoder(field, generator);
    const decoder_type decoder(field, static_cast<unsigned int>(gen_poly_index), speed_test_kernel_path);

    std::vector<block_type> message_list;
    create_messages(encoder, message_list, false);

    std::vector<block_type> corrupted_block_list;
    std::vector<std::vector<std::size_t>> erasure_locations_list;
    std::vector<std::size_t> origin_index_list;
    make_erasure_blocks(message_list, corrupted_block_list, erasure_locations_list, origin_index_list);

    time_decode_passes_and_report<code_length, fec_length, data_length>(
        "[All Erasures Test] Codec: RS(%03d,%03d,%03d) ", decoder, corrupted_block_list, origin_index_list,
        message_list, [&erasure_locations_list](std::size_t k) -> const std::vector<std::size_t>& {
          return erasure_locations_list[k];
        });
  }
};

}  // namespace reed_solomon

}  // namespace tarvane

#endif  // TARVANE_REED_SOLOMON_SPEED_TEST_HPP
