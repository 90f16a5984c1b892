// SPDX-License-Identifier: MIT
// The thin vector layer of the NEON kernel set: the operations of the
// generic vector kernels (tarvane_galois_vector_kernels.hpp) on 16-byte
// NEON vectors. A 16-entry byte lookup is vqtbl1q_u8; the low bytes of 16
// little-endian 32-bit symbols are every fourth byte, which vld4q_u8
// gathers.
#ifndef TARVANE_GALOIS_VECTOR_NEON_HPP
#define TARVANE_GALOIS_VECTOR_NEON_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"

#if defined(TARVANE_GALOIS_HAVE_NEON_KERNEL)

#define TARVANE_GALOIS_NEON_INLINE TARVANE_GALOIS_ALWAYS_INLINE static inline

namespace tarvane {
namespace galois {

struct neon_vector {
  typedef uint8x16_t reg;
  static constexpr std::size_t bytes = 16;
  // Below 16 bytes the plain loop takes over.
  typedef neon_vector narrower;
  static constexpr bool has_narrower = false;

  TARVANE_GALOIS_NEON_INLINE reg load(const std::uint8_t* p) { return vld1q_u8(p); }
  TARVANE_GALOIS_NEON_INLINE reg load_aligned(const std::uint8_t* p) { return vld1q_u8(p); }
  TARVANE_GALOIS_NEON_INLINE void store(std::uint8_t* p, const reg v) { vst1q_u8(p, v); }

  TARVANE_GALOIS_NEON_INLINE reg zero() { return vdupq_n_u8(0); }
  TARVANE_GALOIS_NEON_INLINE reg bit_xor(const reg a, const reg b) { return veorq_u8(a, b); }
  TARVANE_GALOIS_NEON_INLINE reg bit_and(const reg a, const reg b) { return vandq_u8(a, b); }

  TARVANE_GALOIS_NEON_INLINE reg table(const std::uint8_t* t) { return vld1q_u8(t); }
  TARVANE_GALOIS_NEON_INLINE reg lookup(const reg t, const reg index) { return vqtbl1q_u8(t, index); }

  TARVANE_GALOIS_NEON_INLINE reg multiply(const reg v, const reg low, const reg high) {
    return veorq_u8(vqtbl1q_u8(low, vandq_u8(v, vdupq_n_u8(0x0F))), vqtbl1q_u8(high, vshrq_n_u8(v, 4)));
  }

  // All ones in the byte lanes below r, r <= 16.
  TARVANE_GALOIS_NEON_INLINE reg lanes_below(const std::size_t r) {
    static const std::uint8_t index[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    return vcltq_u8(vld1q_u8(index), vdupq_n_u8(static_cast<std::uint8_t>(r)));
  }

  template <int n>
  TARVANE_GALOIS_NEON_INLINE reg shift_down(const reg v) {
    return vextq_u8(v, vdupq_n_u8(0), n);
  }

  TARVANE_GALOIS_NEON_INLINE std::uint8_t first_byte(const reg v) { return vgetq_lane_u8(v, 0); }

  TARVANE_GALOIS_NEON_INLINE reg load_symbols(const std::uint8_t* p) { return vld1q_u8(p); }

  TARVANE_GALOIS_NEON_INLINE reg load_symbols(const std::uint32_t* p) {
    return vld4q_u8(reinterpret_cast<const std::uint8_t*>(p)).val[0];
  }
};

}  // namespace galois
}  // namespace tarvane

#undef TARVANE_GALOIS_NEON_INLINE

#endif

#endif
