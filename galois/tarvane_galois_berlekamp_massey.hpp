// SPDX-License-Identifier: MIT
// The decoder's Berlekamp-Massey iteration over GF(2^8) on byte arrays. From
// step erasure_count on it extends the erasure locator lambda into the
// error-and-erasure locator and keeps delta = lambda S mod x^fec_length up
// to date with it, S the syndromes: the discrepancy of step i is delta's
// coefficient i, and delta ends as the error evaluator. Besides lambda and
// its correction x^shift B(x) it keeps theta = B S mod x^fec_length,
// updated with the same scalars.
//
// lambda holds locator_bytes(fec_length) bytes, its size coefficients and
// zeros above them; delta holds fec_length coefficients. On return size
// counts lambda's coefficients up to its last non-zero one, and the bytes
// above are zero. Returns whether lambda changed: it does not when every
// discrepancy is zero. (The locator's degree never exceeds its length L,
// at most fec_length, so delta's coefficient i is exactly the discrepancy's
// sum.)
//
// berlekamp_massey_by_updates is the plain version, its updates the kernel
// set's scaled additions; the reference the vector versions are tested
// against. Those work in the field of 0x11B, to which
// berlekamp_massey_constants holds the map and its inverse.
#ifndef TARVANE_GALOIS_BERLEKAMP_MASSEY_HPP
#define TARVANE_GALOIS_BERLEKAMP_MASSEY_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "tarvane_galois_byte_tables.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_field_image.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

// The bytes lambda and the corrections take: a correction of up to
// fec_length + 1 coefficients added at a shift of up to fec_length,
// rounded up to whole 64-byte vectors.
constexpr std::size_t locator_bytes(const std::size_t fec_length) { return ((2 * fec_length + 2 + 63) / 64) * 64; }

// What the iteration reads: the field's log and antilog tables, the
// product constants of the kernel set that runs it and, where asked for
// and the field has one, its map into the field of 0x11B and back
// (field_image).
class berlekamp_massey_constants {
 public:
  // gfield has power 8; products are in the format of the set that runs
  // the iteration.
  berlekamp_massey_constants(const field& gfield, std::shared_ptr<const scalar_constants> products,
                             const bool in_field_image)
      : tables_(gfield), products_(std::move(products)) {
    if (in_field_image) image_ = field_image(gfield);
  }

  inline const byte_tables& tables() const { return tables_; }
  inline const scalar_constants& products() const { return *products_; }

  // Whether the maps into the field of 0x11B and back were built.
  inline bool has_field_image() const { return image_.valid(); }
  inline const std::uint8_t* map_in() const { return image_.map_in(); }
  inline const std::uint8_t* map_out() const { return image_.map_out(); }

 private:
  byte_tables tables_;
  std::shared_ptr<const scalar_constants> products_;
  galois::field_image image_;
};

namespace berlekamp_massey_detail {

// dst[m] ^= c src[m] and dst[m] = c src[m] for m < count, with the kernel
// set's rules for overlapping arrays. Below 8 bytes, the kernels' shortest
// vector, a byte loop with the log and antilog tables saves the call, its
// branches and the nibble split; below fec_length 8 every update is that
// short.
template <std::size_t fec_length, typename Set>
inline void scaled_add(const berlekamp_massey_constants& constants, std::uint8_t* dst, const std::uint8_t* src,
                       const std::size_t count, const std::uint8_t c) {
  if ((fec_length < 8) || (count < 8)) {
    // From the top down, as the kernels: dst may lie above src.
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t m = count - 1 - k;
      dst[m] = static_cast<std::uint8_t>(dst[m] ^ constants.tables().mul(src[m], c));
    }
  } else {
    Set::scaled_add(dst, src, count, constants.products(), c);
  }
}

template <std::size_t fec_length, typename Set>
inline void scale(const berlekamp_massey_constants& constants, std::uint8_t* dst, const std::uint8_t* src,
                  const std::size_t count, const std::uint8_t c) {
  if ((fec_length < 8) || (count < 8)) {
    for (std::size_t m = 0; m < count; ++m) {
      dst[m] = constants.tables().mul(src[m], c);
    }
  } else {
    Set::scale(dst, src, count, constants.products(), c);
  }
}

}  // namespace berlekamp_massey_detail

// The plain version.
template <std::size_t fec_length, typename Set>
inline bool berlekamp_massey_by_updates(std::uint8_t* lambda, std::size_t& size, std::uint8_t* delta,
                                        const std::size_t erasure_count, const berlekamp_massey_constants& constants) {
  constexpr std::size_t room = locator_bytes(fec_length);
  namespace detail = berlekamp_massey_detail;

  // Two buffers each for B and theta; a length change writes the new ones
  // into the spare pair and flips the pointers. Their bytes above the
  // coefficients are never read.
  alignas(32) std::uint8_t b_buffers[2][room];
  alignas(32) std::uint8_t theta_buffers[2][room];
  std::memcpy(b_buffers[0], lambda, size);
  std::memcpy(theta_buffers[0], delta, fec_length);

  std::uint8_t* b = b_buffers[0];
  std::uint8_t* next_b = b_buffers[1];
  std::uint8_t* theta = theta_buffers[0];
  std::uint8_t* next_theta = theta_buffers[1];
  std::size_t b_size = size;
  std::size_t next_b_size = 0;
  std::size_t shift = 1;

  int k = -1;
  int L = static_cast<int>(erasure_count);
  bool changed = false;

  for (int i = static_cast<int>(erasure_count); i < static_cast<int>(fec_length); ++i) {
    const std::uint8_t discrepancy = delta[static_cast<std::size_t>(i)];

    if (discrepancy != 0) {
      changed = true;
      const bool length_change = (L < (i - k));

      if (length_change) {
        // previous = lambda / discrepancy, before lambda changes.
        const std::uint8_t inverse = constants.tables().div(1, discrepancy);
        // The counts are bounded by the room, as they are, so that the
        // compiler sees every access inside the arrays.
        detail::scale<fec_length, Set>(constants, next_b, lambda, std::min(size, room), inverse);
        detail::scale<fec_length, Set>(constants, next_theta, delta, fec_length, inverse);
        next_b_size = size;
      }

      detail::scaled_add<fec_length, Set>(constants, lambda + shift, b, std::min(b_size, room - shift), discrepancy);
      size = std::max(size, shift + b_size);
      while ((size > 0) && (lambda[size - 1] == 0)) --size;

      if (shift < fec_length) {
        detail::scaled_add<fec_length, Set>(constants, delta + shift, theta, fec_length - shift, discrepancy);
      }

      if (length_change) {
        std::swap(b, next_b);
        std::swap(theta, next_theta);
        b_size = next_b_size;
        shift = 0;

        const int old_L = L;
        L = i - k;
        k = i - old_L;
      }
    }

    ++shift;
  }

  return changed;
}

}  // namespace galois
}  // namespace tarvane

#endif
