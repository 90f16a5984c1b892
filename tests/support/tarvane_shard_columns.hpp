// SPDX-License-Identifier: MIT
// The reference for shard repair: every column of the shards decoded on its
// own, as a word of the shard codec's code.
#ifndef TARVANE_SHARD_COLUMNS_HPP
#define TARVANE_SHARD_COLUMNS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon_shard_codec.hpp>

namespace tarvane {
namespace test_support {

// The k + m shards of length bytes with each column decoded by the codec's
// code, the lost shards erased; all_restored says whether every column
// decoded (a column that did not is left as it was).
inline std::vector<std::vector<std::uint8_t>> decode_columns(const reed_solomon::shard_codec& codec,
                                                             const std::uint8_t* const* shards,
                                                             const std::vector<std::size_t>& lost,
                                                             const std::size_t length, bool& all_restored) {
  const std::size_t n = codec.total_shards();
  std::vector<std::vector<std::uint8_t>> out(n, std::vector<std::uint8_t>(length));
  std::vector<std::uint8_t> word(n);
  all_restored = true;

  for (std::size_t c = 0; c < length; ++c) {
    for (std::size_t j = 0; j < n; ++j) word[j] = shards[j][c];
    if (!codec.code().decode(word.data(), lost.data(), lost.size()).success) all_restored = false;
    for (std::size_t j = 0; j < n; ++j) out[j][c] = word[j];
  }

  return out;
}

}  // namespace test_support
}  // namespace tarvane

#endif
