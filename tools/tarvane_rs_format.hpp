// SPDX-License-Identifier: MIT
// The recovery file of tarvane-rs (docs/recovery_format.md): its layout, its
// header and its checksum table, written and read in little-endian order
// whatever the host.
//
// FILE, padded with zeros, is cut into k data shards of row bytes each,
// shard r holding bytes r * row .. (r + 1) * row - 1; column j of the k data
// shards and the m parity shards is one code word. Each shard is cut into
// stripes chunks of chunk bytes, a data shard's chunks rotated and their
// bytes turned (layout::rotation, layout::shift); every chunk has an
// XXH3-64 checksum in the table. The recovery file is
//
//   header | table copy A | parity shards 0 .. m-1 | table copy B | header
#ifndef TARVANE_RS_FORMAT_HPP
#define TARVANE_RS_FORMAT_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <xxhash.h>

namespace tarvane_rs {

constexpr std::uint32_t format_version = 1;
constexpr std::size_t block_bytes = 4096;  // a header, a table block
constexpr std::size_t entries_per_block = (block_bytes - 8) / 8;
constexpr char magic[8] = {'T', 'A', 'R', 'V', 'A', 'N', 'R', 'S'};
constexpr std::uint32_t smallest_chunk = 64;
constexpr std::uint32_t largest_chunk = 1u << 24;
// The table's entries are kept in memory: at most this many chunks.
constexpr std::uint64_t most_entries = std::uint64_t{1} << 21;

inline void put32(std::uint8_t* p, const std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put64(std::uint8_t* p, const std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint32_t get32(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}
inline std::uint64_t get64(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The code and the cut of FILE; every offset of the recovery file follows.
struct layout {
  std::uint32_t k = 0;
  std::uint32_t m = 0;
  std::uint32_t chunk = 0;
  std::uint64_t file_length = 0;
  std::uint64_t stripes = 0;  // chunks per shard
  std::uint64_t row = 0;      // bytes per shard: stripes * chunk

  std::uint64_t shards() const { return std::uint64_t{k} + m; }
  std::uint64_t entries() const { return shards() * stripes; }
  // Data shard r holds its chunks rotated by rotation(r): its column group
  // g is its chunk (g + rotation(r)) mod stripes, FILE's chunk r * stripes
  // + that, so that damage recurring at a fixed stride in FILE does not
  // fall on the same columns of every shard. Parity shards are not rotated.
  std::uint64_t rotation(const std::uint64_t shard) const {
    if (shard >= k) return 0;
    std::uint8_t b[8];
    put64(b, shard);
    return XXH64(b, 8, 0) % stripes;
  }
  // Within each of its chunks, data shard r's bytes are turned by shift(r):
  // chunk byte b sits at column (b + shift(r)) mod chunk of the group, so
  // that bytes at one offset of many chunks (a stride of FILE that is a
  // multiple of the chunk) fall on different columns.
  std::uint64_t shift(const std::uint64_t shard) const {
    if (shard >= k) return 0;
    std::uint8_t b[8];
    put64(b, shard);
    return (XXH64(b, 8, 0) >> 32) % chunk;
  }
  // The table entry of the chunk at column group g of shard; for a data
  // shard, also FILE's chunk (at byte entry * chunk).
  std::uint64_t entry(const std::uint64_t shard, const std::uint64_t g) const {
    return shard * stripes + (g + rotation(shard)) % stripes;
  }
  std::uint64_t table_blocks() const { return (entries() + entries_per_block - 1) / entries_per_block; }
  std::uint64_t table_bytes() const { return table_blocks() * block_bytes; }
  std::uint64_t table_a() const { return block_bytes; }
  std::uint64_t parity_offset() const { return table_a() + table_bytes(); }
  std::uint64_t table_b() const { return parity_offset() + std::uint64_t{m} * row; }
  std::uint64_t end_header() const { return table_b() + table_bytes(); }
  std::uint64_t recovery_size() const { return end_header() + block_bytes; }

  // The cut of a file of length bytes for k + m shards: 4 KiB chunks (the
  // sector size), smaller for a file of less than k of them, larger when
  // the table would hold more than most_entries.
  static layout make(const std::uint64_t length, const std::uint32_t data_shards, const std::uint32_t parity_shards) {
    layout l;
    l.k = data_shards;
    l.m = parity_shards;
    l.file_length = length;
    l.chunk = 4096;
    while (l.chunk > smallest_chunk && std::uint64_t{l.k} * l.chunk > length) l.chunk /= 2;
    for (;;) {
      const std::uint64_t per_row = std::uint64_t{l.k} * l.chunk;
      l.stripes = std::max<std::uint64_t>(1, (length + per_row - 1) / per_row);
      if (l.entries() <= most_entries || l.chunk >= largest_chunk) break;
      l.chunk *= 2;
    }
    l.row = l.stripes * l.chunk;
    return l;
  }

  // Whether a header's values make a layout this tool can hold.
  bool sane() const {
    if (k == 0 || m == 0 || shards() > 255) return false;
    if (chunk < smallest_chunk || chunk > largest_chunk || (chunk & (chunk - 1)) != 0) return false;
    if (stripes == 0 || entries() > most_entries || row != stripes * chunk) return false;
    return file_length <= std::uint64_t{k} * row;
  }
};

struct header {
  layout cut;
  std::uint8_t fingerprint[16] = {};  // XXH3-128 of the data chunks' checksums
  std::string name;                   // FILE's name when protected

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> b(block_bytes, 0);
    std::memcpy(b.data(), magic, 8);
    put32(&b[8], format_version);
    put32(&b[12], static_cast<std::uint32_t>(block_bytes));
    put32(&b[16], cut.k);
    put32(&b[20], cut.m);
    put32(&b[24], cut.chunk);
    const std::size_t name_length = std::min<std::size_t>(name.size(), 255);
    put32(&b[28], static_cast<std::uint32_t>(name_length));
    put64(&b[32], cut.file_length);
    put64(&b[40], cut.stripes);
    put64(&b[48], cut.row);
    std::memcpy(&b[56], fingerprint, 16);
    std::memcpy(&b[72], name.data(), name_length);
    put64(&b[block_bytes - 8], XXH3_64bits(b.data(), block_bytes - 8));
    return b;
  }

  enum class parsed { ok, not_ours, future_version, damaged };

  // Reads one copy of the header from block_bytes bytes.
  static parsed parse(const std::uint8_t* b, header& out, std::uint32_t& version) {
    if (std::memcmp(b, magic, 8) != 0) return parsed::not_ours;
    // A later version may lay its header out otherwise: its number first.
    version = get32(&b[8]);
    if (version > format_version) return parsed::future_version;
    if (get64(&b[block_bytes - 8]) != XXH3_64bits(b, block_bytes - 8)) return parsed::damaged;
    if (version == 0 || get32(&b[12]) != block_bytes) return parsed::damaged;
    out.cut.k = get32(&b[16]);
    out.cut.m = get32(&b[20]);
    out.cut.chunk = get32(&b[24]);
    const std::uint32_t name_length = get32(&b[28]);
    out.cut.file_length = get64(&b[32]);
    out.cut.stripes = get64(&b[40]);
    out.cut.row = get64(&b[48]);
    std::memcpy(out.fingerprint, &b[56], 16);
    if (name_length > 255 || !out.cut.sane()) return parsed::damaged;
    out.name.assign(reinterpret_cast<const char*>(&b[72]), name_length);
    return parsed::ok;
  }
};

// A chunk's checksum; the seed, its entry, ties it to its place.
inline std::uint64_t chunk_checksum(const std::uint8_t* data, const std::size_t length, const std::uint64_t entry) {
  return XXH3_64bits_withSeed(data, length, entry);
}

// FILE's fingerprint: XXH3-128 of its data chunks' checksums in entry order,
// seeded with its length.
inline void fingerprint(const std::vector<std::uint64_t>& data_checksums, const std::uint64_t length,
                        std::uint8_t out[16]) {
  std::vector<std::uint8_t> bytes(data_checksums.size() * 8);
  for (std::size_t i = 0; i < data_checksums.size(); ++i) put64(&bytes[8 * i], data_checksums[i]);
  const XXH128_hash_t h = XXH3_128bits_withSeed(bytes.data(), bytes.size(), length);
  put64(out, h.low64);
  put64(out + 8, h.high64);
}

// Table block b: entries b * entries_per_block onwards, then its checksum
// seeded with b, so that a block in another place does not pass.
inline void table_block(const std::vector<std::uint64_t>& entries, const std::uint64_t b, std::uint8_t* out) {
  std::memset(out, 0, block_bytes);
  const std::uint64_t first = b * entries_per_block;
  const std::uint64_t count = std::min<std::uint64_t>(entries_per_block, entries.size() - first);
  for (std::uint64_t i = 0; i < count; ++i) put64(out + 8 * i, entries[first + i]);
  put64(out + block_bytes - 8, XXH3_64bits_withSeed(out, block_bytes - 8, b));
}

// Reads table block b into entries where its checksum holds; false when not.
inline bool read_table_block(const std::uint8_t* in, const std::uint64_t b, std::vector<std::uint64_t>& entries,
                             std::vector<std::uint8_t>& known) {
  if (get64(in + block_bytes - 8) != XXH3_64bits_withSeed(in, block_bytes - 8, b)) return false;
  const std::uint64_t first = b * entries_per_block;
  const std::uint64_t count = std::min<std::uint64_t>(entries_per_block, entries.size() - first);
  for (std::uint64_t i = 0; i < count; ++i) {
    entries[first + i] = get64(in + 8 * i);
    known[first + i] = 1;
  }
  return true;
}

}  // namespace tarvane_rs

#endif
