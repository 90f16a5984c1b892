// SPDX-License-Identifier: MIT
// Roots of y^2 + y = c over a field of power 8, by one table lookup.
//
// y -> y^2 + y is GF(2)-linear and two to one (y and y + 1 share an image),
// so exactly half of the field's values c have two roots, y and y + 1, and
// the other half (those of trace 1) have none. Any quadratic a x^2 + b x + d
// with b != 0 comes to this form by x = (b / a) y, c = a d / b^2.
#ifndef TARVANE_GALOIS_QUADRATIC_SOLVER_HPP
#define TARVANE_GALOIS_QUADRATIC_SOLVER_HPP

#include <array>
#include <cstddef>
#include <cstdint>

#include "tarvane_galois_byte_tables.hpp"

namespace tarvane {
namespace galois {

class quadratic_solver {
 public:
  explicit quadratic_solver(const byte_tables& tables) {
    // Each y with y^2 + y = c; the larger of the pair stays, so that c = 0
    // keeps 1 and a zero entry means no root.
    for (std::size_t y = 0; y < 256; ++y) {
      const std::uint8_t v = static_cast<std::uint8_t>(y);
      root_[tables.mul(v, v) ^ v] = v;
    }
  }

  // A root y of y^2 + y = c (the other is y ^ 1); 0 when there is none.
  inline std::uint8_t root(const std::uint8_t c) const { return root_[c]; }

 private:
  std::array<std::uint8_t, 256> root_{};
};

}  // namespace galois
}  // namespace tarvane

#endif
