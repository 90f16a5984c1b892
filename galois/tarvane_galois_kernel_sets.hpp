// SPDX-License-Identifier: MIT
// The one dispatch point from a kernel path to its kernel set, and the
// operations' entry points, which take a path. The sets are listed once
// (TARVANE_GALOIS_SIMD_PATHS in tarvane_galois_kernel_path.hpp, fastest
// first, then the plain set); what a path's name is, whether this CPU runs
// it and which path automatic stands for all come from that list.
#ifndef TARVANE_GALOIS_KERNEL_SETS_HPP
#define TARVANE_GALOIS_KERNEL_SETS_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tarvane_galois_berlekamp_massey.hpp"
#include "tarvane_galois_column_constants.hpp"
#include "tarvane_galois_field.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_avx2.hpp"
#include "tarvane_galois_kernels_avx2_gfni.hpp"
#include "tarvane_galois_kernels_avx512_gfni.hpp"
#include "tarvane_galois_kernels_avx512bw.hpp"
#include "tarvane_galois_kernels_neon.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_kernels_ssse3.hpp"
#include "tarvane_galois_parity_check.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_value_product.hpp"
#include "tarvane_galois_word_sums.hpp"

namespace tarvane {
namespace galois {

template <typename... Sets>
struct kernel_set_list {};

#define TARVANE_GALOIS_KERNEL_SET(name) name##_kernels,
// Every set, in the order automatic tries them; the plain one last.
typedef kernel_set_list<TARVANE_GALOIS_SIMD_PATHS(TARVANE_GALOIS_KERNEL_SET) scalar_kernels> kernel_sets;
#undef TARVANE_GALOIS_KERNEL_SET

namespace kernel_sets_detail {

template <typename Visit, typename First, typename... Rest>
inline decltype(auto) visit(const kernel_path path, Visit& visit_set, kernel_set_list<First, Rest...>) {
  if constexpr (sizeof...(Rest) == 0) {
    static_cast<void>(path);
    return visit_set(First{});
  } else {
    if constexpr (First::compiled) {
      if (path == First::path) return visit_set(First{});
    }
    return visit(path, visit_set, kernel_set_list<Rest...>{});
  }
}

template <typename Test, typename... Sets>
inline bool any_set(Test test, kernel_set_list<Sets...>) {
  return (test(Sets{}) || ...);
}

}  // namespace kernel_sets_detail

// Calls visit with the kernel set of path, a resolved path
// (resolve_kernel_path); a path this build has no set for gets the plain one.
template <typename Visit>
inline decltype(auto) dispatch(const kernel_path path, Visit&& visit) {
  return kernel_sets_detail::visit(path, visit, kernel_sets{});
}

// Whether this build runs the path on this CPU.
inline bool kernel_path_available(const kernel_path path) {
  if (path == kernel_path::automatic) return true;
  return kernel_sets_detail::any_set([&](auto set) { return (decltype(set)::path == path) && set.cpu_runs(); },
                                     kernel_sets{});
}

// The path that runs when path is asked for: automatic gives the first set
// of the list this CPU runs; a path this build or CPU cannot run falls back
// to the plain one.
inline kernel_path resolve_kernel_path(const kernel_path path) {
  if (path == kernel_path::automatic) {
    kernel_path found = kernel_path::scalar;
    kernel_sets_detail::any_set(
        [&](auto set) {
          if (!set.cpu_runs()) return false;
          found = decltype(set)::path;
          return true;
        },
        kernel_sets{});
    return found;
  }
  return kernel_path_available(path) ? path : kernel_path::scalar;
}

inline const char* kernel_path_name(const kernel_path path) {
  if (path == kernel_path::automatic) return "automatic";
  const char* name = "?";
  kernel_sets_detail::any_set(
      [&](auto set) {
        if (decltype(set)::path != path) return false;
        name = decltype(set)::name;
        return true;
      },
      kernel_sets{});
  return name;
}

// ---- the constants, in the format of a path's kernel set ----

// Every field value, for the kernels of path (a resolved path).
inline scalar_constants make_scalar_constants(const field& gfield, const kernel_path path) {
  return dispatch(path, [&](auto set) { return scalar_constants(typename decltype(set)::layout{}, gfield); });
}

inline std::shared_ptr<const scalar_constants> share_scalar_constants(const field& gfield, const kernel_path path) {
  return std::make_shared<const scalar_constants>(make_scalar_constants(gfield, path));
}

// Columns of constants, entry(j, i) in column j, row i < rows, for the
// kernels of path (a resolved path).
template <typename Entry>
inline column_constants prepare_columns(const kernel_path path, const std::size_t columns, const std::size_t rows,
                                        Entry entry) {
  return dispatch(path,
                  [&](auto set) { return column_constants(typename decltype(set)::layout{}, columns, rows, entry); });
}

// The matrix entry(t, i) applied to values at points, for the kernels of
// path (a resolved path).
template <typename Entry>
inline std::unique_ptr<const value_product> make_value_product(const kernel_path path, const field& gfield,
                                                               const std::vector<int>& points, Entry entry) {
  return dispatch(path, [&](auto set) {
    return std::make_unique<const value_product>(typename decltype(set)::layout{}, gfield, points, entry);
  });
}

// Whether the path's shift register is the faster way to a long remainder.
inline bool fast_shift_register(const kernel_path path) {
  return dispatch(path, [](auto set) { return decltype(set)::fast_shift_register; });
}

// Whether the path checks code words faster than through their syndromes;
// its parity_check_constants then need products_by_byte.
inline bool fast_parity_check(const kernel_path path) {
  return dispatch(path, [](auto set) { return decltype(set)::fast_parity_check; });
}

// Whether the path's Berlekamp-Massey iteration works in the field of
// 0x11B; its berlekamp_massey_constants then need the field's map there.
inline bool berlekamp_massey_in_field_image(const kernel_path path) {
  return dispatch(path, [](auto set) { return decltype(set)::berlekamp_massey_in_field_image; });
}

// From how many byte words of rows parity bytes the path's matrix_words is
// the faster way to their parity; 0: never.
inline std::size_t matrix_words_from(const kernel_path path, const std::size_t rows) {
  return dispatch(path, [&](auto set) { return decltype(set)::matrix_words_from(rows); });
}

// ---- the operations on a path (see tarvane_galois_kernels_scalar.hpp) ----

template <std::size_t groups, typename Symbol>
inline void multiply_accumulate(const kernel_path path, const Symbol* scalars, const std::size_t count,
                                const std::uint8_t* columns, const std::size_t stride, const scalar_constants& products,
                                std::uint8_t* out) {
  dispatch(path, [&](auto set) {
    decltype(set)::template multiply_accumulate<groups>(scalars, count, columns, stride, products, out);
  });
}

inline void scaled_add(const kernel_path path, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                       const scalar_constants& products, const std::uint8_t c) {
  dispatch(path, [&](auto set) { decltype(set)::scaled_add(dst, src, count, products, c); });
}

inline void scale(const kernel_path path, std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                  const scalar_constants& products, const std::uint8_t c) {
  dispatch(path, [&](auto set) { decltype(set)::scale(dst, src, count, products, c); });
}

// tables[r * inputs + i] is the table of c(r, i) in path's products.
inline void dot_product(const kernel_path path, const std::uint8_t* const* tables, const std::size_t rows,
                        const std::size_t inputs, const std::uint8_t* const* in, std::uint8_t* const* out,
                        const std::size_t count) {
  dispatch(path, [&](auto set) { decltype(set)::dot_product(tables, rows, inputs, in, out, count); });
}

// The same for outputs longer than the caches, read long after: stored
// past them where the path can (GFNI paths, outputs aligned to the
// vectors), the same bytes as dot_product.
inline void dot_product_streaming(const kernel_path path, const std::uint8_t* const* tables, const std::size_t rows,
                                  const std::size_t inputs, const std::uint8_t* const* in, std::uint8_t* const* out,
                                  const std::size_t count) {
  dispatch(path, [&](auto set) { decltype(set)::dot_product_streaming(tables, rows, inputs, in, out, count); });
}

// The product compared with expected rows (see dot_product_check_scalar):
// differences[r] = out_r ^ expected[r] when differences is given, their OR
// over the rows in mask when mask is given; whether any is non-zero.
inline bool dot_product_check(const kernel_path path, const std::uint8_t* const* tables, const std::size_t rows,
                              const std::size_t inputs, const std::uint8_t* const* in,
                              const std::uint8_t* const* expected, std::uint8_t* const* differences, std::uint8_t* mask,
                              const std::size_t count) {
  bool any = false;
  dispatch(path, [&](auto set) {
    any = decltype(set)::dot_product_check(tables, rows, inputs, in, expected, differences, mask, count);
  });
  return any;
}

// The most rows path's dot_product_correct takes; 0 where it has no pass
// of its own.
inline std::size_t dot_product_correct_rows(const kernel_path path) {
  return dispatch(path, [](auto set) { return decltype(set)::correct_rows; });
}

// The check with one shard corrected in place (see
// dot_product_correct_scalar), for rows up to dot_product_correct_rows.
// The GFNI paths store change past the caches where it is aligned to their
// vectors (it is read only to undo the correction), all stores done on
// return.
inline correction_counts dot_product_correct(const kernel_path path, const std::uint8_t* const* tables,
                                             const std::size_t rows, const std::size_t inputs,
                                             const std::uint8_t* const* in, const std::uint8_t* const* expected,
                                             const std::uint8_t* const* effects, const std::size_t chosen,
                                             const std::uint8_t* inverse, std::uint8_t* target, std::uint8_t* change,
                                             std::uint8_t* residue, const std::size_t count) {
  return dispatch(path, [&](auto set) {
    return decltype(set)::dot_product_correct(tables, rows, inputs, in, expected, effects, chosen, inverse, target,
                                              change, residue, count);
  });
}

// The most rows path's dot_product_check_ones and
// dot_product_correct_ones take in a pass of their own (the correction up
// to dot_product_correct_rows as well); 0 where it has none (the plain
// versions run).
inline std::size_t dot_product_ones_rows(const kernel_path path) {
  return dispatch(path, [](auto set) { return decltype(set)::ones_rows; });
}

// The check with row 0 the sum of every symbol (see
// dot_product_check_ones_scalar): rows up to dot_product_ones_rows where
// that is not 0.
inline bool dot_product_check_ones(const kernel_path path, const std::uint8_t* const* tables, const std::size_t rows,
                                   const std::size_t inputs, const std::uint8_t* const* in,
                                   const std::uint8_t* const* expected, std::uint8_t* const* differences,
                                   std::uint8_t* mask, const std::size_t count) {
  bool any = false;
  dispatch(path, [&](auto set) {
    any = decltype(set)::dot_product_check_ones(tables, rows, inputs, in, expected, differences, mask, count);
  });
  return any;
}

// The correction of one shard with that row (see
// dot_product_correct_ones_scalar; with apart, a data shard passed apart
// from in), for rows up to dot_product_ones_rows and
// dot_product_correct_rows where they are not 0.
inline correction_counts dot_product_correct_ones(const kernel_path path, const std::uint8_t* const* tables,
                                                  const std::size_t rows, const std::size_t inputs,
                                                  const std::uint8_t* const* in, const std::uint8_t* const* expected,
                                                  const std::uint8_t* const* effects, std::uint8_t* target,
                                                  const bool apart, std::uint8_t* change, std::uint8_t* residue,
                                                  const std::size_t count) {
  return dispatch(path, [&](auto set) {
    return decltype(set)::dot_product_correct_ones(tables, rows, inputs, in, expected, effects, target, apart, change,
                                                   residue, count);
  });
}

template <std::size_t room>
inline void multiply_linear_factors(const kernel_path path, std::uint8_t* poly, const std::size_t size,
                                    const std::uint8_t* factors, const std::size_t count,
                                    const scalar_constants& products) {
  dispatch(path, [&](auto set) {
    decltype(set)::template multiply_linear_factors<room>(poly, size, factors, count, products);
  });
}

template <std::size_t groups, typename Symbol>
inline void shift_register_remainder(const kernel_path path, const Symbol* symbols, const std::size_t count,
                                     const std::uint8_t* columns, const scalar_constants& products, std::uint8_t* out) {
  dispatch(path, [&](auto set) {
    decltype(set)::template shift_register_remainder<groups>(symbols, count, columns, products, out);
  });
}

// The vector versions run when points equals constants.count(), the plain
// one otherwise. With exact false the values may come out multiplied by
// their points, which keeps them zero or non-zero alike.
template <std::size_t points, bool exact, std::size_t length, typename Symbol>
inline int evaluate_word(const kernel_path path, const Symbol* word, const point_constants& constants,
                         std::uint8_t* values) {
  if (points != constants.count()) return evaluate_word_plain<length>(word, constants, values);
  return dispatch(path, [&](auto set) {
    return decltype(set)::template evaluate_word<points, exact, length>(word, constants, values);
  });
}

// f equals points.count() and product.size().
template <std::size_t f, std::size_t length, typename Symbol>
inline void parity_from_values(const kernel_path path, Symbol* word, const point_constants& points,
                               const value_product& product, const scalar_constants& products) {
  dispatch(path,
           [&](auto set) { decltype(set)::template parity_from_values<f, length>(word, points, product, products); });
}

template <std::size_t f, std::size_t length, typename Symbol>
inline void parity_from_values_two(const kernel_path path, Symbol* first, Symbol* second, const point_constants& points,
                                   const value_product& product, const scalar_constants& products) {
  dispatch(path, [&](auto set) {
    decltype(set)::template parity_from_values_two<f, length>(first, second, points, product, products);
  });
}

// Whether the parity check's kernels of Set leave constants to the plain
// versions: a fast set's need the constants' gf2p8mulb form.
template <typename Set>
inline bool leaves_parity_to_plain(const parity_check_constants& constants) {
  if constexpr (Set::fast_parity_check) return !constants.products_by_byte();
  static_cast<void>(constants);
  return false;
}

// Whether the word of columns + rows symbols is a code word: its parity
// symbols the sums of its message (parity_check_constants). A fast path
// needs the constants' gf2p8mulb form; without it the plain version runs.
template <std::size_t rows, std::size_t columns, typename Symbol>
inline bool parity_holds(const kernel_path path, const Symbol* word, const parity_check_constants& constants) {
  return dispatch(path, [&](auto set) {
    if (leaves_parity_to_plain<decltype(set)>(constants)) return parity_holds_plain<rows, columns>(word, constants);
    return decltype(set)::template parity_holds<rows, columns>(word, constants);
  });
}

// The rows parity symbols of the columns message symbols, the sums the
// code-word check compares (parity_check_constants), written to out. A fast
// path needs the constants' gf2p8mulb form; without it the plain version
// runs.
template <std::size_t rows, std::size_t columns, typename Symbol>
inline void parity(const kernel_path path, const Symbol* message, const parity_check_constants& constants,
                   std::uint8_t* out) {
  dispatch(path, [&](auto set) {
    if (leaves_parity_to_plain<decltype(set)>(constants)) {
      parity_plain<rows, columns>(message, constants, out);
      return;
    }
    decltype(set)::template parity<rows, columns>(message, constants, out);
  });
}

// The function parity calls for path and constants, for callers that keep
// it and call it through a pointer (one call a word, not a dispatch and
// the layers above it).
template <typename Symbol>
using parity_function = void (*)(const Symbol*, const parity_check_constants&, std::uint8_t*);

template <std::size_t rows, std::size_t columns, typename Symbol>
inline parity_function<Symbol> parity_kernel(const kernel_path path, const parity_check_constants& constants) {
  return dispatch(path, [&](auto set) -> parity_function<Symbol> {
    if (leaves_parity_to_plain<decltype(set)>(constants)) return &parity_plain<rows, columns, Symbol>;
    return &decltype(set)::template parity<rows, columns, Symbol>;
  });
}

// A kernel of the parity check's (its constants its second argument) with
// those constants; empty where there is none to call.
template <typename Function>
struct check_kernel_call {
  Function kernel = nullptr;
  const parity_check_constants* constants = nullptr;

  explicit operator bool() const { return kernel != nullptr; }
  template <typename Symbol, typename... Rest>
  auto operator()(const Symbol* symbols, Rest... rest) const {
    return kernel(symbols, *constants, rest...);
  }
};

// parity_kernel's function with its constants.
template <typename Symbol>
using parity_call = check_kernel_call<parity_function<Symbol>>;

// The function parity_holds calls for path and constants, kept by callers
// that call it through a pointer, as parity_kernel's.
template <typename Symbol>
using check_function = bool (*)(const Symbol*, const parity_check_constants&);

template <std::size_t rows, std::size_t columns, typename Symbol>
inline check_function<Symbol> parity_holds_kernel(const kernel_path path, const parity_check_constants& constants) {
  return dispatch(path, [&](auto set) -> check_function<Symbol> {
    if (leaves_parity_to_plain<decltype(set)>(constants)) return &parity_holds_plain<rows, columns, Symbol>;
    return &decltype(set)::template parity_holds<rows, columns, Symbol>;
  });
}

// parity_holds_kernel's function with its constants.
template <typename Symbol>
using check_call = check_kernel_call<check_function<Symbol>>;

// The same for count byte words, word k at words + k * stride: its columns
// message bytes first, its rows parity bytes written after them.
template <std::size_t rows, std::size_t columns>
inline void parity_words(const kernel_path path, std::uint8_t* words, const std::size_t count, const std::size_t stride,
                         const parity_check_constants& constants) {
  dispatch(path, [&](auto set) {
    if (leaves_parity_to_plain<decltype(set)>(constants)) {
      plain_kernels<scalar_kernels>::parity_words<rows, columns>(words, count, stride, constants);
      return;
    }
    decltype(set)::template parity_words<rows, columns>(words, count, stride, constants);
  });
}

// word_k[columns + r] = sum over j < columns of coefficients[r * columns +
// j] word_k[j] for r < rows and count words, word k at words + k * stride
// (tarvane_galois_matrix_words.hpp).
template <std::size_t rows, std::size_t columns>
inline void matrix_words(const kernel_path path, std::uint8_t* words, const std::size_t count, const std::size_t stride,
                         const std::uint8_t* coefficients, const scalar_constants& products) {
  dispatch(path, [&](auto set) {
    decltype(set)::template matrix_words<rows, columns>(words, count, stride, coefficients, products);
  });
}

// The decoder's locator iteration (tarvane_galois_berlekamp_massey.hpp),
// with constants built for path.
template <std::size_t fec_length>
inline bool berlekamp_massey(const kernel_path path, std::uint8_t* lambda, std::size_t& size, std::uint8_t* delta,
                             const std::size_t erasure_count, const berlekamp_massey_constants& constants) {
  return dispatch(path, [&](auto set) {
    return decltype(set)::template berlekamp_massey<fec_length>(lambda, size, delta, erasure_count, constants);
  });
}

// out[r] = sum over j < length of c(r, j) word[j] for r < rows
// (word_sums_constants). A fast path needs the constants' gf2p8mulb form;
// without it the plain version runs.
template <std::size_t rows, std::size_t length, typename Symbol>
inline void word_sums(const kernel_path path, const Symbol* word, const word_sums_constants& constants,
                      std::uint8_t* out) {
  dispatch(path, [&](auto set) { decltype(set)::template word_sums<rows, length>(word, constants, out); });
}

// Whether 0 <= entries[i] < bound for every i < count.
template <typename Entry>
inline bool all_below(const kernel_path path, const Entry* entries, const std::size_t count, const std::size_t bound) {
  return dispatch(path, [&](auto set) { return decltype(set)::all_below(entries, count, bound); });
}

}  // namespace galois
}  // namespace tarvane

#endif
