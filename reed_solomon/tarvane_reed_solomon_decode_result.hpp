// SPDX-License-Identifier: MIT
// What decoding one word of bytes found: the outcome and the statistics a
// block carries, and the positions the decoder corrected with their error
// values. Fixed capacity: a word that decodes has at most fec_length located
// positions, so a result needs no allocation.
#ifndef TARVANE_REED_SOLOMON_DECODE_RESULT_HPP
#define TARVANE_REED_SOLOMON_DECODE_RESULT_HPP

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvane {
namespace reed_solomon {

template <std::size_t fec_length>
struct decode_result {
  // True when the word is a code word afterwards; on false its bytes are
  // exactly as they were passed in.
  bool success = false;
  std::size_t errors_detected = 0;
  std::size_t errors_corrected = 0;
  std::size_t zero_numerators = 0;
  bool unrecoverable = false;

  // Entries 0 .. errors_corrected - 1: the position of each byte the
  // decoder changed, in no particular order, and the value XORed into it
  // (never 0). Nothing on failure, where errors_corrected is 0. Entries
  // beyond are unspecified.
  std::array<std::size_t, fec_length> positions;
  std::array<std::uint8_t, fec_length> values;
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
