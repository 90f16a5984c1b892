// SPDX-License-Identifier: MIT
// The SSSE3 versions of scaled_add and scale (see
// tarvane_galois_scaled_add.hpp), 16 bytes at a time from the top down. The
// bytes below the last whole vector are done by one more vector over the
// first 16 bytes whose lanes above them keep what dst holds; arrays of 8 to
// 15 bytes take 8-byte vectors the same way, shorter ones the plain loop.
// Each reads and writes exactly count bytes of each array, and every vector
// reads its src bytes before any of them is written, so scaled_add allows dst
// above src in the same array and scale allows dst == src.
#ifndef TARVANE_GALOIS_SCALED_ADD_SSSE3_HPP
#define TARVANE_GALOIS_SCALED_ADD_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_nibble_products.hpp"
#include "tarvane_galois_ssse3.hpp"

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

namespace tarvane {
namespace galois {

// scaled_add from the top down to the lowest whole vector, at [rest, rest +
// width), then that vector and the bottom one [0, width) for the bytes below
// it: both loaded first, the bottom one stored first with dst's old bytes from
// rest up, the lowest whole one over them. count >= width.
template <std::size_t width>
TARVANE_GALOIS_TARGET("ssse3")
inline void scaled_add_vectors_ssse3(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                                     const __m128i low, const __m128i high) {
  const std::size_t rest = count % width;

  for (std::size_t m = count; m > rest + width; m -= width) {
    const __m128i v = load_bytes_ssse3<width>(src + m - width);
    store_bytes_ssse3<width>(dst + m - width, _mm_xor_si128(load_bytes_ssse3<width>(dst + m - width),
                                                            multiply_by_tables_ssse3(v, low, high)));
  }

  const __m128i lowest_sum = _mm_xor_si128(load_bytes_ssse3<width>(dst + rest),
                                           multiply_by_tables_ssse3(load_bytes_ssse3<width>(src + rest), low, high));
  const __m128i product =
      _mm_and_si128(multiply_by_tables_ssse3(load_bytes_ssse3<width>(src), low, high), lanes_below_ssse3(rest));
  store_bytes_ssse3<width>(dst, _mm_xor_si128(load_bytes_ssse3<width>(dst), product));
  store_bytes_ssse3<width>(dst + rest, lowest_sum);
}

// scale: the first vector, inside count, is computed first (dst == src
// works) and stored last, whole, over the lowest vector's equal bytes.
template <std::size_t width>
TARVANE_GALOIS_TARGET("ssse3")
inline void scale_vectors_ssse3(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const __m128i low,
                                const __m128i high) {
  const __m128i bottom = multiply_by_tables_ssse3(load_bytes_ssse3<width>(src), low, high);

  for (std::size_t m = count; m >= width; m -= width) {
    store_bytes_ssse3<width>(dst + m - width,
                             multiply_by_tables_ssse3(load_bytes_ssse3<width>(src + m - width), low, high));
  }

  store_bytes_ssse3<width>(dst, bottom);
}

TARVANE_GALOIS_TARGET("ssse3")
inline void scaled_add_ssse3(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                             const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  if (count >= 16) {
    scaled_add_vectors_ssse3<16>(dst, src, count, low_table_ssse3(table), high_table_ssse3(table));
  } else if (count >= 8) {
    scaled_add_vectors_ssse3<8>(dst, src, count, low_table_ssse3(table), high_table_ssse3(table));
  } else {
    scale_bytes<true>(dst, src, count, table);
  }
}

TARVANE_GALOIS_TARGET("ssse3")
inline void scale_ssse3(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                        const nibble_products& products, const std::uint8_t c) {
  const std::uint8_t* table = products.table(c);

  if (count >= 16) {
    scale_vectors_ssse3<16>(dst, src, count, low_table_ssse3(table), high_table_ssse3(table));
  } else if (count >= 8) {
    scale_vectors_ssse3<8>(dst, src, count, low_table_ssse3(table), high_table_ssse3(table));
  } else {
    scale_bytes<false>(dst, src, count, table);
  }
}

}  // namespace galois
}  // namespace tarvane

#endif

#endif
