// SPDX-License-Identifier: MIT
// Encoding speed in one process: this codec's encoder in its two forms (a
// block of 32-bit symbols per call, and encode_batch over byte words one
// after another), libfec's encode_rs_char (init_rs_char(8, 0x187, 120, 1,
// fec_length, 0), the same code, so the same parity) and ISA-L's
// ec_encode_data, for the sixteen RS(255, 255 - fec_length) codes.
//
// ISA-L computes in its own GF(2^8) (polynomial 0x11D) with its own matrix,
// so its parity is not ours: it is the speed reference for the same shape of
// work, fec_length x data_length multiply-adds per code word, batched over all
// code words at once in its column layout (symbol j of every code word in one
// buffer). ISA-L reads bytes, so our byte form is the like-for-like figure;
// the block form is what the speed evaluation and block users run. libfec
// encodes one byte code word per call.
//
// The messages are random and distinct. Each encoder encodes all of them once
// per run; the figure is the median run. Our parity is compared with libfec's
// (both forms) for every message, and ISA-L's parity of a few code words with the product
// of its matrix, written out; any difference makes the exit status 1.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <fec.h>
#include <isa-l/erasure_code.h>
}

#include "tarvane_bench_machine.hpp"
#include "tarvane_bench_median.hpp"
#include "tarvane_test_support.hpp"

namespace {

namespace rs = tarvane::reed_solomon;
namespace gf = tarvane::galois;

using tarvane::test_support::code_length;
using tarvane::test_support::first_root_index;
// x^8 + x^7 + x^2 + x + 1 as libfec takes it: bit k is the coefficient of x^k.
constexpr int libfec_gfpoly = 0x187;
// ISA-L code words checked against its matrix product, written out.
constexpr std::size_t isal_checked_words = 8;

struct options {
  std::size_t words = 4096;           // code words per run
  std::size_t runs = 9;               // runs per encoder; the median counts
  std::set<std::size_t> fec_lengths;  // empty means all
  gf::kernel_path path = gf::kernel_path::automatic;
  std::string output;
};

struct result_row {
  std::size_t fec_length = 0;
  std::size_t data_length = 0;
  double ours_ns = 0.0;    // block form, per code word, median run
  double bytes_ns = 0.0;   // byte form (encode_batch), per code word, median run
  double libfec_ns = 0.0;  // per code word, median run
  double isal_ns = 0.0;    // per code word, median run
  std::size_t parity_mismatches = 0;
  std::size_t isal_mismatches = 0;
  std::size_t refusals = 0;  // encode calls that returned false
};

using clock_type = std::chrono::steady_clock;

double seconds_since(const clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// Runs one timed pass runs times; returns the median time per code word in ns.
template <typename Pass>
double median_ns_per_word(const options& opt, Pass pass) {
  std::vector<double> seconds;
  for (std::size_t r = 0; r < opt.runs; ++r) {
    const auto start = clock_type::now();
    pass();
    seconds.push_back(seconds_since(start));
  }
  return tarvane::bench::median(seconds) * 1.0e9 / static_cast<double>(opt.words);
}

// The speed evaluation's unit: data symbols * 8 bits, 2^20 bits per megabit.
double rate_mbps(const std::size_t data_length, const double ns_per_word) {
  return static_cast<double>(data_length) * 8.0 / (ns_per_word * 1.0e-9 * 1048576.0);
}

// words random messages of data_length bytes, no two alike.
std::vector<std::uint8_t> random_messages(const std::size_t words, const std::size_t data_length) {
  std::mt19937_64 random(0x5EED0000U + data_length);
  std::vector<std::uint8_t> messages(words * data_length);
  std::set<std::string> seen;
  for (std::size_t w = 0; w < words; ++w) {
    std::uint8_t* m = messages.data() + w * data_length;
    do {
      for (std::size_t i = 0; i < data_length; ++i) {
        m[i] = static_cast<std::uint8_t>(random() & 0xFF);
      }
    } while (!seen.insert(std::string(reinterpret_cast<const char*>(m), data_length)).second);
  }
  return messages;
}

template <std::size_t fec_length>
result_row run_configuration(const options& opt) {
  constexpr std::size_t data_length = code_length - fec_length;
  using block_type = rs::block<code_length, fec_length, data_length>;

  result_row row;
  row.fec_length = fec_length;
  row.data_length = data_length;
  const std::size_t words = opt.words;
  const std::vector<std::uint8_t> messages = random_messages(words, data_length);

  // Ours: one block per code word, parity positions left over from the
  // previous run (encode overwrites them).
  const rs::encoder<code_length, fec_length, data_length> encoder(
      tarvane::test_support::test_field(), tarvane::test_support::codec<fec_length>::instance().generator, opt.path);
  std::vector<block_type> blocks(words);
  for (std::size_t w = 0; w < words; ++w) {
    std::copy_n(messages.data() + w * data_length, data_length, blocks[w].data.begin());
    std::fill(blocks[w].data.begin() + data_length, blocks[w].data.end(), 0U);
  }
  std::size_t refusals = 0;
  row.ours_ns = median_ns_per_word(opt, [&] {
    for (block_type& b : blocks) {
      refusals += encoder.encode(b) ? 0 : 1;
    }
  });

  // Ours on bytes: the code words one after another, encoded in place by one
  // encode_batch call a run.
  std::vector<std::uint8_t> byte_words(words * code_length, 0);
  for (std::size_t w = 0; w < words; ++w) {
    std::copy_n(messages.data() + w * data_length, data_length, byte_words.data() + w * code_length);
  }
  row.bytes_ns =
      median_ns_per_word(opt, [&] { refusals += encoder.encode_batch(byte_words.data(), words, code_length) ? 0 : 1; });
  row.refusals = refusals;

  // libfec: byte code words one after another.
  void* codec = init_rs_char(8, libfec_gfpoly, static_cast<int>(first_root_index), 1, static_cast<int>(fec_length), 0);
  if (codec == nullptr) {
    std::fprintf(stderr, "libfec: init_rs_char failed for %zu roots\n", fec_length);
    row.parity_mismatches = words;
    return row;
  }
  std::vector<std::uint8_t> libfec_words(words * code_length, 0);
  for (std::size_t w = 0; w < words; ++w) {
    std::copy_n(messages.data() + w * data_length, data_length, libfec_words.data() + w * code_length);
  }
  row.libfec_ns = median_ns_per_word(opt, [&] {
    for (std::size_t w = 0; w < words; ++w) {
      std::uint8_t* word = libfec_words.data() + w * code_length;
      encode_rs_char(codec, word, word + data_length);
    }
  });
  free_rs_char(codec);

  for (std::size_t w = 0; w < words; ++w) {
    const std::uint8_t* theirs = libfec_words.data() + w * code_length + data_length;
    if (!std::equal(theirs, theirs + fec_length, blocks[w].data.begin() + data_length) ||
        !std::equal(theirs, theirs + fec_length, byte_words.data() + w * code_length + data_length)) {
      ++row.parity_mismatches;
    }
  }

  // ISA-L: buffer j holds symbol j of every code word; the parity rows of
  // its code's matrix (rows data_length .. 254 of gf_gen_rs_matrix).
  std::vector<unsigned char> matrix(code_length * data_length);
  gf_gen_rs_matrix(matrix.data(), static_cast<int>(code_length), static_cast<int>(data_length));
  std::vector<unsigned char> tables(32 * data_length * fec_length);
  ec_init_tables(static_cast<int>(data_length), static_cast<int>(fec_length), matrix.data() + data_length * data_length,
                 tables.data());
  std::vector<std::vector<unsigned char>> columns(code_length, std::vector<unsigned char>(words, 0));
  for (std::size_t w = 0; w < words; ++w) {
    for (std::size_t j = 0; j < data_length; ++j) {
      columns[j][w] = messages[w * data_length + j];
    }
  }
  std::vector<unsigned char*> pointers(code_length);
  for (std::size_t j = 0; j < code_length; ++j) {
    pointers[j] = columns[j].data();
  }
  row.isal_ns = median_ns_per_word(opt, [&] {
    ec_encode_data(static_cast<int>(words), static_cast<int>(data_length), static_cast<int>(fec_length), tables.data(),
                   pointers.data(), pointers.data() + data_length);
  });

  for (std::size_t w = 0; w < std::min(words, isal_checked_words); ++w) {
    for (std::size_t r = 0; r < fec_length; ++r) {
      unsigned char sum = 0;
      for (std::size_t j = 0; j < data_length; ++j) {
        sum ^= gf_mul(matrix[(data_length + r) * data_length + j], columns[j][w]);
      }
      if (sum != columns[data_length + r][w]) {
        ++row.isal_mismatches;
        break;
      }
    }
  }
  return row;
}

template <std::size_t... fec_lengths>
void run_all(const options& opt, std::vector<result_row>& rows, void (*print)(const result_row&),
             std::index_sequence<fec_lengths...>) {
  auto one = [&](const std::size_t fec_length, result_row (*run)(const options&)) {
    if (opt.fec_lengths.empty() || opt.fec_lengths.count(fec_length) != 0) {
      rows.push_back(run(opt));
      print(rows.back());
    }
  };
  (one(fec_lengths, &run_configuration<fec_lengths>), ...);
}

void print_table_head() {
  std::printf("%-15s  %9s  %9s  %9s  %9s  %10s  %10s  %10s  %10s  %8s  %8s  %8s\n", "configuration", "block_ns",
              "bytes_ns", "libfec_ns", "isal_ns", "block_Mbps", "bytes_Mbps", "libfec_Mbps", "isal_Mbps", "x_libfec",
              "x_isal_b", "x_isal");
}

void print_row(const result_row& r) {
  std::printf(
      "RS(%03zu,%03zu,%03zu)  %9.1f  %9.1f  %9.1f  %9.1f  %10.0f  %10.0f  %10.0f  %10.0f  %8.1f  %8.2f  %8.2f\n",
      code_length, r.data_length, r.fec_length, r.ours_ns, r.bytes_ns, r.libfec_ns, r.isal_ns,
      rate_mbps(r.data_length, r.ours_ns), rate_mbps(r.data_length, r.bytes_ns), rate_mbps(r.data_length, r.libfec_ns),
      rate_mbps(r.data_length, r.isal_ns), r.libfec_ns / std::max(r.ours_ns, r.bytes_ns), r.isal_ns / r.ours_ns,
      r.isal_ns / r.bytes_ns);
  if (r.parity_mismatches != 0) {
    std::printf("  %zu messages: libfec computes different parity\n", r.parity_mismatches);
  }
  if (r.isal_mismatches != 0) {
    std::printf("  %zu code words: ISA-L's parity is not its matrix product\n", r.isal_mismatches);
  }
  if (r.refusals != 0) {
    std::printf("  %zu encode calls returned false\n", r.refusals);
  }
  std::fflush(stdout);
}

void usage(const char* program) {
  std::printf(
      "usage: %s [--words N] [--runs R] [--fec L,L,...] [--kernel "
      "automatic|scalar|ssse3|avx2|avx512bw|avx2_gfni|avx512_gfni|neon]\n"
      "          [--output FILE]\n"
      "  --words N      code words per run (default 4096)\n"
      "  --runs R       runs per encoder, the median counts (default 9)\n"
      "  --fec L,...    only these fec_lengths\n"
      "  --kernel K     our encoder's kernel path (default automatic)\n"
      "  --output FILE  also write 'fec_length ours_mbps libfec_mbps isal_mbps bytes_mbps' rows\n"
      "                 (ours_mbps: the block form)\n",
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
    if (arg == "--words" && has_value) {
      if (!parse_count(argv[++a], opt.words) || opt.words == 0 || opt.words > (1U << 24)) {
        std::fprintf(stderr, "--words takes a number from 1 to 16777216\n");
        return false;
      }
    } else if (arg == "--runs" && has_value) {
      if (!parse_count(argv[++a], opt.runs) || opt.runs == 0) {
        std::fprintf(stderr, "--runs takes a positive number\n");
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
    } else if (arg == "--kernel" && has_value) {
      if (!tarvane::test_support::kernel_path_named(argv[++a], opt.path)) {
        std::fprintf(stderr,
                     "--kernel takes automatic, scalar, ssse3, avx2, avx512bw, avx2_gfni, avx512_gfni or neon\n");
        return false;
      }
    } else if (arg == "--output" && has_value) {
      opt.output = argv[++a];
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

  std::printf("Encoding speed: tarvane encoder (block and byte forms), libfec encode_rs_char, ISA-L ec_encode_data\n");
  std::printf("%zu random distinct messages per configuration; median of %zu runs; ns per code word.\n", opt.words,
              opt.runs);
  // The path our encoders take, as one of them reports it.
  const rs::encoder<code_length, 16> probe(tarvane::test_support::test_field(),
                                           tarvane::test_support::codec<16>::instance().generator, opt.path);
  const std::string machine = tarvane::bench::machine_line(gf::kernel_path_name(probe.kernel()));
  std::printf("%s\n", machine.c_str());
  std::printf("RS(n,k,f): n = code_length, k = data_length, f = fec_length (parity symbols per code word).\n");
  std::printf(
      "tarvane and libfec: GF(2^8) x^8+x^7+x^2+x+1 (0x187), first root alpha^120; their parity\n"
      "is compared for every message.\n"
      "block: tarvane encode(block&), one block of 32-bit symbols (1020 bytes) per call.\n"
      "bytes: tarvane encode_batch, 255-byte words one after another, in place, one call.\n"
      "libfec: encode_rs_char, one 255-byte code word per call.\n");
  std::printf(
      "ISA-L: its own field (0x11D) and matrix, so not the same parity: a speed reference for\n"
      "the same shape of work (fec_length x data_length multiply-adds per code word), batched:\n"
      "one call encodes all code words, symbol j of every code word in one buffer.\n");
  std::printf(
      "Mbps = data_length * 8 / (ns * 2^20 / 10^9), message bits, 1 Mb = 2^20 bits; x_libfec = libfec_ns / the slower "
      "of ours;\n"
      "x_isal_b = isal_ns / block_ns, x_isal = isal_ns / bytes_ns (above 1: ours is faster).\n\n");
  print_table_head();

  std::vector<result_row> rows;
  run_all(opt, rows, &print_row, tarvane::test_support::fec_length_sequence{});

  std::size_t failures = 0;
  for (const result_row& r : rows) {
    failures += r.parity_mismatches + r.isal_mismatches + r.refusals;
  }

  if (!opt.output.empty()) {
    std::ofstream out(opt.output);
    out << "# tarvane_bench_compare_encoders\n# " << machine << "\n";
    out << "fec_length ours_mbps libfec_mbps isal_mbps bytes_mbps\n";
    char line[128];
    for (const result_row& r : rows) {
      std::snprintf(line, sizeof line, "%zu %.1f %.1f %.1f %.1f\n", r.fec_length, rate_mbps(r.data_length, r.ours_ns),
                    rate_mbps(r.data_length, r.libfec_ns), rate_mbps(r.data_length, r.isal_ns),
                    rate_mbps(r.data_length, r.bytes_ns));
      out << line;
    }
    if (!out) {
      std::fprintf(stderr, "could not write %s\n", opt.output.c_str());
      return 2;
    }
  }

  if (failures != 0) {
    std::printf("\n%zu mismatches or refusals\n", failures);
    return 1;
  }
  return 0;
}
