// SPDX-License-Identifier: MIT
// Storage shards: a buffer cut into 10 data shards, 4 parity shards made
// for them, all 14 written to files in a directory. Then two shard files
// are deleted and one is silently corrupted; repair, told only which files
// are missing, finds the corrupt shard itself and restores all three.
//
//   example_shards DIRECTORY
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

namespace {

std::string shard_path(const std::string& directory, const std::size_t j) {
  return directory + "/shard_" + std::to_string(j) + ".bin";
}

bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// False when the file is missing or has another length.
bool read_file(const std::string& path, const std::size_t length, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return bytes.size() == length;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: example_shards DIRECTORY\n");
    return 2;
  }

  const std::string directory = argv[1];
  const std::size_t k = 10;
  const std::size_t m = 4;
  const std::size_t length = 4096;  // bytes per shard
  const tarvane::reed_solomon::shard_codec codec(k, m);

  // The data: k * length bytes, shard j holding bytes j * length onwards.
  std::vector<std::vector<std::uint8_t>> shards(k + m, std::vector<std::uint8_t>(length));
  for (std::size_t j = 0; j < k; ++j) {
    for (std::size_t c = 0; c < length; ++c)
      shards[j][c] = static_cast<std::uint8_t>((j * length + c) * 2654435761U >> 13);
  }
  const std::vector<std::vector<std::uint8_t>> original_data(shards.begin(), shards.begin() + k);

  std::vector<const std::uint8_t*> data(k);
  std::vector<std::uint8_t*> parity(m);
  for (std::size_t j = 0; j < k; ++j) data[j] = shards[j].data();
  for (std::size_t r = 0; r < m; ++r) parity[r] = shards[k + r].data();
  codec.encode(data.data(), parity.data(), length);

  for (std::size_t j = 0; j < k + m; ++j) {
    if (!write_file(shard_path(directory, j), shards[j])) {
      std::fprintf(stderr, "cannot write %s\n", shard_path(directory, j).c_str());
      return 1;
    }
  }

  // Damage: shards 2 and 11 deleted, one byte in every 16 of shard 6 changed.
  std::remove(shard_path(directory, 2).c_str());
  std::remove(shard_path(directory, 11).c_str());
  std::vector<std::uint8_t> corrupt = shards[6];
  for (std::size_t c = 0; c < length; c += 16) corrupt[c] ^= 0x40;
  write_file(shard_path(directory, 6), corrupt);

  // Read back what is there; a missing file is a missing shard.
  bool missing[k + m] = {};
  std::vector<std::uint8_t*> pointers(k + m);

  for (std::size_t j = 0; j < k + m; ++j) {
    if (!read_file(shard_path(directory, j), length, shards[j])) {
      missing[j] = true;
      shards[j].assign(length, 0);
    }
    pointers[j] = shards[j].data();
  }

  tarvane::reed_solomon::repair_report report;
  if (!codec.repair(pointers.data(), missing, length, &report)) {
    std::fprintf(stderr, "beyond repair: %zu columns\n", report.failed_columns);
    return 1;
  }

  std::printf("rebuilt %zu missing shards; corrected %zu bytes in %zu shard(s):", report.rebuilt_shards.size(),
              report.corrected_bytes, report.corrected_shards.size());
  for (const std::size_t j : report.corrected_shards) std::printf(" %zu", j);
  std::printf("\n");

  for (std::size_t j = 0; j < k + m; ++j) write_file(shard_path(directory, j), shards[j]);

  const bool restored = std::equal(original_data.begin(), original_data.end(), shards.begin()) &&
                        (report.corrected_shards == std::vector<std::size_t>{6}) &&
                        codec.verify(pointers.data(), length);
  std::printf("%s\n", restored ? "restored" : "FAILED");
  return restored ? 0 : 1;
}
