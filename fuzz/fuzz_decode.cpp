// SPDX-License-Identifier: MIT
// libFuzzer target: arbitrary blocks and erasure lists through decode.
//
// Input layout (missing bytes read as zero):
//   byte 0      bits 0-1: configuration (fec_length 2, 16, 128; 3 the
//               shortened RS(204,188), or with bit 5 set the spaced-root
//               RS(255,223))
//               bits 2-3: how the symbols are given (see below)
//               bit 4:    the block's unrecoverable flag before decoding
//   byte 1      number of erasure entries
//   entries     one byte each: below 255 a position, 255 followed by eight
//               bytes of an arbitrary std::size_t (out of range, huge, ...)
//   symbols     mode 0: 32-bit big-endian words, one per symbol
//               mode 1: one byte per symbol
//               mode 2: a zero block, then (position byte, 32-bit value) pairs
//               mode 3: a block of one 32-bit constant, then pairs as mode 2
// Every decoding must keep the guarantees of decode_and_check.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_checks.hpp"

namespace {

using namespace tarvane_fuzz;

template <typename codec_type>
void fuzz_configuration(const codec_type& c, const std::uint8_t header, byte_reader& in) {
  using block_type = typename codec_type::block_type;

  std::vector<std::size_t> erasures(in.byte());
  for (std::size_t& p : erasures) {
    const std::uint8_t b = in.byte();
    p = (b == 255) ? static_cast<std::size_t>(in.wide()) : b;
  }

  block_type received;
  received.unrecoverable = (header & 0x10) != 0;
  const unsigned mode = (header >> 2) & 3;
  switch (mode) {
    case 0:
      for (auto& s : received.data) s = in.word();
      break;
    case 1:
      for (auto& s : received.data) s = in.byte();
      break;
    default: {
      received.data.fill(mode == 3 ? in.word() : 0);
      while (in.remaining() >= 5) {
        const std::size_t position = in.byte() % received.data.size();
        received.data[position] = in.word();
      }
      break;
    }
  }

  block_type decoded;
  decode_and_check(c, received, erasures, decoded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
  byte_reader in(data, size);
  const std::uint8_t header = in.byte();
  const auto fuzz = [&](const auto& c) { fuzz_configuration(c, header, in); };
  if ((header & 3) != 3) {
    visit_codec(std::index_sequence<2, 16, 128>{}, header & 3, fuzz);
  } else if ((header & 0x20) == 0) {
    fuzz(shortened_codec());
  } else {
    fuzz(spaced_codec());
  }
  return 0;
}
