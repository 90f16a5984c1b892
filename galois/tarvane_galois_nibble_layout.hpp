// SPDX-License-Identifier: MIT
// The constant format of the nibble-table kernel sets (plain, SSSE3, AVX2,
// NEON). A scalar s of a field of power 8 or less comes with its nibble
// product table, 32 bytes: s * n then s * (n << 4) for n = 0 .. 15. The
// product of s with a byte v is then table[v & 15] ^ table[16 + (v >> 4)]:
// two lookups, or two byte shuffles for 16 or 32 bytes at a time. A column
// of constants keeps each group of 16 rows in 32 bytes, the low nibbles of
// its entries then their high nibbles, which index the tables.
#ifndef TARVANE_GALOIS_NIBBLE_LAYOUT_HPP
#define TARVANE_GALOIS_NIBBLE_LAYOUT_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

// Bytes per nibble product table, and per group of 16 rows in a column.
constexpr std::size_t nibble_group_bytes = 32;

// The nibble product table of s at low (the 16 products with n) and high
// (with n << 4); product(s, v) is the field's product, and only values of
// the field (below values) have one: the others are zero.
template <typename Product>
inline void write_nibble_table(std::uint8_t* low, std::uint8_t* high, const int values, Product product) {
  for (int n = 0; n < 16; ++n) {
    low[n] = static_cast<std::uint8_t>((n < values) ? product(n) : 0);
    high[n] = static_cast<std::uint8_t>(((n << 4) < values) ? product(n << 4) : 0);
  }
}

struct nibble_layout {
  // Bytes a scalar's entry takes, and a column's group of 16 rows.
  static constexpr std::size_t scalar_bytes = nibble_group_bytes;
  static constexpr std::size_t group_bytes = nibble_group_bytes;
  // No entries beyond those of the 256 values.
  static constexpr std::size_t extra_entries = 0;
  static int extra_scalar(std::size_t) { return 0; }

  static void write_scalar(std::uint8_t* entry, const field& gfield, const int s) {
    write_nibble_table(entry, entry + 16, static_cast<int>(gfield.size()) + 1,
                       [&](const int v) { return gfield.mul(s, v); });
  }

  // Entry v of row r (0 .. 15) of a group.
  static void write_entry(std::uint8_t* group, const std::size_t r, const std::uint8_t v) {
    group[r] = static_cast<std::uint8_t>(v & 0x0F);
    group[16 + r] = static_cast<std::uint8_t>(v >> 4);
  }
};

// The product of the scalar whose nibble product table is table with v.
inline std::uint8_t table_product(const std::uint8_t* table, const std::uint8_t v) {
  return static_cast<std::uint8_t>(table[v & 0x0F] ^ table[16 + (v >> 4)]);
}

// dst[m] = c * src[m], or dst[m] ^= c * src[m] when add, for m < count, one
// byte at a time from the top down; table is c's nibble product table. The
// vector kernels use it below their shortest vector.
template <bool add>
inline void scale_bytes(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                        const std::uint8_t* table) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t m = count - 1 - k;
    const std::uint8_t product = table_product(table, src[m]);
    dst[m] = add ? static_cast<std::uint8_t>(dst[m] ^ product) : product;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
