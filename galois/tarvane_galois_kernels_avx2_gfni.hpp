// SPDX-License-Identifier: MIT
// The AVX2 + GFNI kernel set (x86-64 with AVX2 and GFNI, no AVX-512: the
// VEX-encoded gf2p8affineqb): the GFNI kernels
// (tarvane_galois_gfni_kernels.hpp) on 32-byte vectors, with 16-byte ones
// for fewer rows, and a small buffer for partial vectors. Its constants
// are bit matrices (matrix_layout). The linear factors are the plain
// updates on its scaled add, the short codes' parity the plain step on its
// evaluation and multiply-accumulate, and the range check the AVX2 set's.
#ifndef TARVANE_GALOIS_KERNELS_AVX2_GFNI_HPP
#define TARVANE_GALOIS_KERNELS_AVX2_GFNI_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "tarvane_galois_builtins.hpp"
#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_kernels_avx2.hpp"
#include "tarvane_galois_kernels_scalar.hpp"
#include "tarvane_galois_matrix_layout.hpp"
#include "tarvane_galois_point_constants.hpp"
#include "tarvane_galois_scalar_constants.hpp"
#include "tarvane_galois_shift_register.hpp"
#include "tarvane_galois_vector_gfni.hpp"

namespace tarvane {
namespace galois {

#if defined(TARVANE_GALOIS_HAVE_AVX2_GFNI_KERNEL)

namespace avx2_gfni_detail {
typedef avx2_gfni_vector<32> vector;
#define TARVANE_GALOIS_GFNI_KERNELS_TARGET TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX2_GFNI_ISA)
#include "tarvane_galois_gfni_kernels.hpp"
#undef TARVANE_GALOIS_GFNI_KERNELS_TARGET
}  // namespace avx2_gfni_detail

struct avx2_gfni_kernels : avx2_gfni_detail::matrix_set<avx2_gfni_kernels> {
  static constexpr kernel_path path = kernel_path::avx2_gfni;
  static constexpr const char* name = "avx2_gfni";

  static bool cpu_runs() {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    return true;
#else
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("gfni");
#endif
  }

  template <typename Entry>
  static bool all_below(const Entry* entries, const std::size_t count, const std::size_t bound) {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL) && !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    return avx2_kernels::all_below(entries, count, bound);
#else
    return all_below_plain(entries, count, bound);
#endif
  }
};

#else

struct avx2_gfni_kernels : absent_kernels<kernel_path::avx2_gfni> {
  static constexpr const char* name = "avx2_gfni";
};

#endif

}  // namespace galois
}  // namespace tarvane

#endif
