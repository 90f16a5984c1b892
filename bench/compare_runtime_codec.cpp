// SPDX-License-Identifier: MIT
// The run-time codec beside the compile-time codec it holds, at the sixteen
// parity counts of the speed evaluation (RS(255, 255 - f), polynomial 0x187,
// first root 120): encode of a word of bytes, the check of an intact word,
// and decode of a word with f/2 errors. Each benchmark runs over a pool of
// words; a damaged word is copied into place before each decode (the same
// 255-byte copy for both). The run-time code alone (every code that is not
// compiled) is measured beside them, for the same codes.
//
//   tarvane_bench_compare_runtime_codec [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_codec.hpp>
#include <tarvane/reed_solomon/tarvane_reed_solomon_runtime_codec.hpp>

#include "tarvane_bench_machine.hpp"

namespace {

using tarvane::reed_solomon::code_parameters;

constexpr std::size_t pool = 512;

struct words {
  std::vector<std::uint8_t> intact;
  std::vector<std::uint8_t> damaged;
};

template <typename Encode>
words make_words(const std::size_t f, Encode encode) {
  std::mt19937 random(static_cast<unsigned int>(f));
  words w{std::vector<std::uint8_t>(pool * 255), {}};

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

  return w;
}

// One kind of codec behind three operations.
template <std::size_t f, typename Codec>
void register_codec(const std::string& kind, const Codec& codec) {
  const std::string suffix = "/" + std::to_string(f) + "/" + kind;
  const words w = make_words(f, [&](std::uint8_t* word) { codec.encode(word); });

  benchmark::RegisterBenchmark(("encode" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::vector<std::uint8_t> buffer = w.intact;
    std::size_t k = 0;
    for (auto _ : state) {
      codec.encode(buffer.data() + k * 255);
      benchmark::ClobberMemory();
      k = (k + 1) % pool;
    }
  });

  benchmark::RegisterBenchmark(("check_intact" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::vector<std::uint8_t> buffer = w.intact;
    std::size_t k = 0;
    for (auto _ : state) {
      benchmark::DoNotOptimize(codec.decode(buffer.data() + k * 255).success);
      k = (k + 1) % pool;
    }
  });

  benchmark::RegisterBenchmark(("decode_errors" + suffix).c_str(), [&codec, w](benchmark::State& state) {
    std::uint8_t word[255];
    std::size_t k = 0;
    for (auto _ : state) {
      std::memcpy(word, w.damaged.data() + k * 255, 255);
      const auto result = codec.decode(word);
      if (!result.success) state.SkipWithError("not restored");
      benchmark::DoNotOptimize(result.errors_corrected);
      k = (k + 1) % pool;
    }
  });
}

// The compile-time codec's byte forms, called as the run-time codec calls them.
template <std::size_t f>
struct compiled {
  compiled() : codec(0x187, 120) {}
  void encode(std::uint8_t* word) const { codec.encoder().encode(word); }
  auto decode(std::uint8_t* word) const { return codec.decoder().decode(word); }
  tarvane::reed_solomon::codec<255, f> codec;
};

// The three kinds side by side for each parity count, so that a change in
// the host's load falls on all three alike.
template <std::size_t f>
void register_one() {
  register_codec<f>("compile_time", *new compiled<f>());
  register_codec<f>("runtime_codec", *new tarvane::reed_solomon::runtime_codec(code_parameters{255, f, 0x187, 120, 1}));
  register_codec<f>("runtime_code", *new tarvane::reed_solomon::basic_runtime_codec<std::index_sequence<>>(
                                        code_parameters{255, f, 0x187, 120, 1}));
}

template <std::size_t... f>
void register_all(std::index_sequence<f...>) {
  (register_one<f>(), ...);
}

}  // namespace

int main(int argc, char** argv) {
  const tarvane::reed_solomon::runtime_codec probe(code_parameters{255, 16, 0x187, 120, 1});
  std::printf("%s\n", tarvane::bench::machine_line(tarvane::galois::kernel_path_name(probe.kernel())).c_str());
  register_all(tarvane::reed_solomon::compiled_fec_lengths{});
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
