// SPDX-License-Identifier: MIT
// A GF(2^8) shift register that divides by a fixed polynomial, 16 symbols a
// step:
//
//    rows = m(x) x^r mod g(x)
//
// for a divisor g(x) of degree r and the count symbols of m, highest degree
// first. Row i is the coefficient of x^(r - 1 - i), rows at and beyond r are
// zero. A step takes the next 16 symbols c_0 .. c_15 of m with the top 16
// rows: f_l = row l + c_l, the rows move up by 16 (row i + 16 becomes row i)
// and each f_l adds f_l times column l, x^(r + 15 - l) mod g(x). The first
// step pads m with leading zeros to a whole 16 symbols, which changes no
// remainder.
//
// The whole product over all message positions (multiply_accumulate) reads a
// column per symbol; this reads the same 16 columns at every step, which
// stay in the L1 data cache when the whole set of columns would not. The
// steps depend on each other through the top rows only.
//
// The columns are column_constants; out receives 16 * groups rows. The plain
// version runs on every CPU and is the reference the AVX2 set's version is
// tested against; the GFNI sets run the same steps on their own
// multiply-accumulate.
#ifndef TARVANE_GALOIS_SHIFT_REGISTER_HPP
#define TARVANE_GALOIS_SHIFT_REGISTER_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_multiply_accumulate.hpp"
#include "tarvane_galois_nibble_layout.hpp"
#include "tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace galois {

// Symbols per step: the rows of one group.
constexpr std::size_t shift_register_step = 16;

// The first step's symbols: the count % 16 leading ones, or a whole step
// (none for no symbols).
inline std::size_t shift_register_head(const std::size_t count) {
  const std::size_t head = count % shift_register_step;
  return ((head == 0) && (count > 0)) ? shift_register_step : head;
}

// The steps on kernel set Set, whose multiply-accumulate forms each step's
// products and whose layout the columns are in.
template <std::size_t groups, typename Set, typename Symbol>
inline void shift_register_remainder_steps(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                           const scalar_constants& products, std::uint8_t* out) {
  constexpr std::size_t rows = 16 * groups;
  constexpr std::size_t stride = groups * Set::layout::group_bytes;
  alignas(32) std::uint8_t state[rows] = {};

  std::size_t taken = 0;
  std::size_t step = shift_register_head(count);

  while (taken < count) {
    // The step's symbols, behind leading zeros in a short first step.
    std::uint8_t f[shift_register_step];
    const std::size_t pad = shift_register_step - step;

    for (std::size_t l = 0; l < shift_register_step; ++l) {
      f[l] = (l < pad) ? 0 : static_cast<std::uint8_t>(symbols[taken + l - pad] & 0xFF);
    }

    for (std::size_t l = 0; l < shift_register_step; ++l) {
      f[l] = static_cast<std::uint8_t>(f[l] ^ state[l]);
    }

    std::memmove(state, state + shift_register_step, rows - shift_register_step);
    std::memset(state + rows - shift_register_step, 0, shift_register_step);

    // The 16 products, added to the moved rows.
    Set::template multiply_accumulate<groups>(f, shift_register_step, columns, stride, products, state);

    taken += step;
    step = shift_register_step;
  }

  std::memcpy(out, state, rows);
}

// The plain multiply-accumulate on nibble tables, for the plain steps.
struct plain_step_products {
  typedef nibble_layout layout;

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    multiply_accumulate_scalar<groups>(scalars, count, columns, stride, products, out);
  }
};

// The plain version.
template <std::size_t groups, typename Symbol>
inline void shift_register_remainder_scalar(const Symbol* symbols, const std::size_t count, const std::uint8_t* columns,
                                            const scalar_constants& products, std::uint8_t* out) {
  shift_register_remainder_steps<groups, plain_step_products>(symbols, count, columns, products, out);
}

}  // namespace galois
}  // namespace tarvane

#endif
