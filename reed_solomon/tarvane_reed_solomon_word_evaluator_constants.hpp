// SPDX-License-Identifier: MIT
// The constants of the 16-byte versions of the word evaluation (SSSE3,
// NEON): for each point a, the nibble product tables of a^16, a^32, a^64 and
// a^128 (the tree over the sixteen chunks), a^8, a^4, a^2 and a (the fold of
// the 16 lanes), and a^-1 (from a * W(a) to W(a)), 32 bytes each.
#ifndef TARVANE_REED_SOLOMON_WORD_EVALUATOR_CONSTANTS_HPP
#define TARVANE_REED_SOLOMON_WORD_EVALUATOR_CONSTANTS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../galois/tarvane_galois_aligned_buffer.hpp"
#include "../galois/tarvane_galois_field.hpp"

namespace tarvane {
namespace reed_solomon {

class narrow_constants {
 public:
  enum : std::size_t {
    power_16,
    power_32,
    power_64,
    power_128,
    power_8,
    power_4,
    power_2,
    power_1,
    inverse,
    per_point
  };
  static constexpr std::size_t bytes = 32;

  // The points are non-zero values of a field of power 8.
  narrow_constants(const galois::field& gfield, const std::vector<int>& points)
      : tables_(points.size() * per_point * bytes) {
    const int exponents[per_point] = {16, 32, 64, 128, 8, 4, 2, 1, -1};

    for (std::size_t i = 0; i < points.size(); ++i) {
      for (std::size_t c = 0; c < per_point; ++c) {
        const int constant = gfield.exp(points[i], exponents[c]);
        std::uint8_t* table = tables_.data() + (i * per_point + c) * bytes;

        for (int n = 0; n < 16; ++n) {
          table[n] = static_cast<std::uint8_t>(gfield.mul(constant, n));
          table[16 + n] = static_cast<std::uint8_t>(gfield.mul(constant, n << 4));
        }
      }
    }
  }

  inline const std::uint8_t* data() const { return tables_.data(); }

 private:
  galois::aligned_buffer tables_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
