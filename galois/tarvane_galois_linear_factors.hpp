// SPDX-License-Identifier: MIT
// A polynomial times linear factors, over GF(2^8):
//
//    poly(x) <- poly(x) (1 + f_0 x) (1 + f_1 x) ... (1 + f_(count-1) x)
//               mod x^room
//
// with poly[i] the coefficient of x^i. The decoder builds its erasure
// locator with it (from 1, one factor per erased position) and the error
// evaluator that goes with it (from the syndromes, the same factors).
//
// poly holds room rounded up to a multiple of 32 bytes; its coefficients
// from size up are zero on entry, those from room up on return. The plain
// version is one update poly += f x poly per factor over the coefficients
// that may be non-zero (the kernel set's scaled_add), the reference the
// AVX2 set's version is tested against. That version keeps the polynomial
// in registers, 32 coefficients each, and shifts it by one coefficient per
// factor across them; while the product is short only its low registers
// take part.
#ifndef TARVANE_GALOIS_LINEAR_FACTORS_HPP
#define TARVANE_GALOIS_LINEAR_FACTORS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

// The bytes poly takes for a given room.
constexpr std::size_t linear_factors_bytes(const std::size_t room) { return ((room + 31) / 32) * 32; }

// The plain version; its updates are the kernel set's scaled_add.
template <std::size_t room, typename Set>
inline void multiply_linear_factors_by_updates(std::uint8_t* poly, const std::size_t size, const std::uint8_t* factors,
                                               const std::size_t count, const scalar_constants& products) {
  static_assert((room >= 1) && (room <= 256), "room is 1 to 256 coefficients");
  std::size_t length = std::min(size, room);

  for (std::size_t n = 0; n < count; ++n) {
    // poly[m + 1] ^= f poly[m], from the top down, below room.
    Set::scaled_add(poly + 1, poly, std::min(length, room - 1), products, factors[n]);
    length = std::min(length + 1, room);
  }

  std::memset(poly + room, 0, linear_factors_bytes(room) - room);
}

}  // namespace galois
}  // namespace tarvane

#endif
