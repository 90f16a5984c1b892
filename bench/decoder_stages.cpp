// SPDX-License-Identifier: MIT
// Micro-benchmarks of the decoder, for the codes RS(255,253), RS(255,239),
// RS(255,223), RS(255,191) and RS(255,127):
//   codeword_check   decode of an intact code word (the fast path's syndrome
//                    step and its zero-syndrome exit);
//   stage_*          the four polynomial steps on a word with fec/2 errors:
//                    compute_syndrome, modified Berlekamp-Massey, find_roots,
//                    forney_algorithm;
//   decode_errors    a whole decode of a word with fec/2 errors;
//   decode_erasures  a whole decode of a word with fec erasures;
// each decode both with decode (on each kernel path the CPU runs) and with
// decode_straightforward. Benchmarks that correct a block first copy it from
// the prepared damaged word (about 1 KB); block_copy measures that copy alone.
// kernel/* times the multiply-accumulate kernel over 255 scalars on each path,
// shift_register/* the shift-register remainder over a code word's message,
// linear_factors/* the erasure locator of 64 erasures at 128 parity symbols.
//
// The Mbit counter is the speed evaluation's rate: data symbols * 8 / 2^20
// per second, so "Mbit=2.05k/s" reads 2050 Mbps.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <tarvane/galois/tarvane_galois_linear_factors.hpp>
#include <tarvane/galois/tarvane_galois_multiply_accumulate.hpp>
#include <tarvane/galois/tarvane_galois_shift_register.hpp>

#include "../speed_evaluation/tarvane_reed_solomon_speed_test.hpp"
#include "tarvane_bench_machine.hpp"
#include "tarvane_test_support.hpp"

namespace {

namespace rs = tarvane::reed_solomon;
namespace gf = tarvane::galois;

using tarvane::test_support::code_length;
using tarvane::test_support::first_root_index;
using tarvane::test_support::test_field;
using tarvane::test_support::test_products;
// Damage starts here, a run as in the speed evaluation's workload.
constexpr std::size_t damage_start = 100;
// The first ramp of the test messages.
constexpr std::size_t message_index = 18;

// Everything one code needs, built once and shared by its benchmarks.
template <std::size_t fec_length>
struct codec_setup {
  using codec_type = tarvane::test_support::codec<fec_length>;
  static constexpr std::size_t data_length = codec_type::data_length;
  using block_type = typename codec_type::block_type;
  using decoder_type = typename codec_type::decoder_type;

  const gf::field& field = test_field();
  const codec_type& codec = codec_type::instance();
  const decoder_type& scalar_decoder = codec.plain_decoder;
  // A decoder on each SIMD path of the list, in its order.
  std::vector<std::unique_ptr<const decoder_type>> simd_decoders;

  block_type message;
  block_type with_errors;    // fec/2 complemented symbols
  block_type with_erasures;  // fec complemented symbols, all listed
  std::vector<std::size_t> erasures;
  std::vector<std::size_t> no_erasures;

  // The polynomial steps' intermediate values for with_errors.
  gf::field_polynomial received{field};
  gf::field_polynomial syndrome{field};
  gf::field_polynomial lambda{field};
  std::vector<int> roots;
  bool ready = false;

  codec_setup() {
    for (const gf::kernel_path path : tarvane::test_support::every_kernel_path) {
      simd_decoders.push_back(std::make_unique<const decoder_type>(field, first_root_index, path));
    }
    std::vector<block_type> messages;
    rs::create_messages(codec.rs_encoder, messages, false);
    message = messages[message_index];

    with_errors = message;
    rs::complement_symbol_run(with_errors, damage_start, fec_length / 2);

    std::array<std::uint64_t, code_length> markers{};
    with_erasures = message;
    rs::complement_symbol_run(with_erasures, damage_start, fec_length, markers);
    erasures = rs::collect_erasure_locations<code_length>(markers);

    received = gf::field_polynomial(field, static_cast<std::uint32_t>(code_length - 1));
    for (std::size_t j = 0; j < code_length; ++j) {
      received[code_length - 1 - j] = static_cast<int>(with_errors.data[j]);
    }
    scalar_decoder.compute_syndrome(received, syndrome);
    lambda = gf::field_element(field, 1);
    scalar_decoder.modified_berlekamp_massey_algorithm(lambda, syndrome, 0);
    scalar_decoder.find_roots(lambda, roots);
    ready = (roots.size() == fec_length / 2);
  }

  static const codec_setup& get() {
    static const codec_setup setup;
    return setup;
  }

  const decoder_type& decoder(const gf::kernel_path path) const {
    for (std::size_t k = 0; k < simd_decoders.size(); ++k) {
      const bool simd = (path != gf::kernel_path::automatic) && (path != gf::kernel_path::scalar);
      if (simd && (tarvane::test_support::every_kernel_path[k] == path)) return *simd_decoders[k];
    }
    return scalar_decoder;
  }
};

void set_rate(benchmark::State& state, const std::size_t data_length) {
  state.counters["Mbit"] = benchmark::Counter(static_cast<double>(data_length) * 8.0 / 1048576.0,
                                              benchmark::Counter::kIsIterationInvariantRate);
}

// decode on one kernel path, or decode_straightforward.
struct method {
  bool straightforward;
  gf::kernel_path path;
};

constexpr method fast_scalar{false, gf::kernel_path::scalar};

std::string method_name(const method m) {
  return m.straightforward ? "straightforward" : std::string("decode/") + gf::kernel_path_name(m.path);
}

template <typename setup_type>
bool run_decode(const setup_type& s, const method m, typename setup_type::block_type& b,
                const std::vector<std::size_t>& erasures) {
  if (m.straightforward) {
    return s.scalar_decoder.decode_straightforward(b, erasures);
  }
  return s.decoder(m.path).decode(b, erasures);
}

// Skips the benchmark unless the setup is complete and the CPU runs the
// kernel path.
template <typename setup_type>
bool usable(benchmark::State& state, const setup_type& s, const method m) {
  if (!s.ready) {
    state.SkipWithError("codec setup failed");
    return false;
  }
  if (!m.straightforward && (s.decoder(m.path).kernel() != m.path)) {
    state.SkipWithError("the CPU does not run this kernel path");
    return false;
  }
  return true;
}

template <std::size_t fec_length>
void codeword_check(benchmark::State& state, const method m) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  if (!usable(state, s, m)) {
    return;
  }
  typename setup_type::block_type b = s.message;
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_decode(s, m, b, s.no_erasures));
    benchmark::ClobberMemory();
  }
  if (b.data != s.message.data || b.errors_detected != 0) {
    state.SkipWithError("intact code word was changed");
  }
  set_rate(state, setup_type::data_length);
}

// decode or decode_straightforward of a damaged word, restored each iteration.
template <std::size_t fec_length>
void decode_damaged(benchmark::State& state, const method m, const bool erasure_suite) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  if (!usable(state, s, m)) {
    return;
  }
  const auto& damaged = erasure_suite ? s.with_erasures : s.with_errors;
  const auto& erasures = erasure_suite ? s.erasures : s.no_erasures;

  typename setup_type::block_type b = damaged;
  if (!run_decode(s, m, b, erasures) || b.data != s.message.data) {
    state.SkipWithError("damaged word not restored");
    return;
  }
  for (auto _ : state) {
    b = damaged;
    benchmark::DoNotOptimize(run_decode(s, m, b, erasures));
    benchmark::ClobberMemory();
  }
  set_rate(state, setup_type::data_length);
}

template <std::size_t fec_length>
void block_copy(benchmark::State& state) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  typename setup_type::block_type b = s.with_errors;
  for (auto _ : state) {
    b = s.with_errors;
    benchmark::DoNotOptimize(b);
    benchmark::ClobberMemory();
  }
}

template <std::size_t fec_length>
void stage_syndromes(benchmark::State& state) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  gf::field_polynomial syndrome(s.field);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.scalar_decoder.compute_syndrome(s.received, syndrome));
    benchmark::ClobberMemory();
  }
}

template <std::size_t fec_length>
void stage_berlekamp_massey(benchmark::State& state) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  if (!usable(state, s, fast_scalar)) {
    return;
  }
  const gf::field_element one(s.field, 1);
  gf::field_polynomial lambda(s.field);
  for (auto _ : state) {
    lambda = one;
    s.scalar_decoder.modified_berlekamp_massey_algorithm(lambda, s.syndrome, 0);
    benchmark::DoNotOptimize(lambda);
    benchmark::ClobberMemory();
  }
}

template <std::size_t fec_length>
void stage_find_roots(benchmark::State& state) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  if (!usable(state, s, fast_scalar)) {
    return;
  }
  std::vector<int> roots;
  for (auto _ : state) {
    s.scalar_decoder.find_roots(s.lambda, roots);
    benchmark::DoNotOptimize(roots.data());
    benchmark::ClobberMemory();
  }
}

template <std::size_t fec_length>
void stage_forney(benchmark::State& state) {
  using setup_type = codec_setup<fec_length>;
  const setup_type& s = setup_type::get();
  if (!usable(state, s, fast_scalar)) {
    return;
  }
  typename setup_type::block_type b = s.with_errors;
  if (!s.scalar_decoder.forney_algorithm(s.roots, s.lambda, s.syndrome, b) || b.data != s.message.data) {
    state.SkipWithError("Forney step did not restore the word");
    return;
  }
  for (auto _ : state) {
    b = s.with_errors;
    benchmark::DoNotOptimize(s.scalar_decoder.forney_algorithm(s.roots, s.lambda, s.syndrome, b));
    benchmark::ClobberMemory();
  }
}

// The kernels' inputs: fixed columns and scalars, and the field's tables.
gf::column_constants kernel_columns(const gf::kernel_path path, const std::size_t count, const std::size_t rows) {
  return gf::prepare_columns(path, count, rows,
                             [](std::size_t j, std::size_t i) { return (j * 31 + i * 7 + 1) & 0xFF; });
}

template <std::size_t count>
std::array<std::uint8_t, count> kernel_scalars() {
  std::array<std::uint8_t, count> scalars{};
  for (std::size_t j = 0; j < count; ++j) {
    scalars[j] = static_cast<std::uint8_t>((j * 73 + 5) & 0xFF);
  }
  return scalars;
}

// Skips a kernel benchmark unless the CPU runs its path.
bool runs_path(benchmark::State& state, const gf::kernel_path path) {
  if (gf::resolve_kernel_path(path) == path) return true;
  state.SkipWithError("the CPU does not run this kernel path");
  return false;
}

// The kernel over 255 scalars (a whole code word) and 16 * groups rows.
template <std::size_t groups>
void kernel(benchmark::State& state, const gf::kernel_path path) {
  if (!runs_path(state, path)) return;
  const gf::column_constants columns = kernel_columns(path, code_length, 16 * groups);
  const auto scalars = kernel_scalars<code_length>();
  alignas(32) std::array<std::uint8_t, 16 * groups> out{};
  for (auto _ : state) {
    gf::multiply_accumulate<groups>(path, scalars.data(), code_length, columns.data(), columns.stride(),
                                    test_products(path), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The shift register over the message of a code word with 16 * groups
// parity symbols (255 - 16 * groups symbols), from its 16 columns.
template <std::size_t groups>
void shift_register(benchmark::State& state, const gf::kernel_path path) {
  if (!runs_path(state, path)) return;
  constexpr std::size_t count = code_length - 16 * groups;
  const gf::column_constants columns = kernel_columns(path, gf::shift_register_step, 16 * groups);
  const auto scalars = kernel_scalars<count>();
  alignas(32) std::array<std::uint8_t, 16 * groups> out{};
  for (auto _ : state) {
    gf::shift_register_remainder<groups>(path, scalars.data(), count, columns.data(), test_products(path), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

// The erasure locator of 64 erasures of a code with 128 parity symbols: 1
// times 64 linear factors, in a room of 129 coefficients.
void linear_factors(benchmark::State& state, const gf::kernel_path path) {
  if (!runs_path(state, path)) return;
  constexpr std::size_t room = 129;
  const auto factors = kernel_scalars<64>();
  alignas(32) std::array<std::uint8_t, gf::linear_factors_bytes(room)> poly{};
  for (auto _ : state) {
    poly.fill(0);
    poly[0] = 1;
    gf::multiply_linear_factors<room>(path, poly.data(), 1, factors.data(), factors.size(), test_products(path));
    benchmark::DoNotOptimize(poly.data());
    benchmark::ClobberMemory();
  }
}

// The dot product of the shards: 8 rows from 16 inputs of length bytes,
// in the level-2 cache (not all in L1) at 4,096 bytes and at 32,768;
// bytes_per_second counts the multiply-adds' bytes (rows x inputs x
// length). The vectors lie in one buffer, each 64-byte aligned as shards
// usually are, 192 bytes apart beyond their length, so that they do not all
// start at one offset in a page (which makes them compete for the same
// cache sets).
void dot_product(benchmark::State& state, const gf::kernel_path path, const std::size_t length) {
  if (!runs_path(state, path)) return;
  constexpr std::size_t rows = 8;
  constexpr std::size_t inputs = 16;
  const gf::scalar_constants& products = test_products(path);
  const std::size_t stride = length + 192;
  std::vector<std::uint8_t> pool((inputs + rows) * stride + 64);
  std::uint8_t* first = pool.data() + (64 - reinterpret_cast<std::uintptr_t>(pool.data()) % 64) % 64;
  std::vector<const std::uint8_t*> in_pointers;
  std::vector<std::uint8_t*> out_pointers;
  std::vector<const std::uint8_t*> tables;
  for (std::size_t i = 0; i < inputs; ++i) {
    std::uint8_t* v = first + i * stride;
    for (std::size_t x = 0; x < length; ++x) v[x] = static_cast<std::uint8_t>((x * 73 + i) & 0xFF);
    in_pointers.push_back(v);
  }
  for (std::size_t r = 0; r < rows; ++r) out_pointers.push_back(first + (inputs + r) * stride);
  for (std::size_t e = 0; e < rows * inputs; ++e) tables.push_back(products.table((e * 37 + 1) & 0xFF));
  for (auto _ : state) {
    gf::dot_product(path, tables.data(), rows, inputs, in_pointers.data(), out_pointers.data(), length);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rows * inputs * length));
}

// Every path; those this CPU does not run are reported as skipped.
const gf::kernel_path kernel_paths[] = {
    gf::kernel_path::scalar,    gf::kernel_path::ssse3,       gf::kernel_path::avx2, gf::kernel_path::avx512bw,
    gf::kernel_path::avx2_gfni, gf::kernel_path::avx512_gfni, gf::kernel_path::neon};

template <std::size_t fec_length>
void register_code() {
  const std::string fec = std::to_string(fec_length);
  std::vector<method> methods;
  for (const gf::kernel_path path : kernel_paths) methods.push_back({false, path});
  methods.push_back({true, gf::kernel_path::scalar});

  for (const method m : methods) {
    benchmark::RegisterBenchmark(("codeword_check/" + fec + "/" + method_name(m)).c_str(),
                                 [m](benchmark::State& state) { codeword_check<fec_length>(state, m); });
  }
  benchmark::RegisterBenchmark(("stage_syndromes/" + fec).c_str(), stage_syndromes<fec_length>);
  benchmark::RegisterBenchmark(("stage_berlekamp_massey/" + fec).c_str(), stage_berlekamp_massey<fec_length>);
  benchmark::RegisterBenchmark(("stage_find_roots/" + fec).c_str(), stage_find_roots<fec_length>);
  benchmark::RegisterBenchmark(("stage_forney/" + fec).c_str(), stage_forney<fec_length>);
  for (const bool erasure_suite : {false, true}) {
    for (const method m : methods) {
      const std::string name =
          std::string(erasure_suite ? "decode_erasures/" : "decode_errors/") + fec + "/" + method_name(m);
      benchmark::RegisterBenchmark(name.c_str(), [m, erasure_suite](benchmark::State& state) {
        decode_damaged<fec_length>(state, m, erasure_suite);
      });
    }
  }
  benchmark::RegisterBenchmark(("block_copy/" + fec).c_str(), block_copy<fec_length>);
}

template <std::size_t groups>
void register_kernel() {
  for (const gf::kernel_path path : kernel_paths) {
    const std::string name = "kernel/groups:" + std::to_string(groups) + "/" + gf::kernel_path_name(path);
    benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) { kernel<groups>(state, path); });
  }
}

// The shift register has a plain and an AVX2 version; the GFNI sets run the
// plain steps on their own multiply-accumulate.
template <std::size_t groups>
void register_shift_register() {
  for (const gf::kernel_path path :
       {gf::kernel_path::scalar, gf::kernel_path::avx2, gf::kernel_path::avx2_gfni, gf::kernel_path::avx512_gfni}) {
    const std::string name = "shift_register/groups:" + std::to_string(groups) + "/" + gf::kernel_path_name(path);
    benchmark::RegisterBenchmark(name.c_str(),
                                 [path](benchmark::State& state) { shift_register<groups>(state, path); });
  }
}

void register_dot_product() {
  for (const std::size_t length : {std::size_t{4096}, std::size_t{32768}}) {
    for (const gf::kernel_path path : kernel_paths) {
      const std::string name =
          "dot_product/8x16x" + std::to_string(length) + "/" + std::string(gf::kernel_path_name(path));
      benchmark::RegisterBenchmark(name.c_str(),
                                   [path, length](benchmark::State& state) { dot_product(state, path, length); });
    }
  }
}

void register_linear_factors() {
  for (const gf::kernel_path path : kernel_paths) {
    const std::string name = std::string("linear_factors/room:129/") + gf::kernel_path_name(path);
    benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) { linear_factors(state, path); });
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // What the figures were measured on, in the context block Google Benchmark prints first.
  const rs::decoder<code_length, 16> probe(test_field(), first_root_index);
  benchmark::AddCustomContext("date", tarvane::bench::today());
  benchmark::AddCustomContext("cpu_model", tarvane::bench::cpu_model());
  benchmark::AddCustomContext("automatic_kernel_path", gf::kernel_path_name(probe.kernel()));
  benchmark::AddCustomContext("cores", tarvane::bench::cores_description());
  register_code<2>();
  register_code<16>();
  register_code<32>();
  register_code<64>();
  register_code<128>();
  register_dot_product();
  register_kernel<1>();
  register_kernel<2>();
  register_kernel<8>();
  register_shift_register<6>();
  register_shift_register<8>();
  register_linear_factors();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
