// SPDX-License-Identifier: MIT
// tarvane-rs: protects a file with a recovery file, verifies it and repairs
// it (docs/recovery_tool.md; the recovery file is docs/recovery_format.md).
//
//   tarvane-rs protect FILE [--redundancy PERCENT | --shards k+m] [-o RECOVERY]
//   tarvane-rs verify FILE [RECOVERY]
//   tarvane-rs repair FILE [RECOVERY] [-o OUT]
//
// The work is cut into slabs: one range of columns over all k + m shards.
// Each worker thread reads a slab with positioned reads (data from FILE,
// parity from the recovery file), checks its chunks against the table, and
// checks, repairs or encodes its columns with the shard codec, so memory
// stays within the bound (--memory) whatever the file's size.
//
// Exit status: 0 intact (or repaired), 1 damaged and repairable (verify),
// 2 not repairable, 3 bad usage or input.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <CLI/CLI.hpp>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

#include "tarvane_rs_format.hpp"

namespace tarvane_rs {
namespace {

constexpr int status_intact = 0;
constexpr int status_repairable = 1;
constexpr int status_unrepairable = 2;
constexpr int status_input = 3;

// Bad usage or input: the message, status 3, nothing written.
struct input_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string system_message(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

std::string human(const double bytes) {
  const char* units[] = {"B", "KiB", "MiB", "GiB", "TiB"};
  double v = bytes;
  int u = 0;
  while (v >= 1024 && u < 4) {
    v /= 1024;
    ++u;
  }
  char text[32];
  std::snprintf(text, sizeof text, u == 0 ? "%.0f %s" : "%.2f %s", v, units[u]);
  return text;
}

// A file descriptor, closed on destruction; reads and writes at offsets,
// from any thread.
class file {
 public:
  file() = default;
  file(const std::string& path, const int flags, const mode_t mode = 0644) : path_(path) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  }
  file(const file&) = delete;
  file& operator=(const file&) = delete;
  ~file() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  std::uint64_t size() const {
    struct stat s;
    if (::fstat(fd_, &s) != 0) throw input_error(system_message("cannot stat", path_));
    return static_cast<std::uint64_t>(s.st_size);
  }

  // Reads up to count bytes at offset; fewer only at the end of the file.
  std::size_t read(std::uint8_t* out, const std::size_t count, const std::uint64_t offset) const {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got = ::pread(fd_, out + done, count - done, static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw input_error(system_message("cannot read", path_));
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return done;
  }

  void write(const std::uint8_t* in, const std::size_t count, const std::uint64_t offset) const {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t put = ::pwrite(fd_, in + done, count - done, static_cast<off_t>(offset + done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) throw input_error(system_message("cannot write", path_));
      done += static_cast<std::size_t>(put);
    }
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// A new file written beside its destination and renamed over it once
// complete; removed if it never gets there.
class staged_file {
 public:
  explicit staged_file(const std::string& destination) : destination_(destination) {
    const std::size_t slash = destination.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : destination.substr(0, slash);
    const std::string base = slash == std::string::npos ? destination : destination.substr(slash + 1);
    std::string pattern = dir + "/." + base + ".tarvane-rs-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw input_error(system_message("cannot create a file in", dir));
    ::close(fd);
    temporary_ = name.data();
    file_ = std::make_unique<file>(temporary_, O_RDWR);
    if (!file_->is_open()) {
      ::unlink(temporary_.c_str());
      throw input_error(system_message("cannot open", temporary_));
    }
  }
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;
  ~staged_file() {
    if (!committed_) ::unlink(temporary_.c_str());
  }

  const file& out() const { return *file_; }

  void resize(const std::uint64_t size) const {
    if (::ftruncate(file_->fd(), static_cast<off_t>(size)) != 0) {
      throw input_error(system_message("cannot size", destination_));
    }
  }

  // Flushed to the disk, given mode, and renamed over the destination.
  void commit(const mode_t mode) {
    if (::fchmod(file_->fd(), mode) != 0 || ::fsync(file_->fd()) != 0) {
      throw input_error(system_message("cannot finish", destination_));
    }
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) {
      throw input_error(system_message("cannot rename the new file to", destination_));
    }
    committed_ = true;
  }

 private:
  std::string destination_;
  std::string temporary_;
  std::unique_ptr<file> file_;
  bool committed_ = false;
};

// Copies the first count bytes of from to the same place in to: in the
// kernel where the file systems allow it, otherwise through a buffer.
void copy_prefix(const file& from, const file& to, const std::uint64_t count) {
  loff_t in = 0;
  loff_t out = 0;
  while (static_cast<std::uint64_t>(in) < count) {
    const ssize_t n = ::copy_file_range(from.fd(), &in, to.fd(), &out,
                                        static_cast<std::size_t>(count - static_cast<std::uint64_t>(in)), 0);
    if (n > 0) continue;
    if (n == 0) throw input_error(from.path() + " shrank while it was repaired");
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM) {
      throw input_error(system_message("cannot copy", from.path()));
    }
    std::vector<std::uint8_t> buffer(std::size_t{1} << 20);
    for (std::uint64_t at = static_cast<std::uint64_t>(in); at < count;) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), count - at));
      if (from.read(buffer.data(), want, at) != want) throw input_error(from.path() + " shrank while it was repaired");
      to.write(buffer.data(), want, at);
      at += want;
    }
    return;
  }
}

// The repaired file, made when the check first has a chunk to write: FILE
// copied beside the destination, whose damaged chunks the check then writes
// over. The copy's flush to the disk starts at once, while the check goes
// on; an intact FILE is never copied.
class repair_target {
 public:
  repair_target(const std::string& destination, const file& input, const std::uint64_t present,
                const std::uint64_t length)
      : destination_(destination), input_(input), present_(present), length_(length) {}
  repair_target(const repair_target&) = delete;
  repair_target& operator=(const repair_target&) = delete;

  // The copy, made by the first caller; the others wait for it. Its maker
  // then starts its flush to the disk while the others go on.
  const file& copy() {
    const file* made_now = nullptr;
    const file* out = nullptr;
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (!staged_) {
        auto made = std::make_unique<staged_file>(destination_);
        made->resize(length_);
        copy_prefix(input_, made->out(), present_);
        staged_ = std::move(made);
        made_now = &staged_->out();
      }
      out = &staged_->out();
    }
    if (made_now) ::sync_file_range(made_now->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
    return *out;
  }

  // Flushed and renamed over the destination (copied first if nothing was
  // written to it).
  void commit(const mode_t mode) {
    copy();
    staged_->commit(mode);
  }

 private:
  std::string destination_;
  const file& input_;
  std::uint64_t present_;
  std::uint64_t length_;
  std::mutex lock_;
  std::unique_ptr<staged_file> staged_;
};

struct settings {
  unsigned threads = 0;  // 0: all cores
  bool quiet = false;
  std::uint64_t memory_mib = 256;
  bool ignore_checksums = false;
};

// A progress bar on standard error, only when it is a terminal.
class progress {
 public:
  progress(const char* label, const std::uint64_t total, const bool quiet)
      : label_(label), total_(std::max<std::uint64_t>(total, 1)) {
    if (quiet || !::isatty(STDERR_FILENO)) return;
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        draw();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      draw();
      std::fputc('\n', stderr);
    });
  }
  progress(const progress&) = delete;
  progress& operator=(const progress&) = delete;
  ~progress() { finish(); }
  // The bar drawn full and ended with a new line.
  void finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void add(const std::uint64_t bytes) { done_ += bytes; }

 private:
  void draw() const {
    const double part = std::min(1.0, static_cast<double>(done_.load()) / static_cast<double>(total_));
    const int width = 40;
    const int filled = static_cast<int>(part * width);
    std::fprintf(stderr, "\r%-8s [%.*s%*s] %3.0f%%", label_, filled, "########################################",
                 width - filled, "", part * 100);
    std::fflush(stderr);
  }

  const char* label_;
  std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// How the columns are cut into slabs and how many threads work on them:
// each thread holds one slab of all shards, and repair needs m chunks more.
struct plan {
  std::uint64_t width = 0;  // columns per slab, a multiple of the chunk
  unsigned threads = 1;
  std::uint64_t slabs = 0;
};

// A slab of all shards at most this large: it stays in the cache from its
// reading to its writing.
constexpr std::uint64_t slab_bytes = std::uint64_t{32} << 20;

plan make_plan(const layout& cut, const settings& s, const std::uint64_t table_memory) {
  // A sixteenth of the bound is left to the program itself (code, stacks,
  // the allocator's own); tables and slabs share the rest.
  const std::uint64_t bound = s.memory_mib * 1024 * 1024 / 16 * 15;
  const std::uint64_t per_thread_least = (cut.shards() + cut.m) * cut.chunk;
  if (bound < table_memory + per_thread_least) {
    throw input_error("--memory " + std::to_string(s.memory_mib) + " MiB is too little for this file: it needs " +
                      std::to_string(((table_memory + per_thread_least) / 15 * 16 + (1 << 20) - 1) >> 20) + " MiB");
  }
  const std::uint64_t chunks = cut.stripes;
  unsigned threads = s.threads != 0 ? s.threads : std::max(1u, std::thread::hardware_concurrency());
  plan p;
  p.threads = static_cast<unsigned>(std::min<std::uint64_t>(threads, chunks));
  for (;;) {
    const std::uint64_t per_thread = (bound - table_memory) / p.threads;
    const std::uint64_t fit = per_thread / cut.chunk - cut.m;  // chunks of all shards, less repair's
    const std::uint64_t width_chunks = fit / cut.shards();
    if (width_chunks >= 1 || p.threads == 1) {
      // At most slab_bytes of all shards, so that a slab stays in the cache
      // between its reading, checking and writing; and enough slabs for
      // every thread.
      const std::uint64_t most = std::max<std::uint64_t>(1, slab_bytes / cut.shards() / cut.chunk);
      const std::uint64_t share = (chunks + p.threads - 1) / p.threads;
      p.width = std::max<std::uint64_t>(1, std::min({width_chunks, most, share})) * cut.chunk;
      break;
    }
    --p.threads;
  }
  p.slabs = (cut.row + p.width - 1) / p.width;
  return p;
}

// Runs work(slab) for every slab on the plan's threads; the first error
// stops the others and is thrown again here.
template <typename Work>
void for_each_slab(const plan& p, Work work) {
  std::atomic<std::uint64_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex lock;
  std::exception_ptr error;
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < p.threads; ++t) {
    threads.emplace_back([&] {
      try {
        auto state = work.make_state();
        for (std::uint64_t slab; !stop && (slab = next++) < p.slabs;) work(state, slab);
      } catch (...) {
        std::lock_guard<std::mutex> guard(lock);
        if (!error) error = std::current_exception();
        stop = true;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  if (error) std::rethrow_exception(error);
}

// One slab of all shards in memory, and the codec of one thread.
struct slab_buffers {
  slab_buffers(const layout& cut, const std::uint64_t width)
      : codec(cut.k, cut.m), bytes(cut.shards() * width), shards(cut.shards()) {
    for (std::uint64_t j = 0; j < cut.shards(); ++j) shards[j] = bytes.data() + j * width;
  }
  tarvane::reed_solomon::shard_codec codec;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t*> shards;
};

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

double seconds_since(const std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string rate(const std::uint64_t bytes, const double seconds) {
  return human(static_cast<double>(bytes) / std::max(seconds, 1e-9)) + "/s";
}

// The runs of data shard r's column groups first .. first + count - 1 in
// FILE (two at most, for the shard's rotation): visit(FILE's offset, the
// first group's index from first, groups).
template <typename Visit>
void for_each_run(const layout& cut, const std::uint64_t r, const std::uint64_t first, const std::uint64_t count,
                  Visit visit) {
  const std::uint64_t start = (first + cut.rotation(r)) % cut.stripes;
  const std::uint64_t head = std::min(count, cut.stripes - start);
  visit(r * cut.row + start * cut.chunk, std::uint64_t{0}, head);
  if (head < count) visit(r * cut.row, head, count - head);
}

// Turns groups chunks of data shard r from FILE's order into the shard's
// (forward) or back.
void turn(const layout& cut, const std::uint64_t r, std::uint8_t* chunks, const std::uint64_t groups,
          const bool forward) {
  const std::uint64_t s = cut.shift(r);
  if (s == 0) return;
  const std::uint64_t C = cut.chunk;
  // Each chunk rotated through a copy of its shorter end: three block moves
  // instead of std::rotate's byte swaps.
  const std::uint64_t head = forward ? C - s : s;  // the bytes that move to the end
  std::vector<std::uint8_t> keep(std::min(head, C - head));
  for (std::uint64_t i = 0; i < groups; ++i) {
    std::uint8_t* c = chunks + i * C;
    if (head <= C - head) {
      std::memcpy(keep.data(), c, head);
      std::memmove(c, c + head, C - head);
      std::memcpy(c + C - head, keep.data(), head);
    } else {
      std::memcpy(keep.data(), c + head, C - head);
      std::memmove(c + C - head, c, head);
      std::memcpy(c, keep.data(), C - head);
    }
  }
}

// ----------------------------------------------------------------- protect

int protect(const std::string& path, const std::string& recovery_path, const double redundancy,
            const std::string& shards_text, const settings& s) {
  const auto start = std::chrono::steady_clock::now();
  std::uint32_t k = 0;
  std::uint32_t m = 0;
  if (!shards_text.empty()) {
    unsigned long a = 0;
    unsigned long b = 0;
    char tail = 0;
    if (std::sscanf(shards_text.c_str(), "%lu+%lu%c", &a, &b, &tail) != 2 || a == 0 || b == 0 || a + b > 255) {
      throw input_error("--shards takes k+m with k, m >= 1 and k + m <= 255, not \"" + shards_text + "\"");
    }
    k = static_cast<std::uint32_t>(a);
    m = static_cast<std::uint32_t>(b);
  } else {
    if (!(redundancy > 0) || redundancy > 1000) throw input_error("--redundancy takes a percentage in (0, 1000]");
    // The longest code with m / k closest to the redundancy: the longer the
    // code word, the steadier its share of damage.
    m = static_cast<std::uint32_t>(std::lround(255.0 * redundancy / (100.0 + redundancy)));
    m = std::min<std::uint32_t>(std::max<std::uint32_t>(m, 1), 254);
    k = 255 - m;
  }

  file input(path, O_RDONLY);
  if (!input.is_open()) throw input_error(system_message("cannot open", path));
  struct stat st;
  if (::fstat(input.fd(), &st) != 0) throw input_error(system_message("cannot stat", path));
  if (!S_ISREG(st.st_mode)) throw input_error(path + " is not a regular file");
  const std::uint64_t length = static_cast<std::uint64_t>(st.st_size);

  header h;
  h.cut = layout::make(length, k, m);
  h.name = base_name(path);
  const layout& cut = h.cut;
  std::vector<std::uint64_t> table(cut.entries());
  const plan p = make_plan(cut, s, cut.entries() * 8);

  staged_file output(recovery_path);
  output.resize(cut.recovery_size());
  progress bar("protect", cut.k * cut.row, s.quiet);

  struct work_t {
    const layout& cut;
    const plan& p;
    const file& input;
    const file& out;
    std::vector<std::uint64_t>& table;
    progress& bar;
    slab_buffers make_state() const { return slab_buffers(cut, p.width); }
    void operator()(slab_buffers& b, const std::uint64_t slab) const {
      const std::uint64_t first = slab * p.width;
      const std::uint64_t width = std::min(p.width, cut.row - first);
      for (std::uint64_t r = 0; r < cut.k; ++r) {
        for_each_run(cut, r, first / cut.chunk, width / cut.chunk,
                     [&](const std::uint64_t offset, const std::uint64_t at, const std::uint64_t groups) {
                       std::uint8_t* to = b.shards[r] + at * cut.chunk;
                       const std::uint64_t bytes = groups * cut.chunk;
                       const std::uint64_t wanted =
                           offset < cut.file_length ? std::min(bytes, cut.file_length - offset) : 0;
                       const std::size_t got = input.read(to, wanted, offset);
                       if (got != wanted) throw input_error(input.path() + " shrank while it was read");
                       std::memset(to + got, 0, bytes - got);
                       turn(cut, r, to, groups, true);
                     });
      }
      b.codec.encode(b.shards.data(), b.shards.data() + cut.k, width);
      const std::uint64_t chunks = width / cut.chunk;
      for (std::uint64_t j = 0; j < cut.shards(); ++j) {
        for (std::uint64_t i = 0; i < chunks; ++i) {
          const std::uint64_t e = cut.entry(j, first / cut.chunk + i);
          table[e] = chunk_checksum(b.shards[j] + i * cut.chunk, cut.chunk, e);
        }
      }
      for (std::uint64_t q = 0; q < cut.m; ++q) {
        out.write(b.shards[cut.k + q], width, cut.parity_offset() + q * cut.row + first);
      }
      bar.add(width * cut.k);
    }
  };
  for_each_slab(p, work_t{cut, p, input, output.out(), table, bar});
  bar.finish();

  const std::vector<std::uint64_t> data(table.begin(),
                                        table.begin() + static_cast<std::ptrdiff_t>(cut.k * cut.stripes));
  fingerprint(data, length, h.fingerprint);
  const std::vector<std::uint8_t> head = h.bytes();
  output.out().write(head.data(), head.size(), 0);
  output.out().write(head.data(), head.size(), cut.end_header());
  std::vector<std::uint8_t> block(block_bytes);
  for (std::uint64_t b = 0; b < cut.table_blocks(); ++b) {
    table_block(table, b, block.data());
    output.out().write(block.data(), block_bytes, cut.table_a() + b * block_bytes);
    output.out().write(block.data(), block_bytes, cut.table_b() + b * block_bytes);
  }
  output.commit(0644);

  const double t = seconds_since(start);
  if (!s.quiet) {
    std::printf("protected %s (%s) with %u+%u shards of %s chunks: %s (%s, %.1f %%) in %.2f s, %s, %u threads\n",
                path.c_str(), human(static_cast<double>(length)).c_str(), cut.k, cut.m, human(cut.chunk).c_str(),
                recovery_path.c_str(), human(static_cast<double>(cut.recovery_size())).c_str(),
                length ? 100.0 * static_cast<double>(cut.recovery_size()) / static_cast<double>(length) : 0.0, t,
                rate(length, t).c_str(), p.threads);
  }
  return status_intact;
}

// ------------------------------------------------------- verify and repair

// The recovery file opened: its header, from the first copy that holds.
struct recovery {
  file in;
  header h;
  std::uint64_t size = 0;

  explicit recovery(const std::string& path) : in(path, O_RDONLY) {
    if (!in.is_open()) throw input_error(system_message("cannot open the recovery file", path));
    size = in.size();
    std::vector<std::uint8_t> block(block_bytes);
    bool future = false;
    bool ours = false;
    std::uint32_t version = 0;
    std::vector<std::uint64_t> places = {0};
    if (size >= 2 * block_bytes) places.push_back(size - block_bytes);
    for (const std::uint64_t place : places) {
      if (in.read(block.data(), block_bytes, place) != block_bytes) continue;
      const header::parsed result = header::parse(block.data(), h, version);
      if (result == header::parsed::ok) return;
      future = future || result == header::parsed::future_version;
      ours = ours || result != header::parsed::not_ours;
    }
    if (future) {
      throw input_error(path + " has format version " + std::to_string(version) + ", newer than this tool's (" +
                        std::to_string(format_version) + "): use a newer tarvane-rs");
    }
    if (ours) throw input_error(path + ": both copies of its header are damaged");
    throw input_error(path + " is not a tarvane-rs recovery file (or it is truncated and its header lost)");
  }
};

// What one pass over the slabs found.
struct findings {
  // Per data chunk, in file order: 0 intact, 1 damaged and repaired (in
  // memory), 2 damaged beyond repair.
  std::vector<std::uint8_t> state;
  std::vector<std::uint64_t> actual;   // the data chunks' checksums after repair
  std::uint64_t recovery_damaged = 0;  // parity chunks bad or corrected
  std::uint64_t silent_bytes = 0;      // bytes corrected in chunks whose checksum was not known bad
  std::uint64_t known_matched = 0;     // data chunks of FILE whose checksum matched
  std::uint64_t known_mismatched = 0;
  std::uint64_t unrepairable_groups = 0;
  std::mutex lock;
};

struct check_work {
  const layout& cut;
  const plan& p;
  const file& input;
  const std::uint64_t present;  // bytes of FILE there, at most its protected length
  const recovery& rec;
  const std::vector<std::uint64_t>& table;
  const std::vector<std::uint8_t>& known;
  findings& found;
  repair_target* out;  // repair: where the repaired chunks go
  progress& bar;

  struct state_t {
    slab_buffers b;
    std::vector<std::uint8_t> status;  // per chunk of the slab: 0 good, 1 unknown, 2 bad
    std::vector<std::uint64_t> sums;
  };
  state_t make_state() const {
    const std::uint64_t chunks = p.width / cut.chunk;
    return state_t{slab_buffers(cut, p.width), std::vector<std::uint8_t>(cut.shards() * chunks),
                   std::vector<std::uint64_t>(cut.shards() * chunks)};
  }

  void operator()(state_t& st, const std::uint64_t slab) const {
    enum : std::uint8_t { good = 0, unknown = 1, bad = 2 };
    const std::uint64_t first = slab * p.width;
    const std::uint64_t width = std::min(p.width, cut.row - first);
    const std::uint64_t chunks = width / cut.chunk;
    const std::uint64_t first_chunk = first / cut.chunk;
    const std::uint64_t C = cut.chunk;
    std::uint8_t* const* shards = st.b.shards.data();
    auto status = [&](const std::uint64_t j, const std::uint64_t i) -> std::uint8_t& {
      return st.status[j * chunks + i];
    };

    // The data from FILE: bytes it no longer has are missing, bytes past
    // its protected length are zeros.
    for (std::uint64_t r = 0; r < cut.k; ++r) {
      for_each_run(cut, r, first_chunk, chunks,
                   [&](const std::uint64_t offset, const std::uint64_t at, const std::uint64_t groups) {
                     std::uint8_t* to = shards[r] + at * C;
                     const std::uint64_t bytes = groups * C;
                     const std::uint64_t wanted = offset < present ? std::min(bytes, present - offset) : 0;
                     const std::size_t got = input.read(to, wanted, offset);
                     std::memset(to + got, 0, bytes - got);
                     turn(cut, r, to, groups, true);
                     for (std::uint64_t i = 0; i < groups; ++i) {
                       const std::uint64_t begin = offset + i * C;
                       const bool lost = begin < cut.file_length && std::min(begin + C, cut.file_length) > offset + got;
                       status(r, at + i) = lost ? bad : unknown;
                     }
                   });
    }
    // The parity from the recovery file: what it lacks is missing.
    for (std::uint64_t q = 0; q < cut.m; ++q) {
      const std::uint64_t offset = cut.parity_offset() + q * cut.row + first;
      const std::size_t got = offset < rec.size ? rec.in.read(shards[cut.k + q], width, offset) : 0;
      std::memset(shards[cut.k + q] + got, 0, width - got);
      for (std::uint64_t i = 0; i < chunks; ++i) status(cut.k + q, i) = (i + 1) * C > got ? bad : unknown;
    }

    // Chunk checksums: a known checksum that differs makes the chunk an
    // erasure; one that agrees, a good chunk.
    std::uint64_t matched = 0;
    std::uint64_t mismatched = 0;
    bool data_good = true;  // every data chunk matches its checksum
    bool none_bad = true;
    for (std::uint64_t j = 0; j < cut.shards(); ++j) {
      for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t e = cut.entry(j, first_chunk + i);
        const std::uint64_t sum = chunk_checksum(shards[j] + i * C, C, e);
        st.sums[j * chunks + i] = sum;
        std::uint8_t& s = status(j, i);
        if (s == unknown && known[e]) s = table[e] == sum ? good : bad;
        const bool in_file = j < cut.k && e * C < cut.file_length;
        if (in_file && known[e]) (table[e] == sum ? matched : mismatched)++;
        if (j < cut.k) data_good = data_good && s == good;
        none_bad = none_bad && s != bad;
      }
    }

    std::vector<std::uint8_t> chunk_state(cut.k * chunks, 0);
    std::uint64_t recovery_damaged = 0;
    std::uint64_t silent = 0;
    std::uint64_t failed_groups = 0;

    // Data chunks that match their checksums are intact (XXH3-64 misses a
    // change once in 2^64); the code checks the columns of the others, and
    // of chunks whose checksums are lost or ignored: the whole slab at once
    // when no chunk is known bad, otherwise a chunk's columns at a time.
    if (data_good) {
      for (std::uint64_t q = 0; q < cut.m; ++q) {
        for (std::uint64_t i = 0; i < chunks; ++i) recovery_damaged += status(cut.k + q, i) == bad;
      }
    } else if (!none_bad || !st.b.codec.verify(shards, width)) {
      std::vector<std::uint8_t*> group(cut.shards());
      bool missing[255];
      std::uint64_t run_end = 0;  // groups before it rebuilt with an earlier one
      bool run_rebuilt = false;
      for (std::uint64_t i = 0; i < chunks; ++i) {
        bool any_bad = false;
        bool group_data_good = true;
        std::uint64_t parity_bad = 0;
        for (std::uint64_t j = 0; j < cut.shards(); ++j) {
          group[j] = shards[j] + i * C;
          missing[j] = status(j, i) == bad;
          any_bad = any_bad || missing[j];
          if (j < cut.k) group_data_good = group_data_good && status(j, i) == good;
          if (j >= cut.k) parity_bad += missing[j];
        }
        if (group_data_good) {
          recovery_damaged += parity_bad;
          continue;
        }
        if (!any_bad && st.b.codec.verify(group.data(), C)) continue;
        // Every chunk either known good or marked: erasures only, rebuilt
        // with one matrix for all the columns. Chunks of unknown state:
        // their errors are located column by column.
        bool all_known = true;
        for (std::uint64_t j = 0; j < cut.shards(); ++j) all_known = all_known && status(j, i) != unknown;
        tarvane::reed_solomon::repair_report report;
        bool repaired = false;
        if (all_known) {
          // The following groups whose chunks are in the same states are
          // rebuilt with this one: one erasure pattern, one call.
          if (i >= run_end) {
            run_end = i + 1;
            auto same = [&](const std::uint64_t g) {
              for (std::uint64_t j = 0; j < cut.shards(); ++j) {
                if (status(j, g) != status(j, i)) return false;
              }
              return true;
            };
            while (run_end < chunks && same(run_end)) ++run_end;
            std::vector<std::uint8_t*> run(cut.shards());
            for (std::uint64_t j = 0; j < cut.shards(); ++j) run[j] = shards[j] + i * C;
            run_rebuilt = st.b.codec.reconstruct(run.data(), missing, (run_end - i) * C);
          }
          repaired = run_rebuilt;
          if (repaired) {
            for (std::uint64_t j = 0; j < cut.shards(); ++j) {
              if (missing[j]) report.rebuilt_shards.push_back(j);
            }
          }
        } else {
          repaired = st.b.codec.repair(group.data(), missing, C, &report);
        }
        // More marked chunks than the code can rebuild: they may hold only a
        // few wrong bytes each (a byte changed in many chunks), which the
        // code can locate, column by column, when none is marked.
        bool unmarked = false;
        if (!repaired && any_bad) {
          report = tarvane::reed_solomon::repair_report();
          repaired = st.b.codec.repair(group.data(), nullptr, C, &report);
          unmarked = true;
        }
        // What was rebuilt or corrected must agree with every checksum known.
        std::vector<bool> changed(cut.shards(), false);
        for (const std::size_t j : report.rebuilt_shards) changed[j] = true;
        for (const std::size_t j : report.corrected_shards) changed[j] = true;
        if (repaired) {
          for (std::uint64_t j = 0; j < cut.shards(); ++j) {
            if (!changed[j]) continue;
            const std::uint64_t e = cut.entry(j, first_chunk + i);
            const std::uint64_t sum = chunk_checksum(group[j], C, e);
            st.sums[j * chunks + i] = sum;
            if (known[e] && table[e] != sum) repaired = false;
          }
        }
        bool data_lost = false;
        for (std::uint64_t j = 0; j < cut.shards(); ++j) {
          const bool damaged = repaired ? changed[j] : status(j, i) != good;
          if (!damaged) continue;
          if (j >= cut.k) {
            ++recovery_damaged;
          } else {
            chunk_state[j * chunks + i] = repaired ? 1 : 2;
            data_lost = data_lost || !repaired;
          }
        }
        // Bytes corrected in chunks not marked missing: what no checksum told.
        if (repaired && !unmarked) silent += report.corrected_bytes;
        if (data_lost) ++failed_groups;
      }
    }

    std::lock_guard<std::mutex> guard(found.lock);
    for (std::uint64_t r = 0; r < cut.k; ++r) {
      for (std::uint64_t i = 0; i < chunks; ++i) {
        const std::uint64_t e = cut.entry(r, first_chunk + i);
        found.state[e] = chunk_state[r * chunks + i];
        found.actual[e] = st.sums[r * chunks + i];
      }
    }
    found.recovery_damaged += recovery_damaged;
    found.silent_bytes += silent;
    found.known_matched += matched;
    found.known_mismatched += mismatched;
    found.unrepairable_groups += failed_groups;
    // Repair: the repaired chunks written over the copy of FILE, each run
    // of them at once.
    if (out && failed_groups == 0) {
      for (std::uint64_t r = 0; r < cut.k; ++r) {
        for_each_run(cut, r, first_chunk, chunks,
                     [&](const std::uint64_t offset, const std::uint64_t at, const std::uint64_t groups) {
                       for (std::uint64_t i = 0; i < groups;) {
                         if (chunk_state[r * chunks + at + i] == 0) {
                           ++i;
                           continue;
                         }
                         std::uint64_t end = i + 1;
                         while (end < groups && chunk_state[r * chunks + at + end] != 0) ++end;
                         const std::uint64_t begin = offset + i * C;
                         if (begin < cut.file_length) {
                           std::uint8_t* run = shards[r] + (at + i) * C;
                           turn(cut, r, run, end - i, false);
                           out->copy().write(run, std::min((end - i) * C, cut.file_length - begin), begin);
                         }
                         i = end;
                       }
                     });
      }
    }
    bar.add(width * cut.k);
  }
};

struct check_outcome {
  int status = status_intact;
  std::uint64_t damaged_chunks = 0;
  std::uint64_t lost_chunks = 0;
  std::uint64_t damaged_bytes = 0;
  std::uint64_t recovery_damaged = 0;
  std::uint64_t silent_bytes = 0;
  bool fingerprint_holds = false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> regions;  // damaged byte ranges of FILE [first, end)
  std::vector<bool> region_lost;
};

// One pass over FILE and its recovery file; with out, the repaired data is
// written there.
check_outcome check(const std::string& path, const file& input, const recovery& rec, const settings& s,
                    repair_target* out, const char* label) {
  const layout& cut = rec.h.cut;
  const std::uint64_t size = input.size();
  if (size > cut.file_length) {
    throw input_error(path + " has grown since it was protected: " + std::to_string(size) + " bytes, " +
                      std::to_string(cut.file_length) + " then (the recovery file was made for \"" + rec.h.name +
                      "\")");
  }
  const std::uint64_t present = size;

  std::vector<std::uint64_t> table(cut.entries(), 0);
  std::vector<std::uint8_t> known(cut.entries(), 0);
  if (!s.ignore_checksums) {
    std::vector<std::uint8_t> block(block_bytes);
    for (std::uint64_t b = 0; b < cut.table_blocks(); ++b) {
      for (const std::uint64_t place : {cut.table_a(), cut.table_b()}) {
        const std::uint64_t offset = place + b * block_bytes;
        if (offset + block_bytes > rec.size) continue;
        if (rec.in.read(block.data(), block_bytes, offset) != block_bytes) continue;
        if (read_table_block(block.data(), b, table, known)) break;
      }
    }
  }

  findings found;
  found.state.assign(cut.entries(), 0);
  found.actual.assign(cut.k * cut.stripes, 0);
  const std::uint64_t table_memory = cut.entries() * (8 + 1 + 1) + cut.k * cut.stripes * 8;
  const plan p = make_plan(cut, s, table_memory);
  progress bar(label, cut.k * cut.row, s.quiet);
  for_each_slab(p, check_work{cut, p, input, present, rec, table, known, found, out, bar});
  bar.finish();

  check_outcome o;
  std::uint8_t print[16];
  fingerprint(found.actual, cut.file_length, print);
  o.fingerprint_holds = std::memcmp(print, rec.h.fingerprint, 16) == 0;
  o.recovery_damaged = found.recovery_damaged;
  o.silent_bytes = found.silent_bytes;
  for (std::uint64_t e = 0; e < cut.k * cut.stripes; ++e) {
    const std::uint8_t st = found.state[e];
    if (st == 0) continue;
    const std::uint64_t begin = e * cut.chunk;
    if (begin >= cut.file_length) continue;
    const std::uint64_t end = std::min(begin + cut.chunk, cut.file_length);
    ++o.damaged_chunks;
    if (st == 2) ++o.lost_chunks;
    o.damaged_bytes += end - begin;
    if (!o.regions.empty() && o.regions.back().second == begin && o.region_lost.back() == (st == 2)) {
      o.regions.back().second = end;
    } else {
      o.regions.emplace_back(begin, end);
      o.region_lost.push_back(st == 2);
    }
  }
  if (found.unrepairable_groups != 0 || !o.fingerprint_holds) {
    o.status = status_unrepairable;
  } else if (o.damaged_chunks != 0) {
    o.status = status_repairable;
  }
  // Beyond repair with not one chunk in agreement: another file's.
  if (o.status == status_unrepairable && found.known_matched == 0 && found.known_mismatched > 0) {
    throw input_error("no chunk of " + path + " matches the recovery file: it was made for another file (\"" +
                      rec.h.name + "\")");
  }
  if (size < cut.file_length && o.status == status_intact) o.status = status_repairable;
  return o;
}

void describe(const std::string& path, const std::uint64_t size, const check_outcome& o, const layout& cut,
              const bool repair) {
  const std::size_t shown = 20;
  for (std::size_t i = 0; i < o.regions.size() && i < shown; ++i) {
    std::printf("  damaged: bytes %llu .. %llu (%s)%s\n", static_cast<unsigned long long>(o.regions[i].first),
                static_cast<unsigned long long>(o.regions[i].second - 1),
                human(static_cast<double>(o.regions[i].second - o.regions[i].first)).c_str(),
                o.region_lost[i] ? ", beyond repair" : "");
  }
  if (o.regions.size() > shown) std::printf("  ... and %zu more damaged regions\n", o.regions.size() - shown);
  if (size < cut.file_length) {
    std::printf("  %s is %llu bytes shorter than when it was protected\n", path.c_str(),
                static_cast<unsigned long long>(cut.file_length - size));
  }
  if (o.silent_bytes != 0) {
    std::printf("  %llu bytes of corruption that no checksum showed %s\n",
                static_cast<unsigned long long>(o.silent_bytes), repair ? "corrected" : "found");
  }
  if (o.recovery_damaged != 0) {
    std::printf("  the recovery file has %llu damaged chunks of %s (run protect again to renew it)\n",
                static_cast<unsigned long long>(o.recovery_damaged), human(cut.chunk).c_str());
  }
}

int verify(const std::string& path, const std::string& recovery_path, const settings& s) {
  const auto start = std::chrono::steady_clock::now();
  const recovery rec(recovery_path);
  file input(path, O_RDONLY);
  if (!input.is_open()) throw input_error(system_message("cannot open", path));
  const std::uint64_t size = input.size();
  const check_outcome o = check(path, input, rec, s, nullptr, "verify");
  const double t = seconds_since(start);
  if (!s.quiet) {
    describe(path, size, o, rec.h.cut, false);
    const char* verdict = o.status == status_intact       ? "intact"
                          : o.status == status_repairable ? "damaged, repairable"
                                                          : "damaged, NOT repairable";
    std::printf("%s: %s; %llu damaged chunks (%s) in %zu regions; %s checked in %.2f s, %s\n", path.c_str(), verdict,
                static_cast<unsigned long long>(o.damaged_chunks), human(static_cast<double>(o.damaged_bytes)).c_str(),
                o.regions.size(), human(static_cast<double>(rec.h.cut.file_length)).c_str(), t,
                rate(rec.h.cut.file_length, t).c_str());
  }
  return o.status;
}

int repair(const std::string& path, const std::string& recovery_path, const std::string& output_path,
           const settings& s) {
  const auto start = std::chrono::steady_clock::now();
  const recovery rec(recovery_path);
  file input(path, O_RDONLY);
  if (!input.is_open()) throw input_error(system_message("cannot open", path));
  struct stat st;
  if (::fstat(input.fd(), &st) != 0) throw input_error(system_message("cannot stat", path));
  const std::uint64_t size = static_cast<std::uint64_t>(st.st_size);
  const std::string destination = output_path.empty() ? path : output_path;

  // One pass: FILE is copied once the first damaged chunk is found, and the
  // repaired chunks are written over the copy; an intact FILE is left
  // alone, and the copy of one beyond repair is removed.
  repair_target target(destination, input, size, rec.h.cut.file_length);
  const check_outcome after = check(path, input, rec, s, &target, "repair");
  if (!s.quiet) describe(path, size, after, rec.h.cut, true);
  if (after.status == status_unrepairable) {
    std::printf("%s: NOT repairable (%llu of %llu damaged chunks beyond the code's reach); nothing written\n",
                path.c_str(), static_cast<unsigned long long>(after.lost_chunks),
                static_cast<unsigned long long>(after.damaged_chunks));
    return status_unrepairable;
  }
  if (after.status == status_intact && output_path.empty()) {
    if (!s.quiet) std::printf("%s: intact, nothing to repair (%.2f s)\n", path.c_str(), seconds_since(start));
    return status_intact;
  }
  target.commit(st.st_mode & 07777);
  const double t = seconds_since(start);
  if (!s.quiet) {
    std::printf("%s: repaired %llu chunks (%s) in %zu regions, written to %s; %s in %.2f s, %s\n", path.c_str(),
                static_cast<unsigned long long>(after.damaged_chunks),
                human(static_cast<double>(after.damaged_bytes)).c_str(), after.regions.size(), destination.c_str(),
                human(static_cast<double>(rec.h.cut.file_length)).c_str(), t, rate(rec.h.cut.file_length, t).c_str());
  }
  return status_intact;
}

}  // namespace
}  // namespace tarvane_rs

int main(int argc, char** argv) {
  using namespace tarvane_rs;
  CLI::App app(
      "tarvane-rs: protect a file with a Reed-Solomon recovery file, verify it, repair it.\n"
      "Exit status: 0 intact (or repaired), 1 damaged but repairable, 2 not repairable, 3 bad usage or "
      "input.");
  app.require_subcommand(1);
  settings s;
  std::string path;
  std::string recovery_path;
  std::string output_path;
  double redundancy = 10;
  std::string shards_text;

  auto common = [&](CLI::App* sub) {
    sub->add_option("--threads", s.threads, "Worker threads (default: all cores)")->check(CLI::Range(1u, 4096u));
    sub->add_option("--memory", s.memory_mib, "Memory bound in MiB (default 256)")->check(CLI::Range(1u, 1u << 20));
    sub->add_flag("-q,--quiet", s.quiet, "No progress bar, no summary");
  };
  CLI::App* protect_cmd = app.add_subcommand("protect", "Write a recovery file for FILE");
  protect_cmd->add_option("FILE", path, "The file to protect")->required();
  auto* r_opt = protect_cmd->add_option("--redundancy", redundancy, "Parity as a percentage of the data (default 10)");
  auto* s_opt = protect_cmd->add_option("--shards", shards_text, "Data and parity shards of a code word, e.g. 232+23");
  r_opt->excludes(s_opt);
  protect_cmd->add_option("-o,--output", recovery_path, "The recovery file (default FILE.trs)");
  common(protect_cmd);

  CLI::App* verify_cmd = app.add_subcommand("verify", "Check FILE against its recovery file");
  verify_cmd->add_option("FILE", path, "The protected file")->required();
  verify_cmd->add_option("RECOVERY", recovery_path, "The recovery file (default FILE.trs)");
  verify_cmd->add_flag("--ignore-checksums", s.ignore_checksums, "Locate damage by the code alone");
  common(verify_cmd);

  CLI::App* repair_cmd = app.add_subcommand("repair", "Restore FILE from its recovery file");
  repair_cmd->add_option("FILE", path, "The damaged file")->required();
  repair_cmd->add_option("RECOVERY", recovery_path, "The recovery file (default FILE.trs)");
  repair_cmd->add_option("-o,--output", output_path, "Write the repaired file here instead of over FILE");
  repair_cmd->add_flag("--ignore-checksums", s.ignore_checksums, "Locate damage by the code alone");
  common(repair_cmd);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : status_input;
  }
  if (recovery_path.empty()) recovery_path = path + ".trs";

  try {
    if (protect_cmd->parsed()) return protect(path, recovery_path, redundancy, shards_text, s);
    if (verify_cmd->parsed()) return verify(path, recovery_path, s);
    return repair(path, recovery_path, output_path, s);
  } catch (const input_error& e) {
    std::fprintf(stderr, "tarvane-rs: error: %s\n", e.what());
    return status_input;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tarvane-rs: error: %s\n", e.what());
    return status_input;
  }
}
