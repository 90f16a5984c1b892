// SPDX-License-Identifier: MIT
// The NEON kernel set (aarch64, where every CPU has it): the generic vector kernels on 16-byte
// vectors (scaled add and scale, multiply-accumulate, word evaluation), the
// plain versions for the rest.
#ifndef TARVANE_GALOIS_KERNELS_NEON_HPP
#define TARVANE_GALOIS_KERNELS_NEON_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

struct neon_kernels : neon_detail::vector_set<neon_kernels> {
  static constexpr kernel_path path = kernel_path::neon;
  static constexpr const char* name = "neon";
  static bool cpu_runs() { return true; }
};

#else

struct neon_kernels : absent_kernels<kernel_path::neon> {
  static constexpr const char* name = "neon";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
