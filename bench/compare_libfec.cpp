// SPDX-License-Identifier: MIT
// Side-by-side decoding speed of this codec and libfec (Phil Karn's
// decode_rs_char) on the speed evaluation's workload: the same 25 messages,
// the same damaged copies (runs of complemented symbols, 1..fec_length/2
// errors or 1..fec_length erasures at every start position) and the same
// sorted erasure lists, for the sixteen RS(255, 255 - fec_length) codes.
//
// Both decoders correct the fresh copies in the first pass; every later pass
// meets code words only. The two kinds of pass are timed apart: pass 1 once,
// then P more passes, and the 100-pass time is projected as
// t1 + 99 * (median later pass). libfec is slow on long codes, so on configurations with
// more blocks than its sample size it decodes every s-th block only and its
// time is scaled up to all blocks. Every result of both is compared with its
// message; the program exits with status 1 if any of them differs.
//
// Passes 2 to 100 are most of a run, so the rates are mostly those of
// checking intact code words. --damaged times the correcting work alone:
// distinct random code words, each with exactly fec_length/2 errors (errors
// suite) or fec_length erasures (erasures suite) at random positions,
// decoded from a fresh copy in every timed pass (the copy is not timed);
// the median pass counts.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <fec.h>
}

#include "../speed_evaluation/tarvane_reed_solomon_speed_test.hpp"
#include "tarvane_bench_machine.hpp"
#include "tarvane_test_support.hpp"

namespace {

namespace rs = tarvane::reed_solomon;
namespace gf = tarvane::galois;

using tarvane::test_support::code_length;
using tarvane::test_support::first_root_index;
// x^8 + x^7 + x^2 + x + 1 as libfec takes it: bit k is the coefficient of x^k.
constexpr int libfec_gfpoly = 0x187;
constexpr std::size_t pass_count = 100;

enum class suite { errors, erasures };

const char* suite_name(const suite s) { return (s == suite::errors) ? "errors" : "erasures"; }

struct options {
  std::size_t passes = 6;             // later passes actually run
  std::size_t libfec_blocks = 12750;  // libfec sample size; 0 means every block
  std::set<std::size_t> fec_lengths;  // empty means all
  bool run_errors = true;
  bool run_erasures = true;
  gf::kernel_path path = gf::kernel_path::automatic;
  std::string output;
  bool damaged = false;      // time freshly damaged words only
  std::size_t words = 2000;  // --damaged: distinct damaged words per configuration
};

struct timing {
  double first_seconds = 0.0;         // pass 1, on the fresh damaged copies
  std::vector<double> later_seconds;  // each later pass
  std::size_t failures = 0;           // decodes that failed or left a wrong block

  // The median later pass stands for all 99: one pass disturbed by the rest
  // of the machine moves it little.
  double projected_seconds() const {
    std::vector<double> sorted = later_seconds;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double median = (n % 2 == 1) ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    return first_seconds + static_cast<double>(pass_count - 1) * median;
  }
};

struct result_row {
  suite kind = suite::errors;
  std::size_t fec_length = 0;
  std::size_t data_length = 0;
  std::size_t blocks = 0;         // N
  std::size_t libfec_sample = 0;  // blocks libfec decoded
  double ours_mbps = 0.0;
  double libfec_mbps = 0.0;
  double ours_first_us = 0.0;    // pass 1, per block
  double libfec_first_us = 0.0;  // pass 1, per block
  std::size_t ours_failures = 0;
  std::size_t libfec_failures = 0;
  std::size_t parity_mismatches = 0;  // messages whose parity libfec computes differently
};

using clock_type = std::chrono::steady_clock;

double seconds_since(const clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Mbps as the speed evaluation counts it: 100 passes over block_count blocks,
// data symbols only, 2^20 bits per megabit.
double rate_mbps(const std::size_t block_count, const std::size_t data_length, const double seconds) {
  const double symbols =
      static_cast<double>(block_count) * static_cast<double>(pass_count) * static_cast<double>(data_length);
  return symbols * 8.0 / (seconds * 1048576.0);
}

// One timed pass of our decoder over every block, in place; only the results
// are kept, so that the clock measures decoding and nothing else.
template <typename decoder_type, typename block_type, typename erasure_source>
double our_pass(const decoder_type& decoder, std::vector<block_type>& blocks, const erasure_source& erasures_of,
                std::vector<std::uint8_t>& results) {
  const auto start = clock_type::now();
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    results[k] = decoder.decode(blocks[k], erasures_of(k)) ? 1 : 0;
  }
  return seconds_since(start);
}

// After the clock stopped: every block must have decoded to its message.
template <typename block_type>
std::size_t our_failures(const std::vector<block_type>& blocks, const std::vector<std::uint8_t>& results,
                         const std::vector<std::size_t>& origin, const std::vector<block_type>& messages) {
  std::size_t failures = 0;
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    if ((results[k] == 0) ||
        !std::equal(blocks[k].data.begin(), blocks[k].data.end(), messages[origin[k]].data.begin())) {
      ++failures;
    }
  }
  return failures;
}

// The libfec side of one configuration: byte copies of the sampled blocks,
// their erasure positions as int, and the byte messages.
struct libfec_workload {
  std::vector<std::uint8_t> data;           // sample_size * code_length bytes
  std::vector<std::size_t> origin;          // message of each sampled block
  std::vector<int> erasures;                // all sampled lists, one after another
  std::vector<std::size_t> erasure_offset;  // start of each block's list
  std::vector<int> erasure_count;           // length of each block's list
  std::vector<std::uint8_t> messages;       // message_count * code_length bytes
  std::size_t size() const { return origin.size(); }
};

// One timed pass of libfec over the sample, keeping only the results.
// decode_rs_char writes the positions it located back into its erasure
// array, so each call gets a fresh copy of the block's list in a scratch
// array of fec_length entries.
double libfec_pass(void* codec, libfec_workload& w, const std::size_t fec_length, std::vector<int>& results) {
  std::vector<int> scratch(fec_length + 1, 0);
  const auto start = clock_type::now();
  for (std::size_t s = 0; s < w.size(); ++s) {
    std::uint8_t* word = w.data.data() + s * code_length;
    const int count = w.erasure_count[s];
    int* positions = nullptr;
    if (count > 0) {
      std::memcpy(scratch.data(), w.erasures.data() + w.erasure_offset[s],
                  static_cast<std::size_t>(count) * sizeof(int));
      positions = scratch.data();
    }
    results[s] = decode_rs_char(codec, word, positions, count);
  }
  return seconds_since(start);
}

// After the clock stopped: every sampled word must have decoded to its message.
std::size_t libfec_failures(const libfec_workload& w, const std::vector<int>& results) {
  std::size_t failures = 0;
  for (std::size_t s = 0; s < w.size(); ++s) {
    if (results[s] < 0 ||
        std::memcmp(w.data.data() + s * code_length, w.messages.data() + w.origin[s] * code_length, code_length) != 0) {
      ++failures;
    }
  }
  return failures;
}

std::size_t sample_stride(const std::size_t block_count, const std::size_t wanted) {
  if (wanted == 0 || block_count <= wanted) {
    return 1;
  }
  std::size_t stride = (block_count + wanted - 1) / wanted;
  // A multiple of the code length would sample one start position only.
  while (stride % code_length == 0) {
    ++stride;
  }
  return stride;
}

template <std::size_t fec_length>
result_row run_configuration(const suite kind, const options& opt) {
  constexpr std::size_t data_length = code_length - fec_length;
  using block_type = rs::block<code_length, fec_length, data_length>;

  result_row row;
  row.kind = kind;
  row.fec_length = fec_length;
  row.data_length = data_length;

  using codec_type = tarvane::test_support::codec<fec_length>;
  const codec_type& c = codec_type::instance();
  const typename codec_type::decoder_type decoder(tarvane::test_support::test_field(), first_root_index, opt.path);

  std::vector<block_type> messages;
  rs::create_messages(c.rs_encoder, messages, false);

  std::vector<block_type> blocks;
  std::vector<std::vector<std::size_t>> erasure_lists;
  std::vector<std::size_t> origin;
  if (kind == suite::errors) {
    rs::make_error_blocks(messages, blocks, origin);
  } else {
    rs::make_erasure_blocks(messages, blocks, erasure_lists, origin);
  }
  row.blocks = blocks.size();

  void* codec = init_rs_char(8, libfec_gfpoly, static_cast<int>(first_root_index), 1, static_cast<int>(fec_length), 0);
  if (codec == nullptr) {
    std::fprintf(stderr, "libfec: init_rs_char failed for %zu roots\n", fec_length);
    row.libfec_failures = 1;
    return row;
  }

  // libfec's copy of the workload, and a check that both codecs agree on
  // the code words themselves.
  libfec_workload w;
  w.messages.resize(messages.size() * code_length);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    std::uint8_t* m = w.messages.data() + i * code_length;
    std::transform(messages[i].data.begin(), messages[i].data.end(), m,
                   [](std::uint32_t v) { return static_cast<std::uint8_t>(v); });
    std::array<std::uint8_t, fec_length> parity{};
    encode_rs_char(codec, m, parity.data());
    if (!std::equal(parity.begin(), parity.end(), m + data_length)) {
      ++row.parity_mismatches;
    }
  }

  const std::size_t stride = sample_stride(blocks.size(), opt.libfec_blocks);
  for (std::size_t k = 0; k < blocks.size(); k += stride) {
    for (const std::uint32_t v : blocks[k].data) {
      w.data.push_back(static_cast<std::uint8_t>(v));
    }
    w.origin.push_back(origin[k]);
    w.erasure_offset.push_back(w.erasures.size());
    if (kind == suite::erasures) {
      for (const std::size_t p : erasure_lists[k]) {
        w.erasures.push_back(static_cast<int>(p));
      }
      w.erasure_count.push_back(static_cast<int>(erasure_lists[k].size()));
    } else {
      w.erasure_count.push_back(0);
    }
  }
  row.libfec_sample = w.size();

  // Ours: every block, its stored list by reference (none for errors).
  const std::vector<std::size_t> no_erasures;
  auto erasures_of = [&](const std::size_t k) -> const std::vector<std::size_t>& {
    return (kind == suite::errors) ? no_erasures : erasure_lists[k];
  };

  // Each pass is timed on its own and checked after its clock stopped.
  timing ours;
  std::vector<std::uint8_t> our_results(blocks.size(), 0);
  ours.first_seconds = our_pass(decoder, blocks, erasures_of, our_results);
  ours.failures += our_failures(blocks, our_results, origin, messages);
  for (std::size_t p = 0; p < opt.passes; ++p) {
    ours.later_seconds.push_back(our_pass(decoder, blocks, erasures_of, our_results));
    ours.failures += our_failures(blocks, our_results, origin, messages);
  }

  timing theirs;
  std::vector<int> libfec_results(w.size(), 0);
  theirs.first_seconds = libfec_pass(codec, w, fec_length, libfec_results);
  theirs.failures += libfec_failures(w, libfec_results);
  for (std::size_t p = 0; p < opt.passes; ++p) {
    theirs.later_seconds.push_back(libfec_pass(codec, w, fec_length, libfec_results));
    theirs.failures += libfec_failures(w, libfec_results);
  }
  free_rs_char(codec);

  row.ours_mbps = rate_mbps(row.blocks, data_length, ours.projected_seconds());
  row.libfec_mbps = rate_mbps(row.libfec_sample, data_length, theirs.projected_seconds());
  row.ours_first_us = ours.first_seconds * 1.0e6 / static_cast<double>(row.blocks);
  row.libfec_first_us = theirs.first_seconds * 1.0e6 / static_cast<double>(row.libfec_sample);
  row.ours_failures = ours.failures;
  row.libfec_failures = theirs.failures;
  return row;
}

double median_of(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return (n % 2 == 1) ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Mbps of one decode per block: data symbols only, 2^20 bits per megabit.
double damaged_rate_mbps(const std::size_t data_length, const double seconds_per_block) {
  return static_cast<double>(data_length) * 8.0 / (seconds_per_block * 1048576.0);
}

// --damaged: opt.words distinct code words, each with fec_length/2 errors or
// fec_length erasures at random positions (random non-zero values), decoded
// by both from a fresh copy in each of 1 + opt.passes timed passes.
template <std::size_t fec_length>
result_row run_damaged(const suite kind, const options& opt) {
  constexpr std::size_t data_length = code_length - fec_length;
  using codec_type = tarvane::test_support::codec<fec_length>;
  using block_type = typename codec_type::block_type;

  result_row row;
  row.kind = kind;
  row.fec_length = fec_length;
  row.data_length = data_length;
  row.blocks = opt.words;
  row.libfec_sample = (opt.libfec_blocks == 0) ? opt.words : std::min(opt.words, opt.libfec_blocks);

  const codec_type& c = codec_type::instance();
  const typename codec_type::decoder_type decoder(tarvane::test_support::test_field(), first_root_index, opt.path);
  void* codec = init_rs_char(8, libfec_gfpoly, static_cast<int>(first_root_index), 1, static_cast<int>(fec_length), 0);
  if (codec == nullptr) {
    std::fprintf(stderr, "libfec: init_rs_char failed for %zu roots\n", fec_length);
    row.libfec_failures = 1;
    return row;
  }

  std::mt19937 rng(static_cast<std::uint32_t>(fec_length * 2 + (kind == suite::errors ? 0 : 1)));
  const std::size_t damaged = (kind == suite::errors) ? fec_length / 2 : fec_length;
  std::vector<block_type> messages, received;
  std::vector<std::vector<std::size_t>> erasure_lists(opt.words);
  std::vector<int> libfec_erasures;  // fec_length entries per word
  for (std::size_t w = 0; w < opt.words; ++w) {
    messages.push_back(c.random_code_word(rng));
    received.push_back(messages.back());
    const std::vector<std::size_t> positions = tarvane::test_support::distinct_positions(rng, damaged);
    for (const std::size_t p : positions) received.back().data[p] ^= tarvane::test_support::nonzero_value(rng);
    if (kind == suite::erasures) erasure_lists[w] = positions;
    for (std::size_t e = 0; e < fec_length; ++e) {
      libfec_erasures.push_back((kind == suite::erasures) ? static_cast<int>(positions[e]) : 0);
    }
  }

  std::vector<std::uint8_t> libfec_received(row.libfec_sample * code_length);
  for (std::size_t w = 0; w < row.libfec_sample; ++w) {
    std::transform(received[w].data.begin(), received[w].data.end(),
                   libfec_received.begin() + static_cast<std::ptrdiff_t>(w * code_length),
                   [](std::uint32_t v) { return static_cast<std::uint8_t>(v); });
  }

  std::vector<double> ours_seconds, libfec_seconds;
  std::vector<block_type> blocks;
  std::vector<std::uint8_t> our_results(opt.words, 0);
  std::vector<std::uint8_t> words;
  std::vector<int> scratch;
  std::vector<int> libfec_results(row.libfec_sample, 0);
  for (std::size_t pass = 0; pass <= opt.passes; ++pass) {
    blocks = received;
    const auto start = clock_type::now();
    for (std::size_t w = 0; w < opt.words; ++w) our_results[w] = decoder.decode(blocks[w], erasure_lists[w]) ? 1 : 0;
    ours_seconds.push_back(seconds_since(start));
    for (std::size_t w = 0; w < opt.words; ++w) {
      if (our_results[w] == 0 || blocks[w].data != messages[w].data) ++row.ours_failures;
    }

    words = libfec_received;
    scratch = libfec_erasures;
    const int count = (kind == suite::erasures) ? static_cast<int>(fec_length) : 0;
    const auto libfec_start = clock_type::now();
    for (std::size_t w = 0; w < row.libfec_sample; ++w) {
      libfec_results[w] = decode_rs_char(codec, words.data() + w * code_length, scratch.data() + w * fec_length, count);
    }
    libfec_seconds.push_back(seconds_since(libfec_start));
    for (std::size_t w = 0; w < row.libfec_sample; ++w) {
      if (libfec_results[w] < 0 || !std::equal(messages[w].data.begin(), messages[w].data.end(),
                                               words.begin() + static_cast<std::ptrdiff_t>(w * code_length))) {
        ++row.libfec_failures;
      }
    }
  }
  free_rs_char(codec);

  const double ours_per_block = median_of(ours_seconds) / static_cast<double>(opt.words);
  const double libfec_per_block = median_of(libfec_seconds) / static_cast<double>(row.libfec_sample);
  row.ours_mbps = damaged_rate_mbps(data_length, ours_per_block);
  row.libfec_mbps = damaged_rate_mbps(data_length, libfec_per_block);
  row.ours_first_us = ours_per_block * 1.0e6;
  row.libfec_first_us = libfec_per_block * 1.0e6;
  return row;
}

template <std::size_t... fec_lengths>
void run_suite(const suite kind, const options& opt, std::vector<result_row>& rows, void (*print)(const result_row&),
               std::index_sequence<fec_lengths...>) {
  auto one = [&](const std::size_t fec_length, result_row (*run)(suite, const options&)) {
    if (opt.fec_lengths.empty() || opt.fec_lengths.count(fec_length) != 0) {
      rows.push_back(run(kind, opt));
      print(rows.back());
    }
  };
  if (opt.damaged) {
    (one(fec_lengths, &run_damaged<fec_lengths>), ...);
  } else {
    (one(fec_lengths, &run_configuration<fec_lengths>), ...);
  }
}

void print_table_head() {
  std::printf("%-8s  %-15s  %7s  %7s  %11s  %11s  %7s  %9s  %9s  %6s  %6s\n", "suite", "configuration", "blocks",
              "sample", "ours_Mbps", "libfec_Mbps", "ratio", "ours_us1", "libfec_us1", "ours_f", "fec_f");
}

void print_row(const result_row& r) {
  std::printf("%-8s  RS(%03zu,%03zu,%03zu)  %7zu  %7zu  %11.3f  %11.3f  %7.2f  %9.3f  %9.3f  %6zu  %6zu\n",
              suite_name(r.kind), code_length, r.data_length, r.fec_length, r.blocks, r.libfec_sample, r.ours_mbps,
              r.libfec_mbps, r.ours_mbps / r.libfec_mbps, r.ours_first_us, r.libfec_first_us, r.ours_failures,
              r.libfec_failures);
  if (r.parity_mismatches != 0) {
    std::printf("  %zu of 25 messages: libfec computes different parity\n", r.parity_mismatches);
  }
  std::fflush(stdout);
}

void usage(const char* program) {
  std::printf(
      "usage: %s [--passes P | --full] [--fec L,L,...] [--suite errors|erasures]\n"
      "          [--libfec-blocks M] [--kernel automatic|scalar|ssse3|avx2|neon] [--output FILE]\n"
      "          [--damaged [--words N]]\n"
      "  --passes P         later passes actually run (default 6); the 100-pass time\n"
      "                     is projected as t1 + 99 * (median later pass)\n"
      "  --full             run all 99 later passes (no projection)\n"
      "  --fec L,...        only these fec_lengths\n"
      "  --suite S          only the all-errors or the all-erasures suite\n"
      "  --libfec-blocks M  libfec decodes a sample of about M blocks per configuration\n"
      "                     (default 12750; 0 = every block, slow)\n"
      "  --kernel K         our decoder's kernel path (default automatic)\n"
      "  --output FILE      also write 'suite fec_length ours_mbps libfec_mbps ratio' rows\n"
      "  --damaged          time freshly damaged words only: fec/2 errors or fec erasures\n"
      "                     each, a fresh copy every pass, 1 + P passes, the median counts\n"
      "  --words N          --damaged: distinct words per configuration (default 2000)\n",
      program);
}

bool parse_count(const char* text, std::size_t& value) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  if (end == text || *end != '\0') {
    return false;
  }
  value = static_cast<std::size_t>(v);
  return true;
}

bool parse_options(const int argc, char** argv, options& opt) {
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    const bool has_value = (a + 1 < argc);
    if (arg == "--full") {
      opt.passes = pass_count - 1;
    } else if (arg == "--passes" && has_value) {
      if (!parse_count(argv[++a], opt.passes) || opt.passes == 0 || opt.passes > pass_count - 1) {
        std::fprintf(stderr, "--passes takes a number from 1 to 99\n");
        return false;
      }
    } else if (arg == "--libfec-blocks" && has_value) {
      if (!parse_count(argv[++a], opt.libfec_blocks)) {
        std::fprintf(stderr, "--libfec-blocks takes a number\n");
        return false;
      }
    } else if (arg == "--fec" && has_value) {
      std::stringstream list(argv[++a]);
      std::string item;
      while (std::getline(list, item, ',')) {
        std::size_t fec_length = 0;
        if (!parse_count(item.c_str(), fec_length)) {
          std::fprintf(stderr, "--fec takes a comma-separated list of fec_lengths\n");
          return false;
        }
        opt.fec_lengths.insert(fec_length);
      }
    } else if (arg == "--suite" && has_value) {
      const std::string s = argv[++a];
      opt.run_errors = (s == "errors");
      opt.run_erasures = (s == "erasures");
      if (!opt.run_errors && !opt.run_erasures) {
        std::fprintf(stderr, "--suite takes errors or erasures\n");
        return false;
      }
    } else if (arg == "--kernel" && has_value) {
      if (!tarvane::test_support::kernel_path_named(argv[++a], opt.path)) {
        std::fprintf(stderr, "--kernel takes automatic, scalar, ssse3, avx2 or neon\n");
        return false;
      }
    } else if (arg == "--output" && has_value) {
      opt.output = argv[++a];
    } else if (arg == "--damaged") {
      opt.damaged = true;
    } else if (arg == "--words" && has_value) {
      if (!parse_count(argv[++a], opt.words) || opt.words == 0) {
        std::fprintf(stderr, "--words takes a positive number\n");
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  options opt;
  if (!parse_options(argc, argv, opt)) {
    usage(argv[0]);
    return 2;
  }

  // The path our decoders take, as one of them reports it.
  const tarvane::test_support::codec<16>::decoder_type probe(tarvane::test_support::test_field(), first_root_index,
                                                             opt.path);
  const std::string machine = tarvane::bench::machine_line(gf::kernel_path_name(probe.kernel()));
  const std::string mode = opt.damaged ? "freshly damaged words (--damaged)" : "the speed evaluation's workload";

  std::printf("Decoding speed: tarvane decoder vs libfec decode_rs_char, %s\n", mode.c_str());
  std::printf("%s\n", machine.c_str());
  std::printf(
      "GF(2^8) x^8+x^7+x^2+x+1 (0x187), first root alpha^120. RS(n,k,f): n = code_length,\n"
      "k = data_length, f = fec_length (parity symbols per code word).\n");
  if (opt.damaged) {
    std::printf(
        "%zu distinct random code words per configuration, each with fec/2 errors (errors suite)\n"
        "or fec erasures (erasures suite) at random positions: every decode corrects.\n"
        "Timing: %zu passes, each over a fresh copy of the damaged words (the copy not timed);\n"
        "the median pass counts. libfec decodes the first %zu words (column 'sample').\n"
        "Rate = data_length * 8 / (seconds per word * 2^20) Mbps (1 Mb = 2^20 bits, message\n"
        "bits only); ratio = ours / libfec.\n",
        opt.words, opt.passes + 1, std::min(opt.words, opt.libfec_blocks == 0 ? opt.words : opt.libfec_blocks));
  } else {
    std::printf(
        "25 messages; damaged copies with 1..fec/2 errors (errors suite) or 1..fec erasures\n"
        "(erasures suite) at every start position, decoded in place 100 times: pass 1 corrects,\n"
        "passes 2-100 check the corrected code words, so the rates are mostly code-word checks.\n");
    if (opt.passes == pass_count - 1) {
      std::printf(
          "Timing: pass 1 (correcting, fresh copies) and all 99 later passes measured;\n"
          "the 100-pass time is t1 + 99 * (median later pass).\n");
    } else {
      std::printf(
          "Timing: pass 1 (correcting, fresh copies) measured, then %zu later passes over\n"
          "the corrected blocks, each timed alone; the 100-pass time is projected as\n"
          "t1 + 99 * (median later pass).\n",
          opt.passes);
    }
    if (opt.libfec_blocks == 0) {
      std::printf("libfec decodes every block, as ours does.\n");
    } else {
      std::printf(
          "libfec decodes every s-th block where a configuration has more than %zu\n"
          "(column 'sample'); its rate is that of the sample, i.e. its time scaled to all blocks.\n",
          opt.libfec_blocks);
    }
    std::printf(
        "Rate = blocks * 100 * data_length * 8 / (seconds * 2^20) Mbps (1 Mb = 2^20 bits, message\n"
        "bits only); ratio = ours / libfec.\n");
  }
  std::printf(
      "The clocks time the decoder calls only; every result is checked against its\n"
      "message after each pass, outside the timed loop, for both decoders.\n");
  std::printf(
      "us1 = microseconds per block in pass 1 (--damaged: in the median pass); ours_f, fec_f =\n"
      "results that failed or differ from their message, all passes (must be 0).\n\n");
  print_table_head();

  std::vector<result_row> rows;
  if (opt.run_errors) {
    run_suite(suite::errors, opt, rows, &print_row, tarvane::test_support::fec_length_sequence{});
  }
  if (opt.run_erasures) {
    run_suite(suite::erasures, opt, rows, &print_row, tarvane::test_support::fec_length_sequence{});
  }

  std::size_t failures = 0;
  for (const result_row& r : rows) {
    failures += r.ours_failures + r.libfec_failures + r.parity_mismatches;
  }

  if (!opt.output.empty()) {
    std::ofstream out(opt.output);
    out << "# tarvane_bench_compare_libfec, " << mode << "\n# " << machine << "\n";
    out << "suite fec_length ours_mbps libfec_mbps ratio\n";
    char line[128];
    for (const result_row& r : rows) {
      std::snprintf(line, sizeof line, "%s %zu %.3f %.3f %.3f\n", suite_name(r.kind), r.fec_length, r.ours_mbps,
                    r.libfec_mbps, r.ours_mbps / r.libfec_mbps);
      out << line;
    }
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", opt.output.c_str());
      return 2;
    }
  }

  if (failures != 0) {
    std::printf("\n%zu mismatches\n", failures);
    return 1;
  }
  return 0;
}
