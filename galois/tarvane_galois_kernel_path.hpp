// Which version of the vector kernels runs: the plain one, which every CPU
// runs, or a SIMD one the CPU supports. The choice is made once, at run time,
// when a decoder is built; every kernel takes it as a flag.
//
// A further SIMD path adds its enumerator, its detection and its macro here.
#ifndef TARVANE_GALOIS_KERNEL_PATH_HPP
#define TARVANE_GALOIS_KERNEL_PATH_HPP

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TARVANE_GALOIS_HAVE_AVX2_KERNEL 1
#include <immintrin.h>
#endif

namespace tarvane {
namespace galois {

enum class kernel_path {
  automatic,  // the fastest path this CPU runs
  scalar,     // the plain version
  avx2        // the AVX2 version; falls back to scalar where the CPU lacks AVX2
};

inline bool cpu_has_avx2() {
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool use_avx2(const kernel_path path) { return (path != kernel_path::scalar) && cpu_has_avx2(); }

}  // namespace galois
}  // namespace tarvane

#endif
