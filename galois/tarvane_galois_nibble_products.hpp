// SPDX-License-Identifier: MIT
// Nibble product tables: a scalar s of a field of power 8 or less comes with
// 32 bytes, s * n then s * (n << 4) for n = 0 .. 15. The product of s with a
// byte v is then table[v & 15] ^ table[16 + (v >> 4)]: two lookups, or two
// byte shuffles for 16 or 32 bytes at a time.
#ifndef TARVANE_GALOIS_NIBBLE_PRODUCTS_HPP
#define TARVANE_GALOIS_NIBBLE_PRODUCTS_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_field.hpp"

namespace tarvane {
namespace galois {

// Bytes per nibble product table, and per group of 16 rows in a split column.
constexpr std::size_t nibble_group_bytes = 32;

// The tables of every value of the field: 256 tables, 32-byte aligned.
class nibble_products {
 public:
  explicit nibble_products(const field& gfield) : tables_(256 * nibble_group_bytes) {
    std::uint8_t* tables = tables_.data();
    const int values = static_cast<int>(gfield.size()) + 1;

    for (int s = 0; s < values; ++s) {
      std::uint8_t* table = tables + static_cast<std::size_t>(s) * nibble_group_bytes;

      for (int n = 0; n < 16; ++n) {
        const int high = n << 4;
        table[n] = static_cast<std::uint8_t>((n < values) ? gfield.mul(s, n) : 0);
        table[16 + n] = static_cast<std::uint8_t>((high < values) ? gfield.mul(s, high) : 0);
      }
    }
  }

  nibble_products(const nibble_products&) = delete;
  nibble_products& operator=(const nibble_products&) = delete;

  inline const std::uint8_t* table(const std::size_t s) const { return tables_.data() + s * nibble_group_bytes; }

 private:
  aligned_buffer tables_;
};

// dst[m] = c * src[m], or dst[m] ^= c * src[m] when add, for m < count, one
// byte at a time from the top down; table is c's nibble product table. The
// vector kernels use it below their shortest vector.
template <bool add>
inline void scale_bytes(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                        const std::uint8_t* table) {
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t m = count - 1 - k;
    const std::uint8_t v = src[m];
    const std::uint8_t product = static_cast<std::uint8_t>(table[v & 0x0F] ^ table[16 + (v >> 4)]);
    dst[m] = add ? static_cast<std::uint8_t>(dst[m] ^ product) : product;
  }
}

}  // namespace galois
}  // namespace tarvane

#endif
