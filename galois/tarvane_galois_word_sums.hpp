// SPDX-License-Identifier: MIT
// Sums over a whole word of a code over a field of power 8, its symbols
// held in 32 bits (the low byte read) or in bytes:
//
//    out[r] = sum over j < length of c(r, j) word[j],  r < rows <= 128,
//
// the decoder's syndromes of a damaged word (c(r, j) the r-th root to the
// power of the symbol's exponent). word_sums_constants holds the
// coefficients in the forms the kernel sets read:
// - plain: row by row, with the field's log and antilog tables;
//   word_sums_plain is the reference the vector version is tested against;
// - products by a different scalar in every byte (gf2p8mulb, AVX-512 +
//   GFNI), in the field of 0x11B (field_image): a vector holds lanes of
//   lane_rows(rows) bytes, one symbol a lane, its rows' coefficients in the
//   lane's bytes; group g of the symbols, register q of the rows, at block
//   g * registers + q of 64 bytes. Built only where the field has the map,
//   and for a path whose set reads them.
#ifndef TARVANE_GALOIS_WORD_SUMS_HPP
#define TARVANE_GALOIS_WORD_SUMS_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_byte_tables.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_field_image.hpp"

namespace tarvane {
namespace galois {

class word_sums_constants {
 public:
  // Bytes a symbol's lane takes: the rows rounded up to 16, 32 or 64.
  static constexpr std::size_t lane_rows(const std::size_t rows) { return (rows <= 16) ? 16 : (rows <= 32) ? 32 : 64; }
  static constexpr std::size_t lane_symbols(const std::size_t rows) { return 64 / lane_rows(rows); }
  static constexpr std::size_t registers(const std::size_t rows) { return (rows + 63) / 64; }
  static constexpr std::size_t groups(const std::size_t rows, const std::size_t length) {
    return (length + lane_symbols(rows) - 1) / lane_symbols(rows);
  }

  // coefficient(r, j) is c(r, j) for r < rows, j < length, values of gfield
  // (power 8). With products_by_byte the gf2p8mulb form is built too where
  // the field allows it.
  template <typename Coefficient>
  word_sums_constants(const field& gfield, const std::size_t rows, const std::size_t length, Coefficient coefficient,
                      const bool products_by_byte)
      : rows_(rows), length_(length), tables_(gfield), coefficients_(rows * length) {
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t j = 0; j < length; ++j) {
        coefficients_[r * length + j] = static_cast<std::uint8_t>(coefficient(r, j));
      }
    }

    if (products_by_byte) image_ = field_image(gfield);
    if (image_.valid()) build_blocks();
  }

  word_sums_constants(const word_sums_constants&) = delete;
  word_sums_constants& operator=(const word_sums_constants&) = delete;

  inline std::size_t rows() const { return rows_; }
  inline std::size_t length() const { return length_; }
  inline std::uint8_t coefficient(const std::size_t r, const std::size_t j) const {
    return coefficients_[r * length_ + j];
  }
  inline const byte_tables& tables() const { return tables_; }

  // Whether the gf2p8mulb form was built.
  inline bool products_by_byte() const { return blocks_.size() != 0; }
  inline const field_image& image() const { return image_; }
  // 64-byte aligned.
  inline const std::uint8_t* blocks() const { return blocks_.data() + blocks_offset_; }
  // Byte b: b / lane_rows, the symbol of b's lane among a vector's.
  inline const std::uint8_t* lane_symbol() const { return lane_symbol_; }

 private:
  void build_blocks() {
    const std::size_t lane = lane_rows(rows_);
    const std::size_t per_vector = lane_symbols(rows_);
    const std::size_t count = registers(rows_);
    const std::size_t group_count = groups(rows_, length_);
    blocks_ = aligned_buffer(group_count * count * 64 + 64);
    blocks_offset_ = (64 - (reinterpret_cast<std::uintptr_t>(blocks_.data()) & 63)) & 63;

    for (std::size_t g = 0; g < group_count; ++g) {
      for (std::size_t q = 0; q < count; ++q) {
        std::uint8_t* block = blocks_.data() + blocks_offset_ + (g * count + q) * 64;

        for (std::size_t b = 0; b < 64; ++b) {
          const std::size_t j = g * per_vector + b / lane;
          const std::size_t r = q * 64 + b % lane;
          block[b] = ((r < rows_) && (j < length_)) ? image_.image(coefficient(r, j)) : 0;
        }
      }
    }

    for (std::size_t b = 0; b < 64; ++b) lane_symbol_[b] = static_cast<std::uint8_t>(b / lane);
  }

  std::size_t rows_;
  std::size_t length_;
  byte_tables tables_;
  std::vector<std::uint8_t> coefficients_;
  field_image image_;
  alignas(64) std::uint8_t lane_symbol_[64] = {};
  aligned_buffer blocks_;
  std::size_t blocks_offset_ = 0;
};

// The plain version: out[r] for r < rows.
template <std::size_t rows, std::size_t length, typename Symbol>
inline void word_sums_plain(const Symbol* word, const word_sums_constants& constants, std::uint8_t* out) {
  coefficient_sums_plain<rows, length>(word, constants, out);
}

}  // namespace galois
}  // namespace tarvane

#endif
