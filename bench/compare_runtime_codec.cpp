// SPDX-License-Identifier: MIT
// The run-time codec beside the compile-time codec it holds, at the sixteen
// parity counts of the speed evaluation (RS(255, 255 - f), polynomial 0x187,
// first root 120): encode of a word of bytes, the check of an intact word,
// decode of a word with f/2 errors and of a word with f erasures (an
// increasing list, every erased byte changed), and the check of a batch of
// intact words in one call (ns_per_word). Each benchmark runs over a
// pool of words; a damaged word is copied into place before each decode (the
// same 255-byte copy for both). The run-time code alone (every code that is
// not compiled) is measured beside them, for the same codes.
//
//   tarvane_bench_compare_runtime_codec [--kernel_path=<name>] [--benchmark_filter=...]
//
// --kernel_path runs every codec on that path (kernel_path_name's names;
// automatic by default).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_kernel_sets.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_codec.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_codec.hpp>

#include "tarvane_bench_machine.hpp"
#include "tarvane_bench_median.hpp"

namespace {

using tarvane::reed_solomon::code_parameters;

constexpr std::size_t pool = 512;

struct words {
  std::vector<std::uint8_t> intact;
  std::vector<std::uint8_t> damaged;
  // Word k with the bytes at erasures[k * f ...] changed.
  std::vector<std::uint8_t> erased;
  std::vector<std::size_t> erasures;
};

tarvane::galois::kernel_path bench_path = tarvane::galois::kernel_path::automatic;

template <typename Encode>
words make_words(const std::size_t f, Encode encode) {
  std::mt19937 random(static_cast<unsigned int>(f));
  words w{std::vector<std::uint8_t>(pool * 255), {}, {}, {}};

  for (std::size_t k = 0; k < pool; ++k) {
    std::uint8_t* word = w.intact.data() + k * 255;
    for (std::size_t j = 0; j < 255 - f; ++j) word[j] = static_cast<std::uint8_t>(random());
    encode(word);
  }

  w.damaged = w.intact;

  for (std::size_t k = 0; k < pool; ++k) {
    std::vector<bool> hit(255, false);
    for (std::size_t e = 0; e < f / 2;) {
      const std::size_t j = random() % 255;
      if (hit[j]) continue;
      hit[j] = true;
      w.damaged[k * 255 + j] ^= static_cast<std::uint8_t>(1 + random() % 255);
      ++e;
    }
  }

  w.erased = w.intact;

  for (std::size_t k = 0; k < pool; ++k) {
    std::vector<bool> hit(255, false);
    for (std::size_t e = 0; e < f;) {
      const std::size_t j = random() % 255;
      if (hit[j]) continue;
      hit[j] = true;
      w.erased[k * 255 + j] ^= static_cast<std::uint8_t>(1 + random() % 255);
      ++e;
    }
    for (std::size_t j = 0; j < 255; ++j) {
      if (hit[j]) w.erasures.push_back(j);
    }
  }

  return w;
}

// The compile-time codec's byte forms, called as the run-time codec calls them.
template <std::size_t f>
struct compiled {
  compiled() : codec(0x187, 120, 1, bench_path) {}
  void encode(std::uint8_t* word) const { codec.encoder().encode(word); }
  auto decode(std::uint8_t* word) const { return codec.decoder().decode(word); }
  auto decode(std::uint8_t* word, const std::size_t* erasures, const std::size_t count) const {
    return codec.decoder().decode(word, erasures, count);
  }
  // A batch of intact words checked in one call, the compile-time form's
  // results one a word.
  std::size_t check_all(std::uint8_t* words, const std::size_t count) const {
    return codec.decoder().decode_batch(words, count, 255, results.data());
  }
  tarvane::reed_solomon::codec<255, f> codec;
  mutable std::vector<tarvane::reed_solomon::decode_result<f>> results =
      std::vector<tarvane::reed_solomon::decode_result<f>>(pool);
};

template <typename Codec>
std::size_t check_all(const Codec& codec, std::uint8_t* words, const std::size_t count) {
  return codec.decode_batch(words, count, 255);
}

template <std::size_t f>
std::size_t check_all(const compiled<f>& codec, std::uint8_t* words, const std::size_t count) {
  return codec.check_all(words, count);
}

// The operations on word k of the pool, shared by the benchmarks of one
// kind and the alternated ones. Each returns whether the word came out as
// it should.
template <typename Codec>
bool encode_word(const Codec& codec, std::uint8_t* buffer, const std::size_t k) {
  codec.encode(buffer + k * 255);
  benchmark::ClobberMemory();
  return true;
}

template <typename Codec>
bool check_word(const Codec& codec, std::uint8_t* buffer, const std::size_t k) {
  const bool success = codec.decode(buffer + k * 255).success;
  benchmark::DoNotOptimize(success);
  return success;
}

template <typename Codec>
bool decode_damaged_word(const Codec& codec, const words& w, const std::size_t k) {
  std::uint8_t word[255];
  std::memcpy(word, w.damaged.data() + k * 255, 255);
  const auto result = codec.decode(word);
  benchmark::DoNotOptimize(result.errors_corrected);
  return result.success;
}

template <typename Codec>
bool decode_erased_word(const Codec& codec, const words& w, const std::size_t f, const std::size_t k) {
  std::uint8_t word[255];
  std::memcpy(word, w.erased.data() + k * 255, 255);
  const auto result = codec.decode(word, w.erasures.data() + k * f, f);
  benchmark::DoNotOptimize(result.errors_corrected);
  return result.success;
}

// One kind of codec behind five operations.
template <std::size_t f, typename Codec>
void register_codec(const std::string& kind, const Codec& codec) {
  const std::string suffix = "/" + std::to_string(f) + "/" + kind;
  const words w = make_words(f, [&](std::uint8_t* word) { codec.encode(word); });

  benchmark::RegisterBenchmark(("encode" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::vector<std::uint8_t> buffer = w.intact;
    std::size_t k = 0;
    for (auto _ : state) {
      encode_word(codec, buffer.data(), k);
      k = (k + 1) % pool;
    }
  });

  benchmark::RegisterBenchmark(("check_intact" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::vector<std::uint8_t> buffer = w.intact;
    std::size_t k = 0;
    for (auto _ : state) {
      check_word(codec, buffer.data(), k);
      k = (k + 1) % pool;
    }
  });

  // The pool of intact words in one batch call: ns per word.
  benchmark::RegisterBenchmark(("check_batch" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::vector<std::uint8_t> buffer = w.intact;
    for (auto _ : state) {
      if (check_all(codec, buffer.data(), pool) != pool) state.SkipWithError("not a code word");
    }
    state.counters["ns_per_word"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(pool),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  });

  benchmark::RegisterBenchmark(("decode_errors" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
      if (!decode_damaged_word(codec, w, k)) state.SkipWithError("not restored");
      k = (k + 1) % pool;
    }
  });

  benchmark::RegisterBenchmark(("decode_erasures" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::size_t k = 0;
    for (auto _ : state) {
      if (!decode_erased_word(codec, w, f, k)) state.SkipWithError("not restored");
      k = (k + 1) % pool;
    }
  });
}

// Passes over the pool in one timed sample of the alternated benchmarks.
constexpr std::size_t passes = 4;

// Nanoseconds a word of passes passes of op over the pool; false when a
// word did not come out as it should.
template <typename Op>
bool timed_passes(Op op, double& ns) {
  const auto start = std::chrono::steady_clock::now();
  bool good = true;
  for (std::size_t pass = 0; pass < passes; ++pass) {
    for (std::size_t k = 0; k < pool; ++k) good = op(k) && good;
  }
  const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  ns = elapsed.count() / static_cast<double>(passes * pool);
  return good;
}

// The compile-time form and the run-time codec in turn, a sample of each
// per iteration, the one that goes first changing every iteration, so that
// a change in the host's speed, and whatever the first leaves warm for the
// second, falls on both alike: compile_ns and runtime_ns are their median
// ns a word, ratio the run-time codec's over the compile-time form's.
template <typename Compiled, typename Runtime, typename Op>
void register_alternated(const std::string& name, const Compiled& compiled_codec, const Runtime& runtime, Op op) {
  benchmark::RegisterBenchmark(name.c_str(), [&compiled_codec, &runtime, op](benchmark::State& state) {
    std::vector<double> compiled_ns;
    std::vector<double> runtime_ns;
    bool compiled_first = true;
    for (auto _ : state) {
      double c = 0.0;
      double r = 0.0;
      const auto time_compiled = [&] {
        return timed_passes([&](const std::size_t k) { return op(compiled_codec, k); }, c);
      };
      const auto time_runtime = [&] { return timed_passes([&](const std::size_t k) { return op(runtime, k); }, r); };
      const bool good = compiled_first ? (time_compiled() && time_runtime()) : (time_runtime() && time_compiled());
      if (!good) state.SkipWithError("a word did not come out as it should");
      compiled_first = !compiled_first;
      compiled_ns.push_back(c);
      runtime_ns.push_back(r);
      state.SetIterationTime((c + r) * static_cast<double>(passes * pool) * 1.0e-9);
    }
    if (compiled_ns.empty()) return;
    const double c = tarvane::bench::median(compiled_ns);
    const double r = tarvane::bench::median(runtime_ns);
    state.counters["compile_ns"] = c;
    state.counters["runtime_ns"] = r;
    state.counters["ratio"] = r / c;
  })->UseManualTime();
}

// The alternated pairs of one parity count: the operations of one word a
// call, and the batch check (a pass is then one call, its time spread over
// the pool's words).
template <std::size_t f, typename Runtime>
void register_alternated_all(const compiled<f>& compiled_codec, const Runtime& runtime) {
  const std::string suffix = "/" + std::to_string(f);
  auto shared = std::make_shared<words>(make_words(f, [&](std::uint8_t* word) { compiled_codec.encode(word); }));
  auto buffer = std::make_shared<std::vector<std::uint8_t>>(shared->intact);

  register_alternated(
      "alternated/encode" + suffix, compiled_codec, runtime,
      [buffer](const auto& codec, const std::size_t k) { return encode_word(codec, buffer->data(), k); });
  register_alternated(
      "alternated/check_intact" + suffix, compiled_codec, runtime,
      [buffer](const auto& codec, const std::size_t k) { return check_word(codec, buffer->data(), k); });
  register_alternated("alternated/check_batch" + suffix, compiled_codec, runtime,
                      [buffer](const auto& codec, const std::size_t k) {
                        return (k != 0) || (check_all(codec, buffer->data(), pool) == pool);
                      });
  register_alternated(
      "alternated/decode_errors" + suffix, compiled_codec, runtime,
      [shared](const auto& codec, const std::size_t k) { return decode_damaged_word(codec, *shared, k); });
  register_alternated(
      "alternated/decode_erasures" + suffix, compiled_codec, runtime,
      [shared](const auto& codec, const std::size_t k) { return decode_erased_word(codec, *shared, f, k); });
}

// The three kinds side by side for each parity count, so that a change in
// the host's load falls on all three alike; then the alternated pairs.
template <std::size_t f>
void register_one() {
  const compiled<f>& compiled_codec = *new compiled<f>();
  const tarvane::reed_solomon::runtime_codec& runtime =
      *new tarvane::reed_solomon::runtime_codec(code_parameters{255, f, 0x187, 120, 1}, bench_path);
  register_codec<f>("compile_time", compiled_codec);
  register_codec<f>("runtime_codec", runtime);
  register_codec<f>("runtime_code", *new tarvane::reed_solomon::basic_runtime_codec<std::index_sequence<>>(
                                        code_parameters{255, f, 0x187, 120, 1}, bench_path));
  register_alternated_all<f>(compiled_codec, runtime);
}

template <std::size_t... f>
void register_all(std::index_sequence<f...>) {
  (register_one<f>(), ...);
}

// automatic and every path of the list.
template <typename... Sets>
std::vector<tarvane::galois::kernel_path> paths_of(tarvane::galois::kernel_set_list<Sets...>) {
  return {tarvane::galois::kernel_path::automatic, Sets::path...};
}

// Takes --kernel_path=<name> out of the arguments; false for a name that
// is no path this CPU runs.
bool take_kernel_path(int& argc, char** argv) {
  const std::string option = "--kernel_path=";
  int kept = 1;
  bool good = true;

  for (int a = 1; a < argc; ++a) {
    const std::string argument = argv[a];
    if (argument.compare(0, option.size(), option) != 0) {
      argv[kept++] = argv[a];
      continue;
    }

    const std::string name = argument.substr(option.size());
    bool found = false;
    for (const tarvane::galois::kernel_path p : paths_of(tarvane::galois::kernel_sets{})) {
      if (name == tarvane::galois::kernel_path_name(p)) {
        bench_path = p;
        found = true;
      }
    }
    good = good && found && (tarvane::galois::resolve_kernel_path(bench_path) == bench_path);
  }

  argc = kept;
  return good;
}

}  // namespace

int main(int argc, char** argv) {
  if (!take_kernel_path(argc, argv)) {
    std::fprintf(stderr, "--kernel_path: no path of that name runs on this CPU\n");
    return 2;
  }

  const tarvane::reed_solomon::runtime_codec probe(code_parameters{255, 16, 0x187, 120, 1}, bench_path);
  std::printf("%s\n", tarvane::bench::machine_line(tarvane::galois::kernel_path_name(probe.kernel())).c_str());
  register_all(tarvane::reed_solomon::compiled_fec_lengths{});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
