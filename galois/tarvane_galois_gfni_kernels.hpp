// SPDX-License-Identifier: MIT
// The GFNI kernels, written once over the GFNI vector layer
// (tarvane_galois_vector_gfni.hpp) and compiled into each GFNI kernel set:
// the set's header includes this file inside its own namespace, with
// `vector` naming its widest vector type and
// TARVANE_GALOIS_GFNI_KERNELS_TARGET its target attribute. Without them this
// file declares nothing. It has no include guard on purpose. The constants
// are in the bit-matrix format (matrix_layout): a product by a constant is
// one gf2p8affineqb with its matrix in every qword.
//
// - multiply_accumulate: per scalar its matrix broadcast once and applied to
//   the rows of its column, a whole vector of rows at a time (the widest
//   vector the rows fill, then narrower ones for the rest);
// - scaled_add / scale: whole vectors from the top down, then one partial
//   vector over the bottom bytes;
// - dot_product: up to sixteen rows (eight on 32-byte vectors) at a time,
//   up to half as many over two vectors side by side, every input vector
//   loaded once for the rows and every matrix once for the vectors, the sums
//   in registers and the products of two inputs added in one three-way XOR;
//   the last bytes in a whole and a partial vector; dot_product_check the
//   same, the sums compared with expected rows; dot_product_correct the
//   check of one group of rows with one shard's error solved, confirmed and
//   corrected in the same registers; their _ones forms the same with row 0
//   the sum of every symbol, the XOR of the inputs with no product (and,
//   in the correction, the error itself);
// - shift_register_remainder: the plain steps, each step's products the
//   multiply-accumulate above;
// - evaluate_word: the word in 256 / width chunks, combined lane by lane by
//   Horner's rule in a^width; then each qword of the sum times its weight
//   a^(8 (width / 8 - 1 - q)) and the qwords added, which leaves 8 bytes of
//   weights a^(7 - b): that qword broadcast and multiplied by the 8 byte
//   weights, one a qword, and the diagonal bytes added.
// matrix_set holds them as the operations of a kernel set (see
// tarvane_galois_kernels_scalar.hpp).
#if defined(TARVANE_GALOIS_GFNI_KERNELS_TARGET)

// dst[m] = c src[m], or dst[m] ^= c src[m] when add, for m < count, with c's
// matrix at matrix. From the top down, so that dst may lie above src in the
// same array (see tarvane_galois_scaled_add.hpp): every vector's source
// bytes are read before any of them is written.
template <bool add, typename V = vector>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void scale_or_add_matrix(std::uint8_t* dst, const std::uint8_t* src,
                                                                   const std::size_t count,
                                                                   const std::uint8_t* matrix) {
  constexpr std::size_t width = V::bytes;
  const typename V::reg m = V::matrix(matrix);
  std::size_t top = count;

  for (; top >= width; top -= width) {
    const typename V::reg product = V::affine(V::load(src + top - width), m);
    V::store(dst + top - width, add ? V::bit_xor(V::load(dst + top - width), product) : product);
  }

  if (top > 0) {
    const typename V::reg product = V::affine(V::load_partial(src, top), m);
    V::store_partial(dst, add ? V::bit_xor(V::load_partial(dst, top), product) : product, top);
  }
}

// out[i] ^= sum over j of column_j[i] s_j for the rows i < rows (a multiple
// of 16): whole vectors of V, then the rest in a partial vector of the same
// pass where V has byte masks, else on narrower vectors in another pass over
// the scalars.
template <std::size_t rows, typename V, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void multiply_accumulate_rows(const Symbol* scalars, const std::size_t count,
                                                                        const std::uint8_t* columns,
                                                                        const std::size_t stride,
                                                                        const scalar_constants& products,
                                                                        std::uint8_t* out) {
  constexpr std::size_t width = V::bytes;

  // With byte masks, a last partial vector takes the rest in the same pass.
  constexpr bool one_pass = V::masked && (rows > width);

  if constexpr ((rows < width) && !one_pass) {
    multiply_accumulate_rows<rows, typename V::narrower>(scalars, count, columns, stride, products, out);
  } else {
    constexpr std::size_t whole = rows / width;
    constexpr std::size_t rest = rows % width;
    constexpr std::size_t n = (one_pass && (rest != 0)) ? whole + 1 : whole;
    typename V::reg acc[n];

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < n; ++g) {
      acc[g] = V::zero();
    }

    TARVANE_GALOIS_UNROLL(4)
    for (std::size_t j = 0; j < count; ++j) {
      const typename V::reg m = V::matrix(products.table(static_cast<std::size_t>(scalars[j] & 0xFF)));
      const std::uint8_t* column = columns + j * stride;

      TARVANE_GALOIS_UNROLL(8)
      for (std::size_t g = 0; g < n; ++g) {
        const typename V::reg entries =
            (g < whole) ? V::load(column + g * width) : V::load_partial(column + g * width, rest);
        acc[g] = V::bit_xor(acc[g], V::affine(entries, m));
      }
    }

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t g = 0; g < n; ++g) {
      if (g < whole) {
        V::store(out + g * width, V::bit_xor(V::load(out + g * width), acc[g]));
      } else {
        V::store_partial(out + g * width, V::bit_xor(V::load_partial(out + g * width, rest), acc[g]), rest);
      }
    }

    if constexpr (!one_pass && (rest != 0)) {
      multiply_accumulate_rows<rest, typename V::narrower>(scalars, count, columns + whole * width, stride, products,
                                                           out + whole * width);
    }
  }
}

// Byte 9k is all ones, k < 8: byte k of qword k.
alignas(64) inline constexpr std::uint8_t diagonal_bytes[64] = {
    0xFF, 0,    0, 0, 0, 0,    0, 0, 0, 0xFF, 0,    0, 0, 0, 0,    0, 0, 0, 0xFF, 0,   0, 0,
    0,    0,    0, 0, 0, 0xFF, 0, 0, 0, 0,    0,    0, 0, 0, 0xFF, 0, 0, 0, 0,    0,   0, 0,
    0,    0xFF, 0, 0, 0, 0,    0, 0, 0, 0,    0xFF, 0, 0, 0, 0,    0, 0, 0, 0,    0xFF};

// sum over b of u_b a^(7 - b) (or a^(6 - b)), u_b byte b of u, with the 8
// byte weights' matrices at weights.
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline std::uint8_t weighted_byte_sum(
    const std::uint64_t u, const std::uint8_t* weights) {
  typedef vector V;
  constexpr std::size_t parts = 64 / V::bytes;
  const typename V::reg broadcast = V::broadcast_qword(u);
  typename V::reg diagonal = V::zero();

  TARVANE_GALOIS_UNROLL(2)
  for (std::size_t h = 0; h < parts; ++h) {
    const typename V::reg products = V::affine(broadcast, V::matrices(weights + h * V::bytes));
    diagonal = V::bit_xor(diagonal, V::bit_and(products, V::load(diagonal_bytes + h * V::bytes)));
  }

  // Each qword holds its own byte alone: their XOR holds all eight.
  std::uint64_t terms = V::fold_qwords(diagonal);
  terms ^= terms >> 32;
  terms ^= terms >> 16;
  terms ^= terms >> 8;
  return static_cast<std::uint8_t>(terms & 0xFF);
}

// Fills values[0 .. points - 1] with W(point_i), or point_i W(point_i) when
// not exact, and returns their OR. The word's symbols are 32-bit (the low
// byte read) or bytes; those from length on count as zero and are not read.
// The 256th symbol is zero, which makes the weighted sum of the 256 lanes
// a W(a).
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline int evaluate_word_matrix(const Symbol* word, const point_constants& constants,
                                                                   std::uint8_t* values) {
  static_assert(length <= point_constants::word_length, "a word has 255 symbols");
  typedef vector V;
  typedef point_constants k;
  constexpr std::size_t width = V::bytes;
  constexpr std::size_t chunks = 256 / width;
  constexpr std::size_t horner = (width == 64) ? k::horner_64 : k::horner_32;
  constexpr std::size_t qword_weights = (width == 64) ? k::qword_weights_64 : k::qword_weights_32;
  constexpr std::size_t byte_weights = exact ? k::byte_weights_exact : k::byte_weights;

  typename V::reg chunk[chunks];

  TARVANE_GALOIS_UNROLL(8)
  for (std::size_t c = 0; c < chunks; ++c) {
    const std::size_t first = c * width;
    if (first + width <= length) {
      chunk[c] = V::load_symbols(word + first);
    } else if (first < length) {
      chunk[c] = V::load_symbols_partial(word + first, length - first);
    } else {
      chunk[c] = V::zero();
    }
  }

  int any = 0;

  TARVANE_GALOIS_UNROLL(16)
  for (std::size_t i = 0; i < points; ++i) {
    const std::uint8_t* matrices = constants.matrices(i);
    const typename V::reg step = V::matrix(matrices + horner);
    typename V::reg sum = chunk[0];

    TARVANE_GALOIS_UNROLL(8)
    for (std::size_t c = 1; c < chunks; ++c) {
      sum = V::bit_xor(V::affine(sum, step), chunk[c]);
    }

    const std::uint64_t qwords = V::fold_qwords(V::affine(sum, V::matrices(matrices + qword_weights)));
    const std::uint8_t value = weighted_byte_sum(qwords, matrices + byte_weights);
    values[i] = value;
    any |= value;
  }

  return any;
}

// The sums of one step of a dot product, d_r = sum_r ^ expected[r] when
// checking: stored (to out[r], or to differences[r] when given), their OR
// over the rows stored to mask (ORed into it after the first row group),
// and ORed into seen. When checking, out is differences (may be null).
// When stream, a whole vector goes past the caches (out[r] + x aligned to
// it): for outputs longer than the caches, whose lines are then not read
// for ownership first.
template <std::size_t rows, bool check, typename V, bool stream = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void dot_product_matrix_step(
    typename V::reg* sums, const std::uint8_t* const* expected, std::uint8_t* const* out, std::uint8_t* mask,
    const bool first, typename V::reg& seen, const std::size_t x, const std::size_t n) {
  constexpr std::size_t width = V::bytes;
  const bool whole = n == width;

  if constexpr (check) {
    // None of d_r's bits set: the AND of their complements (the vector layer
    // has no OR).
    const typename V::reg ones = V::broadcast_qword(~std::uint64_t{0});
    typename V::reg clear = ones;

    for (std::size_t r = 0; r < rows; ++r) {
      const typename V::reg e = whole ? V::load(expected[r] + x) : V::load_partial(expected[r] + x, n);
      sums[r] = V::bit_xor(sums[r], e);
      clear = V::bit_and(clear, V::bit_xor(sums[r], ones));
    }

    if (mask) {
      if (!first) clear = V::bit_and(clear, V::bit_xor(whole ? V::load(mask + x) : V::load_partial(mask + x, n), ones));
      if (whole) {
        V::store(mask + x, V::bit_xor(clear, ones));
      } else {
        V::store_partial(mask + x, V::bit_xor(clear, ones), n);
      }
    }

    seen = V::bit_and(seen, clear);
    if (!out) return;
  }

  for (std::size_t r = 0; r < rows; ++r) {
    if (whole) {
      if constexpr (stream) {
        V::stream(out[r] + x, sums[r]);
      } else {
        V::store(out[r] + x, sums[r]);
      }
    } else {
      V::store_partial(out[r] + x, sums[r], n);
    }
  }
}

// The register blocking of the dot product: a group of up to rows rows
// (16 on 64-byte vectors, 8 on 32-byte ones), rows x columns sums in
// registers, half the registers (32 AVX-512, 16 AVX2). Up to rows / 2
// rows go over two vectors side by side, each matrix serving both; more
// rows over one vector, so that each input is read once for all of them
// (a second pass over the inputs costs more where they stream from memory).
template <typename V>
struct dot_product_blocking {
  static constexpr std::size_t rows = (V::bytes == 64) ? 16 : 8;
  template <std::size_t group>
  static constexpr std::size_t columns = (2 * group <= rows) ? 2 : 1;
};

// The vector of in at x: whole, or its n first bytes.
template <bool partial, typename V>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline typename V::reg dot_product_load(
    const std::uint8_t* in, const std::size_t n) {
  if constexpr (partial) {
    return V::load_partial(in, n);
  } else {
    (void)n;
    return V::load(in);
  }
}

// How far ahead each input is hinted: not at all up to 16 inputs (the
// hardware prefetcher follows that many streams); above, 1 KB, less as
// the inputs grow, so that the lines hinted ahead of all of them (16 KB)
// stay in the level-1 cache until read.
inline std::size_t dot_product_ahead(const std::size_t inputs) {
  if (inputs <= 16) return 0;
  return std::min<std::size_t>(1024, std::max<std::size_t>(128, 16384 / inputs)) & ~static_cast<std::size_t>(63);
}

// sums[c][r] = sum over i of c(r, i) in[i][x + c width ..] for columns
// vectors (the n first bytes of one when partial), the matrices side by
// side input by input (matrices + (i rows + r) 8). Where V has a three-way
// XOR the inputs go in pairs, each pair's two products added to a sum in
// one operation. When hint, each input is hinted ahead bytes ahead (no
// byte there is read). When ones, row 0 is the XOR of the inputs, no
// product (its matrices are not read).
template <std::size_t rows, std::size_t columns, bool partial, bool hint, typename V, bool ones = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE inline void dot_product_matrix_sums(
    const std::uint8_t* matrices, const std::size_t inputs, const std::uint8_t* const* in, const std::size_t x,
    const std::size_t n, const std::size_t ahead, typename V::reg (&sums)[columns][rows]) {
  static_assert(!partial || (columns == 1), "one partial vector");
  constexpr std::size_t width = V::bytes;
  constexpr std::size_t first = ones ? 1 : 0;

  for (std::size_t c = 0; c < columns; ++c) {
    for (std::size_t r = 0; r < rows; ++r) sums[c][r] = V::zero();
  }

  std::size_t i = 0;

  // Pairs where a three-way XOR is one operation; without one, an input at
  // a time (fewer registers held).
  for (; V::ternary && (i + 2 <= inputs); i += 2) {
    typename V::reg a[columns];
    typename V::reg b[columns];
    for (std::size_t c = 0; c < columns; ++c) {
      a[c] = dot_product_load<partial, V>(in[i] + x + c * width, n);
      b[c] = dot_product_load<partial, V>(in[i + 1] + x + c * width, n);
    }
    if constexpr (hint) {
      for (std::size_t c = 0; c < columns * width; c += 64) {
        prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in[i]) + x + ahead + c));
        prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(in[i + 1]) + x + ahead + c));
      }
    }

    const std::uint8_t* m = matrices + i * rows * 8;
    if constexpr (ones) {
      for (std::size_t c = 0; c < columns; ++c) sums[c][0] = V::bit_xor3(sums[c][0], a[c], b[c]);
    }
    for (std::size_t r = first; r < rows; ++r) {
      const typename V::reg ma = V::matrix(m + r * 8);
      const typename V::reg mb = V::matrix(m + (rows + r) * 8);
      for (std::size_t c = 0; c < columns; ++c) {
        sums[c][r] = V::bit_xor3(sums[c][r], V::affine(a[c], ma), V::affine(b[c], mb));
      }
    }
  }

  for (; i < inputs; ++i) {
    typename V::reg a[columns];
    for (std::size_t c = 0; c < columns; ++c) a[c] = dot_product_load<partial, V>(in[i] + x + c * width, n);

    const std::uint8_t* m = matrices + i * rows * 8;
    if constexpr (ones) {
      for (std::size_t c = 0; c < columns; ++c) sums[c][0] = V::bit_xor(sums[c][0], a[c]);
    }
    for (std::size_t r = first; r < rows; ++r) {
      const typename V::reg ma = V::matrix(m + r * 8);
      for (std::size_t c = 0; c < columns; ++c) sums[c][r] = V::bit_xor(sums[c][r], V::affine(a[c], ma));
    }
  }
}

// The blocks of columns vectors of dot_product_matrix_sweep from the first
// byte while whole ones fit; returns where they end. With hint a function
// of its own, so that the compiler keeps both loops' sums in registers; the
// step is a local copy for the same reason (its stores may alias it).
template <std::size_t rows, bool hint, typename V, typename Step>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline std::size_t dot_product_matrix_blocks(const std::uint8_t* matrices,
                                                                                const std::size_t inputs,
                                                                                const std::uint8_t* const* in,
                                                                                const std::size_t count,
                                                                                const std::size_t ahead, Step& step) {
  constexpr std::size_t width = V::bytes;
  constexpr std::size_t columns = dot_product_blocking<V>::template columns<rows>;
  Step local = step;
  std::size_t x = 0;

  for (; x + columns * width <= count; x += columns * width) {
    typename V::reg sums[columns][rows];
    dot_product_matrix_sums<rows, columns, false, hint, V, Step::ones_row>(matrices, inputs, in, x, width, ahead, sums);
    for (std::size_t c = 0; c < columns; ++c) local(sums[c], x + c * width, width);
  }

  step = local;
  return x;
}

// The sums of rows rows (at most the blocking's) over count bytes, with the
// matrices side by side input by input (see dot_product_matrix_sums), each
// vector's handed to step(sums, x, n) (row 0 the XOR of the inputs where
// Step::ones_row, see dot_product_matrix_sums): blocks of the blocking's columns
// vectors, then whole vectors, then one partial vector over the last
// bytes. With many inputs (more streams than the hardware prefetcher
// follows) each input is hinted ahead.
template <std::size_t rows, typename V, typename Step>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline void dot_product_matrix_sweep(const std::uint8_t* matrices,
                                                                        const std::size_t inputs,
                                                                        const std::uint8_t* const* in,
                                                                        const std::size_t count, Step& step) {
  constexpr std::size_t width = V::bytes;
  const std::size_t ahead = dot_product_ahead(inputs);
  std::size_t x = 0;

  if (ahead != 0) {
    x = dot_product_matrix_blocks<rows, true, V>(matrices, inputs, in, count, ahead, step);
  } else {
    x = dot_product_matrix_blocks<rows, false, V>(matrices, inputs, in, count, 0, step);
  }

  for (; x + width <= count; x += width) {
    typename V::reg sums[1][rows];
    dot_product_matrix_sums<rows, 1, false, false, V, Step::ones_row>(matrices, inputs, in, x, width, 0, sums);
    step(sums[0], x, width);
  }

  if (x < count) {
    typename V::reg sums[1][rows];
    dot_product_matrix_sums<rows, 1, true, false, V, Step::ones_row>(matrices, inputs, in, x, count - x, 0, sums);
    step(sums[0], x, count - x);
  }
}

// The matrices of rows rows of tables (tables[r * inputs + i]) side by side,
// input by input, so that each product reads its matrix from one address;
// from row first (those above are neither read nor written).
template <std::size_t rows, std::size_t first = 0>
inline void dot_product_side_by_side(const std::uint8_t* const* tables, const std::size_t inputs,
                                     std::uint8_t* matrices) {
  for (std::size_t i = 0; i < inputs; ++i) {
    for (std::size_t r = first; r < rows; ++r) std::memcpy(matrices + (i * rows + r) * 8, tables[r * inputs + i], 8);
  }
}

// The step of the product and of its check (dot_product_matrix_step).
// When ones, row 0 comes as the XOR of the inputs and is completed by the
// other rows' sums: its entries are 1 ^ the sum of theirs (see
// dot_product_check_ones_scalar).
template <std::size_t rows, bool check, typename V, bool stream, bool ones = false>
struct dot_product_matrix_store {
  static constexpr bool ones_row = ones;
  const std::uint8_t* const* expected;
  std::uint8_t* const* out;
  std::uint8_t* mask;
  bool first;
  typename V::reg seen;

  TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE void operator()(typename V::reg* sums,
                                                                                  const std::size_t x,
                                                                                  const std::size_t n) {
    if constexpr (ones) {
      std::size_t r = 1;
      for (; r + 2 <= rows; r += 2) sums[0] = V::bit_xor3(sums[0], sums[r], sums[r + 1]);
      if (r < rows) sums[0] = V::bit_xor(sums[0], sums[r]);
    }
    dot_product_matrix_step<rows, check, V, stream>(sums, expected, out, mask, first, seen, x, n);
  }
};

// out[r][x] = sum over i of c(r, i) in[i][x] for rows rows (at most the
// blocking's), with the matrices at tables[r * inputs + i], or, when
// checking, those sums ^ expected[r][x] (see dot_product_matrix_step).
// Returns, when checking, whether any d_r byte is non-zero. When stream,
// the whole vectors of out are stored past the caches (see
// dot_product_matrix_step). When ones, row 0 is implied (see
// dot_product_matrix_store) and its tables are not read.
template <std::size_t rows, bool check, bool stream, bool ones = false, typename V = vector>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline bool dot_product_matrix_rows(const std::uint8_t* const* tables,
                                                                       const std::size_t inputs,
                                                                       const std::uint8_t* const* in,
                                                                       const std::uint8_t* const* expected,
                                                                       std::uint8_t* const* out, std::uint8_t* mask,
                                                                       const bool first, const std::size_t count) {
  constexpr std::size_t width = V::bytes;
  alignas(64) std::uint8_t matrices[rows * 255 * 8];
  dot_product_side_by_side<rows, ones ? 1 : 0>(tables, inputs, matrices);

  dot_product_matrix_store<rows, check, V, stream, ones> step{expected, out, mask, first,
                                                              V::broadcast_qword(~std::uint64_t{0})};
  dot_product_matrix_sweep<rows, V>(matrices, inputs, in, count, step);

  if constexpr (check) {
    alignas(64) std::uint8_t clear[width];
    V::store(clear, step.seen);
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t q = 0; q < width; q += 8) {
      std::uint64_t word;
      std::memcpy(&word, clear + q, 8);
      all &= word;
    }
    return all != ~std::uint64_t{0};
  } else {
    return false;
  }
}

// The step of dot_product_correct (see dot_product_correct_scalar): the
// differences, the target's error from the chosen one, the residue over
// every row, the target corrected where it is zero. The unchanged bytes
// are counted in byte lanes, added up every 255 vectors. When ones, row 0
// comes as the XOR of the inputs and the error is the sum of every symbol
// (see dot_product_correct_ones_scalar): no inverse, row 0 not confirmed;
// with the target apart (apart all ones), that sum is its value in the
// code word and the error that ^ its byte.
// The changes, read only to undo the correction, go past the caches where
// change is aligned to the vectors (stream_change).
template <std::size_t rows, typename V, bool ones = false>
struct dot_product_correct_step {
  static constexpr bool ones_row = ones;
  const std::uint8_t* const* expected;
  const std::uint8_t* effects;  // rows matrices, 8 bytes each
  const std::uint8_t* inverse;
  std::size_t chosen;
  std::uint8_t* target;
  std::uint8_t* change;
  std::uint8_t* residue;
  bool stream_change;
  typename V::reg apart;
  typename V::reg unchanged_lanes;
  std::size_t steps;
  correction_counts counts;

  TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE void operator()(typename V::reg* sums,
                                                                                  const std::size_t x,
                                                                                  const std::size_t n) {
    constexpr std::size_t width = V::bytes;
    const bool whole = n == width;
    typename V::reg picked = V::zero();
    typename V::reg stored = V::zero();  // when ones: the stored rows' XOR

    for (std::size_t r = 0; r < rows; ++r) {
      const typename V::reg e = whole ? V::load(expected[r] + x) : V::load_partial(expected[r] + x, n);
      sums[r] = V::bit_xor(sums[r], e);
      if constexpr (ones) {
        if (r != 0) stored = V::bit_xor(stored, e);
      } else if (r == chosen) {
        picked = sums[r];
      }
    }

    typename V::reg error;
    if constexpr (ones) {
      error = V::bit_xor(sums[0], stored);
    } else {
      error = V::affine(picked, V::matrix(inverse));
    }
    typename V::reg left = V::zero();
    for (std::size_t r = ones ? 1 : 0; r < rows; ++r) {
      if (!ones && (r == chosen)) continue;  // d_chosen ^ effect_chosen e is zero
      left = V::bit_or(left, V::bit_xor(sums[r], V::affine(error, V::matrix(effects + r * 8))));
    }

    const typename V::reg old = whole ? V::load(target + x) : V::load_partial(target + x, n);
    const typename V::reg applied = V::bit_and(V::bit_xor(error, V::bit_and(old, apart)), V::zero_lanes(left));
    const bool unexplained_here = V::nonzero_lanes(left) != 0;
    if (whole) {
      V::store(target + x, V::bit_xor(old, applied));
      if (stream_change) {
        V::stream(change + x, applied);
      } else {
        V::store(change + x, applied);
      }
      if (unexplained_here) V::store(residue + x, left);
    } else {
      V::store_partial(target + x, V::bit_xor(old, applied), n);
      V::store_partial(change + x, applied, n);
      if (unexplained_here) V::store_partial(residue + x, left, n);
    }

    // A zero lane is 0xFF: subtracting it adds 1 (the lanes past n too).
    unchanged_lanes = V::subtract_bytes(unchanged_lanes, V::zero_lanes(applied));
    counts.unexplained = counts.unexplained || unexplained_here;
    if (++steps == 255) flush();
  }

  TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_ALWAYS_INLINE void flush() {
    counts.corrected += steps * V::bytes - static_cast<std::size_t>(V::sum_bytes(unchanged_lanes));
    unchanged_lanes = V::zero();
    steps = 0;
  }
};

// dot_product_correct for rows rows (at most the blocking's); when ones,
// dot_product_correct_ones (row 0's tables, effects[0], chosen and inverse
// not read; apart as there, false otherwise).
template <std::size_t rows, bool ones = false, typename V = vector>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline correction_counts dot_product_correct_rows(
    const std::uint8_t* const* tables, const std::size_t inputs, const std::uint8_t* const* in,
    const std::uint8_t* const* expected, const std::uint8_t* const* effects, const std::size_t chosen,
    const std::uint8_t* inverse, std::uint8_t* target, const bool apart, std::uint8_t* change, std::uint8_t* residue,
    const std::size_t count) {
  alignas(64) std::uint8_t matrices[rows * 255 * 8];
  alignas(64) std::uint8_t effect_matrices[rows * 8] = {};
  dot_product_side_by_side<rows, ones ? 1 : 0>(tables, inputs, matrices);
  for (std::size_t r = ones ? 1 : 0; r < rows; ++r) std::memcpy(effect_matrices + r * 8, effects[r], 8);

  const bool stream_change = reinterpret_cast<std::uintptr_t>(change) % V::bytes == 0;
  dot_product_correct_step<rows, V, ones> step{expected,
                                               effect_matrices,
                                               ones ? nullptr : inverse,
                                               chosen,
                                               target,
                                               change,
                                               residue,
                                               stream_change,
                                               V::broadcast_qword(apart ? ~std::uint64_t{0} : 0),
                                               V::zero(),
                                               0,
                                               correction_counts()};
  dot_product_matrix_sweep<rows, V>(matrices, inputs, in, count, step);
  if (stream_change) V::store_fence();
  step.flush();
  return step.counts;
}

// One group of row_count <= rows rows.
template <std::size_t rows, bool ones = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline correction_counts dot_product_correct_group(
    const std::uint8_t* const* tables, const std::size_t row_count, const std::size_t inputs,
    const std::uint8_t* const* in, const std::uint8_t* const* expected, const std::uint8_t* const* effects,
    const std::size_t chosen, const std::uint8_t* inverse, std::uint8_t* target, const bool apart, std::uint8_t* change,
    std::uint8_t* residue, const std::size_t count) {
  if constexpr (rows > 1) {
    if (row_count < rows) {
      return dot_product_correct_group<rows - 1, ones>(tables, row_count, inputs, in, expected, effects, chosen,
                                                       inverse, target, apart, change, residue, count);
    }
  }
  return dot_product_correct_rows<rows, ones>(tables, inputs, in, expected, effects, chosen, inverse, target, apart,
                                              change, residue, count);
}

// One group of row_count <= rows rows.
template <bool check, bool stream, std::size_t rows, bool ones = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline bool dot_product_matrix_group(
    const std::uint8_t* const* tables, const std::size_t row_count, const std::size_t inputs,
    const std::uint8_t* const* in, const std::uint8_t* const* expected, std::uint8_t* const* out, std::uint8_t* mask,
    const bool first, const std::size_t count) {
  if constexpr (rows > 1) {
    if (row_count < rows) {
      return dot_product_matrix_group<check, stream, rows - 1, ones>(tables, row_count, inputs, in, expected, out, mask,
                                                                     first, count);
    }
  }
  return dot_product_matrix_rows<rows, check, stream, ones>(tables, inputs, in, expected, out, mask, first, count);
}

// The rows in as few groups of the blocking's rows as they need, of equal
// sizes but one (20 rows are two groups of 10, not 16 and 4).
template <bool check, bool stream = false>
TARVANE_GALOIS_GFNI_KERNELS_TARGET inline bool dot_product_matrix(const std::uint8_t* const* tables,
                                                                  const std::size_t row_count, const std::size_t inputs,
                                                                  const std::uint8_t* const* in,
                                                                  const std::uint8_t* const* expected,
                                                                  std::uint8_t* const* out, std::uint8_t* mask,
                                                                  const std::size_t count) {
  constexpr std::size_t group = dot_product_blocking<vector>::rows;
  std::size_t groups = (row_count + group - 1) / group;
  bool any = false;

  for (std::size_t r = 0; groups > 0; --groups) {
    const std::size_t rows = (row_count - r + groups - 1) / groups;
    any |= dot_product_matrix_group<check, stream, group>(tables + r * inputs, rows, inputs, in,
                                                          check ? expected + r : nullptr, out ? out + r : nullptr, mask,
                                                          r == 0, count);
    r += rows;
  }

  if constexpr (stream) vector::store_fence();
  return any;
}

// The operations of a kernel set Set built on these kernels.
template <typename Set>
struct matrix_set : plain_kernels<Set> {
  typedef matrix_layout layout;

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    static_assert((groups >= 1) && (groups <= 8), "at most 8 row groups stay in registers");
    multiply_accumulate_rows<16 * groups, vector>(scalars, count, columns, stride, products, out);
  }

  static void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
    scale_or_add_matrix<true>(dst, src, count, products.table(c));
  }

  static void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                    const scalar_constants& products, const std::uint8_t c) {
    scale_or_add_matrix<false>(dst, src, count, products.table(c));
  }

  static void dot_product(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                          const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
    dot_product_matrix<false>(tables, rows, inputs, in, nullptr, out, nullptr, count);
  }

  // The whole vectors past the caches where every output is aligned to
  // them, the last partial one stored as usual; all stores done (ordered
  // before any later one) on return.
  static void dot_product_streaming(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                                    const std::uint8_t* const* in, std::uint8_t* const* out, const std::size_t count) {
    bool aligned = true;
    for (std::size_t r = 0; r < rows; ++r) {
      aligned = aligned && (reinterpret_cast<std::uintptr_t>(out[r]) % vector::bytes == 0);
    }
    if (!aligned) {
      dot_product_matrix<false>(tables, rows, inputs, in, nullptr, out, nullptr, count);
      return;
    }
    dot_product_matrix<false, true>(tables, rows, inputs, in, nullptr, out, nullptr, count);
  }

  static bool dot_product_check(const std::uint8_t* const* tables, const std::size_t rows, const std::size_t inputs,
                                const std::uint8_t* const* in, const std::uint8_t* const* expected,
                                std::uint8_t* const* differences, std::uint8_t* mask, const std::size_t count) {
    return dot_product_matrix<true>(tables, rows, inputs, in, expected, differences, mask, count);
  }

  // One group of rows: all of them in registers for the residue.
  static constexpr std::size_t correct_rows = dot_product_blocking<vector>::rows;

  static correction_counts dot_product_correct(const std::uint8_t* const* tables, const std::size_t rows,
                                               const std::size_t inputs, const std::uint8_t* const* in,
                                               const std::uint8_t* const* expected, const std::uint8_t* const* effects,
                                               const std::size_t chosen, const std::uint8_t* inverse,
                                               std::uint8_t* target, std::uint8_t* change, std::uint8_t* residue,
                                               const std::size_t count) {
    return dot_product_correct_group<correct_rows>(tables, rows, inputs, in, expected, effects, chosen, inverse, target,
                                                   false, change, residue, count);
  }

  // Row 0 the sum of every symbol: one group of rows, all of them in
  // registers to complete it.
  static constexpr std::size_t ones_rows = dot_product_blocking<vector>::rows;

  static bool dot_product_check_ones(const std::uint8_t* const* tables, const std::size_t rows,
                                     const std::size_t inputs, const std::uint8_t* const* in,
                                     const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                     std::uint8_t* mask, const std::size_t count) {
    return dot_product_matrix_group<true, false, ones_rows, true>(tables, rows, inputs, in, expected, differences, mask,
                                                                  true, count);
  }

  static correction_counts dot_product_correct_ones(const std::uint8_t* const* tables, const std::size_t rows,
                                                    const std::size_t inputs, const std::uint8_t* const* in,
                                                    const std::uint8_t* const* expected,
                                                    const std::uint8_t* const* effects, std::uint8_t* target,
                                                    const bool apart, std::uint8_t* change, std::uint8_t* residue,
                                                    const std::size_t count) {
    return dot_product_correct_group<correct_rows, true>(tables, rows, inputs, in, expected, effects, 0, nullptr,
                                                         target, apart, change, residue, count);
  }

  template <std::size_t groups, typename Symbol>
  static void shift_register_remainder(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                       const scalar_constants& products, std::uint8_t* out) {
    shift_register_remainder_steps<groups, Set>(symbols, count, columns, products, out);
  }

  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return evaluate_word_matrix<points, exact, length>(word, constants, values);
  }
};

#endif
