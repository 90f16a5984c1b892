// SPDX-License-Identifier: MIT
// The constants of the evaluation of a 255-symbol word at a few fixed points
// of a field of power 8 (the word evaluation of the kernel sets), in the
// forms the kernel sets read:
// - plain: per point a, the 256 products a * v;
// - 16-byte vectors (SSSE3, NEON): the nibble product tables (32 bytes) of
//   a^16, a^32, a^64 and a^128 (the tree over the sixteen chunks), a^8, a^4,
//   a^2 and a (the fold of the 16 lanes), and a^-1 (from a * W(a) to W(a));
// - 32-byte vectors (AVX2): per point the 64-byte tables (low-nibble
//   products in both 16-byte lanes, then high-nibble products) of the chunk
//   weights a^224 ... a^32, the fold constants a^16, a^8, a^4, a^2, a and
//   a^-1; per pair of points the fold constants with the first point's
//   tables in the low lane and the second's in the high one;
// - GFNI (bit matrices of products, 8 bytes each): per point the matrices
//   of a^64 and a^32 (Horner's rule over 64- or 32-byte chunks), the lane
//   weights of a chunk's qwords, a^(8 (7 - q)) or a^(8 (3 - q)) for qword q,
//   and those of the bytes of a qword, a^(7 - b) for byte b, or a^(6 - b),
//   which takes a * W(a) to W(a) on the way.
#ifndef TARVANE_GALOIS_POINT_CONSTANTS_HPP
#define TARVANE_GALOIS_POINT_CONSTANTS_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_matrix_layout.hpp"
#include "tarvane_galois_nibble_layout.hpp"

namespace tarvane {
namespace galois {

class point_constants {
 public:
  static constexpr std::size_t word_length = 255;

  // The 16-byte vectors' tables of a point, in this order.
  enum narrow_table : std::size_t {
    power_16,
    power_32,
    power_64,
    power_128,
    power_8,
    power_4,
    power_2,
    power_1,
    inverse,
    narrow_per_point
  };
  static constexpr std::size_t narrow_bytes = 32;

  // The 32-byte vectors' tables of a point: the weights of chunks 0 .. 6
  // (a^64 and a^32 among them), then the fold constants and the inverse.
  static constexpr std::size_t wide_per_point = 13;
  static constexpr std::size_t first_fold = 7;
  static constexpr std::size_t power_64_wide = 5;
  static constexpr std::size_t power_32_wide = 6;
  static constexpr std::size_t wide_per_pair = 6;
  static constexpr std::size_t wide_bytes = 64;
  // The inverse's offset among a point's or a pair's fold constants.
  static constexpr std::size_t inverse_offset = 5 * wide_bytes;

  // The GFNI matrices of a point, at these offsets in its block.
  enum matrix_offset : std::size_t {
    qword_weights_64 = 0,
    byte_weights_exact = 64,
    byte_weights = 128,
    qword_weights_32 = 192,
    horner_64 = 224,
    horner_32 = 232,
    matrix_block_bytes = 256
  };

  // The points are non-zero values of a field of power 8.
  point_constants(const field& gfield, const std::vector<int>& points)
      : count_(points.size()),
        multiply_(points.size() * 256, 0),
        narrow_(points.size() * narrow_per_point * narrow_bytes),
        wide_((points.size() * wide_per_point + ((points.size() + 1) / 2) * wide_per_pair) * wide_bytes),
        matrices_(points.size() * matrix_block_bytes) {
    const int narrow_exponents[narrow_per_point] = {16, 32, 64, 128, 8, 4, 2, 1, -1};
    const int wide_exponents[wide_per_point] = {224, 192, 160, 128, 96, 64, 32, 16, 8, 4, 2, 1, -1};
    pairs_ = wide_.data() + count_ * wide_per_point * wide_bytes;

    for (std::size_t i = 0; i < count_; ++i) {
      const int a = points[i];

      for (int v = 0; v < 256; ++v) {
        multiply_[i * 256 + static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(gfield.mul(v, a));
      }

      for (std::size_t c = 0; c < narrow_per_point; ++c) {
        const int constant = gfield.exp(a, narrow_exponents[c]);
        std::uint8_t* table = narrow_.data() + (i * narrow_per_point + c) * narrow_bytes;

        write_nibble_table(table, table + 16, 256, [&](const int v) { return gfield.mul(constant, v); });
      }

      for (std::size_t c = 0; c < wide_per_point; ++c) {
        const int constant = gfield.exp(a, wide_exponents[c]);
        std::uint8_t* table = wide_.data() + (i * wide_per_point + c) * wide_bytes;

        // The same table in both 16-byte lanes.
        write_nibble_table(table, table + 32, 256, [&](const int v) { return gfield.mul(constant, v); });
        std::memcpy(table + 16, table, 16);
        std::memcpy(table + 48, table + 32, 16);
      }

      std::uint8_t* block = matrices_.data() + i * matrix_block_bytes;
      const auto put = [&](const std::size_t offset, const int exponent) {
        write_multiply_matrix(block + offset, gfield, gfield.exp(a, exponent));
      };

      for (int q = 0; q < 8; ++q) {
        put(qword_weights_64 + 8 * static_cast<std::size_t>(q), 8 * (7 - q));
        put(byte_weights_exact + 8 * static_cast<std::size_t>(q), 6 - q);
        put(byte_weights + 8 * static_cast<std::size_t>(q), 7 - q);
      }

      for (int q = 0; q < 4; ++q) {
        put(qword_weights_32 + 8 * static_cast<std::size_t>(q), 8 * (3 - q));
      }

      put(horner_64, 64);
      put(horner_32, 32);

      // The pair's fold constants: the first point's tables in the low
      // lane, the second point's in the high one.
      const std::size_t lane = 16 * (i % 2);

      for (std::size_t c = 0; c < wide_per_pair; ++c) {
        const int constant = gfield.exp(a, wide_exponents[first_fold + c]);
        std::uint8_t* table = pairs_ + ((i / 2) * wide_per_pair + c) * wide_bytes;

        write_nibble_table(table + lane, table + 32 + lane, 256, [&](const int v) { return gfield.mul(constant, v); });
      }
    }
  }

  point_constants(const point_constants&) = delete;
  point_constants& operator=(const point_constants&) = delete;

  inline std::size_t count() const { return count_; }

  // Point i's 256 products.
  inline const std::uint8_t* multiply_table(const std::size_t i) const { return &multiply_[i * 256]; }

  // Table k of point i for 16-byte vectors, 16-byte aligned.
  inline const std::uint8_t* narrow(const std::size_t i, const std::size_t k) const {
    return narrow_.data() + (i * narrow_per_point + k) * narrow_bytes;
  }

  // Table k of point i for 32-byte vectors, 32-byte aligned.
  inline const std::uint8_t* wide(const std::size_t i, const std::size_t k) const {
    return wide_.data() + (i * wide_per_point + k) * wide_bytes;
  }

  // The GFNI matrices of point i (matrix_offset).
  inline const std::uint8_t* matrices(const std::size_t i) const { return matrices_.data() + i * matrix_block_bytes; }

  // Fold constant k of pair j (points 2j and 2j + 1).
  inline const std::uint8_t* pair(const std::size_t j, const std::size_t k) const {
    return pairs_ + (j * wide_per_pair + k) * wide_bytes;
  }

 private:
  std::size_t count_;
  std::vector<std::uint8_t> multiply_;
  aligned_buffer narrow_;
  aligned_buffer wide_;
  std::uint8_t* pairs_;
  aligned_buffer matrices_;
};

}  // namespace galois
}  // namespace tarvane

#endif
