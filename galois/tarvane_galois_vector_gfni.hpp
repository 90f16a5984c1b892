// SPDX-License-Identifier: MIT
// The thin vector layer of the GFNI kernel sets
// (tarvane_galois_gfni_kernels.hpp): the operations those kernels are
// written in, on 64-, 32- and 16-byte AVX-512 vectors (byte masks for the
// partial loads and stores) and on 32- and 16-byte AVX2 vectors (partial
// loads and stores through a small buffer). The product by a constant is
// gf2p8affineqb with the constant's bit matrix (tarvane_galois_matrix_layout.hpp)
// in every qword.
//
// A matrix is broadcast into a register of its own and kept there: clang
// before 20 encodes gf2p8affineqb with a broadcast memory operand with an
// unscaled displacement, which reads the matrix from the wrong address.
//
// For the tests alone, TARVANE_GALOIS_GFNI_THROUGH_SIMDE builds the same
// code on SIMDe's portable versions of the intrinsics, so that the kernels'
// logic is tested on CPUs without the instructions; the codec itself never
// defines it and needs only the standard library.
#ifndef TARVANE_GALOIS_VECTOR_GFNI_HPP
#define TARVANE_GALOIS_VECTOR_GFNI_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvane_galois_kernel_path.hpp"

#if defined(TARVANE_GALOIS_HAVE_AVX512_GFNI_KERNEL)

#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
// The portable versions, whatever the compiler's target: what is tested is
// the kernels' logic.
#if !defined(SIMDE_NO_NATIVE)
#define SIMDE_NO_NATIVE
#endif
#include <simde/x86/avx512.h>
#include <simde/x86/gfni.h>
// An intrinsic or a vector type by its Intel name.
#define TARVANE_GALOIS_X86(name) simde##name
#define TARVANE_GALOIS_GFNI_TARGET(isa)
#define TARVANE_GALOIS_KEEP_IN_REGISTER(value, constraint)
#else
#define TARVANE_GALOIS_X86(name) name
#define TARVANE_GALOIS_GFNI_TARGET(isa) TARVANE_GALOIS_TARGET(isa)
#define TARVANE_GALOIS_KEEP_IN_REGISTER(value, constraint) asm("" : "+" constraint(value))
#endif

// What each kernel set needs of the CPU.
#define TARVANE_GALOIS_AVX512_GFNI_ISA "avx512f,avx512bw,avx512vl,avx512vbmi,gfni"
#define TARVANE_GALOIS_AVX2_GFNI_ISA "avx2,gfni"

#define TARVANE_GALOIS_AVX512_GFNI_INLINE \
  TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX512_GFNI_ISA) TARVANE_GALOIS_ALWAYS_INLINE static inline
#define TARVANE_GALOIS_AVX2_GFNI_INLINE \
  TARVANE_GALOIS_GFNI_TARGET(TARVANE_GALOIS_AVX2_GFNI_ISA) TARVANE_GALOIS_ALWAYS_INLINE static inline

namespace tarvane {
namespace galois {

// The register type of a vector width.
template <std::size_t width>
struct gfni_register;
template <>
struct gfni_register<64> {
  typedef TARVANE_GALOIS_X86(__m512i) type;
};
template <>
struct gfni_register<32> {
  typedef TARVANE_GALOIS_X86(__m256i) type;
};
template <>
struct gfni_register<16> {
  typedef TARVANE_GALOIS_X86(__m128i) type;
};

// AVX-512 registers of width bytes (64, 32 or 16).
template <std::size_t width>
struct avx512_gfni_vector {
  static_assert((width == 64) || (width == 32) || (width == 16), "64, 32 or 16 bytes");
  typedef TARVANE_GALOIS_X86(__m512i) zmm;
  typedef TARVANE_GALOIS_X86(__m256i) ymm;
  typedef TARVANE_GALOIS_X86(__m128i) xmm;
  typedef typename gfni_register<width>::type reg;
  static constexpr std::size_t bytes = width;
  // The next narrower vector, for rows left below this one's width.
  typedef avx512_gfni_vector<(width > 16) ? width / 2 : 16> narrower;
  // Partial loads and stores are byte masks, as cheap as whole ones.
  static constexpr bool masked = true;
  // a ^ b ^ c is one operation (bit_xor3).
  static constexpr bool ternary = true;

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load(const std::uint8_t* p) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_loadu_si512)(p);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_loadu_si256)(reinterpret_cast<const ymm*>(p));
    } else {
      return TARVANE_GALOIS_X86(_mm_loadu_si128)(reinterpret_cast<const xmm*>(p));
    }
  }

  // Every store before ordered before any after (after streaming ones).
  TARVANE_GALOIS_AVX512_GFNI_INLINE void store_fence() { TARVANE_GALOIS_X86(_mm_sfence)(); }

  // A store past the caches (non-temporal); p a multiple of width.
  TARVANE_GALOIS_AVX512_GFNI_INLINE void stream(std::uint8_t* p, const reg v) {
    if constexpr (width == 64) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
      store(p, v);  // SIMDe has no 512-bit streaming store; the bytes are the same
#else
      TARVANE_GALOIS_X86(_mm512_stream_si512)(reinterpret_cast<zmm*>(p), v);
#endif
    } else if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_stream_si256)(reinterpret_cast<ymm*>(p), v);
    } else {
      TARVANE_GALOIS_X86(_mm_stream_si128)(reinterpret_cast<xmm*>(p), v);
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE void store(std::uint8_t* p, const reg v) {
    if constexpr (width == 64) {
      TARVANE_GALOIS_X86(_mm512_storeu_si512)(p, v);
    } else if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_storeu_si256)(reinterpret_cast<ymm*>(p), v);
    } else {
      TARVANE_GALOIS_X86(_mm_storeu_si128)(reinterpret_cast<xmm*>(p), v);
    }
  }

  // The n bytes from p, n < width, the lanes above zero; nothing past them
  // is read.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load_partial(const std::uint8_t* p, const std::size_t n) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    // SIMDe has no masked loads and stores: a buffer of a whole vector.
    std::uint8_t buffer[width] = {};
    std::memcpy(buffer, p, n);
    return load(buffer);
#else
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_maskz_loadu_epi8)(low_lanes(n), p);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_maskz_loadu_epi8)(static_cast<std::uint32_t>(low_lanes(n)), p);
    } else {
      return TARVANE_GALOIS_X86(_mm_maskz_loadu_epi8)(static_cast<std::uint16_t>(low_lanes(n)), p);
    }
#endif
  }

  // The low n lanes of v to p, n < width; nothing past them is written.
  TARVANE_GALOIS_AVX512_GFNI_INLINE void store_partial(std::uint8_t* p, const reg v, const std::size_t n) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
    std::uint8_t buffer[width];
    store(buffer, v);
    std::memcpy(p, buffer, n);
#else
    if constexpr (width == 64) {
      TARVANE_GALOIS_X86(_mm512_mask_storeu_epi8)(p, low_lanes(n), v);
    } else if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_mask_storeu_epi8)(p, static_cast<std::uint32_t>(low_lanes(n)), v);
    } else {
      TARVANE_GALOIS_X86(_mm_mask_storeu_epi8)(p, static_cast<std::uint16_t>(low_lanes(n)), v);
    }
#endif
  }

  // The low bytes of width 32-bit symbols, in order.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load_symbols(const std::uint32_t* p) {
    if constexpr (width == 16) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
      // SIMDe has no truncating conversion of 32-bit lanes to bytes.
      return low_bytes(p, width);
#else
      return TARVANE_GALOIS_X86(_mm512_maskz_cvtepi32_epi8)(0xFFFF, TARVANE_GALOIS_X86(_mm512_loadu_si512)(p));
#endif
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_set_m128i)(avx512_gfni_vector<16>::load_symbols(p + 16),
                                                  avx512_gfni_vector<16>::load_symbols(p));
    } else {
#if !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
      return packed_low_bytes(TARVANE_GALOIS_X86(_mm512_loadu_si512)(p), TARVANE_GALOIS_X86(_mm512_loadu_si512)(p + 16),
                              TARVANE_GALOIS_X86(_mm512_loadu_si512)(p + 32),
                              TARVANE_GALOIS_X86(_mm512_loadu_si512)(p + 48));
#endif
      const ymm low = avx512_gfni_vector<32>::load_symbols(p);
      const ymm high = avx512_gfni_vector<32>::load_symbols(p + 32);
      return TARVANE_GALOIS_X86(_mm512_maskz_inserti64x4)(0xFF, TARVANE_GALOIS_X86(_mm512_castsi256_si512)(low), high,
                                                          1);
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load_symbols(const std::uint8_t* p) { return load(p); }

  // The first n symbols, n < width, the lanes above zero; nothing past
  // them is read.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load_symbols_partial(const std::uint32_t* p, const std::size_t n) {
    if constexpr (width == 16) {
#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
      return low_bytes(p, n);
#else
      const zmm symbols = TARVANE_GALOIS_X86(_mm512_maskz_loadu_epi32)(static_cast<std::uint16_t>(low_lanes(n)), p);
      return TARVANE_GALOIS_X86(_mm512_maskz_cvtepi32_epi8)(0xFFFF, symbols);
#endif
    } else {
#if !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
      if constexpr (width == 64) {
        zmm piece[4];
        for (std::size_t k = 0; k < 4; ++k) {
          const std::size_t held = (n > 16 * k) ? std::min<std::size_t>(n - 16 * k, 16) : 0;
          // No address is formed past the symbols (a short word's last pieces
          // are zeros without a load).
          piece[k] = held == 0 ? TARVANE_GALOIS_X86(_mm512_setzero_si512)()
                               : TARVANE_GALOIS_X86(_mm512_maskz_loadu_epi32)(
                                     static_cast<std::uint16_t>(low_lanes(held)), p + 16 * k);
        }
        return packed_low_bytes(piece[0], piece[1], piece[2], piece[3]);
      }
#endif
      typedef avx512_gfni_vector<width / 2> half;
      constexpr std::size_t h = width / 2;
      const typename half::reg low = (n < h) ? half::load_symbols_partial(p, n) : half::load_symbols(p);
      const typename half::reg high = (n > h) ? half::load_symbols_partial(p + h, n - h) : half::zero();
      if constexpr (width == 32) {
        return TARVANE_GALOIS_X86(_mm256_set_m128i)(high, low);
      } else {
        return TARVANE_GALOIS_X86(_mm512_maskz_inserti64x4)(0xFF, TARVANE_GALOIS_X86(_mm512_castsi256_si512)(low), high,
                                                            1);
      }
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg load_symbols_partial(const std::uint8_t* p, const std::size_t n) {
    return load_partial(p, n);
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg zero() {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_setzero_si512)();
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_setzero_si256)();
    } else {
      return TARVANE_GALOIS_X86(_mm_setzero_si128)();
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg bit_xor(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_xor_si512)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_xor_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_xor_si128)(a, b);
    }
  }

  // a ^ b ^ c in one ternary-logic operation.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg bit_xor3(const reg a, const reg b, const reg c) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_ternarylogic_epi64)(a, b, c, 0x96);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_ternarylogic_epi64)(a, b, c, 0x96);
    } else {
      return TARVANE_GALOIS_X86(_mm_ternarylogic_epi64)(a, b, c, 0x96);
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg bit_and(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_and_si512)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_and_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_and_si128)(a, b);
    }
  }

  TARVANE_GALOIS_AVX512_GFNI_INLINE reg bit_or(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_or_si512)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_or_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_or_si128)(a, b);
    }
  }

  // Bit b set where byte b of v is not zero.
  TARVANE_GALOIS_AVX512_GFNI_INLINE std::uint64_t nonzero_lanes(const reg v) {
    if constexpr (width == 64) {
      return static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm512_test_epi8_mask)(v, v));
    } else if constexpr (width == 32) {
      return ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 TARVANE_GALOIS_X86(_mm256_movemask_epi8)(TARVANE_GALOIS_X86(_mm256_cmpeq_epi8)(v, zero())))) &
             0xFFFFFFFFU;
    } else {
      return ~static_cast<std::uint64_t>(static_cast<std::uint32_t>(
                 TARVANE_GALOIS_X86(_mm_movemask_epi8)(TARVANE_GALOIS_X86(_mm_cmpeq_epi8)(v, zero())))) &
             0xFFFFU;
    }
  }

  // 0xFF in the bytes where v's byte is zero, 0 in the others.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg zero_lanes(const reg v) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_movm_epi8)(TARVANE_GALOIS_X86(_mm512_cmpeq_epi8_mask)(v, zero()));
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_cmpeq_epi8)(v, zero());
    } else {
      return TARVANE_GALOIS_X86(_mm_cmpeq_epi8)(v, zero());
    }
  }

  // a - b in every byte, modulo 256.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg subtract_bytes(const reg a, const reg b) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_sub_epi8)(a, b);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_sub_epi8)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_sub_epi8)(a, b);
    }
  }

  // The sum of v's bytes.
  TARVANE_GALOIS_AVX512_GFNI_INLINE std::uint64_t sum_bytes(const reg v) {
    if constexpr (width == 64) {
      const zmm sums = TARVANE_GALOIS_X86(_mm512_sad_epu8)(v, zero());
      return avx512_gfni_vector<32>::sum_qwords(
          TARVANE_GALOIS_X86(_mm256_add_epi64)(TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, sums, 0),
                                               TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, sums, 1)));
    } else if constexpr (width == 32) {
      return sum_qwords(TARVANE_GALOIS_X86(_mm256_sad_epu8)(v, zero()));
    } else {
      return avx512_gfni_vector<16>::sum_qwords(TARVANE_GALOIS_X86(_mm_sad_epu8)(v, zero()));
    }
  }

  // The sum of v's qwords.
  TARVANE_GALOIS_AVX512_GFNI_INLINE std::uint64_t sum_qwords(const reg v) {
    if constexpr (width == 32) {
      return avx512_gfni_vector<16>::sum_qwords(TARVANE_GALOIS_X86(_mm_add_epi64)(
          TARVANE_GALOIS_X86(_mm256_castsi256_si128)(v), TARVANE_GALOIS_X86(_mm256_extracti128_si256)(v, 1)));
    } else {
      static_assert(width == 16, "32 or 16 bytes");
      return static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si64)(v)) +
             static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_extract_epi64)(v, 1));
    }
  }

  // The 64-bit word q in every qword.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg broadcast_qword(const std::uint64_t q) {
    const long long value = static_cast<long long>(q);
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_set1_epi64)(value);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_set1_epi64x)(value);
    } else {
      return TARVANE_GALOIS_X86(_mm_set1_epi64x)(value);
    }
  }

  // The 8-byte matrix at p in every qword, in a register.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg matrix(const std::uint8_t* p) {
    std::uint64_t q;
    std::memcpy(&q, p, sizeof(q));
    reg m = broadcast_qword(q);
    TARVANE_GALOIS_KEEP_IN_REGISTER(m, "v");
    return m;
  }

  // width / 8 matrices from p, one a qword.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg matrices(const std::uint8_t* p) { return load(p); }

  // Every byte of v times the matrix of its qword in m.
  TARVANE_GALOIS_AVX512_GFNI_INLINE reg affine(const reg v, const reg m) {
    if constexpr (width == 64) {
      return TARVANE_GALOIS_X86(_mm512_gf2p8affine_epi64_epi8)(v, m, 0);
    } else if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_gf2p8affine_epi64_epi8)(v, m, 0);
    } else {
      return TARVANE_GALOIS_X86(_mm_gf2p8affine_epi64_epi8)(v, m, 0);
    }
  }

  // The XOR of v's qwords.
  TARVANE_GALOIS_AVX512_GFNI_INLINE std::uint64_t fold_qwords(const reg v) {
    if constexpr (width == 64) {
      return avx512_gfni_vector<32>::fold_qwords(
          TARVANE_GALOIS_X86(_mm256_xor_si256)(TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, v, 0),
                                               TARVANE_GALOIS_X86(_mm512_maskz_extracti64x4_epi64)(0xF, v, 1)));
    } else if constexpr (width == 32) {
      return avx512_gfni_vector<16>::fold_qwords(TARVANE_GALOIS_X86(_mm_xor_si128)(
          TARVANE_GALOIS_X86(_mm256_castsi256_si128)(v), TARVANE_GALOIS_X86(_mm256_extracti128_si256)(v, 1)));
    } else {
      return static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si64)(v)) ^
             static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_extract_epi64)(v, 1));
    }
  }

#if defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
  // The low bytes of the first n symbols, n <= width, the lanes above zero.
  static inline reg low_bytes(const std::uint32_t* p, const std::size_t n) {
    std::uint8_t buffer[width] = {};
    for (std::size_t k = 0; k < n; ++k) buffer[k] = static_cast<std::uint8_t>(p[k] & 0xFF);
    return load(buffer);
  }
#endif

#if !defined(TARVANE_GALOIS_GFNI_THROUGH_SIMDE)
  // The low bytes of the 16 32-bit lanes of a, b, c and d, in order: two
  // byte permutes of pairs (VBMI), each filling its half, and a blend.
  TARVANE_GALOIS_AVX512_GFNI_INLINE zmm packed_low_bytes(const zmm a, const zmm b, const zmm c, const zmm d) {
    alignas(64) static constexpr std::uint8_t index[64] = {
        0,  4,  8,  12,  16,  20,  24,  28,  32,  36,  40, 44, 48, 52,  56,  60,  64,  68,  72,  76, 80, 84,
        88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 0,  4,  8,  12,  16,  20,  24,  28,  32,  36, 40, 44,
        48, 52, 56, 60,  64,  68,  72,  76,  80,  84,  88, 92, 96, 100, 104, 108, 112, 116, 120, 124};
    const zmm i = _mm512_load_si512(index);
    return _mm512_mask_blend_epi8(0xFFFFFFFF00000000, _mm512_permutex2var_epi8(a, i, b),
                                  _mm512_permutex2var_epi8(c, i, d));
  }
#endif

  // Bits 0 .. n - 1 set, n < 64.
  static inline std::uint64_t low_lanes(const std::size_t n) { return (std::uint64_t{1} << n) - 1; }
};

// AVX2 registers of width bytes (32 or 16).
template <std::size_t width>
struct avx2_gfni_vector {
  static_assert((width == 32) || (width == 16), "32 or 16 bytes");
  typedef TARVANE_GALOIS_X86(__m256i) ymm;
  typedef TARVANE_GALOIS_X86(__m128i) xmm;
  typedef typename gfni_register<width>::type reg;
  static constexpr std::size_t bytes = width;
  typedef avx2_gfni_vector<16> narrower;
  static constexpr bool masked = false;
  static constexpr bool ternary = false;

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load(const std::uint8_t* p) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_loadu_si256)(reinterpret_cast<const ymm*>(p));
    } else {
      return TARVANE_GALOIS_X86(_mm_loadu_si128)(reinterpret_cast<const xmm*>(p));
    }
  }

  // Every store before ordered before any after (after streaming ones).
  TARVANE_GALOIS_AVX2_GFNI_INLINE void store_fence() { TARVANE_GALOIS_X86(_mm_sfence)(); }

  // A store past the caches (non-temporal); p a multiple of width.
  TARVANE_GALOIS_AVX2_GFNI_INLINE void stream(std::uint8_t* p, const reg v) {
    if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_stream_si256)(reinterpret_cast<ymm*>(p), v);
    } else {
      TARVANE_GALOIS_X86(_mm_stream_si128)(reinterpret_cast<xmm*>(p), v);
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE void store(std::uint8_t* p, const reg v) {
    if constexpr (width == 32) {
      TARVANE_GALOIS_X86(_mm256_storeu_si256)(reinterpret_cast<ymm*>(p), v);
    } else {
      TARVANE_GALOIS_X86(_mm_storeu_si128)(reinterpret_cast<xmm*>(p), v);
    }
  }

  // Partial loads and stores go through a buffer of a whole vector.
  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load_partial(const std::uint8_t* p, const std::size_t n) {
    std::uint8_t buffer[width] = {};
    std::memcpy(buffer, p, n);
    return load(buffer);
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE void store_partial(std::uint8_t* p, const reg v, const std::size_t n) {
    std::uint8_t buffer[width];
    store(buffer, v);
    std::memcpy(p, buffer, n);
  }

  // The low bytes of width 32-bit symbols, in order: packs within 16-byte
  // lanes, then the 4-symbol pieces put in order.
  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load_symbols(const std::uint32_t* p) {
    if constexpr (width == 32) {
      const ymm low_bytes = TARVANE_GALOIS_X86(_mm256_set1_epi32)(0xFF);
      ymm d[4];
      for (std::size_t k = 0; k < 4; ++k) {
        d[k] = TARVANE_GALOIS_X86(_mm256_and_si256)(
            TARVANE_GALOIS_X86(_mm256_loadu_si256)(reinterpret_cast<const ymm*>(p + 8 * k)), low_bytes);
      }
      const ymm packed = TARVANE_GALOIS_X86(_mm256_packus_epi16)(TARVANE_GALOIS_X86(_mm256_packus_epi32)(d[0], d[1]),
                                                                 TARVANE_GALOIS_X86(_mm256_packus_epi32)(d[2], d[3]));
      return TARVANE_GALOIS_X86(_mm256_permutevar8x32_epi32)(
          packed, TARVANE_GALOIS_X86(_mm256_setr_epi32)(0, 4, 1, 5, 2, 6, 3, 7));
    } else {
      const xmm low_bytes = TARVANE_GALOIS_X86(_mm_set1_epi32)(0xFF);
      xmm d[4];
      for (std::size_t k = 0; k < 4; ++k) {
        d[k] = TARVANE_GALOIS_X86(_mm_and_si128)(
            TARVANE_GALOIS_X86(_mm_loadu_si128)(reinterpret_cast<const xmm*>(p + 4 * k)), low_bytes);
      }
      return TARVANE_GALOIS_X86(_mm_packus_epi16)(TARVANE_GALOIS_X86(_mm_packus_epi32)(d[0], d[1]),
                                                  TARVANE_GALOIS_X86(_mm_packus_epi32)(d[2], d[3]));
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load_symbols(const std::uint8_t* p) { return load(p); }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load_symbols_partial(const std::uint32_t* p, const std::size_t n) {
    std::uint32_t buffer[width] = {};
    std::memcpy(buffer, p, n * sizeof(std::uint32_t));
    return load_symbols(buffer);
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg load_symbols_partial(const std::uint8_t* p, const std::size_t n) {
    return load_partial(p, n);
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg zero() {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_setzero_si256)();
    } else {
      return TARVANE_GALOIS_X86(_mm_setzero_si128)();
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg bit_xor(const reg a, const reg b) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_xor_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_xor_si128)(a, b);
    }
  }

  // a ^ b ^ c (two operations: AVX2 has no ternary logic).
  TARVANE_GALOIS_AVX2_GFNI_INLINE reg bit_xor3(const reg a, const reg b, const reg c) {
    return bit_xor(bit_xor(a, b), c);
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg bit_and(const reg a, const reg b) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_and_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_and_si128)(a, b);
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg bit_or(const reg a, const reg b) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_or_si256)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_or_si128)(a, b);
    }
  }

  // 0xFF in the bytes where v's byte is zero, 0 in the others.
  TARVANE_GALOIS_AVX2_GFNI_INLINE reg zero_lanes(const reg v) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_cmpeq_epi8)(v, zero());
    } else {
      return TARVANE_GALOIS_X86(_mm_cmpeq_epi8)(v, zero());
    }
  }

  // Bit b set where byte b of v is not zero.
  TARVANE_GALOIS_AVX2_GFNI_INLINE std::uint64_t nonzero_lanes(const reg v) {
    if constexpr (width == 32) {
      return ~static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(TARVANE_GALOIS_X86(_mm256_movemask_epi8)(zero_lanes(v)))) &
             0xFFFFFFFFU;
    } else {
      return ~static_cast<std::uint64_t>(
                 static_cast<std::uint32_t>(TARVANE_GALOIS_X86(_mm_movemask_epi8)(zero_lanes(v)))) &
             0xFFFFU;
    }
  }

  // a - b in every byte, modulo 256.
  TARVANE_GALOIS_AVX2_GFNI_INLINE reg subtract_bytes(const reg a, const reg b) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_sub_epi8)(a, b);
    } else {
      return TARVANE_GALOIS_X86(_mm_sub_epi8)(a, b);
    }
  }

  // The sum of v's bytes.
  TARVANE_GALOIS_AVX2_GFNI_INLINE std::uint64_t sum_bytes(const reg v) {
    xmm sums;
    if constexpr (width == 32) {
      const ymm wide = TARVANE_GALOIS_X86(_mm256_sad_epu8)(v, zero());
      sums = TARVANE_GALOIS_X86(_mm_add_epi64)(TARVANE_GALOIS_X86(_mm256_castsi256_si128)(wide),
                                               TARVANE_GALOIS_X86(_mm256_extracti128_si256)(wide, 1));
    } else {
      sums = TARVANE_GALOIS_X86(_mm_sad_epu8)(v, zero());
    }
    return static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si64)(sums)) +
           static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_extract_epi64)(sums, 1));
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg broadcast_qword(const std::uint64_t q) {
    const long long value = static_cast<long long>(q);
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_set1_epi64x)(value);
    } else {
      return TARVANE_GALOIS_X86(_mm_set1_epi64x)(value);
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg matrix(const std::uint8_t* p) {
    std::uint64_t q;
    std::memcpy(&q, p, sizeof(q));
    reg m = broadcast_qword(q);
    TARVANE_GALOIS_KEEP_IN_REGISTER(m, "x");
    return m;
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg matrices(const std::uint8_t* p) { return load(p); }

  TARVANE_GALOIS_AVX2_GFNI_INLINE reg affine(const reg v, const reg m) {
    if constexpr (width == 32) {
      return TARVANE_GALOIS_X86(_mm256_gf2p8affine_epi64_epi8)(v, m, 0);
    } else {
      return TARVANE_GALOIS_X86(_mm_gf2p8affine_epi64_epi8)(v, m, 0);
    }
  }

  TARVANE_GALOIS_AVX2_GFNI_INLINE std::uint64_t fold_qwords(const reg v) {
    if constexpr (width == 32) {
      return avx2_gfni_vector<16>::fold_qwords(TARVANE_GALOIS_X86(_mm_xor_si128)(
          TARVANE_GALOIS_X86(_mm256_castsi256_si128)(v), TARVANE_GALOIS_X86(_mm256_extracti128_si256)(v, 1)));
    } else {
      return static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_cvtsi128_si64)(v)) ^
             static_cast<std::uint64_t>(TARVANE_GALOIS_X86(_mm_extract_epi64)(v, 1));
    }
  }
};

}  // namespace galois
}  // namespace tarvane

#undef TARVANE_GALOIS_AVX512_GFNI_INLINE
#undef TARVANE_GALOIS_AVX2_GFNI_INLINE

#endif

#endif
