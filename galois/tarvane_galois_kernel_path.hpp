// SPDX-License-Identifier: MIT
// Which version of the vector kernels runs. Every kernel has a plain version,
// which every CPU runs, and SIMD versions built on the same nibble product
// tables: AVX2 (32-byte shuffles) and SSSE3 (16-byte shuffles) on x86-64,
// chosen at run time by CPU detection, and NEON (16-entry table lookups) on
// aarch64, where every CPU has it. The choice is made once, when a decoder or
// a parity matrix is built, and every kernel takes the resolved path.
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

#if !defined(TARVANE_NO_SIMD) && defined(__aarch64__) && defined(__ARM_NEON)
#define TARVANE_GALOIS_HAVE_NEON_KERNEL 1
#include <arm_neon.h>
#endif

namespace tarvane {
namespace galois {

enum class kernel_path {
  automatic,  // the fastest path this CPU runs
  scalar,     // the plain version, on every CPU
  avx2,       // x86-64 with AVX2
  ssse3,      // x86-64 with SSSE3
  neon        // aarch64
};

inline bool cpu_has_avx2() {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool cpu_has_ssse3() {
#if defined(TARVANE_GALOIS_HAVE_SSSE3_KERNEL)
  return __builtin_cpu_supports("ssse3");
#else
  return false;
#endif
}

inline bool cpu_has_neon() {
#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)
  return true;
#else
  return false;
#endif
}

// Whether this build runs the path on this CPU.
inline bool kernel_path_available(const kernel_path path) {
  switch (path) {
    case kernel_path::automatic:
    case kernel_path::scalar:
      return true;
    case kernel_path::avx2:
      return cpu_has_avx2();
    case kernel_path::ssse3:
      return cpu_has_ssse3();
    case kernel_path::neon:
      return cpu_has_neon();
  }
  return false;
}

// The path that runs when path is asked for: automatic gives the fastest one
// available (AVX2, then SSSE3, on x86-64; NEON on aarch64; else the plain
// one); a path this build or CPU cannot run falls back to the plain one.
inline kernel_path resolve_kernel_path(const kernel_path path) {
  if (path == kernel_path::automatic) {
    if (cpu_has_avx2()) return kernel_path::avx2;
    if (cpu_has_ssse3()) return kernel_path::ssse3;
    if (cpu_has_neon()) return kernel_path::neon;
    return kernel_path::scalar;
  }
  return kernel_path_available(path) ? path : kernel_path::scalar;
}

inline const char* kernel_path_name(const kernel_path path) {
  switch (path) {
    case kernel_path::automatic:
      return "automatic";
    case kernel_path::scalar:
      return "scalar";
    case kernel_path::avx2:
      return "avx2";
    case kernel_path::ssse3:
      return "ssse3";
    case kernel_path::neon:
      return "neon";
  }
  return "?";
}

inline bool use_avx2(const kernel_path path) { return resolve_kernel_path(path) == kernel_path::avx2; }

}  // namespace galois
}  // namespace tarvane

#endif
