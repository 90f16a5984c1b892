// SPDX-License-Identifier: MIT
// The byte decode against libfec's decode_rs_char, in one process, on
// distinct random words: each timed decode meets a word it has not seen, so
// neither decoder gains from branches learnt on a repeated word. For the
// sixteen RS(255, 255 - fec_length) codes (libfec's
// init_rs_char(8, 0x187, 120, 1, fec_length, 0)), on code words and on
// words with fec_length/2 errors, in ns per word: the median of the
// repetitions, each over a fresh copy of the words (the copy is not timed).
// Every result is checked against its message; a wrong one makes the exit
// status 1.
//
//   tarvane_bench_compare_libfec_bytes [--words N] [--libfec-words M] [--repetitions R]
extern "C" {
#include <fec.h>
}

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tarvane_bench_machine.hpp"
#include "tarvane_test_support.hpp"

namespace {

using namespace tarvane::test_support;

struct options {
  std::size_t words = 4096;        // distinct words per configuration and kind
  std::size_t libfec_words = 512;  // of those, decoded by libfec
  int repetitions = 5;
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename decode_all>
double time_per_word(const std::vector<std::uint8_t>& pristine, std::vector<std::uint8_t>& words,
                     const std::size_t count, const int repetitions, decode_all decode) {
  std::vector<double> ns;
  for (int r = 0; r < repetitions; ++r) {
    std::copy(pristine.begin(), pristine.begin() + static_cast<std::ptrdiff_t>(count * code_length), words.begin());
    const auto start = std::chrono::steady_clock::now();
    decode(count);
    const auto stop = std::chrono::steady_clock::now();
    ns.push_back(std::chrono::duration<double, std::nano>(stop - start).count() / static_cast<double>(count));
  }
  return median(ns);
}

bool failed = false;

template <std::size_t fec>
void compare(const codec<fec>& c, const options& o) {
  void* rs = init_rs_char(8, 0x187, static_cast<int>(first_root_index), 1, static_cast<int>(fec), 0);
  if (rs == nullptr) {
    std::printf("libfec refused fec_length %zu\n", fec);
    failed = true;
    return;
  }
  std::mt19937 rng(static_cast<std::uint32_t>(fec));

  std::vector<std::uint8_t> messages(o.words * code_length);
  for (std::size_t w = 0; w < o.words; ++w) {
    const auto b = c.random_code_word(rng);
    for (std::size_t j = 0; j < code_length; ++j) messages[w * code_length + j] = static_cast<std::uint8_t>(b.data[j]);
  }

  for (const std::size_t errors : {std::size_t{0}, fec / 2}) {
    std::vector<std::uint8_t> pristine = messages;
    for (std::size_t w = 0; w < o.words; ++w) {
      for (const std::size_t p : distinct_positions(rng, errors)) {
        pristine[w * code_length + p] ^= static_cast<std::uint8_t>(nonzero_value(rng));
      }
    }
    std::vector<std::uint8_t> words(pristine.size());
    std::vector<typename codec<fec>::decoder_type::result_type> results(o.words);

    const auto check = [&](const std::size_t count, const char* who) {
      if (!std::equal(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(count * code_length),
                      messages.begin())) {
        std::printf("fec_length %zu, %zu errors: %s did not restore every word\n", fec, errors, who);
        failed = true;
      }
    };

    const double single = time_per_word(pristine, words, o.words, o.repetitions, [&](const std::size_t count) {
      for (std::size_t w = 0; w < count; ++w) results[w] = c.rs_decoder.decode(words.data() + w * code_length);
    });
    check(o.words, "the byte decode");
    const double batch = time_per_word(pristine, words, o.words, o.repetitions, [&](const std::size_t count) {
      c.rs_decoder.decode_batch(words.data(), count, code_length, results.data());
    });
    check(o.words, "the batch decode");
    const std::size_t libfec_count = std::min(o.libfec_words, o.words);
    const double libfec = time_per_word(pristine, words, libfec_count, o.repetitions, [&](const std::size_t count) {
      for (std::size_t w = 0; w < count; ++w) decode_rs_char(rs, words.data() + w * code_length, nullptr, 0);
    });
    check(libfec_count, "libfec");

    std::printf("RS(255,%3zu) %-10s %10.1f %10.1f %12.1f %8.1f\n", code_length - fec,
                errors == 0 ? "code word" : "fec/2 err", single, batch, libfec, libfec / single);
  }
  free_rs_char(rs);
}

template <std::size_t... n>
void compare_all(std::index_sequence<n...>, const options& o) {
  (compare(codec<n>::instance(), o), ...);
}

}  // namespace

int main(int argc, char** argv) {
  options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (value <= 0) {
      std::fprintf(stderr, "%s needs a positive number\n", argv[i]);
      return 2;
    }
    if (std::strcmp(argv[i], "--words") == 0) {
      o.words = static_cast<std::size_t>(value);
    } else if (std::strcmp(argv[i], "--libfec-words") == 0) {
      o.libfec_words = static_cast<std::size_t>(value);
    } else if (std::strcmp(argv[i], "--repetitions") == 0) {
      o.repetitions = static_cast<int>(value);
    } else {
      std::fprintf(stderr, "usage: %s [--words N] [--libfec-words M] [--repetitions R]\n", argv[0]);
      return 2;
    }
  }

  std::printf("Byte decode: tarvane decode and decode_batch vs libfec decode_rs_char, distinct random words\n");
  std::printf("%s\n",
              tarvane::bench::machine_line(tarvane::galois::kernel_path_name(codec<16>::instance().rs_decoder.kernel()))
                  .c_str());
  std::printf(
      "GF(2^8) 0x187, first root alpha^120; RS(255,k): k = data_length message bytes, 255 - k parity.\n"
      "%zu words per configuration (libfec: the first %zu), median of %d passes over fresh copies;\n"
      "ns per word; ratio = libfec ns / bytes ns.\n\n",
      o.words, std::min(o.words, o.libfec_words), o.repetitions);
  std::printf("%-11s %-10s %10s %10s %12s %8s\n", "code", "words", "bytes ns", "batch ns", "libfec ns", "ratio");
  compare_all(fec_length_sequence{}, o);
  return failed ? 1 : 0;
}
