// SPDX-License-Identifier: MIT
// Whether every entry of a caller's list lies in [0, bound), for entries of
// any integer type (a negative one does not), checked at the type's full
// width: the decoder's check of an erasure list.
//
// The check runs on every decode, code words included, so it is written
// without a branch per entry: a value v with its top bit clear is below
// bound exactly when v - bound wraps round to a value with the top bit set,
// and a value with its top bit set (a negative entry widens to one) is out
// of range; (v - bound) & ~v has its top bit set exactly for an entry in
// range. The plain version is the reference the kernel sets' versions are
// tested against.
//
// The loops take the list's length and the bound at run time, one body per
// entry type and kernel set, kept out of the callers' optimization
// (TARVANE_GALOIS_ISOLATED, see docs/compiler_notes.md): no caller's
// compile-time bound can reach them.
#ifndef TARVANE_GALOIS_RANGE_CHECK_HPP
#define TARVANE_GALOIS_RANGE_CHECK_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "tarvane_galois_builtins.hpp"

namespace tarvane {
namespace galois {

constexpr unsigned range_test_top_bit = std::numeric_limits<std::uintmax_t>::digits - 1;

// Top bit set exactly when 0 <= p < bound. A type wider than
// std::uintmax_t (__int128 in the GNU dialects) is tested at its own width.
template <typename Entry>
inline std::uintmax_t range_test(const Entry p, const std::size_t bound) {
  static_assert(std::is_integral<Entry>::value && !std::is_same<Entry, bool>::value, "entries are integers");

  if constexpr (sizeof(Entry) > sizeof(std::uintmax_t)) {
    typedef typename std::make_unsigned<Entry>::type wide;
    const wide v = static_cast<wide>(p);
    const wide t = (v - static_cast<wide>(bound)) & ~v;
    return static_cast<std::uintmax_t>(t >> (8 * (sizeof(wide) - sizeof(std::uintmax_t))));
  } else {
    std::uintmax_t v;

    if constexpr (std::is_signed<Entry>::value) {
      v = static_cast<std::uintmax_t>(static_cast<std::intmax_t>(p));
    } else {
      v = static_cast<std::uintmax_t>(p);
    }

    return (v - bound) & ~v;
  }
}

// The plain version: eight entries at a time, one branch for the eight.
template <typename Entry>
TARVANE_GALOIS_ISOLATED bool all_below_plain(const Entry* entries, const std::size_t count, const std::size_t bound) {
  std::size_t i = 0;

  for (; i + 8 <= count; i += 8) {
    std::uintmax_t all = ~std::uintmax_t{0};

    for (std::size_t k = 0; k < 8; ++k) {
      all &= range_test(entries[i + k], bound);
    }

    if ((all >> range_test_top_bit) == 0) return false;
  }

  for (; i < count; ++i) {
    if ((range_test(entries[i], bound) >> range_test_top_bit) == 0) return false;
  }

  return true;
}

}  // namespace galois
}  // namespace tarvane

#endif
