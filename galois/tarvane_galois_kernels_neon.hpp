// SPDX-License-Identifier: MIT
// The NEON kernel set (aarch64, where every CPU has it): the generic vector kernels on 16-byte
// vectors (scaled add and scale, multiply-accumulate, word evaluation), the
// plain versions for the rest.
#ifndef TARVANE_GALOIS_KERNELS_NEON_HPP
#define TARVANE_GALOIS_KERNELS_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_vector_neon.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

namespace neon_detail {
typedef neon_vector vector;
typedef neon_vector sixteen_bytes;
#define TARVANE_GALOIS_VECTOR_KERNELS_TARGET
#include "tarvane_galois_vector_kernels.hpp"
#undef TARVANE_GALOIS_VECTOR_KERNELS_TARGET
}  // namespace neon_detail

struct neon_kernels : plain_kernels<neon_kernels> {
  static constexpr kernel_path path = kernel_path::neon;
  static constexpr const char* name = "neon";
  static bool cpu_runs() { return true; }

  template <std::size_t groups, typename Symbol>
  static void multiply_accumulate(const Symbol* scalars, const std::size_t count, const std::uint8_t* columns,
                                  const std::size_t stride, const scalar_constants& products, std::uint8_t* out) {
    neon_detail::multiply_accumulate_narrow<groups>(scalars, count, columns, stride, products, out);
  }

  static void scaled_add(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                         const scalar_constants& products, const std::uint8_t c) {
    neon_detail::scale_or_add<true>(dst, src, count, products.table(c));
  }

  static void scale(std::uint8_t* dst, const std::uint8_t* src, const std::size_t count,
                    const scalar_constants& products, const std::uint8_t c) {
    neon_detail::scale_or_add<false>(dst, src, count, products.table(c));
  }

  template <std::size_t points, bool exact, std::size_t length, typename Symbol>
  static int evaluate_word(const Symbol* word, const point_constants& constants, std::uint8_t* values) {
    return neon_detail::evaluate_word_narrow<points, exact, length>(word, constants, values);
  }
};

#else

struct neon_kernels {
  static constexpr bool compiled = false;
  static constexpr kernel_path path = kernel_path::neon;
  static constexpr const char* name = "neon";
  static bool cpu_runs() { return false; }
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
