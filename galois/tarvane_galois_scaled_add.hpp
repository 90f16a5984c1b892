// SPDX-License-Identifier: MIT
// Vector updates by one field scalar, over GF(2^8):
//
//    scaled_add:  dst[m] ^= c * src[m]      for m < count
//    scale:       dst[m]  = c * src[m]      for m < count
//
// They carry the polynomial updates of the decoder's first pass: the erasure
// locator's factors, the Berlekamp-Massey corrections and the error
// evaluator. Both read and write exactly count bytes of each array. The
// vector versions (tarvane_galois_vector_kernels.hpp) work on whole vectors
// with the scalar's nibble product tables, from the top down; the bytes
// below the lowest whole vector are done by one more vector over the first
// bytes, overlapping it. Shorter arrays take narrower vectors the same way,
// the shortest the plain loop.
//
// scaled_add works from the top down, so dst may lie above src in the same
// array (dst = src + 1 multiplies by (1 + c x) in place): every vector reads
// its src bytes before any of them is written. scale allows dst == src or
// arrays that do not overlap.
//
// The plain versions here run on every CPU and are the reference the kernel
// sets' versions are tested against; scaled_add and scale (in
// tarvane_galois_kernel_sets.hpp) run the ones of a path.
#ifndef TARVANE_GALOIS_SCALED_ADD_HPP
#define TARVANE_GALOIS_SCALED_ADD_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

inline void scaled_add_scalar(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                              const scalar_constants& products, const std::uint8_t c) {
  scale_bytes<true>(dst, src, count, products.table(c));
}

inline void scale_scalar(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
  scale_bytes<false>(dst, src, count, products.table(c));
}

}  // namespace galois
}  // namespace tarvane

#endif
