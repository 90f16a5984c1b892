// SPDX-License-Identifier: MIT
// What the decoder's stages share over GF(2^8): polynomials with byte
// coefficients in plain arrays, the field's log and antilog tables, its
// nibble product tables and kernel path, and the values of a polynomial at
// every field element (the root search's and Forney's evaluations), with
// the multiply-accumulate kernel. Built once per decoder; each stage's
// byte form reads it.
#ifndef TARVANE_REED_SOLOMON_BYTE_ARITHMETIC_HPP
#define TARVANE_REED_SOLOMON_BYTE_ARITHMETIC_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_byte_tables.hpp"
#include "../galois/tarvane_galois_column_constants.hpp"
#include "../galois/tarvane_galois_field.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"
#include "../galois/tarvane_galois_multiply_accumulate.hpp"
#include "../galois/tarvane_galois_scalar_constants.hpp"

namespace tarvane {
namespace reed_solomon {

// Room for a locator and its corrections: a correction of up to
// fec_length + 1 coefficients added at a shift of up to fec_length. The
// syndromes take 16 * ((fec_length + 15) / 16) bytes. Whole 64-byte
// vectors, the widest the kernels read, so that no such read from the
// start can pass the end.
template <std::size_t fec_length>
struct alignas(32) byte_buffer {
  static constexpr std::size_t locator_room = 2 * fec_length + 2;
  static constexpr std::size_t syndrome_room = 16 * ((fec_length + 15) / 16);
  static constexpr std::size_t bytes = ((std::max(locator_room, syndrome_room) + 63) / 64) * 64;

  // Left uninitialized: the code-word check must not pay for clearing.
  std::array<std::uint8_t, bytes> c;

  inline void zero() { c.fill(0); }

  inline std::uint8_t& operator[](const std::size_t i) { return c[i]; }
  inline const std::uint8_t& operator[](const std::size_t i) const { return c[i]; }
  inline std::uint8_t* data() { return c.data(); }
  inline const std::uint8_t* data() const { return c.data(); }
};

// A polynomial with byte coefficients; size counts the coefficients. In
// the locator every byte above them is zero, which its in-place updates
// need; in the spare correction buffers they are left as they are and
// never read.
template <std::size_t fec_length>
struct byte_poly {
  std::size_t size = 0;
  byte_buffer<fec_length> c;

  int degree() const { return static_cast<int>(size) - 1; }

  void trim() {
    while ((size > 0) && (c[size - 1] == 0)) {
      --size;
    }
  }
};

template <std::size_t fec_length>
class byte_arithmetic {
 public:
  // Coefficients of the polynomials evaluated at every field element: a
  // locator or an error evaluator, and their derivatives.
  static constexpr std::size_t poly_room = fec_length + 4;

  typedef std::array<std::uint8_t, 256> byte_values;

  // gfield has power 8.
  byte_arithmetic(const galois::field& gfield, const galois::kernel_path path)
      : path_(galois::resolve_kernel_path(path)),
        tables_(gfield),
        products_(galois::share_scalar_constants(gfield, path_)) {
    // Values at every field element: column d, row t is alpha^(t * d).
    value_columns_ = galois::prepare_columns(
        path_, poly_room, 256, [&](const std::size_t d, const std::size_t t) { return tables_.exp((t * d) % 255); });
  }

  byte_arithmetic(const byte_arithmetic&) = delete;
  byte_arithmetic& operator=(const byte_arithmetic&) = delete;

  inline galois::kernel_path path() const { return path_; }
  inline const galois::byte_tables& tables() const { return tables_; }
  inline const galois::scalar_constants& products() const { return *products_; }
  // The product tables for the kernels' other users, which keep them.
  inline const std::shared_ptr<const galois::scalar_constants>& shared_products() const { return products_; }

  // The values of poly at every field element: values[t] = poly(alpha^t).
  void evaluate_everywhere(const std::uint8_t* coefficients, const std::size_t count, byte_values& values) const {
    evaluate_in_groups(coefficients, count, all_value_groups, values);
  }

  // values[t] = poly(alpha^t) for the t of every group of 16 whose bit is
  // set in groups (bit g: t = 16 g ... 16 g + 15); the other values are
  // left as they are. A run of at most 8 groups from the lowest one left
  // is one pass of the kernel, so any set takes at most two.
  void evaluate_in_groups(const std::uint8_t* coefficients, const std::size_t count, std::uint32_t groups,
                          byte_values& values) const {
    while (groups != 0) {
      const std::size_t first = static_cast<std::size_t>(galois::count_trailing_zeros(groups));
      const std::uint32_t window = (groups >> first) & 0xFFu;
      std::size_t run = value_groups;

      while (((window >> (run - 1)) & 1) == 0) {
        --run;
      }

      std::uint8_t* rows = values.data() + 16 * first;
      const std::uint8_t* columns = value_columns_.group(0, first);

      std::memset(rows, 0, 16 * run);
      evaluate_rows(run, coefficients, count, columns, rows);
      groups &= ~((std::uint32_t{1} << (first + run)) - 1);
    }
  }

  // poly(alpha^r) for one r, term by term.
  std::uint8_t evaluate_at(const std::uint8_t* coefficients, const std::size_t count, const std::size_t r) const {
    std::uint8_t value = 0;
    std::size_t exponent = 0;

    for (std::size_t i = 0; i < count; ++i) {
      value ^= tables_.mul_power(coefficients[i], exponent);
      exponent += r;
      exponent -= (exponent >= 255) ? 255 : 0;
    }

    return value;
  }

 private:
  // The values at all 256 field elements lie in 16 groups of 16 rows; one
  // kernel pass takes up to 8 of them.
  static constexpr std::size_t value_groups = 8;
  static constexpr std::uint32_t all_value_groups = 0xFFFF;

  // One pass of the kernel over groups row groups (1 to 8), each count its
  // own instance.
  template <std::size_t run = 1>
  void evaluate_rows(const std::size_t groups, const std::uint8_t* coefficients, const std::size_t count,
                     const std::uint8_t* columns, std::uint8_t* rows) const {
    if constexpr (run < value_groups) {
      if (groups > run) {
        evaluate_rows<run + 1>(groups, coefficients, count, columns, rows);
        return;
      }
    }
    galois::multiply_accumulate<run>(path_, coefficients, count, columns, value_columns_.stride(), *products_, rows);
  }

  galois::kernel_path path_;
  galois::byte_tables tables_;
  std::shared_ptr<const galois::scalar_constants> products_;
  galois::column_constants value_columns_;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
