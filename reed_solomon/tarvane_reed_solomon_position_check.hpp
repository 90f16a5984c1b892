// SPDX-License-Identifier: MIT
// Whether every entry of a list of symbol positions names a symbol of a code
// word of code_length symbols: 0 <= p < code_length, for positions of any
// integer type (a negative one names none), checked at the type's full
// width.
//
// The decoder checks the erasure list on every call, code words included,
// so the check is written without a branch per entry: a value v with its top
// bit clear is below code_length exactly when v - code_length wraps round to
// a value with the top bit set, and a value with its top bit set (a negative
// position widens to one) is out of range; (v - code_length) & ~v has its
// top bit set exactly for a position that names a symbol. The plain version
// runs on every CPU and is the reference; AVX2 checks 64-bit positions four
// at a time.
//
// The loops take the list's length and code_length at run time, one body
// per position type and path, kept out of the callers' optimization
// (TARVANE_GALOIS_ISOLATED): no bound of a caller can reach them.
#ifndef TARVANE_REED_SOLOMON_POSITION_CHECK_HPP
#define TARVANE_REED_SOLOMON_POSITION_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "../galois/tarvane_galois_builtins.hpp"
#include "../galois/tarvane_galois_kernel_path.hpp"

namespace tarvane {
namespace reed_solomon {

struct position_check {
  static constexpr unsigned top_bit = std::numeric_limits<std::uintmax_t>::digits - 1;

  // Top bit set exactly when p names a symbol of a word of code_length
  // symbols. A type wider than std::uintmax_t (__int128 in the GNU
  // dialects) is tested at its own width.
  template <typename Position>
  static std::uintmax_t test(const Position p, const std::size_t code_length) {
    static_assert(std::is_integral<Position>::value && !std::is_same<Position, bool>::value,
                  "symbol positions are integers");

    if constexpr (sizeof(Position) > sizeof(std::uintmax_t)) {
      typedef typename std::make_unsigned<Position>::type wide;
      const wide v = static_cast<wide>(p);
      const wide t = (v - static_cast<wide>(code_length)) & ~v;
      return static_cast<std::uintmax_t>(t >> (8 * (sizeof(wide) - sizeof(std::uintmax_t))));
    } else {
      std::uintmax_t v;

      if constexpr (std::is_signed<Position>::value) {
        v = static_cast<std::uintmax_t>(static_cast<std::intmax_t>(p));
      } else {
        v = static_cast<std::uintmax_t>(p);
      }

      return (v - code_length) & ~v;
    }
  }

  // The plain version: eight entries at a time, one branch for the eight.
  template <typename Position>
  TARVANE_GALOIS_ISOLATED static bool all_name_symbols_scalar(const Position* positions, const std::size_t count,
                                                              const std::size_t code_length) {
    std::size_t i = 0;

    for (; i + 8 <= count; i += 8) {
      std::uintmax_t all = ~std::uintmax_t{0};

      for (std::size_t k = 0; k < 8; ++k) {
        all &= test(positions[i + k], code_length);
      }

      if ((all >> top_bit) == 0) return false;
    }

    for (; i < count; ++i) {
      if ((test(positions[i], code_length) >> top_bit) == 0) return false;
    }

    return true;
  }

#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
  // 64-bit positions, eight a step, one test of the whole list at its end
  // (a list holds at most a few hundred entries).
  template <typename Position>
  TARVANE_GALOIS_ISOLATED TARVANE_GALOIS_TARGET("avx2") static bool all_name_symbols_avx2(
      const Position* positions, const std::size_t count, const std::size_t code_length) {
    static_assert(sizeof(Position) == sizeof(std::uint64_t), "64-bit positions");
    const __m256i length = _mm256_set1_epi64x(static_cast<long long>(code_length));
    __m256i all = _mm256_set1_epi64x(-1);
    std::size_t i = 0;

    for (; i + 8 <= count; i += 8) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(positions + i + 4));
      all = _mm256_and_si256(all, _mm256_andnot_si256(a, _mm256_sub_epi64(a, length)));
      all = _mm256_and_si256(all, _mm256_andnot_si256(b, _mm256_sub_epi64(b, length)));
    }

    std::uintmax_t rest = ~std::uintmax_t{0};

    for (; i < count; ++i) {
      rest &= test(positions[i], code_length);
    }

    return (_mm256_movemask_pd(_mm256_castsi256_pd(all)) == 0xF) && ((rest >> top_bit) != 0);
  }
#endif

  // The one entry point: path is a resolved path; positions of other widths,
  // and paths without a version here, take the plain one.
  template <typename Position>
  static bool all_name_symbols(const galois::kernel_path path, const Position* positions, const std::size_t count,
                               const std::size_t code_length) {
    if (count == 0) return true;
#if defined(TARVANE_GALOIS_HAVE_AVX2_KERNEL)
    if constexpr (std::is_integral<Position>::value && (sizeof(Position) == sizeof(std::uint64_t))) {
      // Below a whole step the plain version does the same work.
      if ((path == galois::kernel_path::avx2) && (count >= 8)) {
        // Signed positions test the same bits: a negative one has its top
        // bit set either way.
        return all_name_symbols_avx2(positions, count, code_length);
      }
    }
#endif
    static_cast<void>(path);
    return all_name_symbols_scalar(positions, count, code_length);
  }
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
