// SPDX-License-Identifier: MIT
// The SSSE3 kernel set (x86-64): the generic vector kernels on 16-byte
// vectors (scaled add and scale, multiply-accumulate, word evaluation), the
// plain versions for the rest.
#ifndef TARVANE_GALOIS_KERNELS_SSSE3_HPP
#define TARVANE_GALOIS_KERNELS_SSSE3_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_vector_x86.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)

namespace ssse3_detail {
typedef sse_vector<16> vector;
typedef sse_vector<16> sixteen_bytes;
#define TARVANE_GALOIS_VECTOR_KERNELS_TARGET TARVANE_GALOIS_TARGET("ssse3")
#include "tarvane_galois_vector_kernels.hpp"
#undef TARVANE_GALOIS_VECTOR_KERNELS_TARGET
}  // namespace ssse3_detail

struct ssse3_kernels : plain_kernels<ssse3_kernels> {
  static constexpr kernel_path path = kernel_path::ssse3;
  static constexpr const char* name = "ssse3";
  static bool cpu_runs() { return __builtin_cpu_supports("ssse3"); }

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    ssse3_detail::multiply_accumulate_narrow<groups>(scalars, count, columns, stride, products, out);
  }

  static void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
    ssse3_detail::scale_or_add<true>(dst, src, count, products.table(c));
  }

  static void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                    const scalar_constants& products, const std::uint8_t c) {
    ssse3_detail::scale_or_add<false>(dst, src, count, products.table(c));
  }

  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return ssse3_detail::evaluate_word_narrow<points, exact, length>(word, constants, values);
  }
};

#else

struct ssse3_kernels {
  static constexpr bool compiled = false;
  static constexpr kernel_path path = kernel_path::ssse3;
  static constexpr const char* name = "ssse3";
  static bool cpu_runs() { return false; }
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
