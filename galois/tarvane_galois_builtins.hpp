// SPDX-License-Identifier: MIT
// The compiler extensions the codec uses, each behind one name with a
// portable version: loop unrolling hints, target attributes, noinline,
// always_inline, flatten (every call in a function inlined where it can
// be), trailing-zero counts and prefetch hints. GCC and clang get
// the builtins; any other C++17 compiler, or a build with TARVANE_NO_SIMD
// defined, gets plain code (and only the plain kernels, see
// tarvane_galois_kernel_path.hpp).
#ifndef TARVANE_GALOIS_BUILTINS_HPP
#define TARVANE_GALOIS_BUILTINS_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>

#if !defined(TARVANE_NO_SIMD) && (defined(__GNUC__) || defined(__clang__))
#define TARVANE_GALOIS_GNU_BUILTINS 1
#endif

#if defined(TARVANE_GALOIS_GNU_BUILTINS)
#define TARVANE_GALOIS_PRAGMA(text) _Pragma(#text)
#define TARVANE_GALOIS_UNROLL(count) TARVANE_GALOIS_PRAGMA(GCC unroll count)
#define TARVANE_GALOIS_TARGET(isa) __attribute__((target(isa)))
#define TARVANE_GALOIS_NOINLINE __attribute__((noinline))
#define TARVANE_GALOIS_ALWAYS_INLINE __attribute__((always_inline))
#define TARVANE_GALOIS_FLATTEN __attribute__((flatten))
#else
#define TARVANE_GALOIS_UNROLL(count)
#define TARVANE_GALOIS_TARGET(isa)
#define TARVANE_GALOIS_NOINLINE
#define TARVANE_GALOIS_ALWAYS_INLINE
#define TARVANE_GALOIS_FLATTEN
#endif

// A function that loops over a caller's data with run-time bounds, kept out
// of every interprocedural optimization: g++ 12 folds identical bodies that
// its partial inlining split off behind different compile-time bounds and
// then optimizes the folded body for one of those bounds (see
// docs/compiler_notes.md). Kept whatever TARVANE_NO_SIMD says: it guards
// correctness, not speed.
#if defined(__GNUC__) && !defined(__clang__)
#define TARVANE_GALOIS_ISOLATED __attribute__((noipa))
#elif defined(__clang__)
#define TARVANE_GALOIS_ISOLATED __attribute__((noinline))
#else
#define TARVANE_GALOIS_ISOLATED
#endif

namespace tarvane {
namespace galois {

// The index of the lowest set bit of x, for x != 0.
inline int count_trailing_zeros(const std::uint64_t x) {
#if defined(TARVANE_GALOIS_GNU_BUILTINS)
  return __builtin_ctzll(x);
#else
  int count = 0;
  std::uint64_t rest = x;
  while ((rest & 0xFF) == 0) {
    rest >>= 8;
    count += 8;
  }
  while ((rest & 1) == 0) {
    rest >>= 1;
    ++count;
  }
  return count;
#endif
}

// A hint that the cache line at address will be read soon. Always inlined:
// g++ otherwise finds the wrapper free of side effects and drops its calls
// from the kernels, hint and all.
TARVANE_GALOIS_ALWAYS_INLINE inline void prefetch(const void* address) {
#if defined(TARVANE_GALOIS_GNU_BUILTINS)
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// Hints the cache lines of the length bytes from address start. Nothing
// there is read, so the range need not belong to any object (a caller may
// hint past the end of its array).
inline void prefetch_range(const std::uintptr_t start, const std::size_t length) {
  TARVANE_GALOIS_UNROLL(32)
  for (std::size_t offset = 0; offset < length; offset += 64) {
    prefetch(reinterpret_cast<const void*>(start + offset));
  }
}

// Loops over a stream of records (words) stride bytes apart hint the record
// this many on: about stream_hint_bytes ahead, so that lines coming from
// memory arrive before they are read (a record or two ahead is too near
// for memory's latency), and at least one record on.
constexpr std::size_t stream_hint_bytes = 4096;

inline std::size_t records_ahead(const std::size_t stride) {
  return (stride == 0) ? 1 : std::max<std::size_t>(1, (stream_hint_bytes + stride - 1) / stride);
}

}  // namespace galois
}  // namespace tarvane

#endif
