// SPDX-License-Identifier: MIT
// The thin vector layer of the AVX-512BW kernel set
// (tarvane_galois_kernels_avx512bw.hpp): the operations the generic vector
// kernels (tarvane_galois_vector_kernels.hpp) are written in, on 64-, 32-
// and 16-byte vectors of a CPU with AVX-512 F, BW and VL and no GFNI. A
// 16-entry byte lookup (vpshufb) works in each 16-byte lane; a table is 16
// bytes, broadcast to every lane.
//
// Written in the intrinsics' names through TARVANE_GALOIS_X86
// (tarvane_galois_vector_gfni.hpp), so that the test build on SIMDe's
// portable intrinsics runs the same code on any CPU.
#ifndef TARVANE_GALOIS_VECTOR_AVX512BW_HPP
#define TARVANE_GALOIS_VECTOR_AVX512BW_HPP

#include <cstddef>
#include <cstdint>

#include "tarvane_galois_kernel_path.hpp"
#include "tarvane_galois_vector_gfni.hpp"

#if defined(TARVANE_GALOIS_HAVE_AVX512BW_KERNEL)

// What the set needs of the CPU.
#define TARVANE_GALOIS_AVX512BW_ISA "avx512f,avx512bw,avx512vl"

#define TARVANE_GALOIS_AVX512BW_INLINE \
  TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX512BW_ISA) TARVANE_GALOIS_ALWAYS_INLINE static inline

namespace tarvane {
namespace galois {

// Registers of width bytes (64, 32 or 16); below a vector's width the next
// narrower one takes over, below 16 bytes the plain loop.
template <std::size_t width>
struct avx512bw_vector {
  static_assert((width == 64) || (width == 32) || (width == 16), "64, 32 or 16 bytes");
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  typedef TARVANE_GALOIS_X86(__m256i) ymm;
  typedef TARVANE_GALOIS_X86(__m128i) xmm;
  typedef typename gfni_register<width>::type reg;
  static constexpr std::size_t bytes = width;
  typedef avx512bw_vector<(width > 16) ? width / 2 : 16> narrower;
  static constexpr bool has_narrower = (width > 16);
  // The dot product's rows a pass: with 32 registers, eight sums stay in
  // them beside the input, its nibbles and the tables.
  static constexpr std::size_t dot_product_rows = 8;

  TARVANE_GALOIS_AVX512BW_INLINE reg load(const std::uint8_t* p) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_loadu_si512)(p);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_loadu_si256)(reinterpret_cast<const ymm*>(p));
    } else {
      return TARVANE_GALOIS_X86(_mm_loadu_si128)(reinterpret_cast<const xmm*>(p));
    }
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg load_aligned(const std::uint8_t* p) { return load(p); }

  TARVANE_GALOIS_AVX512BW_INLINE void store(std::uint8_t* p, const reg v) {
    if constexpr (width == 64) {
      TARVANE_GALOIS_X86(_mm512_storeu_si512)(p, v);
    } else if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_storeu_si256)(reinterpret_cast<ymm*>(p), v);
    } else {
      TARVANE_GALOIS_X86(_mm_storeu_si128)(reinterpret_cast<xmm*>(p), v);
    }
  }

  // The bytes at p in mask, the other lanes zero; no other byte is read.
  TARVANE_GALOIS_AVX512BW_INLINE reg load_masked(const std::uint8_t* p, const std::uint64_t mask) {
    static_assert(width == 64, "64-byte vectors");
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    // SIMDe has no masked loads and stores: a byte at a time through a buffer.
    alignas(64) std::uint8_t buffer[64] = {};
    for (std::size_t b = 0; b < 64; ++b) {
      if (((mask >> b) & 1) != 0) buffer[b] = p[b];
    }
    return load(buffer);
#else
    return TARVANE_GALOIS_X86(_mm512_maskz_loadu_epi8)(mask, p);
#endif
  }

  // The lanes of v in mask to p; no other byte is written.
  TARVANE_GALOIS_AVX512BW_INLINE void store_masked(std::uint8_t* p, const std::uint64_t mask, const reg v) {
    static_assert(width == 64, "64-byte vectors");
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    alignas(64) std::uint8_t buffer[64];
    store(buffer, v);
    for (std::size_t b = 0; b < 64; ++b) {
      if (((mask >> b) & 1) != 0) p[b] = buffer[b];
    }
#else
    TARVANE_GALOIS_X86(_mm512_mask_storeu_epi8)(p, mask, v);
#endif
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg zero() {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_setzero_si512)();
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_setzero_si256)();
    } else {
      return TARVANE_GALOIS_X86(_mm_setzero_si128)();
    }
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg bit_xor(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_xor_si512)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_xor_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_xor_si128)(a, b);
    }
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg bit_and(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_and_si512)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_and_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_and_si128)(a, b);
    }
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg set_bytes(const std::uint8_t b) {
    const char c = static_cast<char>(b);
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_set1_epi8)(c);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_set1_epi8)(c);
    } else {
      return TARVANE_GALOIS_X86(_mm_set1_epi8)(c);
    }
  }

  // The 16 bytes at t (16-byte aligned) in every lane.
  TARVANE_GALOIS_AVX512BW_INLINE reg table(const std::uint8_t* t) {
    const xmm lane = TARVANE_GALOIS_X86(_mm_load_si128)(reinterpret_cast<const xmm*>(t));
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_maskz_broadcast_i32x4)(0xFFFF, lane);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_broadcastsi128_si256)(lane);
    } else {
      return lane;
    }
  }

  // In each 16-byte lane, byte k is the lane's t[index byte k], for indices
  // 0 .. 15.
  TARVANE_GALOIS_AVX512BW_INLINE reg lookup(const reg t, const reg index) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_shuffle_epi8)(t, index);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_shuffle_epi8)(t, index);
    } else {
      return TARVANE_GALOIS_X86(_mm_shuffle_epi8)(t, index);
    }
  }

  // Every byte's high nibble in its low four bits, the rest zero.
  TARVANE_GALOIS_AVX512BW_INLINE reg high_nibbles(const reg v) {
    if constexpr (width == 64) {
      return bit_and(TARVANE_GALOIS_X86(_mm512_srli_epi16)(v, 4), set_bytes(0x0F));
    } else if constexpr (width == 32) {
      return bit_and(TARVANE_GALOIS_X86(_mm256_srli_epi16)(v, 4), set_bytes(0x0F));
    } else {
      return bit_and(TARVANE_GALOIS_X86(_mm_srli_epi16)(v, 4), set_bytes(0x0F));
    }
  }

  // Every byte of v times the scalar whose products with n are in low and
  // with n << 4 in high, n = 0 .. 15.
  TARVANE_GALOIS_AVX512BW_INLINE reg multiply(const reg v, const reg low, const reg high) {
    return bit_xor(lookup(low, bit_and(v, set_bytes(0x0F))), lookup(high, high_nibbles(v)));
  }

  // All ones in the byte lanes below r, r < width.
  TARVANE_GALOIS_AVX512BW_INLINE reg lanes_below(const std::size_t r) {
    const std::uint64_t lanes = (std::uint64_t{1} << r) - 1;
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_movm_epi8)(lanes);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_movm_epi8)(static_cast<std::uint32_t>(lanes));
    } else {
      return TARVANE_GALOIS_X86(_mm_movm_epi8)(static_cast<std::uint16_t>(lanes));
    }
  }

  // The 16-byte vector's moves and loads of the generic word evaluation.
  template <int n>
  TARVANE_GALOIS_AVX512BW_INLINE reg shift_down(const reg v) {
    static_assert(width == 16, "16-byte vectors");
    return TARVANE_GALOIS_X86(_mm_srli_si128)(v, n);
  }

  TARVANE_GALOIS_AVX512BW_INLINE std::uint8_t first_byte(const reg v) {
    static_assert(width == 16, "16-byte vectors");
    return static_cast<std::uint8_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si32)(v) & 0xFF);
  }

  TARVANE_GALOIS_AVX512BW_INLINE reg load_symbols(const std::uint8_t* p) { return load(p); }

  TARVANE_GALOIS_AVX512BW_INLINE reg load_symbols(const std::uint32_t* p) {
    static_assert(width == 16, "16-byte vectors");
    const xmm low_bytes = TARVANE_GALOIS_X86(_mm_set1_epi32)(0xFF);
    const xmm* q = reinterpret_cast<const xmm*>(p);
    const xmm a = TARVANE_GALOIS_X86(_mm_and_si128)(TARVANE_GALOIS_X86(_mm_loadu_si128)(q), low_bytes);
    const xmm b = TARVANE_GALOIS_X86(_mm_and_si128)(TARVANE_GALOIS_X86(_mm_loadu_si128)(q + 1), low_bytes);
    const xmm d = TARVANE_GALOIS_X86(_mm_and_si128)(TARVANE_GALOIS_X86(_mm_loadu_si128)(q + 2), low_bytes);
    const xmm e = TARVANE_GALOIS_X86(_mm_and_si128)(TARVANE_GALOIS_X86(_mm_loadu_si128)(q + 3), low_bytes);
    return TARVANE_GALOIS_X86(_mm_packus_epi16)(TARVANE_GALOIS_X86(_mm_packs_epi32)(a, b),
                                                TARVANE_GALOIS_X86(_mm_packs_epi32)(d, e));
  }
};

}  // namespace galois
}  // namespace tarvane

#undef TARVANE_GALOIS_AVX512BW_INLINE

#endif

#endif
