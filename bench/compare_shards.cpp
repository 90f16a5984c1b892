// SPDX-License-Identifier: MIT
// Shards beside ISA-L: this codec's shard_codec (encode, reconstruct,
// verify, repair) and ISA-L's ec_encode_data with its rebuild, for k data
// and m parity shards of one length, on one core and on all cores, with the
// machine's streaming read bandwidth as the floor beside them.
//
// Every figure is GB/s of data: k x length bytes per operation, 1 GB = 10^9
// bytes (the counter "GB", per second of the timed region). On n cores, n
// benchmark threads run the operation each on shards of their own, as a
// storage server codes many objects at once; the figure is their sum.
// (Cutting one operation's shards into column ranges, one a thread, made
// the figures hang on the slowest thread of 15 on this shared machine, and
// on cache lines crossing between neighbouring ranges.)
//
//   ours/encode           the m parity shards from the k data shards;
//   ours/reconstruct_m    m shards missing: the first ceil(m/2) data shards
//                         and the last floor(m/2) parity shards;
//   ours/reconstruct_1    one shard missing: data shard k/2;
//   ours/verify           intact shards, every column checked;
//   ours/repair_1         data shard k/2 overwritten whole with noise, no
//                         list of bad shards given (the noise is written
//                         again before each operation, outside the timing);
//   isal/encode           ec_encode_data with ec_init_tables on rows k ..
//                         k+m-1 of gf_gen_cauchy1_matrix (tables made once);
//   isal/reconstruct_m,   its rebuild of the same shards: gf_invert_matrix on
//   isal/reconstruct_1    the first k surviving rows, the rows of the lost
//                         shards from the inverse, ec_init_tables and
//                         ec_encode_data, all inside the timing, as a user
//                         pays it per rebuild;
//   isal/reconstruct_m_prepared  the same with the decode tables made once
//                         outside the timing: its apply alone;
//   alternated/repair_1   repair_1 and reconstruct_1 in turn (one core),
//                         their medians and ratio (repair over reconstruct);
//   alternated/verify     encode and verify in turn, likewise (verify over
//                         encode);
//   memory/read           summing a 1 GiB buffer (memory's streaming read
//                         bandwidth, the floor of every operation on shards
//                         that do not fit in the caches).
//
// Names: <library>/<operation>/k:K/m:M/length:L/manual_time/threads:N
// (memory/read/manual_time/threads:N: each thread sums 1/N of the buffer).
// Every rebuilt or
// repaired shard is compared with its original after the timed loop, and
// every return value is checked; a failure marks the benchmark as an error
// and makes the exit status 1.
//
//   tarvane_bench_compare_shards [--cores N] [--kernel PATH] [--no-alternated] [Google Benchmark flags]
//
// --kernel runs our shard codec on that kernel path (kernel_path_name:
// scalar, avx2, avx512bw, ...) instead of the automatic one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <isa-l/erasure_code.h>
}

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

#include "tarvane_bench_machine.hpp"
#include "tarvane_bench_median.hpp"

namespace {

namespace rs = tarvane::reed_solomon;
namespace gf = tarvane::galois;

using clock_type = std::chrono::steady_clock;

std::atomic<bool> any_failure{false};

// The kernel path of our shard codecs (--kernel).
gf::kernel_path codec_path = gf::kernel_path::automatic;

void fail(benchmark::State& state, const char* message) {
  any_failure = true;
  state.SkipWithError(message);
}

// 64-byte aligned bytes.
struct aligned_bytes {
  explicit aligned_bytes(const std::size_t size)
      : data(static_cast<std::uint8_t*>(std::aligned_alloc(64, std::max<std::size_t>(64, (size + 63) & ~63UL)))) {
    if (data == nullptr) throw std::bad_alloc();
  }
  aligned_bytes(const aligned_bytes&) = delete;
  aligned_bytes& operator=(const aligned_bytes&) = delete;
  aligned_bytes(aligned_bytes&& other) noexcept : data(other.data) { other.data = nullptr; }
  aligned_bytes& operator=(aligned_bytes&& other) noexcept {
    std::swap(data, other.data);
    return *this;
  }
  ~aligned_bytes() { std::free(data); }
  std::uint8_t* data;
};

// Pseudo-random bytes, fast enough for hundreds of megabytes.
void fill_random(std::uint8_t* out, const std::size_t size, std::uint64_t seed) {
  seed = seed * 0x9E3779B97F4A7C15ULL + 1;
  for (std::size_t i = 0; i < size; i += 8) {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    const std::size_t n = std::min<std::size_t>(8, size - i);
    std::memcpy(out + i, &seed, n);
  }
}

// One shape's shards: k data shards, m parity shards of ours and m of
// ISA-L's, and a noise shard for repair.
struct shard_set {
  std::size_t k = 0;
  std::size_t m = 0;
  std::size_t length = 0;
  std::vector<aligned_bytes> ours;  // k data, then ours m parity
  std::vector<aligned_bytes> isal;  // ISA-L's m parity
  aligned_bytes noise{64};
  std::vector<unsigned char> isal_matrix;  // (k + m) x k, gf_gen_cauchy1_matrix
  std::vector<unsigned char> isal_tables;  // of rows k .. k + m - 1

  // shard j of ours (j < k + m), or of ISA-L's shards (data shared).
  std::uint8_t* ours_shard(const std::size_t j) const { return ours[j].data; }
  std::uint8_t* isal_shard(const std::size_t j) const { return j < k ? ours[j].data : isal[j - k].data; }
};

// The memory benchmark's buffer, freed when the first shards are made.
std::unique_ptr<aligned_bytes> read_buffer_storage;

// Each benchmark thread's shards of the most recent shape it asked for,
// made when it asks for another; slots for every thread made in main.
std::vector<std::unique_ptr<shard_set>> thread_shards;

const shard_set& shards_for(const benchmark::State& state, const std::size_t k, const std::size_t m,
                            const std::size_t length) {
  std::unique_ptr<shard_set>& current = thread_shards.at(static_cast<std::size_t>(state.thread_index()));
  if (current && current->k == k && current->m == m && current->length == length) return *current;

  if (state.thread_index() == 0) read_buffer_storage.reset();
  current.reset();
  auto set = std::make_unique<shard_set>();
  set->k = k;
  set->m = m;
  set->length = length;
  for (std::size_t j = 0; j < k + m; ++j) set->ours.emplace_back(length);
  for (std::size_t j = 0; j < m; ++j) set->isal.emplace_back(length);
  set->noise = aligned_bytes(length);
  const std::size_t seed = 1000000 * static_cast<std::size_t>(state.thread_index()) + 1000 * k;
  for (std::size_t j = 0; j < k; ++j) fill_random(set->ours[j].data, length, seed + j);
  fill_random(set->noise.data, length, 77);

  const rs::shard_codec codec(k, m, codec_path);
  std::vector<const std::uint8_t*> data(k);
  std::vector<std::uint8_t*> parity(m);
  for (std::size_t j = 0; j < k; ++j) data[j] = set->ours[j].data;
  for (std::size_t r = 0; r < m; ++r) parity[r] = set->ours[k + r].data;
  codec.encode(data.data(), parity.data(), length);

  set->isal_matrix.resize((k + m) * k);
  gf_gen_cauchy1_matrix(set->isal_matrix.data(), static_cast<int>(k + m), static_cast<int>(k));
  set->isal_tables.resize(32 * k * m);
  ec_init_tables(static_cast<int>(k), static_cast<int>(m), set->isal_matrix.data() + k * k, set->isal_tables.data());
  std::vector<unsigned char*> in(k);
  std::vector<unsigned char*> out(m);
  for (std::size_t j = 0; j < k; ++j) in[j] = set->ours[j].data;
  for (std::size_t r = 0; r < m; ++r) out[r] = set->isal[r].data;
  ec_encode_data(static_cast<int>(length), static_cast<int>(k), static_cast<int>(m), set->isal_tables.data(), in.data(),
                 out.data());

  current = std::move(set);
  return *current;
}

// The k + m shards of ours, in order.
std::vector<std::uint8_t*> ours_pointers(const shard_set& set) {
  std::vector<std::uint8_t*> shards(set.k + set.m);
  for (std::size_t j = 0; j < set.k + set.m; ++j) shards[j] = set.ours_shard(j);
  return shards;
}

// The shards lost in reconstruct_m: the first ceil(m/2) data shards and
// the last floor(m/2) parity shards.
std::vector<std::size_t> lost_shards_m(const std::size_t k, const std::size_t m) {
  std::vector<std::size_t> lost;
  for (std::size_t j = 0; j < (m + 1) / 2; ++j) lost.push_back(j);
  for (std::size_t j = k + m - m / 2; j < k + m; ++j) lost.push_back(j);
  return lost;
}

// Times operation, after prepare (untimed).
template <typename Operation, typename Prepare>
void timed_loop(benchmark::State& state, const std::size_t data_bytes, Operation operation, Prepare prepare) {
  for (auto _ : state) {
    prepare();
    const auto start = clock_type::now();
    operation();
    state.SetIterationTime(std::chrono::duration<double>(clock_type::now() - start).count());
  }
  state.counters["GB"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(data_bytes) / 1.0e9, benchmark::Counter::kIsRate);
}

template <typename Operation>
void timed_loop(benchmark::State& state, const std::size_t data_bytes, Operation operation) {
  timed_loop(state, data_bytes, operation, [] {});
}

struct shape {
  std::size_t k;
  std::size_t m;
  std::size_t length;
};

// Copies of the listed shards, to compare with after the timed loop.
std::vector<std::vector<std::uint8_t>> copies(const std::vector<std::uint8_t*>& shards,
                                              const std::vector<std::size_t>& which, const std::size_t length) {
  std::vector<std::vector<std::uint8_t>> out;
  for (const std::size_t j : which) out.emplace_back(shards[j], shards[j] + length);
  return out;
}

bool same(const std::vector<std::uint8_t*>& shards, const std::vector<std::size_t>& which,
          const std::vector<std::vector<std::uint8_t>>& originals, const std::size_t length) {
  for (std::size_t t = 0; t < which.size(); ++t) {
    if (length != 0 && std::memcmp(shards[which[t]], originals[t].data(), length) != 0) return false;
  }
  return true;
}

std::vector<std::size_t> every_index(const std::size_t count) {
  std::vector<std::size_t> out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = i;
  return out;
}

void ours_encode(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<const std::uint8_t*> data(s.k);
  std::vector<std::uint8_t*> parity(s.m);
  for (std::size_t j = 0; j < s.k; ++j) data[j] = set.ours_shard(j);
  for (std::size_t r = 0; r < s.m; ++r) parity[r] = set.ours_shard(s.k + r);
  const std::vector<std::size_t> all = every_index(s.m);
  const auto originals = copies(parity, all, s.length);
  for (std::uint8_t* shard : parity) std::memset(shard, 0xA5, s.length);
  const rs::shard_codec codec(s.k, s.m, codec_path);

  timed_loop(state, s.k * s.length, [&] { codec.encode(data.data(), parity.data(), s.length); });

  if (!same(parity, all, originals, s.length)) fail(state, "encode wrote other parity than before");
}

void ours_reconstruct(benchmark::State& state, const shape s, const std::vector<std::size_t> lost) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<std::uint8_t*> shards = ours_pointers(set);
  const auto originals = copies(shards, lost, s.length);
  for (const std::size_t j : lost) std::memset(shards[j], 0xA5, s.length);
  std::unique_ptr<bool[]> missing(new bool[s.k + s.m]());
  for (const std::size_t j : lost) missing[j] = true;
  const rs::shard_codec codec(s.k, s.m, codec_path);
  bool refused = false;

  timed_loop(state, s.k * s.length, [&] {
    if (!codec.reconstruct(shards.data(), missing.get(), s.length)) refused = true;
  });

  if (refused) {
    fail(state, "reconstruct returned false");
  } else if (!same(shards, lost, originals, s.length)) {
    fail(state, "reconstruct wrote other bytes than the lost ones");
  }
}

void ours_verify(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<const std::uint8_t*> shards(s.k + s.m);
  for (std::size_t j = 0; j < s.k + s.m; ++j) shards[j] = set.ours_shard(j);
  const rs::shard_codec codec(s.k, s.m, codec_path);
  bool refused = false;

  timed_loop(state, s.k * s.length, [&] {
    if (!codec.verify(shards.data(), s.length)) refused = true;
  });

  if (refused) fail(state, "verify found intact shards damaged");
}

void ours_repair(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  const std::size_t target = s.k / 2;
  std::vector<std::uint8_t*> shards = ours_pointers(set);
  const auto originals = copies(shards, {target}, s.length);
  const rs::shard_codec codec(s.k, s.m, codec_path);
  bool refused = false;
  bool wrong_report = false;

  timed_loop(
      state, s.k * s.length,
      [&] {
        rs::repair_report report;
        if (!codec.repair(shards.data(), s.length, &report)) {
          refused = true;
        } else if (report.corrected_shards.size() != 1 || report.corrected_shards[0] != target) {
          wrong_report = true;
        }
      },
      [&] { std::memcpy(shards[target], set.noise.data, s.length); });

  if (refused) {
    fail(state, "repair returned false");
  } else if (wrong_report) {
    fail(state, "repair reported other shards than the corrupted one");
  } else if (!same(shards, {target}, originals, s.length)) {
    fail(state, "repair left the corrupted shard wrong");
  }
}

// Two operations on the same shards in turn, one sample of each per
// iteration, the one that goes first changing every iteration, so that a
// change in the host's speed, and whatever the first leaves in the caches
// for the second, falls on both alike. Each side is a prepare (untimed) and
// an operation that returns whether it did what it should. The counters:
// each side's median µs an operation (<name>_us) and ratio, the second's
// over the first's.
struct timed_side {
  const char* name;
  std::function<void()> prepare;
  std::function<bool()> operation;
};

void alternated(benchmark::State& state, const std::size_t data_bytes, const timed_side& first,
                const timed_side& second) {
  std::vector<double> first_us;
  std::vector<double> second_us;
  bool first_goes_first = true;
  bool good = true;
  const auto sample = [&good](const timed_side& side, std::vector<double>& samples) {
    side.prepare();
    const auto start = clock_type::now();
    good = side.operation() && good;
    samples.push_back(std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
  };

  for (auto _ : state) {
    if (first_goes_first) {
      sample(first, first_us);
      sample(second, second_us);
    } else {
      sample(second, second_us);
      sample(first, first_us);
    }
    first_goes_first = !first_goes_first;
    state.SetIterationTime((first_us.back() + second_us.back()) * 1.0e-6);
  }

  if (!good) fail(state, "an operation did not do what it should");
  if (first_us.empty()) return;
  const double f = tarvane::bench::median(first_us);
  const double r = tarvane::bench::median(second_us);
  state.counters[std::string(first.name) + "_us"] = f;
  state.counters[std::string(second.name) + "_us"] = r;
  state.counters["ratio"] = r / f;
  state.counters["GB"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * 2.0 * static_cast<double>(data_bytes) / 1.0e9,
                         benchmark::Counter::kIsRate);
}

// repair_1 beside reconstruct_1: the same shard, data shard k/2, overwritten
// with noise for repair and marked missing for reconstruct.
void alternated_repair(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  const std::size_t target = s.k / 2;
  std::vector<std::uint8_t*> shards = ours_pointers(set);
  const auto originals = copies(shards, {target}, s.length);
  std::unique_ptr<bool[]> missing(new bool[s.k + s.m]());
  missing[target] = true;
  const rs::shard_codec codec(s.k, s.m, codec_path);

  const timed_side rebuild{"reconstruct_1", [] {},
                           [&] { return codec.reconstruct(shards.data(), missing.get(), s.length); }};
  const timed_side repair{"repair_1", [&] { std::memcpy(shards[target], set.noise.data, s.length); },
                          [&] {
                            rs::repair_report report;
                            return codec.repair(shards.data(), s.length, &report) &&
                                   report.corrected_shards.size() == 1 && report.corrected_shards[0] == target;
                          }};
  alternated(state, s.k * s.length, rebuild, repair);
  if (!same(shards, {target}, originals, s.length)) fail(state, "repair or reconstruct left the shard wrong");
}

// verify of intact shards beside encode.
void alternated_verify(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<const std::uint8_t*> data(s.k);
  std::vector<std::uint8_t*> parity(s.m);
  std::vector<const std::uint8_t*> shards(s.k + s.m);
  for (std::size_t j = 0; j < s.k; ++j) data[j] = set.ours_shard(j);
  for (std::size_t r = 0; r < s.m; ++r) parity[r] = set.ours_shard(s.k + r);
  for (std::size_t j = 0; j < s.k + s.m; ++j) shards[j] = set.ours_shard(j);
  const rs::shard_codec codec(s.k, s.m, codec_path);

  const timed_side encode{"encode", [] {},
                          [&] {
                            codec.encode(data.data(), parity.data(), s.length);
                            return true;
                          }};
  const timed_side verify{"verify", [] {}, [&] { return codec.verify(shards.data(), s.length); }};
  alternated(state, s.k * s.length, encode, verify);
}

void isal_encode(benchmark::State& state, const shape s) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<unsigned char*> data(s.k);
  std::vector<unsigned char*> parity(s.m);
  for (std::size_t j = 0; j < s.k; ++j) data[j] = set.isal_shard(j);
  for (std::size_t r = 0; r < s.m; ++r) parity[r] = set.isal_shard(s.k + r);
  const std::vector<std::size_t> all = every_index(s.m);
  const auto originals = copies(parity, all, s.length);
  for (unsigned char* shard : parity) std::memset(shard, 0xA5, s.length);
  std::vector<unsigned char> tables = set.isal_tables;

  timed_loop(state, s.k * s.length, [&] {
    ec_encode_data(static_cast<int>(s.length), static_cast<int>(s.k), static_cast<int>(s.m), tables.data(), data.data(),
                   parity.data());
  });

  if (!same(parity, all, originals, s.length)) fail(state, "ec_encode_data wrote other parity than before");
}

// ISA-L's rebuild of the lost shards from the first k others: the decode
// rows from the inverse of the survivors' rows of the encode matrix.
struct isal_rebuild {
  isal_rebuild(const shard_set& set, const std::vector<std::size_t>& lost) : k(set.k), lost_(lost) {
    std::vector<bool> is_lost(set.k + set.m, false);
    for (const std::size_t j : lost) is_lost[j] = true;
    for (std::size_t j = 0; j < set.k + set.m && survivors.size() < set.k; ++j) {
      if (!is_lost[j]) survivors.push_back(j);
    }
    survivor_rows.resize(k * k);
    inverse.resize(k * k);
    rows.resize(lost.size() * k);
    tables.resize(32 * k * lost.size());
  }

  // Fills tables; false when the survivors' rows are singular.
  bool prepare(const std::vector<unsigned char>& matrix) {
    for (std::size_t r = 0; r < k; ++r) std::memcpy(&survivor_rows[r * k], &matrix[survivors[r] * k], k);
    if (gf_invert_matrix(survivor_rows.data(), inverse.data(), static_cast<int>(k)) != 0) return false;
    for (std::size_t t = 0; t < lost_.size(); ++t) {
      const std::size_t j = lost_[t];
      if (j < k) {
        std::memcpy(&rows[t * k], &inverse[j * k], k);
        continue;
      }
      for (std::size_t c = 0; c < k; ++c) {
        unsigned char sum = 0;
        for (std::size_t i = 0; i < k; ++i) sum ^= gf_mul(matrix[j * k + i], inverse[i * k + c]);
        rows[t * k + c] = sum;
      }
    }
    ec_init_tables(static_cast<int>(k), static_cast<int>(lost_.size()), rows.data(), tables.data());
    return true;
  }

  void apply(const std::size_t length, unsigned char** in, unsigned char** out) {
    ec_encode_data(static_cast<int>(length), static_cast<int>(k), static_cast<int>(lost_.size()), tables.data(), in,
                   out);
  }

  std::size_t k;
  std::vector<std::size_t> lost_;
  std::vector<std::size_t> survivors;
  std::vector<unsigned char> survivor_rows;
  std::vector<unsigned char> inverse;
  std::vector<unsigned char> rows;
  std::vector<unsigned char> tables;
};

void isal_reconstruct(benchmark::State& state, const shape s, const std::vector<std::size_t> lost,
                      const bool prepared) {
  const shard_set& set = shards_for(state, s.k, s.m, s.length);
  std::vector<unsigned char*> shards(s.k + s.m);
  for (std::size_t j = 0; j < s.k + s.m; ++j) shards[j] = set.isal_shard(j);
  const auto originals = copies(shards, lost, s.length);
  for (const std::size_t j : lost) std::memset(shards[j], 0xA5, s.length);

  isal_rebuild rebuild(set, lost);
  std::vector<unsigned char*> in;
  std::vector<unsigned char*> out;
  for (const std::size_t j : rebuild.survivors) in.push_back(shards[j]);
  for (const std::size_t j : lost) out.push_back(shards[j]);
  bool singular = prepared && !rebuild.prepare(set.isal_matrix);

  timed_loop(state, s.k * s.length, [&] {
    if (!prepared && !rebuild.prepare(set.isal_matrix)) {
      singular = true;
      return;
    }
    rebuild.apply(s.length, in.data(), out.data());
  });

  if (singular) {
    fail(state, "gf_invert_matrix found the survivors' rows singular");
  } else if (!same(shards, lost, originals, s.length)) {
    fail(state, "ISA-L's rebuild wrote other bytes than the lost ones");
  }
}

constexpr std::size_t read_bytes = std::size_t{1} << 30;

// 1 GiB, every byte written once so that it is backed by memory; made in
// the benchmark's setup, before its threads start.
const std::uint64_t* read_buffer() {
  if (!read_buffer_storage) {
    read_buffer_storage = std::make_unique<aligned_bytes>(read_bytes);
    fill_random(read_buffer_storage->data, read_bytes, 5);
  }
  return reinterpret_cast<const std::uint64_t*>(read_buffer_storage->data);
}

// Each of the threads sums its share of the buffer.
void memory_read(benchmark::State& state) {
  const std::size_t threads = static_cast<std::size_t>(state.threads());
  const std::size_t part = (read_bytes / threads) & ~static_cast<std::size_t>(63);
  const std::uint64_t* words = read_buffer() + part / 8 * static_cast<std::size_t>(state.thread_index());
  std::uint64_t sum = 0;

  timed_loop(state, part, [&] {
    std::uint64_t a = 0, b = 0, c = 0, d = 0;
    for (std::size_t i = 0; i < part / 8; i += 4) {
      a += words[i];
      b += words[i + 1];
      c += words[i + 2];
      d += words[i + 3];
    }
    sum += a ^ b ^ c ^ d;
  });
  benchmark::DoNotOptimize(sum);
}

// The path with that name (kernel_path_name), and whether this CPU runs
// it: a forced path must not fall back quietly.
bool kernel_path_named(const std::string& text, gf::kernel_path& path) {
  for (const gf::kernel_path p :
       {gf::kernel_path::automatic, gf::kernel_path::scalar, gf::kernel_path::ssse3, gf::kernel_path::avx2,
        gf::kernel_path::avx512bw, gf::kernel_path::avx2_gfni, gf::kernel_path::avx512_gfni, gf::kernel_path::neon}) {
    if (text == gf::kernel_path_name(p)) {
      if (gf::resolve_kernel_path(p) != p && p != gf::kernel_path::automatic) {
        std::fprintf(stderr, "--kernel %s: this CPU or build does not run that path\n", text.c_str());
        return false;
      }
      path = p;
      return true;
    }
  }
  std::fprintf(stderr, "--kernel takes automatic, scalar, ssse3, avx2, avx512bw, avx2_gfni, avx512_gfni or neon\n");
  return false;
}

std::string name(const char* library, const char* operation, const shape& s) {
  return std::string(library) + "/" + operation + "/k:" + std::to_string(s.k) + "/m:" + std::to_string(s.m) +
         "/length:" + std::to_string(s.length);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t all_cores = tarvane::bench::allowed_core_count();
  if (all_cores == 0) all_cores = std::max(1U, tarvane::bench::core_count());

  // --cores N: the all-cores figure's thread count; --no-alternated leaves
  // out the alternated pairs (their counters differ from the others', which
  // the CSV output cannot hold); the rest is Google Benchmark's.
  bool with_alternated = true;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cores" && i + 1 < argc) {
      all_cores = std::max<std::size_t>(1, std::strtoul(argv[++i], nullptr, 10));
    } else if (arg.compare(0, 8, "--cores=") == 0) {
      all_cores = std::max<std::size_t>(1, std::strtoul(arg.c_str() + 8, nullptr, 10));
    } else if (arg == "--no-alternated") {
      with_alternated = false;
    } else if (arg == "--kernel" && i + 1 < argc) {
      if (!kernel_path_named(argv[++i], codec_path)) return 2;
    } else {
      rest.push_back(argv[i]);
    }
  }
  int rest_count = static_cast<int>(rest.size());
  thread_shards.resize(all_cores);

  const rs::shard_codec probe(10, 4, codec_path);
  // The machine line, its "single-threaded" replaced by the threads run here.
  std::string machine = tarvane::bench::machine_line(gf::kernel_path_name(probe.kernel()));
  const std::string::size_type single = machine.rfind(", single-threaded");
  if (single != std::string::npos) machine.erase(single);
  std::printf("%s; threads: 1 and %zu, each on shards of its own\n", machine.c_str(), all_cores);
  std::fflush(stdout);
  benchmark::AddCustomContext("date", tarvane::bench::today());
  benchmark::AddCustomContext("cpu_model", tarvane::bench::cpu_model());
  benchmark::AddCustomContext("automatic_kernel_path", gf::kernel_path_name(probe.kernel()));
  benchmark::AddCustomContext("cores", std::to_string(tarvane::bench::core_count()));
  benchmark::AddCustomContext("threads", "1 and " + std::to_string(all_cores));

  std::vector<int> thread_counts{1};
  if (all_cores > 1) thread_counts.push_back(static_cast<int>(all_cores));

  for (const int threads : thread_counts) {
    benchmark::RegisterBenchmark("memory/read", [](benchmark::State& st) { memory_read(st); })
        ->Setup([](const benchmark::State&) { read_buffer(); })
        ->Threads(threads)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }

  const std::size_t shapes[][2] = {{10, 4}, {17, 3}, {64, 16}, {200, 55}};
  const std::size_t lengths[] = {64 * 1024, 1024 * 1024};

  for (const auto& km : shapes) {
    for (const std::size_t length : lengths) {
      for (const int threads : thread_counts) {
        const shape s{km[0], km[1], length};
        const std::vector<std::size_t> lost_m = lost_shards_m(s.k, s.m);
        const std::vector<std::size_t> lost_1{s.k / 2};
        const auto add = [threads](const std::string& n, auto&& function) {
          benchmark::RegisterBenchmark(n.c_str(), function)
              ->Threads(threads)
              ->UseManualTime()
              ->Unit(benchmark::kMicrosecond);
        };
        add(name("ours", "encode", s), [s](benchmark::State& st) { ours_encode(st, s); });
        add(name("ours", "reconstruct_m", s), [s, lost_m](benchmark::State& st) { ours_reconstruct(st, s, lost_m); });
        add(name("ours", "reconstruct_1", s), [s, lost_1](benchmark::State& st) { ours_reconstruct(st, s, lost_1); });
        add(name("ours", "verify", s), [s](benchmark::State& st) { ours_verify(st, s); });
        add(name("ours", "repair_1", s), [s](benchmark::State& st) { ours_repair(st, s); });
        add(name("isal", "encode", s), [s](benchmark::State& st) { isal_encode(st, s); });
        add(name("isal", "reconstruct_m", s),
            [s, lost_m](benchmark::State& st) { isal_reconstruct(st, s, lost_m, false); });
        add(name("isal", "reconstruct_1", s),
            [s, lost_1](benchmark::State& st) { isal_reconstruct(st, s, lost_1, false); });
        add(name("isal", "reconstruct_m_prepared", s),
            [s, lost_m](benchmark::State& st) { isal_reconstruct(st, s, lost_m, true); });
        if (with_alternated && (threads == 1)) {
          add(name("alternated", "repair_1", s), [s](benchmark::State& st) { alternated_repair(st, s); });
          add(name("alternated", "verify", s), [s](benchmark::State& st) { alternated_verify(st, s); });
        }
      }
    }
  }

  benchmark::Initialize(&rest_count, rest.data());
  if (benchmark::ReportUnrecognizedArguments(rest_count, rest.data())) return 2;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return any_failure ? 1 : 0;
}
