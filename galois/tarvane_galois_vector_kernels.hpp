// SPDX-License-Identifier: MIT
// The vector kernels written once over the thin vector layer
// (tarvane_galois_vector_x86.hpp, tarvane_galois_vector_neon.hpp,
// tarvane_galois_vector_avx512bw.hpp) and
// compiled into each kernel set that uses them: the set's header includes
// this file inside its own namespace, with `vector` naming its vector type
// and TARVANE_GALOIS_VECTOR_KERNELS_TARGET its target attribute (a function
// template cannot take its target from a template parameter). Without them
// this file declares nothing. It has no include guard on purpose. The set
// names its 16-byte vector `sixteen_bytes` (its widest one may be wider)
// and includes <cstddef>, <cstdint> and <type_traits> before it.
//
// - scaled_add / scale: dst[m] ^= c * src[m], dst[m] = c * src[m], whole
//   vectors from the top down, then the lowest whole vector and one more over
//   the bottom bytes, overlapping it; below the vector's width the next
//   narrower vector, then the plain loop (see tarvane_galois_scaled_add.hpp
//   for what they allow);
// - dot_product: up to four rows at a time (eight where the vector layer
//   says its registers hold them, dot_product_rows), every input vector
//   loaded once for them and the sums kept in registers; the last vector of a
//   row overlaps the one before it (outputs are written, not added to);
//   below the vector's width the next narrower vector, then the plain loop;
//   dot_product_check the same, the sums compared with expected rows;
// - multiply_accumulate (16-byte vectors): per scalar and group of 16 rows,
//   one lookup of the low-nibble products by the low nibbles and one of the
//   high-nibble products by the high nibbles;
// - evaluate_word (16-byte vectors): the word packed into sixteen 16-byte
//   chunks, Horner's rule over the chunks as a tree with the constants a^16,
//   a^32, a^64 and a^128, then a halving fold of the 16 lanes with a^8, a^4,
//   a^2 and a.
// vector_set holds them as the operations of a kernel set (see
// tarvane_galois_kernels_scalar.hpp).
#if defined(TARVANE_GALOIS_VECTOR_KERNELS_TARGET)

// count >= V::bytes. Both of the last two vectors are loaded before either
// is stored; the bottom one is stored first, its lanes from rest up holding
// dst's old bytes, which the lowest whole one then overwrites.
template <typename V>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void scaled_add_vectors(
    std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const typename V::reg low,
    const typename V::reg high) {
  constexpr std::size_t width = V::bytes;
  const std::size_t rest = count % width;

  for (std::size_t m = count; m > rest + width; m -= width) {
    const typename V::reg v = V::load(src + m - width);
    V::store(dst + m - width, V::bit_xor(V::load(dst + m - width), V::multiply(v, low, high)));
  }

  const typename V::reg lowest_sum = V::bit_xor(V::load(dst + rest), V::multiply(V::load(src + rest), low, high));
  const typename V::reg product = V::bit_and(V::multiply(V::load(src), low, high), V::lanes_below(rest));
  V::store(dst, V::bit_xor(V::load(dst), product));
  V::store(dst + rest, lowest_sum);
}

// count >= V::bytes. The first vector, inside count, is computed first
// (dst == src works) and stored last, whole, over the lowest vector's
// equal bytes.
template <typename V>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void scale_vectors(
    std::uint8_t* dst, const std::uint8_t* src, const std::size_t count, const typename V::reg low,
    const typename V::reg high) {
  constexpr std::size_t width = V::bytes;
  const typename V::reg bottom = V::multiply(V::load(src), low, high);

  for (std::size_t m = count; m >= width; m -= width) {
    V::store(dst + m - width, V::multiply(V::load(src + m - width), low, high));
  }

  V::store(dst, bottom);
}

// table is c's nibble product table.
template <bool add, typename V = vector>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void scale_or_add(std::uint8_t* dst, const std::uint8_t* src,
                                                              const std::size_t count, const std::uint8_t* table) {
  if (count >= V::bytes) {
    if constexpr (add) {
      scaled_add_vectors<V>(dst, src, count, V::table(table), V::table(table + 16));
    } else {
      scale_vectors<V>(dst, src, count, V::table(table), V::table(table + 16));
    }
  } else if constexpr (V::has_narrower) {
    scale_or_add<add, typename V::narrower>(dst, src, count, table);
  } else {
    scale_bytes<add>(dst, src, count, table);
  }
}

// Every byte of v times the scalar of the nibble product table at table.
template <typename V>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline typename V::reg multiply_by_table(
    const typename V::reg v, const std::uint8_t* table) {
  return V::multiply(v, V::table(table), V::table(table + 16));
}

alignas(64) inline constexpr std::uint8_t all_ones[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Rows a pass of the dot product takes: V::dot_product_rows where the
// vector layer names it, else 4.
template <typename V, typename = void>
struct rows_per_pass {
  static constexpr std::size_t value = 4;
};

template <typename V>
struct rows_per_pass<V, std::void_t<decltype(V::dot_product_rows)>> {
  static constexpr std::size_t value = V::dot_product_rows;
};

// rows <= rows_per_pass rows of the product, count >= V::bytes; when checking, the
// sums ^ expected[r] go to differences (out, may be null) and their OR over
// the rows to mask (ORed into it unless first), as in
// dot_product_check_scalar. Returns, when checking, whether any of them is
// non-zero. None of a vector's bits set is kept as the AND of the
// complements (the vector layer has no OR).
template <std::size_t rows, bool check, typename V>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline bool dot_product_rows(const std::uint8_t* const* tables,
                                                                  const std::size_t inputs,
                                                                  const std::uint8_t* const* in,
                                                                  const std::uint8_t* const* expected,
                                                                  std::uint8_t* const* out, std::uint8_t* mask,
                                                                  const bool first, const std::size_t count) {
  constexpr std::size_t width = V::bytes;
  const typename V::reg ones = V::load(all_ones);
  typename V::reg seen = ones;

  for (std::size_t x = 0;; x += width) {
    if (x + width > count) x = count - width;

    typename V::reg sums[rows];
    for (std::size_t r = 0; r < rows; ++r) sums[r] = V::zero();

    for (std::size_t i = 0; i < inputs; ++i) {
      const typename V::reg v = V::load(in[i] + x);

      for (std::size_t r = 0; r < rows; ++r) {
        sums[r] = V::bit_xor(sums[r], multiply_by_table<V>(v, tables[r * inputs + i]));
      }
    }

    if constexpr (check) {
      typename V::reg clear = ones;
      for (std::size_t r = 0; r < rows; ++r) {
        sums[r] = V::bit_xor(sums[r], V::load(expected[r] + x));
        clear = V::bit_and(clear, V::bit_xor(sums[r], ones));
      }
      if (mask) {
        if (!first) clear = V::bit_and(clear, V::bit_xor(V::load(mask + x), ones));
        V::store(mask + x, V::bit_xor(clear, ones));
      }
      seen = V::bit_and(seen, clear);
    }

    if (!check || out) {
      for (std::size_t r = 0; r < rows; ++r) V::store(out[r] + x, sums[r]);
    }

    if (x + width >= count) break;
  }

  if constexpr (check) {
    alignas(64) std::uint8_t clear[width];
    V::store(clear, seen);
    unsigned all = 0xFF;
    for (std::size_t b = 0; b < width; ++b) all &= clear[b];
    return all != 0xFF;
  } else {
    return false;
  }
}

// One group of row_count <= rows_per_pass rows.
template <bool check, typename V>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline bool dot_product_group(
    const std::uint8_t* const* tables, const std::size_t row_count, const std::size_t inputs,
    const std::uint8_t* const* in, const std::uint8_t* const* expected, std::uint8_t* const* out, std::uint8_t* mask,
    const bool first, const std::size_t count) {
  if constexpr (rows_per_pass<V>::value >= 8) {
    switch (row_count) {
      case 8:
        return dot_product_rows<8, check, V>(tables, inputs, in, expected, out, mask, first, count);
      case 7:
        return dot_product_rows<7, check, V>(tables, inputs, in, expected, out, mask, first, count);
      case 6:
        return dot_product_rows<6, check, V>(tables, inputs, in, expected, out, mask, first, count);
      case 5:
        return dot_product_rows<5, check, V>(tables, inputs, in, expected, out, mask, first, count);
      default:
        break;
    }
  }

  switch (row_count) {
    case 4:
      return dot_product_rows<4, check, V>(tables, inputs, in, expected, out, mask, first, count);
    case 3:
      return dot_product_rows<3, check, V>(tables, inputs, in, expected, out, mask, first, count);
    case 2:
      return dot_product_rows<2, check, V>(tables, inputs, in, expected, out, mask, first, count);
    default:
      return dot_product_rows<1, check, V>(tables, inputs, in, expected, out, mask, first, count);
  }
}

// rows_per_pass rows at a time; when checking, see dot_product_check_scalar.
template <bool check, typename V = vector>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline bool dot_product_vectors(
    const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs, const std::uint8_t* const* in,
    const std::uint8_t* const* expected, std::uint8_t* const* out, std::uint8_t* mask, const std::size_t count) {
  if (count < V::bytes) {
    if constexpr (V::has_narrower) {
      return dot_product_vectors<check, typename V::narrower>(tables, rows, inputs, in, expected, out, mask, count);
    } else if constexpr (check) {
      return dot_product_check_scalar(tables, rows, inputs, in, expected, out, mask, count);
    } else {
      dot_product_scalar(tables, rows, inputs, in, out, count);
      return false;
    }
  }

  bool any = false;

  constexpr std::size_t step = rows_per_pass<V>::value;

  for (std::size_t r = 0; r < rows; r += step) {
    const std::size_t group = (rows - r < step) ? rows - r : step;
    any |= dot_product_group<check, V>(tables + r * inputs, group, inputs, in, check ? expected + r : nullptr,
                                       out ? out + r : nullptr, mask, r == 0, count);
  }

  return any;
}

template <std::size_t groups, typename Symbol>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline void multiply_accumulate_narrow(
    const Symbol* scalars, const std::size_t count, const std::uint8_t* columns, const std::size_t stride,
    const scalar_constants& products, std::uint8_t* out) {
  static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");
  typedef sixteen_bytes V;
  typename V::reg acc[groups];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    acc[g] = V::zero();
  }

  TARVANE_GALOIS_UNROLL(2)
  for (std::size_t j = 0; j < count; ++j) {
    const std::uint8_t* table = products.table(static_cast<std::size_t>(scalars[j] & 0xFF));
    const typename V::reg low = V::table(table);
    const typename V::reg high = V::table(table + 16);
    const std::uint8_t* column = columns + j * stride;

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < groups; ++g) {
      const std::uint8_t* group = column + g * nibble_group_bytes;
      const typename V::reg lo = V::load_aligned(group);
      const typename V::reg hi = V::load_aligned(group + 16);
      acc[g] = V::bit_xor(acc[g], V::bit_xor(V::lookup(low, lo), V::lookup(high, hi)));
    }
  }

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t g = 0; g < groups; ++g) {
    V::store(out + g * 16, V::bit_xor(V::load(out + g * 16), acc[g]));
  }
}

// Fills values[0 .. points - 1] with W(point_i), or point_i * W(point_i)
// when not exact, and returns their OR. The word's symbols are 32-bit (the
// low byte read) or bytes; those from length on count as zero and are not
// read. Chunk c holds symbols 16c .. 16c + 15; the last one is read from
// length - 16 and moved down, the 256th byte zero, which makes the folded
// sum a * W(a).
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
TARVANE_GALOIS_VECTOR_KERNELS_TARGET inline int evaluate_word_narrow(const Symbol* word,
                                                                     const point_constants& constants,
                                                                     std::uint8_t* values) {
  static_assert((length > 240) && (length <= point_constants::word_length), "the last chunk holds the word's end");
  typedef sixteen_bytes V;
  typedef point_constants k;

  typename V::reg chunk[16];

  TARVANE_GALOIS_UNROLL(15)
  for (std::size_t c = 0; c < 15; ++c) {
    chunk[c] = V::load_symbols(word + 16 * c);
  }
  chunk[15] = V::template shift_down<static_cast<int>(256 - length)>(V::load_symbols(word + length - 16));

  int any = 0;

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < points; ++i) {
    const std::uint8_t* a16 = constants.narrow(i, k::power_16);
    const std::uint8_t* a32 = constants.narrow(i, k::power_32);
    const std::uint8_t* a64 = constants.narrow(i, k::power_64);
    const std::uint8_t* a128 = constants.narrow(i, k::power_128);

    // The chunks weighted a^(16 (15 - c)), as a tree four multiplications deep.
    typename V::reg t[8];
    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t c = 0; c < 8; ++c) {
      t[c] = V::bit_xor(multiply_by_table<V>(chunk[2 * c], a16), chunk[2 * c + 1]);
    }
    const typename V::reg u0 = V::bit_xor(multiply_by_table<V>(t[0], a32), t[1]);
    const typename V::reg u1 = V::bit_xor(multiply_by_table<V>(t[2], a32), t[3]);
    const typename V::reg u2 = V::bit_xor(multiply_by_table<V>(t[4], a32), t[5]);
    const typename V::reg u3 = V::bit_xor(multiply_by_table<V>(t[6], a32), t[7]);
    const typename V::reg w0 = V::bit_xor(multiply_by_table<V>(u0, a64), u1);
    const typename V::reg w1 = V::bit_xor(multiply_by_table<V>(u2, a64), u3);
    typename V::reg v = V::bit_xor(multiply_by_table<V>(w0, a128), w1);

    // Fold: lane k carries the weight a^(15 - k).
    v = V::bit_xor(multiply_by_table<V>(v, constants.narrow(i, k::power_8)), V::template shift_down<8>(v));
    v = V::bit_xor(multiply_by_table<V>(v, constants.narrow(i, k::power_4)), V::template shift_down<4>(v));
    v = V::bit_xor(multiply_by_table<V>(v, constants.narrow(i, k::power_2)), V::template shift_down<2>(v));
    v = V::bit_xor(multiply_by_table<V>(v, constants.narrow(i, k::power_1)), V::template shift_down<1>(v));
    if (exact) v = multiply_by_table<V>(v, constants.narrow(i, k::inverse));

    const std::uint8_t value = V::first_byte(v);
    values[i] = value;
    any |= value;
  }

  return any;
}

// The operations of a kernel set Set built on these kernels; a set replaces
// those it has a faster form of.
template <typename Set>
struct vector_set : plain_kernels<Set> {
  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    multiply_accumulate_narrow<groups>(scalars, count, columns, stride, products, out);
  }

  static void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
    scale_or_add<true>(dst, src, count, products.table(c));
  }

  static void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                    const scalar_constants& products, const std::uint8_t c) {
    scale_or_add<false>(dst, src, count, products.table(c));
  }

  static void dot_product(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                          const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
    dot_product_vectors<false>(tables, rows, inputs, in, nullptr, out, nullptr, count);
  }

  static bool dot_product_check(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                                const std::uint8_t* const* in, const std::uint8_t* const* expected,
                                std::uint8_t* const* differences, std::uint8_t* mask, const std::size_t count) {
    return dot_product_vectors<true>(tables, rows, inputs, in, expected, differences, mask, count);
  }

  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return evaluate_word_narrow<points, exact, length>(word, constants, values);
  }
};

#endif
