// SPDX-License-Identifier: MIT
// Which kernel set runs. Every operation of the vector kernels has a plain
// version, which every CPU runs, and SIMD versions in kernel sets of their
// own, one header each (tarvane_galois_kernels_<path>.hpp): AVX-512 with
// GFNI, AVX2 with GFNI, AVX-512BW, AVX2 and SSSE3 on x86-64, chosen at run
// time by CPU
// detection, and NEON on aarch64, where
// every CPU has it. The choice is made once, when a decoder, an encoder or a
// parity matrix is built; tarvane_galois_kernel_sets.hpp holds the one
// dispatch point from a path to its kernel set.
//
// TARVANE_NO_SIMD leaves the plain version only, with no compiler builtins.
#ifndef TARVANE_GALOIS_KERNEL_PATH_HPP
#define TARVANE_GALOIS_KERNEL_PATH_HPP

#include "tarvane_galois_builtins.hpp"

#if defined(TARVANE_GALOIS_GNU_BUILTINS) && defined(__x86_64__)
#define TARVANE_GALOIS_HAVE_AVX2_KERNEL 1
#define TARVANE_GALOIS_HAVE_SSSE3_KERNEL 1
#include <immintrin.h>
#endif

// The GFNI sets and the AVX-512BW set: native on x86-64; for the tests
// alone, on SIMDe's portable intrinsics on any CPU
// (tarvane_galois_vector_gfni.hpp).
#if (defined(TARVANE_GALOIS_GNU_BUILTINS) && defined(__x86_64__)) || defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
#define TARVANE_GALOIS_HAVE_AVX512_GFNI_KERNEL 1
#define TARVANE_GALOIS_HAVE_AVX2_GFNI_KERNEL 1
#define TARVANE_GALOIS_HAVE_AVX512BW_KERNEL 1
#endif

#if !defined(TARVANE_NO_SIMD) && defined(__aarch64__) && defined(__ARM_NEON)
#define TARVANE_GALOIS_HAVE_NEON_KERNEL 1
#include <arm_neon.h>
#endif

// The SIMD paths, fastest first: the order in which automatic tries them.
// Each entry names a kernel set, <name>_kernels, in
// tarvane_galois_kernels_<name>.hpp.
#define TARVANE_GALOIS_SIMD_PATHS(entry) \
  entry(avx512_gfni) entry(avx2_gfni) entry(avx512bw) entry(avx2) entry(ssse3) entry(neon)

namespace tarvane {
namespace galois {

#define TARVANE_GALOIS_PATH_ENUMERATOR(name) name,
enum class kernel_path {
  automatic,  // the fastest path this CPU runs
  scalar,     // the plain version, on every CPU
  TARVANE_GALOIS_SIMD_PATHS(TARVANE_GALOIS_PATH_ENUMERATOR)
};
#undef TARVANE_GALOIS_PATH_ENUMERATOR

}  // namespace galois
}  // namespace tarvane

#endif
