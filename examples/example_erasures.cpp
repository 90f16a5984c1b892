// SPDX-License-Identifier: MIT
// Decoding with known erasure positions. An RS(255,239) code word with
// sixteen parity symbols is damaged three ways:
//   1. sixteen wrong symbols, every position handed to the decoder;
//   2. ten erasures plus three wrong symbols the decoder must find
//      (2 * 3 + 10 = 16, still within capacity);
//   3. seventeen erasures, more than the parity can cover: refused.
#include <cstddef>
#include <cstdio>
#include <vector>

#include <tarvane/reed_solomon/tarvane_reed_solomon.hpp>

namespace {
// x^8 + x^7 + x^2 + x + 1; the coefficient of x^k is at index k.
const unsigned int primitive_polynomial[] = {1, 1, 1, 0, 0, 0, 0, 1, 1};
const std::size_t primitive_polynomial_size = sizeof(primitive_polynomial) / sizeof(primitive_polynomial[0]);

constexpr std::size_t code_length = 255;
constexpr std::size_t fec_length = 16;
constexpr unsigned int first_root_index = 120;

typedef tarvane::reed_solomon::block<code_length, fec_length> block_type;

// A copy of the code word with the symbols at the given positions changed.
block_type damage(const block_type& code_word, const std::vector<std::size_t>& positions) {
  block_type copy = code_word;
  for (const std::size_t position : positions) {
    copy.data[position] ^= 0x3Cu;
  }
  return copy;
}

// count consecutive positions starting at first.
std::vector<std::size_t> run(const std::size_t first, const std::size_t count) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < count; ++i) {
    positions.push_back(first + i);
  }
  return positions;
}
}  // namespace

int main() {
  const tarvane::galois::field field(8, primitive_polynomial_size, primitive_polynomial);

  tarvane::galois::field_polynomial generator(field);
  if (!tarvane::make_sequential_root_generator_polynomial(field, first_root_index, fec_length, generator)) {
    std::puts("generator polynomial not built");
    return 1;
  }

  const tarvane::reed_solomon::encoder<code_length, fec_length> encoder(field, generator);
  const tarvane::reed_solomon::decoder<code_length, fec_length> decoder(field, first_root_index);

  block_type code_word;
  for (std::size_t i = 0; i < code_length - fec_length; ++i) {
    code_word.data[i] = static_cast<block_type::symbol_type>((i * 31 + 7) & 0xFF);
  }
  if (!encoder.encode(code_word)) {
    std::puts("encoding failed");
    return 1;
  }

  bool all_ok = true;

  // 1. A burst of sixteen lost symbols running into the parity.
  const std::vector<std::size_t> burst = run(230, 16);
  block_type received = damage(code_word, burst);
  const bool burst_ok = decoder.decode(received, burst) && (received.data == code_word.data);
  std::printf("16 erasures:             %s (%zu located, %zu corrected)\n", burst_ok ? "restored" : "FAILED",
              received.errors_detected, received.errors_corrected);
  all_ok = all_ok && burst_ok;

  // 2. Ten flagged positions, and three more wrong symbols elsewhere.
  const std::vector<std::size_t> flagged = run(10, 10);
  std::vector<std::size_t> wrong = flagged;
  wrong.insert(wrong.end(), {100, 180, 250});
  received = damage(code_word, wrong);
  const bool mixed_ok = decoder.decode(received, flagged) && (received.data == code_word.data);
  std::printf("10 erasures + 3 errors:  %s (%zu located, %zu corrected)\n", mixed_ok ? "restored" : "FAILED",
              received.errors_detected, received.errors_corrected);
  all_ok = all_ok && mixed_ok;

  // 3. Seventeen erasures: refused before any work, the block left as it was.
  const std::vector<std::size_t> too_many = run(0, 17);
  const block_type damaged = damage(code_word, too_many);
  received = damaged;
  const bool refused = !decoder.decode(received, too_many) && received.unrecoverable && (received.data == damaged.data);
  std::printf("17 erasures:             %s\n", refused ? "refused, block left unchanged" : "NOT REFUSED");
  all_ok = all_ok && refused;

  std::puts(all_ok ? "round trips ok" : "round trips FAILED");
  return all_ok ? 0 : 1;
}
