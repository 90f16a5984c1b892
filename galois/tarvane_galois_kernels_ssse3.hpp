// SPDX-License-Identifier: MIT
// The SSSE3 kernel set (x86-64): the generic vector kernels on 16-byte
// vectors (scaled add and scale, multiply-accumulate, word evaluation), the
// plain versions for the rest.
#ifndef TARVANE_GALOIS_KERNELS_SSSE3_HPP
#define TARVANE_GALOIS_KERNELS_SSSE3_HPP

#include <cstddef>
#include <cstdint>
#include <type_traits>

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

struct ssse3_kernels : ssse3_detail::vector_set<ssse3_kernels> {
  static constexpr kernel_path path = kernel_path::ssse3;
  static constexpr const char* name = "ssse3";
  static bool cpu_runs() { return __builtin_cpu_supports("ssse3"); }
};

#else

struct ssse3_kernels : absent_kernels<kernel_path::ssse3> {
  static constexpr const char* name = "ssse3";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
