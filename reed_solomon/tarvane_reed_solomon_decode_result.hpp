// What decoding one word of bytes found: the outcome and the statistics a
// block carries, and the positions the decoder located with their error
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

  // On success, entries 0 .. errors_detected - 1: each located position,
  // and the value XORed into its byte, 0 where the byte was already right
  // (errors_corrected of them are not 0). Nothing is located on failure.
  // Entries beyond are unspecified.
  std::array<std::size_t, fec_length> positions;
  std::array<std::uint8_t, fec_length> values;

  // The number of valid entries of positions and values.
  inline std::size_t located() const { return success ? errors_detected : 0; }
};

}  // namespace reed_solomon
}  // namespace tarvane

#endif
