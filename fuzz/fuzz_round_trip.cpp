// SPDX-License-Identifier: MIT
// libFuzzer target: encode a message, damage the code word, decode it.
//
// Input layout (missing bytes read as zero):
//   byte 0      configuration (byte % 8): fec_length 2, 6, 16, 48 or 128;
//               5 the shortened RS(204,188), 6 the spaced-root RS(255,223),
//               7 the shortened and spaced RS(100,90)
//   byte 1      number of damage operations
//   operations  three bytes each: position (byte % code length), a value XORed into
//               the symbol's low 8 bits, and flags:
//                 bit 0  list the position as an erasure
//                 bit 1  list it a second time
//                 bits 2-7  XORed into the symbol's top bits, which the
//                           decoder must ignore and keep
//   message     the remaining bytes, then a generated continuation
// Within capacity (2e + f <= fec_length, at most fec_length list entries)
// the code word must come back exactly with the counts the damage implies;
// beyond it, decode_and_check's guarantees hold.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz_checks.hpp"

namespace {

using namespace tarvane_fuzz;

template <typename codec_type>
void fuzz_configuration(const codec_type& c, byte_reader& in) {
  using block_type = typename codec_type::block_type;
  using symbol = typename codec_type::symbol_type;

  struct operation {
    std::size_t position;
    std::uint8_t value;
    std::uint8_t flags;
  };
  std::vector<operation> operations(in.byte());
  for (operation& op : operations) {
    op.position = in.byte() % codec_type::word_length;
    op.value = in.byte();
    op.flags = in.byte();
  }

  block_type original;
  std::uint32_t state = 0x9E3779B9u ^ static_cast<std::uint32_t>(in.remaining());
  for (std::size_t j = 0; j < codec_type::data_length; ++j) {
    if (!in.exhausted()) {
      original.data[j] = in.byte();
    } else {
      state = state * 1664525u + 1013904223u;
      original.data[j] = state >> 24;
    }
  }
  TARVANE_FUZZ_CHECK(c.rs_encoder.encode(original));
  TARVANE_FUZZ_CHECK(c.is_code_word(original));

  block_type received = original;
  std::vector<std::size_t> erasures;
  std::vector<bool> erased(codec_type::word_length, false);
  for (const operation& op : operations) {
    received.data[op.position] ^= op.value | (static_cast<symbol>(op.flags >> 2) << 26);
    if (op.flags & 1) {
      erasures.push_back(op.position);
      erased[op.position] = true;
      if (op.flags & 2) erasures.push_back(op.position);
    }
  }

  // What the damage amounts to, after operations on the same symbol combined.
  std::size_t errors = 0, erasure_count = 0, damaged_erasures = 0;
  for (std::size_t j = 0; j < codec_type::word_length; ++j) {
    const bool damaged = ((received.data[j] ^ original.data[j]) & 0xFF) != 0;
    if (erased[j]) {
      ++erasure_count;
      damaged_erasures += damaged ? 1 : 0;
    } else {
      errors += damaged ? 1 : 0;
    }
  }

  block_type decoded;
  const bool result = decode_and_check(c, received, erasures, decoded);
  check_message(check_decoding(c, original, damage_counts{errors, erasure_count, damaged_erasures}, received, erasures,
                               result, decoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, const std::size_t size) {
  byte_reader in(data, size);
  const auto fuzz = [&](const auto& c) { fuzz_configuration(c, in); };
  const std::uint8_t configuration = in.byte() % 8;
  if (configuration < 5) {
    visit_codec(std::index_sequence<2, 6, 16, 48, 128>{}, configuration, fuzz);
  } else if (configuration == 5) {
    fuzz(shortened_codec());
  } else if (configuration == 6) {
    fuzz(spaced_codec());
  } else {
    fuzz(shortened_spaced_codec());
  }
  return 0;
}
