// SPDX-License-Identifier: MIT
// The code-word check of a systematic code over a field of power 8: a word
// of columns message symbols and rows parity symbols, its symbols held in 32
// bits (the low byte read) or in bytes, is a code word exactly when every
// parity symbol equals its sum over the message,
//
//    word[columns + r] = sum over j < columns of c(r, j) word[j],  r < rows.
//
// parity_check_constants holds the coefficients in the forms the kernel
// sets read:
// - plain: the coefficients row by row and the field's log and antilog
//   tables; parity_holds_plain is the reference the vector versions are
//   tested against;
// - products by a different scalar in every byte (gf2p8mulb, AVX-512 +
//   GFNI): gf2p8mulb multiplies in the field of 0x11B, which is isomorphic
//   to every field of power 8. One bit matrix (field_map) takes the field's
//   values to their images there, sums to sums and products to products, so
//   the images of the coefficients times the images of the symbols add up
//   to the image of the parity, zero exactly when the parity is. A vector
//   holds 64 / positions rows, positions consecutive message positions each
//   (lane_positions), in blocks of 64 bytes, group g of the positions and
//   register q of the rows at block g * registers + q. Built only where the
//   field has such a map, and for a path whose set reads them. The same
//   sums without the parity symbols are the parity's images: the inverse
//   map (field_unmap) takes them back (parity_by_byte). With a row a vector
//   the parity also has blocks of its own (pair_blocks): two rows a
//   register, the first in the low 32 bytes, the second in the high ones.
#ifndef TARVANE_GALOIS_PARITY_CHECK_HPP
#define TARVANE_GALOIS_PARITY_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tarvane_galois_aligned_buffer.hpp"
#include "tarvane_galois_byte_tables.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_matrix_layout.hpp"

namespace tarvane {
namespace galois {

// Products in the field of x^8 + x^4 + x^3 + x + 1 (0x11B), gf2p8mulb's.
inline std::uint8_t multiply_in_gfni_field(std::uint8_t a, std::uint8_t b) {
  unsigned int product = 0;

  for (unsigned int x = a; b != 0; b = static_cast<std::uint8_t>(b >> 1)) {
    if ((b & 1) != 0) product ^= x;
    x = (x << 1) ^ (((x & 0x80) != 0) ? 0x11B : 0);
  }

  return static_cast<std::uint8_t>(product);
}

class parity_check_constants {
 public:
  // Message positions a vector lane of a row holds: the rows rounded up to
  // a power of two fill a vector, at most 8 rows a vector (16 above 32
  // rows), so that a group of positions is broadcast once for several rows
  // and few registers hold the sums; but a row a vector (64 positions: the
  // word's 64-byte chunks as they are, no row padded, a product a chunk
  // and row, not one a group and register after a permute or broadcast of
  // the group) for up to 8 rows, and up to 16 where the rows would be padded
  // by a third or more.
  static constexpr std::size_t lane_positions(const std::size_t rows) {
    if ((rows <= 8) || ((rows <= 16) && (3 * ((rows + 7) / 8 * 8) >= 4 * rows))) return 64;
    const std::size_t most = (rows > 32) ? 16 : 8;
    std::size_t per_vector = 1;
    while ((per_vector < rows) && (per_vector < most)) per_vector *= 2;
    return 64 / per_vector;
  }

  static constexpr std::size_t registers(const std::size_t rows) {
    const std::size_t per_vector = 64 / lane_positions(rows);
    return (rows + per_vector - 1) / per_vector;
  }

  static constexpr std::size_t groups(const std::size_t rows, const std::size_t columns) {
    return (columns + lane_positions(rows) - 1) / lane_positions(rows);
  }

  // Groups of blocks built: with a row a vector also those of the parity
  // positions, where row r's coefficient of parity symbol r is 1 and every
  // other one 0, so that the check's sums take the parity symbols in with
  // the chunks that hold them (the parity reads the message alone, its
  // lanes past it zero).
  static constexpr std::size_t block_groups(const std::size_t rows, const std::size_t columns) {
    return (lane_positions(rows) == 64) ? groups(rows, columns + rows) : groups(rows, columns);
  }

  // coefficient(r, j) is c(r, j) for r < rows, j < columns, values of
  // gfield (power 8). With products_by_byte the gf2p8mulb form is built too
  // where the field allows it.
  template <typename Coefficient>
  parity_check_constants(const field& gfield, const std::size_t rows, const std::size_t columns,
                         Coefficient coefficient, const bool products_by_byte)
      : rows_(rows), columns_(columns), tables_(gfield), coefficients_(rows * columns), field_map_{} {
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t j = 0; j < columns; ++j) {
        coefficients_[r * columns + j] = static_cast<std::uint8_t>(coefficient(r, j));
      }
    }

    if (products_by_byte && find_field_map(gfield)) build_blocks();
  }

  parity_check_constants(const parity_check_constants&) = delete;
  parity_check_constants& operator=(const parity_check_constants&) = delete;

  inline std::size_t rows() const { return rows_; }
  inline std::size_t columns() const { return columns_; }
  inline std::uint8_t coefficient(const std::size_t r, const std::size_t j) const {
    return coefficients_[r * columns_ + j];
  }
  inline const byte_tables& tables() const { return tables_; }

  // Whether the gf2p8mulb form was built.
  inline bool products_by_byte() const { return blocks_.size() != 0; }
  // The bit matrix (matrix_layout) of the map into the field of 0x11B.
  inline const std::uint8_t* field_map() const { return field_map_; }
  // The bit matrix of the map back out of it.
  inline const std::uint8_t* field_unmap() const { return field_unmap_; }
  // The image of v in the field of 0x11B.
  inline std::uint8_t image(const std::uint8_t v) const { return images_[v]; }
  // 64-byte aligned.
  inline const std::uint8_t* blocks() const { return blocks_.data() + blocks_offset_; }
  // With a row a vector, the parity's blocks of rows 2 p and 2 p + 1 for
  // message chunk c (64-byte aligned): at 2 (c * pairs + p), bytes b < 32
  // row 2 p's coefficients and the others row 2 p + 1's, of the chunk's
  // positions as they are; at 2 (c * pairs + p) + 1, of the chunk's
  // positions with its halves swapped (byte b times position b + 32 of the
  // chunk below 32, b - 32 from 32). A chunk times the first plus the
  // swapped chunk times the second adds both rows' products of the chunk in
  // one register, half a register a row (pairs: rows / 2; an odd last row
  // reads blocks()).
  inline const std::uint8_t* pair_blocks() const { return pair_blocks_.data(); }
  // Byte b: b / lane_positions, the row of b's lane among a vector's rows;
  // then byte b: b % lane_positions, its position in the lane.
  inline const std::uint8_t* lane_rows() const { return lane_rows_; }

 private:
  // The map sends x (the value 2) to a root b of the field's polynomial in
  // the field of 0x11B, and x^t to b^t: x^8 = the field's product 128 * 2
  // gives the polynomial. Every such root gives an isomorphism when the
  // field's values are polynomials in x; the map is checked on every
  // product, and a field it fails on gets none.
  bool find_field_map(const field& gfield) {
    const int top = gfield.mul(128, 2);

    for (unsigned int b = 2; b < 256; ++b) {
      std::uint8_t powers[9];
      powers[0] = 1;
      for (std::size_t t = 1; t <= 8; ++t) {
        powers[t] = multiply_in_gfni_field(powers[t - 1], static_cast<std::uint8_t>(b));
      }

      std::uint8_t reduced = 0;
      for (std::size_t t = 0; t < 8; ++t) {
        if (((top >> t) & 1) != 0) reduced = static_cast<std::uint8_t>(reduced ^ powers[t]);
      }
      if (reduced != powers[8]) continue;

      for (unsigned int v = 0; v < 256; ++v) {
        std::uint8_t image = 0;
        for (std::size_t t = 0; t < 8; ++t) {
          if (((v >> t) & 1) != 0) image = static_cast<std::uint8_t>(image ^ powers[t]);
        }
        images_[v] = image;
      }

      if (map_keeps_products(gfield)) {
        std::uint8_t preimages[256];
        for (unsigned int v = 0; v < 256; ++v) preimages[images_[v]] = static_cast<std::uint8_t>(v);
        write_linear_matrix(images_, field_map_);
        write_linear_matrix(preimages, field_unmap_);
        return true;
      }
    }

    return false;
  }

  bool map_keeps_products(const field& gfield) const {
    for (unsigned int a = 0; a < 256; ++a) {
      for (unsigned int v = 0; v < 256; ++v) {
        const std::uint8_t product = images_[gfield.mul(static_cast<int>(a), static_cast<int>(v))];
        if (product != multiply_in_gfni_field(images_[a], images_[v])) return false;
      }
    }
    return true;
  }

  // The bit matrix of the linear map table: byte 7 - i the row of output
  // bit i, bit t of it bit i of table[2^t].
  static void write_linear_matrix(const std::uint8_t* table, std::uint8_t* matrix) {
    for (std::size_t i = 0; i < 8; ++i) {
      unsigned int row = 0;
      for (std::size_t t = 0; t < 8; ++t) {
        if (((table[1u << t] >> i) & 1) != 0) row |= 1u << t;
      }
      matrix[7 - i] = static_cast<std::uint8_t>(row);
    }
  }

  void build_blocks() {
    const std::size_t positions = lane_positions(rows_);
    const std::size_t per_vector = 64 / positions;
    const std::size_t count = registers(rows_);
    const std::size_t group_count = block_groups(rows_, columns_);
    blocks_ = aligned_buffer(group_count * count * 64 + 64);
    blocks_offset_ = (64 - (reinterpret_cast<std::uintptr_t>(blocks_.data()) & 63)) & 63;

    for (std::size_t g = 0; g < group_count; ++g) {
      for (std::size_t q = 0; q < count; ++q) {
        std::uint8_t* block = blocks_.data() + blocks_offset_ + (g * count + q) * 64;

        for (std::size_t b = 0; b < 64; ++b) {
          const std::size_t r = q * per_vector + b / positions;
          const std::size_t j = g * positions + b % positions;
          if ((r < rows_) && (j < columns_)) block[b] = images_[coefficient(r, j)];
          if ((positions == 64) && (r < rows_) && (j == columns_ + r)) block[b] = images_[1];
        }
      }
    }

    if (positions == 64) build_pair_blocks();

    for (std::size_t b = 0; b < 64; ++b) {
      lane_rows_[b] = static_cast<std::uint8_t>(b / positions);
      lane_rows_[64 + b] = static_cast<std::uint8_t>(b % positions);
    }
  }

  void build_pair_blocks() {
    const std::size_t pairs = rows_ / 2;
    const std::size_t chunks = groups(rows_, columns_);
    pair_blocks_ = aligned_buffer(2 * chunks * pairs * 64);

    for (std::size_t c = 0; c < chunks; ++c) {
      for (std::size_t p = 0; p < pairs; ++p) {
        std::uint8_t* block = pair_blocks_.data() + 2 * (c * pairs + p) * 64;

        for (std::size_t b = 0; b < 64; ++b) {
          const std::size_t r = 2 * p + b / 32;
          const std::size_t j = 64 * c + b;
          const std::size_t swapped = (b < 32) ? j + 32 : j - 32;
          if (j < columns_) block[b] = images_[coefficient(r, j)];
          if (swapped < columns_) block[64 + b] = images_[coefficient(r, swapped)];
        }
      }
    }
  }

  std::size_t rows_;
  std::size_t columns_;
  byte_tables tables_;
  std::vector<std::uint8_t> coefficients_;
  std::uint8_t field_map_[matrix_bytes];
  std::uint8_t field_unmap_[matrix_bytes] = {};
  std::uint8_t images_[256] = {};
  alignas(64) std::uint8_t lane_rows_[128] = {};
  aligned_buffer blocks_;
  std::size_t blocks_offset_ = 0;
  aligned_buffer pair_blocks_;
};

// Whether the word of columns + rows symbols (32-bit, the low byte read, or
// bytes) is a code word: every parity symbol its sum over the message.
template <std::size_t rows, std::size_t columns, typename Symbol>
inline bool parity_holds_plain(const Symbol* word, const parity_check_constants& constants) {
  const byte_tables& tables = constants.tables();

  for (std::size_t r = 0; r < rows; ++r) {
    std::uint8_t sum = static_cast<std::uint8_t>(word[columns + r] & 0xFF);

    for (std::size_t j = 0; j < columns; ++j) {
      sum = static_cast<std::uint8_t>(
          sum ^ tables.mul(constants.coefficient(r, j), static_cast<std::uint8_t>(word[j] & 0xFF)));
    }

    if (sum != 0) return false;
  }

  return true;
}

// The rows parity symbols of the columns message symbols (32-bit, the low
// byte read, or bytes): each one's sum over the message, written to parity.
template <std::size_t rows, std::size_t columns, typename Symbol>
inline void parity_plain(const Symbol* message, const parity_check_constants& constants, std::uint8_t* parity) {
  coefficient_sums_plain<rows, columns>(message, constants, parity);
}

}  // namespace galois
}  // namespace tarvane

#endif
