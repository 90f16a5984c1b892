// SPDX-License-Identifier: MIT
// What decoding one word of a code chosen at run time found: the outcome,
// the statistics and the positions changed with their error values, as
// decode_result gives them for a compile-time code, with room for the
// largest code (254 parity symbols), so a result needs no allocation.
#ifndef TARVANE_REED_SOLOMON_RUNTIME_RESULT_HPP
#define TARVANE_REED_SOLOMON_RUNTIME_RESULT_HPP

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvane {
namespace reed_solomon {

struct runtime_result {
  // True when the word is a code word afterwards; on false its bytes are
  // exactly as they were passed in.
  bool success = false;
  std::size_t errors_detected = 0;
  std::size_t errors_corrected = 0;
  std::size_t zero_numerators = 0;
  bool unrecoverable = false;
  // Entries 0 .. errors_corrected - 1: each byte changed and the value
  // XORed into it (never 0), in no particular order.
  std::array<std::size_t, 255> positions;
  std::array<std::uint8_t, 255> values;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
