// SPDX-License-Identifier: MIT
// Whether every entry of a list of symbol positions names a symbol of a code
// word of code_length symbols: 0 <= p < code_length, for positions of any
// integer type (a negative one names none), checked at the type's full
// width. The check is the kernel sets' (galois::all_below, see
// tarvane_galois_range_check.hpp): branch-free, with run-time bounds, in
// bodies kept out of the callers' optimization.
#ifndef TARVANE_REED_SOLOMON_POSITION_CHECK_HPP
#define TARVANE_REED_SOLOMON_POSITION_CHECK_HPP

#include <cstddef>

#include "../galois/tarvane_galois_kernel_path.hpp"
#include "../galois/tarvane_galois_kernel_sets.hpp"

namespace tarvane {
namespace reed_solomon {

struct position_check {
  // path is a resolved path.
  template <typename Position>
  static bool all_name_symbols(const galois::kernel_path path, const Position* positions, const std::size_t count,
                               const std::size_t code_length) {
    if (count == 0) return true;
    return galois::all_below(path, positions, count, code_length);
  }
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
